#pragma once

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"

namespace Tarn::Kiln
{

/// @brief The meta object "Tarn::Kiln::ILinkConfig", registered while the library is loaded. Its
/// properties are "_label" (the link's display text, read-only) and "link" (the target uuid, never
/// serialized as a property: a link is stored as a link). The editor shows "link" as a combo box
/// offering "None", "ExternalRoot", "ExternalParent" and then the link's accepted game object
/// items, labelled with "_label".
GOS_API const lumo::MetaObject& getLinkConfigMetaObject();

} // namespace Tarn::Kiln
