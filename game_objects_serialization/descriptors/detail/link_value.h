#pragma once

#include <typeinfo>

#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/reflection.h"

// Internal to the library's descriptors.
namespace Tarn::Kiln::detail
{

/// The link that a reflected value points at, or null. Links to game objects, by far the most
/// common, are recognised by their type; other link types through the registered base classes.
inline ILinkConfig* linkValue(const stel::Variant& value)
{
    const std::type_info* pointee = value.pointeeType();
    if (!pointee)
    {
        return nullptr;
    }
    if (*pointee == typeid(LinkConfig<GameObject>))
    {
        return static_cast<LinkConfig<GameObject>*>(value.rawPointer());
    }
    return value.tryCast<ILinkConfig*>().value_or(nullptr);
}

} // namespace Tarn::Kiln::detail
