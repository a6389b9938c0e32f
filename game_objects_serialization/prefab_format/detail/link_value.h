#pragma once

#include <typeinfo>

#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"

// Internal to the library: how the property items and the descriptors find the link a reflected
// value holds.
namespace Tarn::Kiln::detail
{

/// The link to a game object that `value` points at, told by the pointee's type alone; null for
/// anything else. Links to game objects are by far the most common, and a cast through the
/// registered base classes costs several hundred instructions per value.
inline LinkConfig<GameObject>* gameObjectLink(const stel::Variant& value)
{
    const std::type_info* pointee = value.pointeeType();
    return pointee && *pointee == typeid(LinkConfig<GameObject>)
               ? static_cast<LinkConfig<GameObject>*>(value.rawPointer())
               : nullptr;
}

/// The link that a reflected value points at, or null: a link to a game object told by its type
/// (gameObjectLink), other link types through the registered base classes.
inline ILinkConfig* linkValue(const stel::Variant& value)
{
    if (!value.pointeeType())
    {
        return nullptr;
    }
    if (LinkConfig<GameObject>* link = gameObjectLink(value))
    {
        return link;
    }
    return value.tryCast<ILinkConfig*>().value_or(nullptr);
}

} // namespace Tarn::Kiln::detail
