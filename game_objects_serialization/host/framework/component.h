#pragma once

#include <memory>
#include <typeindex>
#include <typeinfo>

#include "game_objects_serialization/host/framework/component_types.h"
#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief Base of every live component that a game object carries.
///
/// A component is created INACTIVE. The game object manager activates it while its game object
/// is active (EGameObjectState::ACTIVE) and deactivates it before it goes; the hooks do nothing
/// unless a component overrides them. The component does not know its game object: the manager
/// keeps that link, so a pooled component keeps its slot small.
class GOS_HOST_API IComponent
{
public:
    /// The id of the component's type.
    virtual unsigned short type() const = 0;
    virtual ~IComponent();
    virtual void activate() {}
    virtual void deactivate() {}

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

/// @brief Gives a component back to wherever it came from: a pooled component to its storage,
/// a heap component to the heap.
class GOS_HOST_API IComponentDeleter
{
public:
    virtual ~IComponentDeleter();
    virtual void deleteComponent(IComponent* component) = 0;
};

/// The deleter of components made with `new`: deletes them.
GOS_HOST_API IComponentDeleter& heapComponentDeleter();

/// @brief The deleter slot of a ComponentOwner: which IComponentDeleter frees the component. A
/// default-constructed one uses heapComponentDeleter(), so `ComponentOwner(new T(...))` is right
/// for heap components. The IComponentDeleter must outlive every owner that refers to it.
struct GOS_HOST_API ComponentOwnerDeleter
{
    ComponentOwnerDeleter() noexcept : deleter(&heapComponentDeleter()) {}
    explicit ComponentOwnerDeleter(IComponentDeleter& componentDeleter) noexcept : deleter(&componentDeleter) {}

    void operator()(IComponent* component) const { deleter->deleteComponent(component); }

    IComponentDeleter* deleter;
};

/// @brief Sole owner of a live component; frees it through its deleter.
using ComponentOwner = std::unique_ptr<IComponent, ComponentOwnerDeleter>;

/// An owner of `component` that frees it through `deleter`.
inline ComponentOwner ownComponent(IComponent* component, IComponentDeleter& deleter)
{
    return ComponentOwner(component, ComponentOwnerDeleter(deleter));
}

} // namespace Tarn::Kiln
