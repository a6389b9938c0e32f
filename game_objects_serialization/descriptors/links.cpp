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

/// Writes into `link` the live game object it names for the instance `instanceUuid`: through the
/// hierarchy for the markers, by entry where `context` has the instance's entries, else through the
/// created objects; reports a link that names none. The entry it was found at by entry, else
/// UuidIndex::NONE.
uint32_t resolveLink(Kiln::GameObject gameObject, Kiln::ILinkConfig& link, const std::string& name,
                     Kiln::HierarchyManager* hierarchy, const Uuid& instanceUuid,
                     const CreatedObjectsMap& createdObjects, const detail::CreationContext* context)
{
    link.setGameObject(Kiln::GameObject::INVALID_GAME_OBJECT);
    if (!link.isUuidValid())
    {
        return detail::UuidIndex::NONE;
    }
    const Uuid& uuid = link.getUuid();
    if (hierarchy && uuid == Kiln::ILinkConfig::EXTERNAL_PARENT_MARKER_UUID)
    {
        link.setGameObject(hierarchy->getParent(gameObject));
        return detail::UuidIndex::NONE;
    }
    if (hierarchy && uuid == Kiln::ILinkConfig::EXTERNAL_ROOT_MARKER_UUID)
    {
        link.setGameObject(hierarchy->getTopMostParent(gameObject));
        return detail::UuidIndex::NONE;
    }
    if (context && context->entries && !link.isDirect())
    {
        // Found without combining uuids.
        const uint32_t entry = context->entries->index->find(uuid);
        if (entry != detail::UuidIndex::NONE)
        {
            link.setGameObject(context->entries->objects[entry]);
            return entry;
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
    return detail::UuidIndex::NONE;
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
        const LinkPositions& plan = m_linkPositions.meta == meta && m_linkPositions.generation == generation
                                        ? m_linkPositions
                                        : linkPositions(*meta, *fixed);
        for (uint64_t positions = plan.positions; positions != 0; positions &= positions - 1)
        {
            const auto position = static_cast<size_t>(std::countr_zero(positions));
            // Read straight from the meta property: a bound property per link would cost two
            // reference counts each way.
            const lumo::MetaProperty& property = *(*fixed)[position];
            if ((plan.memberLinks >> position) & 1U)
            {
                if (void* address = property.address(config.instance()))
                {
                    auto& link = *static_cast<Kiln::LinkConfig<Kiln::GameObject>*>(address);
                    // In the same index, the kept entry has the uuid it had when it was kept, never
                    // a marker's nor the nil uuid: a link naming it again would take the same way
                    // through resolveLink, to the same entry.
                    const detail::InstanceEntries* entries = context ? context->entries : nullptr;
                    if (entries && m_linkEntry.position == position && m_linkEntry.serial == entries->index->serial() &&
                        entries->uuids[m_linkEntry.entry] == link.getUuid() && !link.isDirect())
                    {
                        link.setGameObject(entries->objects[m_linkEntry.entry]);
                        continue;
                    }
                    resolveMemberLink(gameObject, link, position, property.name(), hierarchy, instanceUuid,
                                      createdObjects, context);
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

const IComponentDescriptor::LinkPositions&
IComponentDescriptor::linkPositions(const lumo::MetaObject& meta,
                                    const std::vector<std::shared_ptr<lumo::MetaProperty>>& fixed)
{
    // A meta object left the registry may give its address to a new one: the registrations'
    // generation tells them apart.
    const uint64_t generation = lumo::MetaObjectManager::instance().generation();
    if (m_linkPositions.meta == &meta && m_linkPositions.generation == generation)
    {
        return m_linkPositions;
    }
    // The prefab values are never changed once stored, and the positions are dropped with them,
    // so the answer holds until then.
    detail::PrefabValues::LinkFreeWalk linkFree =
        m_prefabValues ? m_prefabValues->linkFreeWalk() : detail::PrefabValues::LinkFreeWalk();
    uint64_t positions = 0;
    uint64_t memberLinks = 0;
    for (size_t index = 0; index < fixed.size(); ++index)
    {
        const lumo::MetaProperty& property = *fixed[index];
        if (linkFree(index, fixed[index]))
        {
            continue;
        }
        positions |= uint64_t{1} << index;
        // The kind and type of a meta property are those it was registered with.
        if (property.kind() == lumo::MetaProperty::Kind::Field &&
            property.type() == typeid(Kiln::LinkConfig<Kiln::GameObject>))
        {
            memberLinks |= uint64_t{1} << index;
        }
    }
    m_linkPositions = {&meta, generation, positions, memberLinks};
    return m_linkPositions;
}

void IComponentDescriptor::resolveMemberLink(Kiln::GameObject gameObject, Kiln::ILinkConfig& link, size_t position,
                                             const std::string& name, Kiln::HierarchyManager* hierarchy,
                                             const Uuid& instanceUuid, const CreatedObjectsMap& createdObjects,
                                             const detail::CreationContext* context)
{
    const uint32_t entry = resolveLink(gameObject, link, name, hierarchy, instanceUuid, createdObjects, context);
    if (entry == detail::UuidIndex::NONE || (m_linkEntry.position != UINT32_MAX && m_linkEntry.position != position))
    {
        return;
    }
    const Uuid& uuid = link.getUuid();
    if (uuid == Kiln::ILinkConfig::EXTERNAL_PARENT_MARKER_UUID || uuid == Kiln::ILinkConfig::EXTERNAL_ROOT_MARKER_UUID)
    {
        return;
    }
    m_linkEntry = {context->entries->index->serial(), entry, static_cast<uint32_t>(position)};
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
