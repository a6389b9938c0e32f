#include "game_objects_serialization/host/detail/value_text.h"

#include "game_objects_serialization/host/debug_message.h"

namespace Tarn::detail
{

bool refuseValue(std::string_view tag, const TextFault& fault)
{
    logWarning("Value of \"" + std::string(tag) + "\" not written: " + fault.describe());
    return false;
}

} // namespace Tarn::detail
