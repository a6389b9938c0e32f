#pragma once

// The host's reflection and variant libraries: variants and conversions (stel), meta objects,
// reflected objects, bound properties, annotations and dynamic objects (lumo, Meta).

#include "game_objects_serialization/host/reflection/annotations.h"
#include "game_objects_serialization/host/reflection/base_classes.h"
#include "game_objects_serialization/host/reflection/dynamic_object.h"
#include "game_objects_serialization/host/reflection/meta_object.h"
#include "game_objects_serialization/host/reflection/object.h"
#include "game_objects_serialization/host/reflection/reflected_object.h"
#include "game_objects_serialization/host/reflection/static_meta_object.h"
#include "game_objects_serialization/host/reflection/type_name.h"
#include "game_objects_serialization/host/reflection/variant.h"
