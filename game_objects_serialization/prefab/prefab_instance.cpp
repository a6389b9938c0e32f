#include "game_objects_serialization/prefab/prefab_instance.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "game_objects_serialization/host/framework/world.h"

namespace Tarn
{

namespace
{

/// The empty set an instance without overrides reads as.
const OverrideRecords& noOverrides()
{
    static const OverrideRecords empty;
    return empty;
}

/// Whether no two of `uuids` combine with `instanceUuid` into the same uuid, by the whole uuids.
bool combinationsDistinct(const Uuid& instanceUuid, const std::vector<Uuid>& uuids)
{
    detail::UuidIndex combined;
    combined.reset(uuids.size());
    for (size_t entry = 0; entry < uuids.size(); ++entry)
    {
        if (!combined.insert(Uuid::combine(instanceUuid, uuids[entry]), static_cast<uint32_t>(entry)))
        {
            return false;
        }
    }
    return true;
}

/// Takes the component's record out of `overrides`, and the game object's when it is left empty.
void eraseComponentRecord(OverrideRecords& overrides, const Uuid& gameObject, const std::string& component)
{
    GameObjectOverrideRecords* record = overrides.getRecord(gameObject);
    if (!record)
    {
        return;
    }
    record->removeRecord(component);
    if (record->empty())
    {
        overrides.removeRecord(gameObject);
    }
}

} // namespace

PrefabInstance::PrefabInstance(SmartPointer<const Prefab> prefab, int worldId, const Uuid& uuid,
                               SmartPointer<const OverrideRecords> overrides, Kiln::GameObject parent)
    : m_prefab(std::move(prefab)), m_worldId(worldId), m_uuid(uuid), m_overrides(std::move(overrides)), m_parent(parent)
{
    update();
}

PrefabInstance::PrefabInstance(PrefabInstance&& other) noexcept = default;
PrefabInstance& PrefabInstance::operator=(PrefabInstance&& other) noexcept = default;
PrefabInstance::~PrefabInstance() = default;

const PrefabInstance::GameObjects& PrefabInstance::getGameObjects() const
{
    m_byPrefabUuidHandedOut = true;
    return byPrefabUuid();
}

const PrefabInstance::GameObjects& PrefabInstance::byPrefabUuid() const
{
    if (!m_byPrefabUuidMade)
    {
        m_byPrefabUuid.reserve(m_entryUuids.size());
        // A repeated uuid keeps the last entry, as in m_created.
        for (size_t index = 0; index < m_entryUuids.size(); ++index)
        {
            m_byPrefabUuid[m_entryUuids[index]] = m_objects[index];
        }
        m_byPrefabUuidMade = true;
    }
    return m_byPrefabUuid;
}

const CreatedObjectsMap& PrefabInstance::getCreatedObjects() const
{
    m_createdHandedOut = true;
    return createdObjects();
}

const CreatedObjectsMap& PrefabInstance::createdObjects() const
{
    if (!m_createdMade)
    {
        m_created.reserve(m_entryUuids.size());
        // A repeated key keeps the last entry.
        for (size_t index = 0; index < m_entryUuids.size(); ++index)
        {
            m_created[Uuid::combine(m_uuid, m_entryUuids[index])] = m_objects[index];
        }
        m_createdMade = true;
    }
    return m_created;
}

Kiln::GameObject PrefabInstance::getGameObject(const Uuid& prefabUuid) const
{
    const GameObjects& objects = byPrefabUuid();
    const auto found = objects.find(prefabUuid);
    return found == objects.end() ? Kiln::GameObject() : found->second;
}

Kiln::GameObject PrefabInstance::getGameObjectAt(size_t index) const
{
    return index < m_objects.size() ? m_objects[index] : Kiln::GameObject();
}

const OverrideRecords& PrefabInstance::getOverrides() const
{
    return m_overrides ? *m_overrides : noOverrides();
}

bool PrefabInstance::editComponent(const Uuid& prefabUuid, const std::string& componentType, const ConfigEdit& edit)
{
    size_t index = 0;
    IComponentDescriptor* descriptor = findComponent(prefabUuid, componentType, "edit", index);
    if (!descriptor)
    {
        return false;
    }
    // The descriptor is shared by every instance of the prefab: it holds this instance's values only
    // once set up with its record.
    const ComponentOverrideRecords* previous =
        m_overrides ? m_overrides->getComponentRecord(prefabUuid, componentType) : nullptr;
    descriptor->setupOverrides(previous);
    lumo::ReflectedObject config = descriptor->getConfig();
    if (edit)
    {
        edit(config);
    }
    // Computed before the set is copied for editing: `previous` points into the set held now.
    const ComponentOverrideRecords edited = descriptor->getOverrides(previous);
    OverrideRecords& overrides = ownOverrides();
    if (edited.empty())
    {
        eraseComponentRecord(overrides, prefabUuid, componentType);
    }
    else
    {
        overrides.setComponentRecord(prefabUuid, componentType, edited);
    }
    updateComponent(index, *descriptor);
    return true;
}

bool PrefabInstance::setProperty(const Uuid& prefabUuid, const std::string& componentType, const std::string& property,
                                 const stel::Variant& value)
{
    bool set = false;
    const bool found = editComponent(prefabUuid, componentType,
                                     [&](lumo::ReflectedObject& config)
                                     {
                                         lumo::BoundProperty bound = config.findPropertyByName(property);
                                         set = bound.isValid() && bound.set(value);
                                     });
    return found && set;
}

bool PrefabInstance::revertProperty(const Uuid& prefabUuid, const std::string& componentType,
                                    const std::string& property)
{
    size_t index = 0;
    IComponentDescriptor* descriptor = findComponent(prefabUuid, componentType, "revert", index);
    if (!descriptor)
    {
        return false;
    }
    const ComponentOverrideRecords* record =
        m_overrides ? m_overrides->getComponentRecord(prefabUuid, componentType) : nullptr;
    if (!record || !record->hasRecord(property))
    {
        return true;
    }
    OverrideRecords& overrides = ownOverrides();
    ComponentOverrideRecords& own = *overrides.getComponentRecord(prefabUuid, componentType);
    own.removeRecord(property);
    if (own.empty())
    {
        eraseComponentRecord(overrides, prefabUuid, componentType);
    }
    updateComponent(index, *descriptor);
    return true;
}

void PrefabInstance::revertAll()
{
    setOverrides(nullptr);
}

void PrefabInstance::setOverrides(const SmartPointer<const OverrideRecords>& overrides)
{
    m_overrides = overrides;
    m_editableOverrides = nullptr;
    update();
}

void PrefabInstance::update()
{
    if (!m_prefab)
    {
        return;
    }
    std::vector<size_t> made = createMissingGameObjects();
    setUpComponents(made);
    activate(made);
}

void PrefabInstance::update(const SmartPointer<const Prefab>& prefab)
{
    if (!prefab || !m_prefab)
    {
        return;
    }
    std::vector<Kiln::GameObject> objects(prefab->getGameObjects().size());
    GameObjects kept;
    const GameObjects& live = byPrefabUuid();
    for (size_t index = 0; index < objects.size(); ++index)
    {
        const GameObjectDescriptor& descriptor = *prefab->getGameObjects()[index];
        const auto found = live.find(descriptor.getUuid());
        if (found != live.end() && !kept.contains(found->first))
        {
            objects[index] = found->second;
            kept.insert(*found);
        }
    }
    for (size_t index = 0; index < m_objects.size(); ++index)
    {
        const Kiln::GameObject object = m_objects[index];
        Kiln::GameObjectManager* manager = Kiln::getGameObjectManager(object);
        if (!manager || !manager->isGameObjectValid(object))
        {
            continue;
        }
        const GameObjectDescriptor& old = *m_prefab->getGameObjects()[index];
        const size_t now = prefab->findGameObject(old.getUuid());
        if (now == Prefab::NOT_FOUND || !(objects[now] == object))
        {
            manager->destroyGameObject(object);
            continue;
        }
        // Only what the old descriptor made goes: components that game code added stay.
        const GameObjectDescriptor& current = *prefab->getGameObjects()[now];
        for (const SmartPointer<IComponentDescriptor>& component : old.getComponents())
        {
            if (component && !current.hasComponent(component->getTypeID()))
            {
                component->destroyComponent(object);
            }
        }
        manager->setName(object, current.getName());
    }
    m_prefab = prefab;
    m_objects = std::move(objects);
    update();
}

void PrefabInstance::destroy()
{
    for (const Kiln::GameObject object : m_objects)
    {
        Kiln::GameObjectManager* manager = Kiln::getGameObjectManager(object);
        if (manager && manager->isGameObjectValid(object))
        {
            manager->destroyGameObject(object);
        }
    }
    m_objects.assign(m_objects.size(), Kiln::GameObject());
    m_entryUuids.clear();
    m_byPrefabUuid.clear();
    m_byPrefabUuidMade = true;
    m_created.clear();
    m_createdMade = true;
}

std::vector<size_t> PrefabInstance::createMissingGameObjects()
{
    const Prefab::GameObjects& descriptors = m_prefab->getGameObjects();
    m_objects.resize(descriptors.size());
    m_entryUuids.resize(descriptors.size());
    std::vector<size_t> made;
    made.reserve(descriptors.size());
    // Making a game object runs no game code: the world found once stays.
    Kiln::World* world = Kiln::EntryPoint::instance().findValidWorld(m_worldId);
    if (world)
    {
        // Room for them all at once: grown one game object at a time, a big prefab's instance
        // copied the world's tables into fresh memory at every doubling.
        const size_t missing = static_cast<size_t>(
            std::count_if(m_objects.begin(), m_objects.end(), [](Kiln::GameObject object) { return object.isNull(); }));
        world->reserveGameObjects(missing);
    }
    for (size_t index = 0; index < descriptors.size(); ++index)
    {
        const GameObjectDescriptor& descriptor = *descriptors[index];
        if (m_objects[index].isNull())
        {
            m_objects[index] = world ? world->getGameObjectManager().createGameObject(descriptor.getName())
                                     : Kiln::GameObject::INVALID_GAME_OBJECT;
            made.push_back(index);
        }
        m_entryUuids[index] = descriptor.getUuid();
    }
    m_byPrefabUuid.clear();
    m_byPrefabUuidMade = false;
    m_created.clear();
    m_createdMade = false;
    // A caller may hold a map it read before: one handed out is made again at once, as it was
    // always remade here.
    if (m_byPrefabUuidHandedOut)
    {
        byPrefabUuid();
    }
    if (m_createdHandedOut)
    {
        createdObjects();
    }
    return made;
}

void PrefabInstance::setUpComponents(std::vector<size_t>& toActivate)
{
    const Prefab::GameObjects& descriptors = m_prefab->getGameObjects();
    // Every game object of the instance is in its world: found once for all their components.
    detail::CreationContext context{Kiln::EntryPoint::instance().findValidWorld(m_worldId)};
    Kiln::GameObjectManager* manager = context.world ? &context.world->getGameObjectManager() : nullptr;
    // The created objects map is made only when something reads it.
    context.makeCreatedObjects = [](const void* owner) -> const CreatedObjectsMap&
    { return static_cast<const PrefabInstance*>(owner)->createdObjects(); };
    context.owner = this;
    // When no two entries' uuids combine into one key, a link's uuid names the entry that has it,
    // and its game object is read by entry instead of through a combination and a map lookup.
    // The prefab's index of its entries serves while they keep the uuids they had at the load.
    detail::InstanceEntries entries{m_prefab->entryIndex(m_entryUuids), m_objects.data(), m_entryUuids.data()};
    if (entries.index && entriesCombineApart())
    {
        context.entries = &entries;
    }
    // Walks `toActivate` beside the entries, keeping its first `kept` in place.
    size_t next = 0;
    size_t kept = 0;
    for (size_t index = 0; index < descriptors.size(); ++index)
    {
        const GameObjectDescriptor& descriptor = *descriptors[index];
        descriptor.createComponents(m_objects[index], m_uuid, m_created,
                                    m_overrides ? m_overrides->getRecord(descriptor.getUuid()) : nullptr, context);
        descriptor.updateStateFlags(m_objects[index], m_objects[index].getWorldId() == m_worldId
                                                          ? manager
                                                          : Kiln::getGameObjectManager(m_objects[index]));
        if (next < toActivate.size() && toActivate[next] == index)
        {
            ++next;
            if (!descriptor.isInactiveByDefault())
            {
                toActivate[kept++] = index;
            }
        }
    }
    toActivate.resize(kept);
    attachToParent();
}

bool PrefabInstance::entriesCombineApart() const
{
    const size_t count = m_entryUuids.size();
    if (count >= detail::UuidIndex::NONE)
    {
        return false;
    }
    // Dropped as soon as the answer is known, before any component is made. Distinct combinations
    // come from distinct uuids, which the prefab's index of its entries asks for.
    //
    // A table of 64-bit fingerprints of the combinations answers almost always: eight bytes a slot
    // where whole uuids and positions take twenty-four, so that a big prefab's table stays in the
    // cache while it is filled at random. Only when two fingerprints meet are the whole uuids
    // compared.
    const size_t size = std::bit_ceil(count * 2 + 2);
    const size_t mask = size - 1;
    std::vector<uint64_t> fingerprints(size, 0);
    for (size_t entry = 0; entry < count; ++entry)
    {
        // Never 0, which marks a free slot.
        const uint64_t fingerprint = detail::mixedUuid(Uuid::combine(m_uuid, m_entryUuids[entry])) | 1;
        for (size_t at = (fingerprint >> 32) & mask;; at = (at + 1) & mask)
        {
            if (fingerprints[at] == 0)
            {
                fingerprints[at] = fingerprint;
                break;
            }
            if (fingerprints[at] == fingerprint)
            {
                return combinationsDistinct(m_uuid, m_entryUuids);
            }
        }
    }
    return true;
}

void PrefabInstance::attachToParent()
{
    Kiln::HierarchyManager* hierarchy = m_parent.isNull() ? nullptr : Kiln::getHierarchyManager(m_worldId);
    if (!hierarchy)
    {
        return;
    }
    for (const Kiln::GameObject object : m_objects)
    {
        if (hierarchy->getParent(object).isNull() && !(object == m_parent))
        {
            hierarchy->setParent(object, m_parent);
        }
    }
}

void PrefabInstance::activate(const std::vector<size_t>& indexes)
{
    for (const size_t index : indexes)
    {
        Kiln::GameObjectManager* manager = Kiln::getGameObjectManager(m_objects[index]);
        if (manager)
        {
            manager->setGameObjectFlag(m_objects[index], Kiln::EGameObjectState::ACTIVE, true);
        }
    }
}

IComponentDescriptor* PrefabInstance::findComponent(const Uuid& prefabUuid, const std::string& componentType,
                                                    const char* what, size_t& index) const
{
    index = m_prefab ? m_prefab->findGameObject(prefabUuid) : Prefab::NOT_FOUND;
    if (index == Prefab::NOT_FOUND)
    {
        logWarning("Cannot %s the instance %s: its prefab '%s' has no game object %s.", what, m_uuid.toString().c_str(),
                   m_prefab ? m_prefab->getName().c_str() : "", prefabUuid.toString().c_str());
        return nullptr;
    }
    IComponentDescriptor* descriptor = m_prefab->getGameObjects()[index]->findComponent(componentType);
    if (!descriptor)
    {
        logWarning("Cannot %s the instance %s: %s of its prefab '%s' has no component '%s'.", what,
                   m_uuid.toString().c_str(), m_prefab->getGameObjectLabel(index).c_str(), m_prefab->getName().c_str(),
                   componentType.c_str());
    }
    return descriptor;
}

OverrideRecords& PrefabInstance::ownOverrides()
{
    if (!m_editableOverrides)
    {
        // The caller's set may be shared by other instances: the first edit works on a copy.
        m_editableOverrides = SmartPointer<OverrideRecords>(new OverrideRecords());
        if (m_overrides)
        {
            m_editableOverrides->merge(*m_overrides);
        }
        m_overrides = m_editableOverrides;
    }
    return *m_editableOverrides;
}

void PrefabInstance::updateComponent(size_t index, IComponentDescriptor& descriptor)
{
    // Set up from the record as it is now stored, so that the live component is what placing the
    // instance anew would give.
    const Uuid& prefabUuid = m_prefab->getGameObjects()[index]->getUuid();
    descriptor.setupOverrides(m_overrides ? m_overrides->getComponentRecord(prefabUuid, descriptor.getName())
                                          : nullptr);
    descriptor.updateComponent(m_objects[index], m_uuid, createdObjects());
}

} // namespace Tarn
