/*
 * Keeps one world's game objects in a slot table. Creating one takes the most recently freed slot
 * or appends a new one; destroying one clears the slot, bumps its generation and queues it for
 * reuse. Every handle-taking method goes through findSlot, so a stale, foreign or null handle is
 * refused. Components sit in per-slot lists and follow the ACTIVE flag. Deleters, hooks and the
 * destroy observer may call back in, so methods look the slot up again after each such call
 * instead of holding a reference across it.
 */
#include "game_objects_serialization/host/framework/game_object_manager.h"

#include <algorithm>

#include "game_objects_serialization/host/debug_message.h"

namespace Tarn::Kiln
{

namespace
{
constexpr const char* GAME_OBJECT_MANAGER_SOURCE = "game_objects_serialization/host/framework/game_object_manager";

// Flag positions are the enum's underlying values, so a bitset index needs no table.
constexpr size_t position(EGameObjectState state) noexcept
{
    return static_cast<size_t>(state);
}
} // namespace

GameObjectManager::GameObjectManager(int worldId) : m_worldId(worldId) {}

GameObjectManager::~GameObjectManager()
{
    destroyAll();
}

GameObject GameObjectManager::createGameObject(const std::string& name)
{
    GameObject::Index index;
    // A reused slot keeps its bumped generation, so the new handle differs from every earlier one
    // for that index: a slot at generation 0 that has been destroyed once gives generation 1 to
    // its next game object.
    if (!m_freeSlots.empty())
    {
        index = m_freeSlots.back();
        m_freeSlots.pop_back();
    }
    else
    {
        index = static_cast<GameObject::Index>(m_slots.size());
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.alive = true;
    slot.name = name;
    ++m_liveCount;
    return GameObject(m_worldId, index, slot.generation);
}

void GameObjectManager::reserveGameObjects(size_t count)
{
    // Freed slots cover part of the request without growth: with 10 slots, 3 of them free, and a
    // count of 5, only 2 more slots are needed, so needed is 12.
    const size_t reused = std::min(count, m_freeSlots.size());
    const size_t needed = m_slots.size() + (count - reused);
    if (needed > m_slots.capacity())
    {
        m_slots.reserve(std::max(needed, 2 * m_slots.capacity()));
    }
}

bool GameObjectManager::destroyGameObject(GameObject gameObject)
{
    Slot* slot = findSlot(gameObject);
    // A game object already on its way out (destroyed again from one of its own deleters) is
    // left to the call that is destroying it.
    if (!slot || slot->flags[position(EGameObjectState::PENDING_DESTROY)])
    {
        return false;
    }
    slot->flags.set(position(EGameObjectState::PENDING_DESTROY));
    // Slots are looked up again after every call out: a deleter may create game objects and so
    // move the slot table.
    while ((slot = findSlot(gameObject)) && !slot->components.empty())
    {
        // Removing the last entry each time frees components in reverse order of addition and
        // keeps the earlier indexes stable.
        releaseComponent(gameObject, slot->components.size() - 1);
    }
    if (m_destroyObserver)
    {
        m_destroyObserver(gameObject);
    }
    // The lookup still succeeds here because PENDING_DESTROY made any nested destroy of this game
    // object return without freeing the slot.
    slot = findSlot(gameObject);
    slot->alive = false;
    // Bumping the generation is what makes findSlot reject every existing handle to this game
    // object.
    ++slot->generation;
    slot->name.clear();
    // Clearing every flag, PENDING_DESTROY included, leaves the slot blank for the next game
    // object placed in it.
    slot->flags.reset();
    m_freeSlots.push_back(gameObject.getIndex());
    --m_liveCount;
    return true;
}

void GameObjectManager::destroyAll()
{
    // The size is read again on each pass, so slots appended by a deleter during the walk are
    // visited too when they are alive.
    for (size_t index = 0; index < m_slots.size(); ++index)
    {
        if (m_slots[index].alive)
        {
            destroyGameObject(GameObject(m_worldId, static_cast<GameObject::Index>(index), m_slots[index].generation));
        }
    }
}

const std::string& GameObjectManager::getName(GameObject gameObject) const
{
    static const std::string none;
    const Slot* slot = findSlot(gameObject);
    return slot ? slot->name : none;
}

bool GameObjectManager::setName(GameObject gameObject, const std::string& name)
{
    Slot* slot = findSlot(gameObject);
    if (!slot)
    {
        return false;
    }
    slot->name = name;
    return true;
}

IComponent* GameObjectManager::addComponent(GameObject gameObject, ComponentOwner component, unsigned short typeId)
{
    Slot* slot = findSlot(gameObject);
    // A game object that is being destroyed takes no new components: they would outlive it.
    if (!slot || !component || slot->flags[position(EGameObjectState::PENDING_DESTROY)])
    {
        return nullptr;
    }
    // A component whose type() is not typeId is refused; the by-value owner then frees it when the
    // function returns.
    if (!TARN_CRITICAL_ASSERT(component->type() == typeId, GAME_OBJECT_MANAGER_SOURCE))
    {
        return nullptr;
    }
    if (hasComponent(gameObject, typeId))
    {
        logWarning("GameObjectManager::addComponent(): Game object '%s' already has a component of type %u; the "
                   "new one is dropped.",
                   slot->name.c_str(), static_cast<unsigned>(typeId));
        return nullptr;
    }
    // Taken before the owner is moved into the list, for the activation below and the return
    // value.
    IComponent* added = component.get();
    // Most game objects carry a few components: room for four at the first one saves the list's
    // early regrowths (an allocation and a move each).
    if (slot->components.capacity() == 0)
    {
        slot->components.reserve(4);
    }
    slot->components.push_back(ComponentEntry{typeId, std::move(component)});
    // A component added to an active game object is activated at once, so an active game object's
    // components are all activated.
    if (slot->flags[position(EGameObjectState::ACTIVE)])
    {
        added->activate();
    }
    return added;
}

bool GameObjectManager::removeComponent(GameObject gameObject, unsigned short typeId)
{
    const Slot* slot = findSlot(gameObject);
    if (!slot)
    {
        return false;
    }
    for (size_t i = 0; i < slot->components.size(); ++i)
    {
        if (slot->components[i].typeId == typeId)
        {
            // At most one entry has a given type, so the first match is the only one.
            releaseComponent(gameObject, i);
            return true;
        }
    }
    return false;
}

void GameObjectManager::releaseComponent(GameObject gameObject, size_t index)
{
    Slot* slot = findSlot(gameObject);
    // The caller must pass a handle that findSlot accepts and an index below the list's size;
    // neither is checked here.
    ComponentOwner component = std::move(slot->components[index].component);
    slot->components.erase(slot->components.begin() + static_cast<std::ptrdiff_t>(index));
    if (slot->flags[position(EGameObjectState::ACTIVE)])
    {
        component->deactivate();
    }
    component.reset();
}

std::vector<unsigned short> GameObjectManager::componentTypes(GameObject gameObject) const
{
    std::vector<unsigned short> types;
    if (const Slot* slot = findSlot(gameObject))
    {
        for (const ComponentEntry& entry : slot->components)
        {
            types.push_back(entry.typeId);
        }
    }
    return types;
}

bool GameObjectManager::setGameObjectFlag(GameObject gameObject, EGameObjectState state, bool value)
{
    Slot* slot = findSlot(gameObject);
    // The position check guards the bitset against an out-of-range value cast to EGameObjectState.
    if (!slot || position(state) >= GAME_OBJECT_STATE_COUNT)
    {
        return false;
    }
    // An unchanged flag returns early, so setting ACTIVE twice does not activate components twice.
    if (slot->flags[position(state)] == value)
    {
        return true;
    }
    slot->flags.set(position(state), value);
    if (state != EGameObjectState::ACTIVE)
    {
        return true;
    }
    // By index, looking the slot up again each time: a hook may add or remove components, or
    // flip the flag back (which ends this pass).
    for (size_t i = 0; (slot = findSlot(gameObject)) && i < slot->components.size() &&
                       slot->flags[position(EGameObjectState::ACTIVE)] == value;
         ++i)
    {
        IComponent* component = slot->components[i].component.get();
        // With components A, B and C, if A's activate clears ACTIVE, the loop condition fails
        // before B and this pass stops there.
        value ? component->activate() : component->deactivate();
    }
    return true;
}

bool GameObjectManager::getGameObjectFlag(GameObject gameObject, EGameObjectState state) const noexcept
{
    const Slot* slot = findSlot(gameObject);
    return slot && position(state) < GAME_OBJECT_STATE_COUNT && slot->flags[position(state)];
}

GameObjectStateFlags GameObjectManager::getGameObjectFlags(GameObject gameObject) const noexcept
{
    const Slot* slot = findSlot(gameObject);
    return slot ? slot->flags : GameObjectStateFlags();
}

void GameObjectManager::forEachGameObject(const std::function<void(GameObject)>& function) const
{
    for (size_t index = 0; index < m_slots.size(); ++index)
    {
        if (m_slots[index].alive)
        {
            function(GameObject(m_worldId, static_cast<GameObject::Index>(index), m_slots[index].generation));
        }
    }
}

} // namespace Tarn::Kiln
