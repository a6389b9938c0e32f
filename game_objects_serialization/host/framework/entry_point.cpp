#include "game_objects_serialization/host/framework/entry_point.h"

#include <algorithm>

#include "game_objects_serialization/host/framework/world.h"

namespace Tarn::Kiln
{

namespace
{
template <class Services>
auto findService(Services& services, const std::type_index& key)
{
    return std::find_if(services.begin(), services.end(), [&key](const auto& entry) { return entry.first == key; });
}
} // namespace

EntryPoint& EntryPoint::instance()
{
    static EntryPoint entryPoint;
    return entryPoint;
}

EntryPoint::~EntryPoint()
{
    // Worlds first: their components may use services as they go.
    destroyAllWorlds();
    // Later services may use earlier ones while they go: destroy in reverse registration order,
    // each one after it has left the registry.
    while (!m_services.empty())
    {
        std::unique_ptr<IService> service = std::move(m_services.back().second);
        m_services.pop_back();
        service.reset();
    }
}

void EntryPoint::registerService(const std::type_index& key, std::unique_ptr<IService>&& service)
{
    if (!service)
    {
        return;
    }
    std::unique_ptr<IService> replaced;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = findService(m_services, key);
        if (it != m_services.end())
        {
            replaced = std::exchange(it->second, std::move(service));
        }
        else
        {
            m_services.emplace_back(key, std::move(service));
        }
    }
    // Destroyed outside the lock: its destructor may use the entry point.
}

IService* EntryPoint::getService(const std::type_index& key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = findService(m_services, key);
    return it == m_services.end() ? nullptr : it->second.get();
}

std::unique_ptr<IService> EntryPoint::unregisterService(const std::type_index& key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = findService(m_services, key);
    if (it == m_services.end())
    {
        return nullptr;
    }
    std::unique_ptr<IService> service = std::move(it->second);
    m_services.erase(it);
    return service;
}

std::vector<IService*> EntryPoint::servicesSnapshot() const
{
    // A service may register another one while it is called: walk a copy, not the registry.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<IService*> services;
    services.reserve(m_services.size());
    for (const auto& entry : m_services)
    {
        services.push_back(entry.second.get());
    }
    return services;
}

void EntryPoint::initServices()
{
    for (IService* service : servicesSnapshot())
    {
        service->init();
    }
}

void EntryPoint::tickServices()
{
    const std::vector<IService*> services = servicesSnapshot();
    for (IService* service : services)
    {
        service->tick();
    }
    for (IService* service : services)
    {
        service->postTick();
    }
}

void EntryPoint::finiServices()
{
    const std::vector<IService*> services = servicesSnapshot();
    for (auto it = services.rbegin(); it != services.rend(); ++it)
    {
        (*it)->fini();
    }
}

void EntryPoint::notify(const Handler& handler) const
{
    Handler copy;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        copy = handler;
    }
    // Called outside the lock: the handler may use the entry point.
    if (copy)
    {
        copy();
    }
}

void EntryPoint::clearScriptObjects()
{
    notify(m_clearScriptObjectsHandler);
}

void EntryPoint::createScriptManagers()
{
    notify(m_createScriptManagersHandler);
}

EntryPoint::Handler EntryPoint::setClearScriptObjectsHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_clearScriptObjectsHandler, std::move(handler));
}

EntryPoint::Handler EntryPoint::setCreateScriptManagersHandler(Handler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::exchange(m_createScriptManagersHandler, std::move(handler));
}

World& EntryPoint::createWorld(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int id = ++m_lastWorldId;
    return *(m_worlds[id] = std::make_unique<World>(id, name));
}

bool EntryPoint::destroyWorld(int worldId)
{
    std::unique_ptr<World> world;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_worlds.find(worldId);
        if (entry == m_worlds.end())
        {
            return false;
        }
        world = std::move(entry->second);
        m_worlds.erase(entry);
        m_worldsRemoved.fetch_add(1, std::memory_order_release);
    }
    // Outside the lock: components and services may use the entry point as they go.
    world.reset();
    for (IService* service : servicesSnapshot())
    {
        service->onWorldDestroyed(worldId);
    }
    return true;
}

void EntryPoint::destroyAllWorlds()
{
    for (int worldId : worldIds())
    {
        destroyWorld(worldId);
    }
}

World* EntryPoint::findValidWorld(int worldId) const
{
    // Asked for every component made and every link resolved, nearly always for the world asked
    // last: each thread keeps the last world it found for as long as no world has left the
    // registry since. The count is read before the lookup, so a removal that races with it makes
    // the kept answer stale at once.
    struct LastFound
    {
        const EntryPoint* owner = nullptr;
        uint64_t removals = 0;
        int worldId = 0;
        World* world = nullptr;
    };
    // Initial-exec: the library is linked, not opened later, and the default model costs a call
    // to find the variable on every lookup.
    thread_local LastFound last __attribute__((tls_model("initial-exec")));
    const uint64_t removals = m_worldsRemoved.load(std::memory_order_acquire);
    if (last.owner == this && last.worldId == worldId && last.removals == removals)
    {
        return last.world;
    }
    World* world = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto entry = m_worlds.find(worldId);
        world = entry == m_worlds.end() ? nullptr : entry->second.get();
    }
    // Only a world found is kept: an id not found yet may name a world created later.
    if (world)
    {
        last = LastFound{this, removals, worldId, world};
    }
    return world;
}

std::vector<int> EntryPoint::worldIds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> ids;
    for (const auto& entry : m_worlds)
    {
        ids.push_back(entry.first);
    }
    return ids;
}

} // namespace Tarn::Kiln
