#include "game_objects_serialization/host/framework/script_parameter.h"

namespace Tarn::Kiln
{
// Out of line so the vtable and type information live once, in the host library.
IScriptParameter::~IScriptParameter() = default;
} // namespace Tarn::Kiln
