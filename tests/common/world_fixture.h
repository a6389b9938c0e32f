#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game_objects_serialization/host/framework/component.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/framework/world.h"

namespace gos_test
{

/// Hook calls of test components, in order: "activate <name>", "deactivate <name>",
/// "destroy <name>".
using ComponentLog = std::vector<std::string>;

/// A component made with new; records its hooks and runs `onDestroy` from its destructor.
class HeapComponent : public Tarn::Kiln::IComponent
{
public:
    HeapComponent(std::string name, ComponentLog* log) : m_name(std::move(name)), m_log(log) {}
    ~HeapComponent() override
    {
        record("destroy");
        if (onDestroy)
        {
            onDestroy();
        }
    }

    unsigned short type() const override { return Tarn::Kiln::NativeComponent<HeapComponent>::getType(); }
    void activate() override { record("activate"); }
    void deactivate() override { record("deactivate"); }

    std::function<void()> onDestroy;

private:
    void record(const char* call)
    {
        if (m_log)
        {
            m_log->push_back(std::string(call) + " " + m_name);
        }
    }

    std::string m_name;
    ComponentLog* m_log;
};

/// A second heap component type.
class OtherHeapComponent : public HeapComponent
{
public:
    using HeapComponent::HeapComponent;
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<OtherHeapComponent>::getType(); }
};

/// A pooled component kept in its world's ComponentStorage; counts the live ones.
class PooledComponent : public Tarn::Kiln::PoolableComponent<PooledComponent>
{
public:
    struct Config
    {
        std::string name;
        ComponentLog* log = nullptr;
    };

    explicit PooledComponent(const Config& config) : m_config(config) { ++live; }
    ~PooledComponent() override
    {
        record("destroy");
        --live;
    }

    void activate() override
    {
        record("activate");
        PoolableComponent::activate();
    }
    void deactivate() override
    {
        record("deactivate");
        PoolableComponent::deactivate();
    }

    const std::string& name() const { return m_config.name; }

    static inline int live = 0;

private:
    void record(const char* call)
    {
        if (m_config.log)
        {
            m_config.log->push_back(std::string(call) + " " + m_config.name);
        }
    }

    Config m_config;
};

/// One fresh world per test; every world is destroyed afterwards.
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override { m_world = &Tarn::Kiln::EntryPoint::instance().createWorld("test"); }
    void TearDown() override { Tarn::Kiln::EntryPoint::instance().destroyAllWorlds(); }

    Tarn::Kiln::World& world() { return *m_world; }
    Tarn::Kiln::GameObjectManager& objects() { return m_world->getGameObjectManager(); }
    Tarn::Kiln::HierarchyManager& hierarchy() { return m_world->getHierarchyManager(); }

    /// A heap component owned for adding to a game object.
    Tarn::Kiln::ComponentOwner heap(const std::string& name)
    {
        return Tarn::Kiln::ComponentOwner(new HeapComponent(name, &calls));
    }

    ComponentLog calls;

private:
    Tarn::Kiln::World* m_world = nullptr;
};

} // namespace gos_test
