#pragma once

#include <string>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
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

/// Writes `section` (not null) into the live `property` as PropertyItem(section).setupProperty(
/// property, nullptr) would, with the same result, value and reports, without building the item
/// tree: children are read where the items would have been gathered. A report comes when its
/// children are met, not before any value is set.
GOS_API bool setupPropertyFromSection(const SmartPointer<DataSection>& section, lumo::BoundProperty& property);

} // namespace Tarn::Kiln::detail
