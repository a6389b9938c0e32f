#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/framework/service.h"
#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

class World;

/// @brief The component framework's one process-wide object: owns the services and the worlds
/// and drives their lifecycle. The service and world registries are thread-safe; the lifecycle
/// calls, and everything done inside a world, are made from the thread that drives the framework.
class GOS_HOST_API EntryPoint
{
public:
    using Handler = std::function<void()>;

    static EntryPoint& instance();

    EntryPoint(const EntryPoint&) = delete;
    EntryPoint& operator=(const EntryPoint&) = delete;

    /// Takes ownership of `service` under `key`. A service already registered under the key is
    /// replaced, keeping its place in the lifecycle order, and destroyed. A null service is ignored.
    void registerService(const std::type_index& key, std::unique_ptr<IService>&& service);
    /// The service registered under `key`, or null.
    IService* getService(const std::type_index& key) const;
    template <class T>
    T* getService() const
    {
        return static_cast<T*>(getService(std::type_index(typeid(T))));
    }
    /// Removes the service from the registry and hands it back (null when there is none).
    std::unique_ptr<IService> unregisterService(const std::type_index& key);

    /// Lifecycle of the registered services: init and tick in registration order (tick runs every
    /// service's tick, then every service's postTick), fini in reverse order.
    void initServices();
    void tickServices();
    void finiServices();

    /// Destroys the live objects made by scripts, then calls the handler set for it.
    void clearScriptObjects();
    /// Creates the script managers anew, then calls the handler set for it.
    void createScriptManagers();
    /// The handlers let the embedding application, or a test, follow the script lifecycle. Each
    /// setter returns the previous handler; an empty handler turns the notification off.
    Handler setClearScriptObjectsHandler(Handler handler);
    Handler setCreateScriptManagersHandler(Handler handler);

    /// A new empty world. Ids count up from 1 and are never reused, so handles of game objects
    /// of a destroyed world never name a game object of a later one.
    World& createWorld(const std::string& name = std::string());
    /// Takes the world out of the registry (from then on it is not found), destroys it with its
    /// game objects, then tells every service (onWorldDestroyed, in registration order). False
    /// when there is no such world.
    bool destroyWorld(int worldId);
    /// Destroys every world, in id order, as destroyWorld does.
    void destroyAllWorlds();
    /// The world with that id, or null when there is none (never made, or destroyed).
    World* findValidWorld(int worldId) const;
    /// The ids of the live worlds, in increasing order.
    std::vector<int> worldIds() const;

private:
    EntryPoint() = default;
    ~EntryPoint();

    using Services = std::vector<std::pair<std::type_index, std::unique_ptr<IService>>>;

    std::vector<IService*> servicesSnapshot() const;
    void notify(const Handler& handler) const;

    mutable std::mutex m_mutex;
    // In registration order, which is the lifecycle order.
    Services m_services;
    Handler m_clearScriptObjectsHandler;
    Handler m_createScriptManagersHandler;
    std::map<int, std::unique_ptr<World>> m_worlds;
    /// Raised when a world leaves the registry: a world found before stays what its id names
    /// until then (ids are never reused).
    std::atomic<uint64_t> m_worldsRemoved{0};
    int m_lastWorldId = 0;
};

} // namespace Tarn::Kiln
