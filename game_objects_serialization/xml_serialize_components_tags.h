#pragma once

#include <string_view>

/// @brief The tags of the component catalogue that are its own: the "components" root, a
/// "component" per type with its "name", "serializeName" and "visibleForUser", and its groups of
/// entries. The entries themselves are property items and use the prefab format's tags
/// (prefab_format/prefab_tags.h), except for a collection's element type, "item_type".
namespace SerializeXML::CatalogueTags
{

inline constexpr std::string_view COMPONENTS_TAG = "components";
inline constexpr std::string_view COMPONENT_TAG = "component";
inline constexpr std::string_view NAME_TAG = "name";
inline constexpr std::string_view SERIALIZE_NAME_TAG = "serializeName";
inline constexpr std::string_view VISIBLE_FOR_USER_TAG = "visibleForUser";
inline constexpr std::string_view CONFIG_TAG = "config";
inline constexpr std::string_view PROPERTIES_TAG = "properties";
inline constexpr std::string_view METHODS_TAG = "methods";
inline constexpr std::string_view EVENTS_TAG = "events";
inline constexpr std::string_view ITEM_TYPE_TAG = "item_type";

} // namespace SerializeXML::CatalogueTags
