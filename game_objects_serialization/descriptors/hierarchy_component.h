#pragma once

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/reflection.h"

namespace Tarn::Kiln
{

/// @brief The component that links a game object to its parent game object. Registered in the
/// component library as "Hierarchy" when the library is loaded; its live components are pooled in
/// their world's ComponentStorage<HierarchyComponent>.
///
/// The link takes effect in the world's hierarchy manager once the component is put on a game
/// object (attachTo, called by the component descriptor after the game object manager accepted
/// it). When the component goes it takes the link back, unless the game object has been moved
/// under another parent meanwhile. A component whose parent did not resolve leaves the hierarchy
/// as it is.
class GOS_API HierarchyComponent : public PoolableComponent<HierarchyComponent, IComponent>
{
public:
    /// Reflected as "Tarn::Kiln::HierarchyComponent::Config": one property, "Parent", the link
    /// object itself (so the link's own properties are reached through it).
    struct Config
    {
        LinkConfig<GameObject> parent;
    };

    /// Takes the resolved target of the configuration's parent link.
    explicit HierarchyComponent(const Config& config) noexcept;
    ~HierarchyComponent() override;

    // One component stands for one link in the hierarchy: never duplicated.
    HierarchyComponent(const HierarchyComponent&) = delete;
    HierarchyComponent& operator=(const HierarchyComponent&) = delete;

    /// Records the game object the component was put on and makes the parent its parent in the
    /// world's hierarchy (when the parent resolved and is not its parent already). Refused by the
    /// hierarchy manager, with its warning, when the link would form a cycle.
    void attachTo(GameObject gameObject);

    /// The game object the component was put on; INVALID_GAME_OBJECT before attachTo.
    GameObject getGameObject() const noexcept { return m_gameObject; }
    /// The resolved parent; INVALID_GAME_OBJECT when the link named none or did not resolve.
    GameObject getParent() const noexcept { return m_parent; }

    /// The meta objects registered while the library is loaded: the configuration's and the
    /// component type's own (which has no properties).
    static const lumo::MetaObject& getConfigMetaObject();
    static const lumo::MetaObject& getStaticMetaObject();

private:
    GameObject m_gameObject;
    GameObject m_parent;
};

// A pool slot holds the vtable and owning-block pointers and the two game object handles.
static_assert(sizeof(HierarchyComponent) == 40, "a hierarchy component fills a 40-byte pool slot");

} // namespace Tarn::Kiln
