#include "game_objects_serialization/host/detail/value_text.h"

#include "game_objects_serialization/host/debug_message.h"

namespace Tarn::detail
{

bool refuseValue(std::string_view tag, const TextFault& fault)
{
    DebugMessageHelper(0, MESSAGE_PRIORITY_WARNING, "", 0)
        .messageText("Value of \"" + std::string(tag) + "\" not written: " + fault.describe());
    return false;
}

} // namespace Tarn::detail
