#pragma once

#include <string>

#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/property_item.h"

// Pieces the property and component items share; internal to the library.
namespace Tarn::Kiln::detail
{

/// Whether a member of an object is written to a configuration: methods and members annotated
/// Meta::NonSerializable are not.
bool isSerializableProperty(const lumo::BoundProperty& property);

/// Tells `handler` that the data names a property `name` that `object` lacks.
void reportMissingProperty(const DeseriralizeErrorHandler& handler, const std::string& name,
                           const lumo::ReflectedObject& object);

} // namespace Tarn::Kiln::detail
