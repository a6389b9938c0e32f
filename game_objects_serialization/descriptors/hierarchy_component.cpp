#include "game_objects_serialization/descriptors/hierarchy_component.h"

#include <cstddef>
#include <utility>

#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/host/framework/component_option.h"
#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "game_objects_serialization/host/framework/world.h"

namespace Tarn::Kiln
{

HierarchyComponent::HierarchyComponent(const Config& config) noexcept : m_parent(config.parent.getGameObject()) {}

HierarchyComponent::~HierarchyComponent()
{
    if (m_gameObject.isNull() || m_parent.isNull())
    {
        return;
    }
    // Gone with its world (worlds leave the registry before they are torn down): nothing to undo.
    HierarchyManager* hierarchy = getHierarchyManager(m_gameObject.getWorldId());
    if (hierarchy && hierarchy->getParent(m_gameObject) == m_parent)
    {
        hierarchy->setParent(m_gameObject, GameObject::INVALID_GAME_OBJECT);
    }
}

void HierarchyComponent::attachTo(GameObject gameObject)
{
    m_gameObject = gameObject;
    if (m_parent.isNull())
    {
        return;
    }
    HierarchyManager* hierarchy = getHierarchyManager(gameObject.getWorldId());
    // Setting the parent it already has would move the game object to the end of its siblings.
    if (hierarchy && hierarchy->getParent(gameObject) != m_parent)
    {
        hierarchy->setParent(gameObject, m_parent);
    }
}

const lumo::MetaObject& HierarchyComponent::getConfigMetaObject()
{
    static const lumo::StaticMetaObject<Config> meta = []
    {
        lumo::StaticMetaObject<Config> m("Tarn::Kiln::HierarchyComponent::Config");
        m.field("Parent", &Config::parent);
        return m;
    }();
    return meta;
}

const lumo::MetaObject& HierarchyComponent::getStaticMetaObject()
{
    static const lumo::StaticMetaObject<HierarchyComponent> meta("Tarn::Kiln::HierarchyComponent");
    return meta;
}

namespace
{

/// Appends the hierarchy component's record to the component library (creating the library on
/// first use) and returns its index.
size_t registerHierarchyComponent()
{
    ComponentRecord record(std::in_place_type<HierarchyComponent>, "Hierarchy");
    record.name = "HierarchyComponent";
    record.options =
        ComponentOption::CREATE_ON_CLIENT | ComponentOption::CREATE_IN_EDITOR | ComponentOption::CREATE_ON_SERVER;
    record.visibleForUser = false;
    record.listedInCatalogue = true;
    record.version = 2;
    record.excludedFromCatalogue = false;
    return registerNativeComponent<HierarchyComponent>(std::move(record));
}

// Registered for as long as the library is loaded.
const lumo::ScopedTypeRegistration configMetaRegistration(HierarchyComponent::getConfigMetaObject());
const lumo::ScopedTypeRegistration componentMetaRegistration(HierarchyComponent::getStaticMetaObject());
[[maybe_unused]] const size_t componentIndex = registerHierarchyComponent();

} // namespace

} // namespace Tarn::Kiln
