#include "game_objects_serialization/gos_export.h"

// Engine module loaders look this symbol up to recognise the module; it has nothing to do.
extern "C++" GOS_API void game_object_descriptor() {}
