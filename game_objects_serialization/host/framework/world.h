#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/framework/component_storage.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "game_objects_serialization/host/framework/hierarchy_manager.h"
#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::Kiln
{

/// @brief One world: its game objects with their components, their parent links, and the pooled
/// storages of its native components, one per component type, made on first use.
///
/// Worlds are made and destroyed by the entry point. A world goes in this order: every game
/// object is destroyed (its components freed, back into the storages for pooled ones), then the
/// hierarchy, then the storages.
class GOS_HOST_API World : private Tarn::NonCopyable
{
public:
    World(int id, std::string name);
    ~World();

    int getId() const noexcept { return m_id; }
    const std::string& getName() const noexcept { return m_name; }

    GameObjectManager& getGameObjectManager() noexcept { return m_gameObjects; }
    const GameObjectManager& getGameObjectManager() const noexcept { return m_gameObjects; }
    HierarchyManager& getHierarchyManager() noexcept { return m_hierarchy; }
    const HierarchyManager& getHierarchyManager() const noexcept { return m_hierarchy; }

    /// Makes room for `count` more game objects in the game object manager and for their links in
    /// the hierarchy: a caller about to make many at once (a prefab's instance) saves the tables'
    /// regrowths, each a copy of the whole table into fresh memory.
    void reserveGameObjects(size_t count)
    {
        m_gameObjects.reserveGameObjects(count);
        m_hierarchy.reserveNodes(m_gameObjects.slotCount() + count);
    }

    /// The world's storage of T, created empty (no blocks, no listener) on first use.
    template <class T>
    ComponentStorage<T>& getStorage()
    {
        const unsigned short typeId = NativeComponent<T>::getType();
        ComponentStorageBase* storage = findStorage(typeId);
        if (!storage)
        {
            storage = &addStorage(typeId, std::make_unique<ComponentStorage<T>>());
        }
        return static_cast<ComponentStorage<T>&>(*storage);
    }

    /// The storage of a component type, or null when none was made yet.
    ComponentStorageBase* findStorage(unsigned short typeId) const;
    /// The type ids that have a storage, in increasing order.
    std::vector<unsigned short> storageTypes() const;

    /// Builds a T from `args` in the world's storage of T and adds it to the game object; the
    /// manager's result (null when it refuses, the component having gone back to the storage).
    template <class T, class... Args>
    T* addPooledComponent(GameObject gameObject, Args&&... args)
    {
        ComponentOwner component = getStorage<T>().createOwned(std::forward<Args>(args)...);
        return static_cast<T*>(
            m_gameObjects.addComponent(gameObject, std::move(component), NativeComponent<T>::getType()));
    }

private:
    ComponentStorageBase& addStorage(unsigned short typeId, std::unique_ptr<ComponentStorageBase> storage);

    int m_id;
    std::string m_name;
    // Declared first so that they go last: components are freed into them.
    std::unordered_map<unsigned short, std::unique_ptr<ComponentStorageBase>> m_storages;
    GameObjectManager m_gameObjects;
    HierarchyManager m_hierarchy;
};

/// A new game object named `name` in the world `worldId`; INVALID_GAME_OBJECT when there is no
/// such world.
GOS_HOST_API GameObject createGameObject(int worldId, const std::string& name);
/// The game object manager of the game object's world; null when that world is gone (or the
/// handle is INVALID_GAME_OBJECT). The game object itself may still be invalid: ask the manager.
GOS_HOST_API GameObjectManager* getGameObjectManager(GameObject gameObject);
/// The hierarchy manager of the world `worldId`; null when there is no such world.
GOS_HOST_API HierarchyManager* getHierarchyManager(int worldId);

} // namespace Tarn::Kiln
