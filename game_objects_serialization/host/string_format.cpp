/*
 * Formats printf-style into a std::string: it formats once into a 256-byte stack buffer and, only
 * when the text does not fit, allocates the exact length and formats again.
 */
#include "game_objects_serialization/host/string_format.h"

#include <cstdio>
#include <vector>

namespace Tarn
{

std::string tarn_vformat(const char* format, va_list args)
{
    if (format == nullptr)
    {
        return {};
    }
    char small[256];
    va_list copy;
    // The first vsnprintf consumes the list, so it works on a copy and the original args stay
    // usable for the second pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof(small), format, copy);
    va_end(copy);
    if (length < 0)
    {
        return {};
    }
    if (static_cast<size_t>(length) < sizeof(small))
    {
        return std::string(small, static_cast<size_t>(length));
    }
    std::string result(static_cast<size_t>(length), '\0');
    // Passing size() + 1 lets vsnprintf write its terminating null over the string's own
    // terminator.
    std::vsnprintf(result.data(), result.size() + 1, format, args);
    return result;
}

std::string tarn_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = tarn_vformat(format, args);
    va_end(args);
    return result;
}

} // namespace Tarn
