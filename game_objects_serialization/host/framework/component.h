#pragma once

#include <typeindex>
#include <typeinfo>

#include "game_objects_serialization/host/framework/component_types.h"
#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief Base of every live component that a game object carries.
class GOS_HOST_API IComponent
{
public:
    /// The id of the component's type.
    virtual unsigned short type() const = 0;
    virtual ~IComponent();

    /// The process-wide registry of component type ids.
    static ComponentTypeRegistry& types();
    /// The id of a registered type, or ComponentTypeRegistry::INVALID_TYPE_ID.
    static unsigned short typeID(const std::type_index& type) { return types().find(type); }
};

/// @brief The type id of a native component type T, registered on first use.
template <class T>
class NativeComponent
{
public:
    static unsigned short getType()
    {
        // Each shared library may hold its own copy of this cache; all of them ask the one
        // process-wide registry, so they agree.
        static const unsigned short id = IComponent::types().registerType(std::type_index(typeid(T)));
        return id;
    }
};

} // namespace Tarn::Kiln
