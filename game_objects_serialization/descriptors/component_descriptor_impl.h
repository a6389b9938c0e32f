#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/framework/block_pool.h"
#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/game_object_manager.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/host/reflection.h"

namespace Tarn
{

/// @brief The descriptor of a native component type T: an IComponent built from a `T::Config`
/// (`T(const T::Config&)`), whose configuration is a reflected `T::Config`.
///
/// A T that lives in a pool block (a Kiln::PoolableComponent) is built in its world's storage of T;
/// any other T is made on the heap and freed with delete. A T with a member `attachTo(GameObject)`
/// has it called with its game object once the game object manager has accepted it.
template <class T>
class ComponentDescriptor : public IComponentDescriptor
{
    static_assert(std::is_base_of_v<Kiln::IComponent, T>, "a native component derives from Kiln::IComponent");

public:
    using Config = typename T::Config;

    ComponentDescriptor(std::string name, std::string category, quor::Flags<Kiln::ComponentOption> options)
        : IComponentDescriptor(options), m_config(), m_name(std::move(name)), m_path("components/" + m_name),
          m_category(std::move(category))
    {
        setConfigCopiers([](const void* config) -> std::shared_ptr<const void>
                         { return std::make_shared<const Config>(*static_cast<const Config*>(config)); },
                         [](void* config, const void* from)
                         { *static_cast<Config*>(config) = *static_cast<const Config*>(from); });
        setConfigType(typeid(Config), !std::is_empty_v<Config>);
    }

    // The base's constructors set the reflection data (a copy's included).
    ComponentDescriptor(const ComponentDescriptor&) = default;
    ComponentDescriptor& operator=(const ComponentDescriptor&) = default;
    ~ComponentDescriptor() override = default;

    const std::string& getName() const override { return m_name; }
    const std::string& getPath() const override { return m_path; }
    const std::string& getCategory() const override { return m_category; }
    unsigned short getTypeID() const override { return Kiln::NativeComponent<T>::getType(); }

    lumo::ReflectedObject getConfig() override
    {
        // The registered meta object of the configuration type itself is the common case and the
        // cheap one, looked up again only once the registrations have changed; the variant's
        // lookup also finds one registered for a base of it.
        const lumo::MetaObjectManager& manager = lumo::MetaObjectManager::instance();
        const uint64_t generation = manager.generation();
        if (generation != m_configMetaGeneration)
        {
            m_configMeta = manager.findType(typeid(Config));
            m_configMetaGeneration = generation;
        }
        if (m_configMeta)
        {
            return lumo::ReflectedObject(m_configMeta, &m_config);
        }
        return lumo::ReflectedObject(stel::Variant(&m_config));
    }

    const lumo::MetaObject* getComponentMetaObject() const override
    {
        return lumo::MetaObjectManager::instance().findType(typeid(T));
    }

    void destroyComponent(Kiln::GameObject gameObject) override
    {
        Kiln::GameObjectManager* manager = Kiln::getGameObjectManager(gameObject);
        if (manager && manager->hasComponent(gameObject, getTypeID()))
        {
            manager->removeComponent(gameObject, getTypeID());
        }
    }

    /// The configuration itself, for code that knows the type.
    Config& config() { return m_config; }
    const Config& config() const { return m_config; }

protected:
    Kiln::IComponent* doCreateComponent(Kiln::GameObject gameObject) override
    {
        Kiln::World* world = worldOf(gameObject);
        if (!world)
        {
            if constexpr (POOLED)
            {
                // A pooled component needs its world's storage.
                logError("Failed to find valid world");
            }
            return nullptr;
        }
        return addComponent(*world, gameObject);
    }

    Kiln::IComponent* doCreateComponentIn(Kiln::GameObject gameObject, Kiln::World& world) override
    {
        return addComponent(world, gameObject);
    }

    Kiln::IComponent* doUpdateComponent(Kiln::GameObject gameObject, const Uuid& instanceUuid,
                                        const CreatedObjectsMap& createdObjects) override
    {
        Kiln::World* world = worldOf(gameObject);
        if (!world || !world->getGameObjectManager().isGameObjectValid(gameObject))
        {
            return nullptr;
        }
        resolveLinks(gameObject, instanceUuid, createdObjects);
        world->getGameObjectManager().removeComponent(gameObject, getTypeID());
        return addComponent(*world, gameObject);
    }

private:
    /// The world whose game object manager holds the game object (what Kiln::getGameObjectManager
    /// answers with); null when there is none. The pooled storages are the world's too.
    static Kiln::World* worldOf(Kiln::GameObject gameObject)
    {
        return Kiln::EntryPoint::instance().findValidWorld(gameObject.getWorldId());
    }

    /// A new T from a copy of the configuration, put on the game object; null when the manager
    /// refuses it.
    Kiln::IComponent* addComponent(Kiln::World& world, Kiln::GameObject gameObject)
    {
        T* component;
        if constexpr (POOLED)
        {
            component = world.template addPooledComponent<T>(gameObject, m_config);
        }
        else
        {
            component = static_cast<T*>(world.getGameObjectManager().addComponent(
                gameObject, Kiln::ComponentOwner(new T(m_config)), getTypeID()));
        }
        if constexpr (requires { component->attachTo(gameObject); })
        {
            // A component that acts on its game object (the hierarchy's parent link) learns it only
            // now: it is built before the manager holds it.
            if (component)
            {
                component->attachTo(gameObject);
            }
        }
        return component;
    }

    static constexpr bool POOLED = std::is_base_of_v<Kiln::BlockAllocable<T>, T>;

    /// The meta object registered for Config as of the registrations' generation beside it (0:
    /// not looked up yet). Read for every component an instance makes: kept in front of the
    /// configuration, next to the base's fields, rather than behind the three names that an
    /// instance never reads.
    const lumo::MetaObject* m_configMeta = nullptr;
    uint64_t m_configMetaGeneration = 0;
    Config m_config;
    std::string m_name;
    std::string m_path;
    std::string m_category;
};

} // namespace Tarn
