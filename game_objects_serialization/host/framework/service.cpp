#include "game_objects_serialization/host/framework/service.h"

namespace Tarn::Kiln
{
// Out of line so the vtable and type information live once, in the host library.
IService::~IService() = default;
} // namespace Tarn::Kiln
