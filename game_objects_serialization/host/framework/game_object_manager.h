#pragma once

#include <bitset>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::Kiln
{

/// The seven state flags of a game object, indexed by EGameObjectState.
using GameObjectStateFlags = std::bitset<GAME_OBJECT_STATE_COUNT>;

/// @brief The game objects of one world: their names, state flags and components.
///
/// A game object lives in a slot; destroying it bumps the slot's generation, so its old handles
/// stay invalid when the slot is reused. A game object carries at most one component per type
/// id, each held by a ComponentOwner that frees it through its deleter when it is removed, when
/// its game object is destroyed or when the manager goes.
///
/// Components follow the ACTIVE state: while a game object's ACTIVE flag is set its components
/// are activated (a component added meanwhile too), and they are deactivated when the flag is
/// cleared or before they are removed. Other flags are only stored.
///
/// Used on the world's thread. Component deleters and hooks may call back into the manager.
class GOS_HOST_API GameObjectManager : private Tarn::NonCopyable
{
public:
    explicit GameObjectManager(int worldId);
    /// Destroys every game object that is left.
    ~GameObjectManager();

    int getWorldId() const noexcept { return m_worldId; }

    /// A new game object with no components and no flags set.
    GameObject createGameObject(const std::string& name);
    /// Makes room for `count` more game objects, so that creating them moves no slot; the slot
    /// table still grows at least twofold, so that many small reservations in turn stay linear.
    void reserveGameObjects(size_t count);
    /// One past the highest slot index a game object of this manager has had.
    size_t slotCount() const noexcept { return m_slots.size(); }
    /// Marks the game object PENDING_DESTROY, removes its components (last added first), tells
    /// the destroy observer and frees its slot. False, doing nothing, for an invalid handle.
    bool destroyGameObject(GameObject gameObject);
    /// Destroys every game object, in slot order.
    void destroyAll();

    /// True when the handle names a live game object of this manager's world.
    bool isGameObjectValid(GameObject gameObject) const noexcept { return findSlot(gameObject) != nullptr; }
    /// The game object's name; empty for an invalid handle.
    const std::string& getName(GameObject gameObject) const;
    /// False, doing nothing, for an invalid handle.
    bool setName(GameObject gameObject, const std::string& name);

    bool hasComponent(GameObject gameObject, unsigned short typeId) const noexcept
    {
        return getComponent(gameObject, typeId) != nullptr;
    }
    /// The game object's component of that type, or null.
    IComponent* getComponent(GameObject gameObject, unsigned short typeId) const noexcept
    {
        if (const Slot* slot = findSlot(gameObject))
        {
            for (const ComponentEntry& entry : slot->components)
            {
                if (entry.typeId == typeId)
                {
                    return entry.component.get();
                }
            }
        }
        return nullptr;
    }
    /// Puts `component` on the game object under `typeId` and returns it. The manager does not
    /// replace: when the game object already has a component of the type, the new one is refused
    /// with a warning and the old one stays (remove it first to replace it). A refused component
    /// (invalid game object, type already present, empty owner, or a component whose type() is
    /// not `typeId`) is freed through its deleter at once, and the result is null.
    IComponent* addComponent(GameObject gameObject, ComponentOwner component, unsigned short typeId);
    /// Deactivates (when the game object is active) and frees the game object's component of that
    /// type. False when there is none.
    bool removeComponent(GameObject gameObject, unsigned short typeId);
    /// The type ids of the game object's components, in the order they were added.
    std::vector<unsigned short> componentTypes(GameObject gameObject) const;

    /// Sets or clears one state flag. Setting ACTIVE activates every component of the game object
    /// and clearing it deactivates them; other flags are stored only. False for an invalid handle
    /// or a position past the seventh.
    bool setGameObjectFlag(GameObject gameObject, EGameObjectState state, bool value);
    bool getGameObjectFlag(GameObject gameObject, EGameObjectState state) const noexcept;
    /// All seven flags; none set for an invalid handle.
    GameObjectStateFlags getGameObjectFlags(GameObject gameObject) const noexcept;

    /// Calls `function` with every live game object, in slot order. Game objects created during
    /// the walk may or may not be visited; destroying game objects during the walk is allowed.
    void forEachGameObject(const std::function<void(GameObject)>& function) const;
    size_t getGameObjectCount() const noexcept { return m_liveCount; }

    /// Called with each game object as it is destroyed, after its components are gone and while
    /// its handle is still valid; the world uses it to drop the game object's parent links.
    void setDestroyObserver(std::function<void(GameObject)> observer) { m_destroyObserver = std::move(observer); }

private:
    struct ComponentEntry
    {
        unsigned short typeId;
        ComponentOwner component;
    };

    struct Slot
    {
        GameObject::Generation generation = 0;
        bool alive = false;
        std::string name;
        GameObjectStateFlags flags;
        std::vector<ComponentEntry> components;
    };

    // In the header: asked for every component made, from the library's other parts too.
    Slot* findSlot(GameObject gameObject) noexcept
    {
        return const_cast<Slot*>(std::as_const(*this).findSlot(gameObject));
    }
    const Slot* findSlot(GameObject gameObject) const noexcept
    {
        if (gameObject.getWorldId() != m_worldId || gameObject.getIndex() >= m_slots.size())
        {
            return nullptr;
        }
        const Slot& slot = m_slots[gameObject.getIndex()];
        return slot.alive && slot.generation == gameObject.getGeneration() ? &slot : nullptr;
    }
    /// Takes the component out of its slot first, then deactivates and frees it: hooks and
    /// deleters may call back into the manager.
    void releaseComponent(GameObject gameObject, size_t position);

    int m_worldId;
    std::vector<Slot> m_slots;
    /// Indexes of dead slots, reused last freed first.
    std::vector<GameObject::Index> m_freeSlots;
    size_t m_liveCount = 0;
    std::function<void(GameObject)> m_destroyObserver;
};

} // namespace Tarn::Kiln
