#pragma once

// Internal to the host library: meta objects that reflection makes by itself, without
// registration, for every std::vector (collections) and std::function (events).

#include "game_objects_serialization/host/reflection/meta_object.h"
#include "game_objects_serialization/host/reflection/variant.h"

namespace lumo::detail
{

/// The collection or event meta object of the type `ops` describes; null for other types.
const MetaObject* builtinMetaObject(const stel::detail::VariantOps& ops);

} // namespace lumo::detail
