#pragma once

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn
{

/// @brief Writes every serializable property of `object` (all but methods and properties
/// annotated Meta::NonSerializable) into the "config" child of the component section `section`,
/// one "property" child each. An existing configuration is kept, so writing twice appends a
/// second set: use a fresh section or clear "config" to rewrite. An empty section pointer does
/// nothing.
GOS_API void serializeProperties(SmartPointer<DataSection>& section, const lumo::ReflectedObject& object);

/// @brief Sets the properties of `object` from the "config" child of the component section
/// `section`, each by its name. A configured name that `object` lacks is skipped and, when
/// `handler` is not null, reported to it as "<context>. Property '<name>' is presented in the
/// config but missed in the '<type>'". A section without "config" (or an empty pointer) changes
/// nothing.
GOS_API void deserializeProperties(const SmartPointer<DataSection>& section, lumo::ReflectedObject& object,
                                   const Kiln::DeseriralizeErrorHandler* handler);

} // namespace Tarn
