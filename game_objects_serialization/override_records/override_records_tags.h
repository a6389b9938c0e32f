#pragma once

#include <string_view>

/// @brief The tags of the override records form: "Overrides" holds a "GameObject" per game object
/// (its "UUID" and a "component" per overridden component), a component its "type" and a
/// "propertyOverride" per property (its "name" and its "newValue", which holds a property item
/// in the prefab format's tags). Tags are case-sensitive.
namespace Tarn::OverrideTags
{

inline constexpr std::string_view OVERRIDES_TAG = "Overrides";
inline constexpr std::string_view GAME_OBJECT_TAG = "GameObject";
inline constexpr std::string_view UUID_TAG = "UUID";
inline constexpr std::string_view COMPONENT_TAG = "component";
inline constexpr std::string_view TYPE_TAG = "type";
inline constexpr std::string_view PROPERTY_OVERRIDE_TAG = "propertyOverride";
inline constexpr std::string_view NAME_TAG = "name";
inline constexpr std::string_view NEW_VALUE_TAG = "newValue";

} // namespace Tarn::OverrideTags
