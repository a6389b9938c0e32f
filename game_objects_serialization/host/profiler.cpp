#include "game_objects_serialization/host/profiler.h"

namespace Quor::Profiler
{
// The one process-wide hook table; both hooks start null.
Hooks g_hooks;
} // namespace Quor::Profiler
