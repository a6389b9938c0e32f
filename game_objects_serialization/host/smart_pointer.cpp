#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn
{
// Out of line so the class's type information and vtable live once, in the host library.
SafeReferenceCount::~SafeReferenceCount() = default;
} // namespace Tarn
