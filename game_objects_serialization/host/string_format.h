#pragma once

#include <cstdarg>
#include <string>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn
{

/// @brief printf-style formatting into a std::string.
GOS_HOST_API std::string tarn_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
GOS_HOST_API std::string tarn_vformat(const char* format, va_list args);

} // namespace Tarn
