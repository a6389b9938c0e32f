/*
 * Builds and tears down a world and finds its storages by type id. The free functions map a world
 * id or a handle's world, through the entry point's valid worlds, to that world's managers. The
 * constructor routes each game object's destruction to hierarchy removal. The destructor destroys
 * every game object while that route is still set.
 */
#include "game_objects_serialization/host/framework/world.h"

#include <algorithm>

#include "game_objects_serialization/host/framework/entry_point.h"

namespace Tarn::Kiln
{

World::World(int id, std::string name)
    : m_id(id), m_name(std::move(name)), m_gameObjects(id), m_hierarchy(m_gameObjects)
{
    // Captures `this`, so the observer must not outlive the world; the destructor clears it.
    m_gameObjects.setDestroyObserver([this](GameObject gameObject) { m_hierarchy.removeGameObject(gameObject); });
}

World::~World()
{
    m_gameObjects.destroyAll();
    m_gameObjects.setDestroyObserver(nullptr);
}

ComponentStorageBase* World::findStorage(unsigned short typeId) const
{
    const auto storage = m_storages.find(typeId);
    return storage == m_storages.end() ? nullptr : storage->second.get();
}

std::vector<unsigned short> World::storageTypes() const
{
    std::vector<unsigned short> types;
    for (const auto& entry : m_storages)
    {
        types.push_back(entry.first);
    }
    // Unordered-map order is unspecified: sorting turns keys {7, 2, 5} into {2, 5, 7}.
    std::sort(types.begin(), types.end());
    return types;
}

ComponentStorageBase& World::addStorage(unsigned short typeId, std::unique_ptr<ComponentStorageBase> storage)
{
    // operator[] replaces, and so destroys, any storage already held under `typeId`.
    return *(m_storages[typeId] = std::move(storage));
}

GameObject createGameObject(int worldId, const std::string& name)
{
    World* world = EntryPoint::instance().findValidWorld(worldId);
    return world ? world->getGameObjectManager().createGameObject(name) : GameObject::INVALID_GAME_OBJECT;
}

GameObjectManager* getGameObjectManager(GameObject gameObject)
{
    World* world = EntryPoint::instance().findValidWorld(gameObject.getWorldId());
    return world ? &world->getGameObjectManager() : nullptr;
}

HierarchyManager* getHierarchyManager(int worldId)
{
    World* world = EntryPoint::instance().findValidWorld(worldId);
    return world ? &world->getHierarchyManager() : nullptr;
}

} // namespace Tarn::Kiln
