#include "game_objects_serialization/descriptors/links.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/prefab_format/detail/link_value.h"
#include "game_objects_serialization/descriptors/detail/prefab_values.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "game_objects_serialization/host/framework/world.h"

namespace Tarn
{

namespace Kiln
{

namespace
{

using LinkOptions = std::vector<std::pair<std::string, Uuid>>;

/// The pick list of a link: the two markers and "None" first, then what the link accepts.
LinkOptions linkOptions(const lumo::BoundProperty& property)
{
    LinkOptions options{
        {"None", GameObject::INVALID_UUID},
        {"ExternalRoot", ILinkConfig::EXTERNAL_ROOT_MARKER_UUID},
        {"ExternalParent", ILinkConfig::EXTERNAL_PARENT_MARKER_UUID},
    };
    if (const ILinkConfig* link = property.object().as<ILinkConfig>())
    {
        for (GameObjectItem& item : link->getGameObjectItems())
        {
            if (link->accepts(item.gameObject))
            {
                options.emplace_back(std::move(item.name), item.uuid);
            }
        }
    }
    return options;
}

std::string linkLabel(const lumo::BoundProperty& property)
{
    return property.object().findPropertyByName("_label").get().tryCast<std::string>().value_or(std::string());
}

lumo::StaticMetaObject<ILinkConfig> buildMetaObject()
{
    lumo::StaticMetaObject<ILinkConfig> meta("Tarn::Kiln::ILinkConfig");
    meta.property(
            "_label", [](const ILinkConfig& link) { return link.getLabel(); }, nullptr)
        .property(
            "link", [](const ILinkConfig& link) { return link.getUuid(); },
            [](ILinkConfig& link, const Uuid& uuid) { link.setUuid(uuid); }, Meta::NonSerializable{},
            Meta::View::ComboBox{}, Meta::Option::Map(&linkOptions), Meta::Label::Text(&linkLabel));
    return meta;
}

/// Registered for as long as the library is loaded.
const lumo::ScopedTypeRegistration metaObjectRegistration(getLinkConfigMetaObject());

/// Makes a link to a game object, as configurations hold it, a reflected object through the
/// ILinkConfig meta object, for as long as the library is loaded.
struct LinkBaseRegistration
{
    LinkBaseRegistration() { lumo::registerBaseClass<LinkConfig<GameObject>, ILinkConfig>(); }
    ~LinkBaseRegistration() { lumo::unregisterBaseClass<LinkConfig<GameObject>, ILinkConfig>(); }
    LinkBaseRegistration(const LinkBaseRegistration&) = delete;
    LinkBaseRegistration& operator=(const LinkBaseRegistration&) = delete;
};
const LinkBaseRegistration linkBaseRegistration;

} // namespace

const lumo::MetaObject& getLinkConfigMetaObject()
{
    static const lumo::StaticMetaObject<ILinkConfig> meta = buildMetaObject();
    return meta;
}

} // namespace Kiln

namespace
{
/// The hierarchy manager of the world, found by the caller (`context`) or looked up for the game
/// object.
Kiln::HierarchyManager* hierarchyOf(Kiln::GameObject gameObject, const detail::CreationContext* context = nullptr)
{
    Kiln::HierarchyManager* hierarchy = context ? (context->world ? &context->world->getHierarchyManager() : nullptr)
                                                : Kiln::getHierarchyManager(gameObject.getWorldId());
    if (!hierarchy)
    {
        // The markers cannot be resolved then; they are looked up like any other uuid.
        logWarning("Can't find Hierarchy manager");
    }
    return hierarchy;
}

/// The game object of the instance's entry with `uuid`, found without combining uuids; null when
/// no entry has that uuid.
const Kiln::GameObject* entryObject(const detail::InstanceEntries& entries, const Uuid& uuid)
{
    const uint32_t index = entries.index->find(uuid);
    return index == detail::UuidIndex::NONE ? nullptr : &entries.objects[index];
}

/// Writes into `link` the live game object it names for the instance `instanceUuid`: through the
/// hierarchy for the markers, by entry where `context` has the instance's entries, else through the
/// created objects; reports a link that names none.
void resolveLink(Kiln::GameObject gameObject, Kiln::ILinkConfig& link, const std::string& name,
                 Kiln::HierarchyManager* hierarchy, const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects,
                 const detail::CreationContext* context)
{
    link.setGameObject(Kiln::GameObject::INVALID_GAME_OBJECT);
    if (!link.isUuidValid())
    {
        return;
    }
    const Uuid& uuid = link.getUuid();
    if (hierarchy && uuid == Kiln::ILinkConfig::EXTERNAL_PARENT_MARKER_UUID)
    {
        link.setGameObject(hierarchy->getParent(gameObject));
        return;
    }
    if (hierarchy && uuid == Kiln::ILinkConfig::EXTERNAL_ROOT_MARKER_UUID)
    {
        link.setGameObject(hierarchy->getTopMostParent(gameObject));
        return;
    }
    if (context && context->entries && !link.isDirect())
    {
        if (const Kiln::GameObject* object = entryObject(*context->entries, uuid))
        {
            link.setGameObject(*object);
            return;
        }
    }
    const CreatedObjectsMap& created = context ? context->createdObjects(createdObjects) : createdObjects;
    const auto target = created.find(link.isDirect() ? uuid : Uuid::combine(instanceUuid, uuid));
    if (target != created.end())
    {
        link.setGameObject(target->second);
    }
    else
    {
        logError("Failed to resolve link for property %s", name.c_str());
    }
}
} // namespace

void IComponentDescriptor::resolveLinks(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                        const CreatedObjectsMap& createdObjects)
{
    resolveLinksIn(gameObject, instanceUuid, createdObjects, getConfig(), nullptr);
}

void IComponentDescriptor::resolveLinksIn(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                          const CreatedObjectsMap& createdObjects, const lumo::ReflectedObject& config,
                                          const detail::CreationContext* context)
{
    Kiln::HierarchyManager* hierarchy = hierarchyOf(gameObject, context);
    // A fixed property list is read in place, so that a property passed by costs no bound
    // property; one short enough is read only at the positions that can hold a link.
    const lumo::MetaObject* meta = config.metaObject();
    const std::vector<std::shared_ptr<lumo::MetaProperty>>* fixed = meta ? meta->fixedProperties() : nullptr;
    if (fixed && fixed->size() <= MAX_LINK_POSITIONS)
    {
        // The answer kept for the meta object, checked here: asked for every component made.
        const uint64_t generation = lumo::MetaObjectManager::instance().generation();
        const uint64_t linkable = m_linkPositions.meta == meta && m_linkPositions.generation == generation
                                      ? m_linkPositions.positions
                                      : linkPositions(*meta, *fixed);
        for (uint64_t positions = linkable; positions != 0; positions &= positions - 1)
        {
            // Read straight from the meta property: a bound property per link would cost two
            // reference counts each way.
            const lumo::MetaProperty& property = *(*fixed)[static_cast<size_t>(std::countr_zero(positions))];
            // A member that is a link to a game object, the common case, is reached by its address,
            // with no variant made for it.
            if (property.kind() == lumo::MetaProperty::Kind::Field &&
                property.type() == typeid(Kiln::LinkConfig<Kiln::GameObject>))
            {
                if (void* link = property.address(config.instance()))
                {
                    resolveLink(gameObject, *static_cast<Kiln::LinkConfig<Kiln::GameObject>*>(link), property.name(),
                                hierarchy, instanceUuid, createdObjects, context);
                    continue;
                }
            }
            resolvePropertyLinks(gameObject, property.get(config.instance()), property.name(), hierarchy, instanceUuid,
                                 createdObjects, context);
        }
        return;
    }
    // The prefab values are in property order: walked alongside, they tell which properties are
    // of a type that can hold no link, which are then not even read.
    detail::PrefabValues::LinkFreeWalk linkFree =
        m_prefabValues ? m_prefabValues->linkFreeWalk() : detail::PrefabValues::LinkFreeWalk();
    const size_t count = fixed ? fixed->size() : config.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        if (fixed)
        {
            const std::shared_ptr<lumo::MetaProperty>& property = (*fixed)[index];
            if (!linkFree(index, property))
            {
                resolvePropertyLinks(gameObject, property->get(config.instance()), property->name(), hierarchy,
                                     instanceUuid, createdObjects, context);
            }
            continue;
        }
        const lumo::BoundProperty property = config.propertyAt(index);
        if (!linkFree(index, property.metaProperty()))
        {
            resolvePropertyLinks(gameObject, property.get(), property.name(), hierarchy, instanceUuid, createdObjects,
                                 context);
        }
    }
}

uint64_t IComponentDescriptor::linkPositions(const lumo::MetaObject& meta,
                                             const std::vector<std::shared_ptr<lumo::MetaProperty>>& fixed)
{
    // A meta object left the registry may give its address to a new one: the registrations'
    // generation tells them apart.
    const uint64_t generation = lumo::MetaObjectManager::instance().generation();
    if (m_linkPositions.meta == &meta && m_linkPositions.generation == generation)
    {
        return m_linkPositions.positions;
    }
    // The prefab values are never changed once stored, and the positions are dropped with them,
    // so the answer holds until then.
    detail::PrefabValues::LinkFreeWalk linkFree =
        m_prefabValues ? m_prefabValues->linkFreeWalk() : detail::PrefabValues::LinkFreeWalk();
    uint64_t positions = 0;
    for (size_t index = 0; index < fixed.size(); ++index)
    {
        if (!linkFree(index, fixed[index]))
        {
            positions |= uint64_t{1} << index;
        }
    }
    m_linkPositions = {&meta, generation, positions};
    return positions;
}

void IComponentDescriptor::resolveLinksRecursively(Kiln::GameObject gameObject, lumo::ReflectedObject& object,
                                                   const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects)
{
    Kiln::HierarchyManager* hierarchy = hierarchyOf(gameObject);
    const size_t count = object.propertyCount();
    for (size_t index = 0; index < count; ++index)
    {
        const lumo::BoundProperty property = object.propertyAt(index);
        resolvePropertyLinks(gameObject, property.get(), property.name(), hierarchy, instanceUuid, createdObjects);
    }
}

void IComponentDescriptor::resolvePropertyLinks(Kiln::GameObject gameObject, const stel::Variant& value,
                                                const std::string& name, Kiln::HierarchyManager* hierarchy,
                                                const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects,
                                                const detail::CreationContext* context)
{
    Kiln::ILinkConfig* link = Kiln::detail::linkValue(value);
    if (!link)
    {
        lumo::ReflectedObject nested(value);
        if (nested.isValid())
        {
            resolveLinksRecursively(gameObject, nested, instanceUuid,
                                    context ? context->createdObjects(createdObjects) : createdObjects);
        }
        return;
    }
    resolveLink(gameObject, *link, name, hierarchy, instanceUuid, createdObjects, context);
}

} // namespace Tarn
