/*
 * Holds one game object's description and builds live components from it. A per-type bitmask is
 * kept in step with the component list: addComponent sets a type's bit and eraseComponent clears
 * it, so the type-id lookups can answer "absent" from the mask without scanning. createComponents
 * walks the list in order, sets each non-null component descriptor up with its override record,
 * then creates or updates its component through the world's game object manager, and finally warns
 * about override records whose component is not listed. updateStateFlags copies the descriptor's
 * user flags onto a live game object.
 */
#include "game_objects_serialization/descriptors/game_object_descriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "game_objects_serialization/descriptors/detail/creation_context.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/host/profiler.h"
#include "game_objects_serialization/override_records/game_object_override_records.h"

namespace Tarn
{

namespace
{
/// Records of one game object told apart while its components are made; a game object with more
/// matched records has every record looked for again.
constexpr size_t MATCHED_RECORDS_KEPT = 32;
} // namespace

GameObjectDescriptor::GameObjectDescriptor() : m_uuid(Uuid::generate()), m_flags(DEFAULT_USER_FLAGS) {}

GameObjectDescriptor::GameObjectDescriptor(GameObjectDescriptor&& other) noexcept
    : SafeReferenceCount(), NonCopyable(), m_componentMask(other.m_componentMask),
      m_components(std::move(other.m_components)), m_uuid(other.m_uuid), m_name(std::move(other.m_name)),
      m_flags(other.m_flags)
{
    // The source keeps a consistent, empty state: its mask describes its (now empty) list.
    other.m_components.clear();
    other.m_name.clear();
    other.m_componentMask.reset();
}

GameObjectDescriptor& GameObjectDescriptor::operator=(GameObjectDescriptor&& other) noexcept
{
    // Needed for self-move: without it the clears below would empty the components and name just
    // moved into this object.
    if (this != &other)
    {
        m_componentMask = other.m_componentMask;
        m_components = std::move(other.m_components);
        m_uuid = other.m_uuid;
        m_name = std::move(other.m_name);
        m_flags = other.m_flags;
        other.m_components.clear();
        other.m_name.clear();
        other.m_componentMask.reset();
    }
    return *this;
}

GameObjectDescriptor::~GameObjectDescriptor() = default;

void GameObjectDescriptor::setMaskBit(unsigned short typeId, bool value)
{
    // Ids past the mask cannot come from the host's type registry; they are never written.
    if (typeId < m_componentMask.size())
    {
        m_componentMask.set(typeId, value);
    }
}

IComponentDescriptor* GameObjectDescriptor::addComponent(const SmartPointer<IComponentDescriptor>& descriptor)
{
    m_components.push_back(descriptor);
    if (descriptor)
    {
        setMaskBit(descriptor->getTypeID(), true);
    }
    return descriptor.get();
}

void GameObjectDescriptor::eraseComponent(Components::iterator position)
{
    // A null entry has no type id, so there is no mask bit to clear for it; the entry itself is
    // still removed.
    if (*position)
    {
        setMaskBit((*position)->getTypeID(), false);
    }
    m_components.erase(position);
}

void GameObjectDescriptor::removeComponent(unsigned short typeId)
{
    // A clear mask bit proves no descriptor of this type is listed, so the linear scan is skipped.
    if (!hasComponent(typeId))
    {
        return;
    }
    const auto found = std::find_if(m_components.begin(), m_components.end(),
                                    [typeId](const SmartPointer<IComponentDescriptor>& descriptor)
                                    { return descriptor && descriptor->getTypeID() == typeId; });
    if (found != m_components.end())
    {
        eraseComponent(found);
    }
}

void GameObjectDescriptor::removeComponent(IComponentDescriptor* descriptor)
{
    const auto found = std::find(m_components.begin(), m_components.end(), descriptor);
    if (found != m_components.end())
    {
        eraseComponent(found);
    }
}

IComponentDescriptor* GameObjectDescriptor::findComponent(const std::string& name) const
{
    for (const SmartPointer<IComponentDescriptor>& descriptor : m_components)
    {
        if (descriptor && descriptor->getName() == name)
        {
            return descriptor.get();
        }
    }
    return nullptr;
}

IComponentDescriptor* GameObjectDescriptor::findComponent(unsigned short typeId) const
{
    // Same mask shortcut as removeComponent: a type never added returns null without walking the
    // list.
    if (!hasComponent(typeId))
    {
        return nullptr;
    }
    for (const SmartPointer<IComponentDescriptor>& descriptor : m_components)
    {
        if (descriptor && descriptor->getTypeID() == typeId)
        {
            return descriptor.get();
        }
    }
    return nullptr;
}

Kiln::GameObject GameObjectDescriptor::createGameObject(int worldId) const
{
    return Kiln::createGameObject(worldId, m_name);
}

void GameObjectDescriptor::createComponents(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                            const CreatedObjectsMap& createdObjects,
                                            const GameObjectOverrideRecords* overrides) const
{
    // Looks up the world from the game object's own world id, so the context always matches it;
    // the private overload lets a caller pass one context for many game objects.
    createComponents(gameObject, instanceUuid, createdObjects, overrides,
                     detail::CreationContext{Kiln::EntryPoint::instance().findValidWorld(gameObject.getWorldId())});
}

void GameObjectDescriptor::createComponents(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                            const CreatedObjectsMap& createdObjects,
                                            const GameObjectOverrideRecords* overrides,
                                            const detail::CreationContext& context) const
{
    // A context with no world skips this check. Example: a context built for world 2 used on a
    // game object of world 3 re-enters through the public overload, which finds world 3, passing
    // along the context's created objects.
    if (context.world && context.world->getId() != gameObject.getWorldId())
    {
        // Found for another world than the game object's: look again.
        createComponents(gameObject, instanceUuid, context.createdObjects(createdObjects), overrides);
        return;
    }
    Quor::Profiler::Scope scope("Tarn::GameObjectDescriptor::createComponents");
    // The records that found their component, each once: when they are all of them, no record
    // needs to be looked for among the components again to be reported.
    // Read only below matchedCount: left uninitialised.
    std::array<const ComponentOverrideRecords*, MATCHED_RECORDS_KEPT> matched;
    size_t matchedCount = 0;
    bool matchedAll = true;
    // Every component of the game object goes to the same manager.
    Kiln::GameObjectManager* const manager = context.world ? &context.world->getGameObjectManager() : nullptr;
    for (const SmartPointer<IComponentDescriptor>& descriptor : m_components)
    {
        if (!descriptor)
        {
            continue;
        }
        // Records are keyed by the component descriptor's name, the same key the warning loop
        // below checks with findComponent.
        const ComponentOverrideRecords* record = overrides ? overrides->getRecord(descriptor->getName()) : nullptr;
        const auto matchedEnd = matched.begin() + static_cast<std::ptrdiff_t>(matchedCount);
        // A record already seen is not counted twice, so matchedCount counts distinct records.
        // Once 32 distinct records are kept, a further new one sets matchedAll false and forces
        // the warning loop.
        if (record && std::find(matched.begin(), matchedEnd, record) == matchedEnd)
        {
            if (matchedCount < matched.size())
            {
                matched[matchedCount++] = record;
            }
            else
            {
                matchedAll = false;
            }
        }
        // The view is read by every step below: made once.
        const lumo::ReflectedObject config = descriptor->getConfig();
        // Every descriptor is set up, with or without a record: restoring its prefab values undoes
        // the overrides of the instance made before.
        descriptor->setupOverrides(record, config);
        if (!manager)
        {
            continue;
        }
        if (!manager->isGameObjectValid(gameObject))
        {
            logError("GameObjectDescriptor::createComponents(): Trying to create components on invalid Game Object.");
            return;
        }
        // A component of this type already on the game object is updated in place rather than
        // created again.
        if (manager->hasComponent(gameObject, descriptor->getTypeID()))
        {
            descriptor->updateComponent(gameObject, instanceUuid, context.createdObjects(createdObjects));
        }
        else
        {
            // Creation gets the config view read above and the whole context, while updating gets
            // only the created objects.
            descriptor->createComponent(gameObject, instanceUuid, createdObjects, config, context);
        }
    }

    // Example: overrides holding 3 records, all 3 matched, returns here with no scan. With 4
    // records and 3 matched, the loop runs and warns about the one left.
    if (!overrides || (matchedAll && matchedCount == overrides->size()))
    {
        return;
    }
    for (const auto& [component, record] : *overrides)
    {
        // Each record is checked by a linear name scan, so this loop only runs when some record
        // may have gone unmatched.
        if (!findComponent(component))
        {
            logWarning("Cannot override component properties (UUID: '%s', Name: '%s', Instance: '%s', Component: '%s') "
                       "- component not found.",
                       m_uuid.toString().c_str(), m_name.c_str(), instanceUuid.toString().c_str(), component.c_str());
        }
    }
}

void GameObjectDescriptor::updateStateFlags(Kiln::GameObject gameObject) const
{
    // The manager comes from the game object itself; a null result makes the overload below return
    // without doing anything.
    updateStateFlags(gameObject, Kiln::getGameObjectManager(gameObject));
}

void GameObjectDescriptor::updateStateFlags(Kiln::GameObject gameObject, Kiln::GameObjectManager* manager) const
{
    Quor::Profiler::Scope scope("Tarn::GameObjectDescriptor::updateStateFlags");
    if (!manager)
    {
        return;
    }
    if (!manager->isGameObjectValid(gameObject))
    {
        logError("GameObjectDescriptor::updateStateFlags(): Trying to update state flags for invalid Game Object.");
        return;
    }
    // Only sets: a state the game object already has is never cleared here.
    for (const Kiln::EGameObjectState state :
         {Kiln::EGameObjectState::STATIC, Kiln::EGameObjectState::INACTIVE_BY_DEFAULT})
    {
        // Only the two user flag positions are read; the framework's other state positions in
        // m_flags are never applied.
        if (m_flags.test(static_cast<size_t>(state)))
        {
            manager->setGameObjectFlag(gameObject, state, true);
        }
    }
}

} // namespace Tarn
