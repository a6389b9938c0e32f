#pragma once

#include <string_view>

/// @brief The tags of the prefab format: the document's structure and the configuration of its
/// components. The configuration tags (a "config" section of "property" items) are those of every
/// property item, wherever it is written: in prefab documents, in the values of override records
/// and in the entries of the component catalogue. Tags are case-sensitive.
namespace Tarn::Kiln::PrefabTags
{

// The document: a root with "version", one "GameObjects" pool of "GameObject" entries and one
// "components" storage of "ComponentPool"s, each holding the "component" items of one "type".
inline constexpr std::string_view VERSION_TAG = "version";
inline constexpr std::string_view GAME_OBJECTS_TAG = "GameObjects";
inline constexpr std::string_view GAME_OBJECT_TAG = "GameObject";
inline constexpr std::string_view COMPONENTS_TAG = "components";
inline constexpr std::string_view COMPONENT_POOL_TAG = "ComponentPool";
inline constexpr std::string_view TYPE_TAG = "type";
inline constexpr std::string_view COMPONENT_TAG = "component";

// A game object entry ("name", "UUID", "flags") and a component item ("objectIndex", "flags",
// "config"). A property item's "name" is the same tag.
inline constexpr std::string_view NAME_TAG = "name";
inline constexpr std::string_view UUID_TAG = "UUID";
inline constexpr std::string_view FLAGS_TAG = "flags";
inline constexpr std::string_view OBJECT_INDEX_TAG = "objectIndex";
inline constexpr std::string_view CONFIG_TAG = "config";

// A property item: a "property" under "config" or under an "object", an "item" under a
// "collection", an "args" under an "event".
inline constexpr std::string_view PROPERTY_TAG = "property";
inline constexpr std::string_view ITEM_TAG = "item";
inline constexpr std::string_view ARGUMENT_TAG = "args";
inline constexpr std::string_view PROPERTY_TYPE_TAG = "propertyType";
inline constexpr std::string_view IS_ASSET_TAG = "isAsset";
inline constexpr std::string_view ASSET_TYPE_TAG = "assetType";
inline constexpr std::string_view READ_ONLY_TAG = "readOnly";

// What a property item holds, one of these children; the first present decides its type.
inline constexpr std::string_view VALUE_TAG = "value";
inline constexpr std::string_view OBJECT_TAG = "object";
inline constexpr std::string_view COLLECTION_TAG = "collection";
inline constexpr std::string_view LINK_TAG = "link";
inline constexpr std::string_view EVENT_TAG = "event";
inline constexpr std::string_view METHOD_TAG = "method";

} // namespace Tarn::Kiln::PrefabTags
