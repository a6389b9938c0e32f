/*
 * Times creating components for 1 000 instances of a 100-object prefab, 100 000 game objects per
 * iteration, in two ways. One path calls GameObjectDescriptor::createComponents on each prefab
 * object. The other makes the same BenchUnit and BenchParent components by hand through the game
 * object manager and the world's pool. runInstances gives each iteration a fresh world and fresh
 * game objects with untimed setup and teardown, so only the creation loop is timed. Both paths
 * give object j of an instance a unit with health j and, for j above 0, a parent link to that
 * instance's root.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/framework/world.h"

// createComponents for 1 000 instances of a 100-object prefab against making the same live
// components directly through the framework (configurations built by hand, links resolved by
// hand). Game objects are made, and worlds destroyed, outside the timed part of each run.
namespace
{
// Items processed per iteration are INSTANCES * OBJECTS = 100 000 game objects.
constexpr size_t INSTANCES = 1000;
constexpr size_t OBJECTS = 100;

using Link = Tarn::Kiln::LinkConfig<Tarn::Kiln::GameObject>;

/// Hierarchy-like: one link to the prefab's root, pooled.
struct BenchParent : Tarn::Kiln::PoolableComponent<BenchParent>
{
    struct Config
    {
        Link parent;
    };
    explicit BenchParent(const Config& config) : config(config) {}
    Config config;
};

/// Plain values, on the heap.
struct BenchUnit : Tarn::Kiln::IComponent
{
    struct Config
    {
        int health = 100;
        float speed = 1.5F;
        std::string title = "unit";
        bool armed = false;
    };
    explicit BenchUnit(const Config& config) : config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<BenchUnit>::getType(); }
    Config config;
};

const lumo::StaticMetaObject<BenchParent::Config>& parentMeta()
{
    static const lumo::StaticMetaObject<BenchParent::Config> meta = []
    {
        lumo::StaticMetaObject<BenchParent::Config> m("BenchParent::Config");
        m.field("Parent", &BenchParent::Config::parent);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<BenchUnit::Config>& unitMeta()
{
    static const lumo::StaticMetaObject<BenchUnit::Config> meta = []
    {
        lumo::StaticMetaObject<BenchUnit::Config> m("BenchUnit::Config");
        m.field("health", &BenchUnit::Config::health)
            .field("speed", &BenchUnit::Config::speed)
            .field("title", &BenchUnit::Config::title)
            .field("armed", &BenchUnit::Config::armed);
        return m;
    }();
    return meta;
}

// Constructed during static initialisation; each calls its meta function, whose static is built
// right then, so the meta object exists before the registration that refers to it.
const lumo::ScopedTypeRegistration parentRegistration(parentMeta());
const lumo::ScopedTypeRegistration unitRegistration(unitMeta());

struct Prefab
{
    std::vector<Tarn::SmartPointer<Tarn::GameObjectDescriptor>> objects;
};

/// Object 0 is the root; every object has a unit, and every other one a parent link to the root.
Prefab makePrefab()
{
    Prefab prefab;
    const Tarn::Kiln::ComponentOptions options(0x23u);
    for (size_t i = 0; i < OBJECTS; ++i)
    {
        Tarn::SmartPointer<Tarn::GameObjectDescriptor> object(new Tarn::GameObjectDescriptor());
        auto unit = Tarn::makeSmart<Tarn::ComponentDescriptor<BenchUnit>>("Unit", "Common", options);
        // Each object's unit gets health i, and storePrefabProperties comes only after the config
        // is filled in.
        unit->config().health = static_cast<int>(i);
        unit->storePrefabProperties();
        object->addComponent(unit);
        if (i > 0)
        {
            auto parent = Tarn::makeSmart<Tarn::ComponentDescriptor<BenchParent>>("Parent", "Common", options);
            // objects[0] exists here because the root is pushed in the first pass (i == 0), which
            // adds no parent.
            parent->config().parent.setUuid(prefab.objects[0]->getUuid());
            parent->storePrefabProperties();
            object->addComponent(parent);
        }
        prefab.objects.push_back(object);
    }
    return prefab;
}

// Flat per-run state: game object j of instance i sits at gameObjects[i * OBJECTS + j], and
// uuids[i] and created[i] belong to instance i.
struct Instances
{
    std::vector<Tarn::Uuid> uuids;
    std::vector<Tarn::Kiln::GameObject> gameObjects;
    std::vector<Tarn::CreatedObjectsMap> created;
};

Instances makeInstances(const Prefab& prefab, int worldId)
{
    Instances instances;
    // Reserved up front so the push_backs never reallocate the 100 000-entry vector.
    instances.gameObjects.reserve(INSTANCES * OBJECTS);
    for (size_t i = 0; i < INSTANCES; ++i)
    {
        instances.uuids.push_back(Tarn::Uuid::generate());
        Tarn::CreatedObjectsMap& created = instances.created.emplace_back();
        for (const auto& object : prefab.objects)
        {
            instances.gameObjects.push_back(object->createGameObject(worldId));
            // Keyed by the instance uuid combined with the prefab object's uuid, mapping to the
            // game object made for that object in this instance.
            created[Tarn::Uuid::combine(instances.uuids.back(), object->getUuid())] = instances.gameObjects.back();
        }
    }
    return instances;
}

/// Runs `create(world, instances)` on fresh game objects of a fresh world in each iteration;
/// only `create` is timed.
template <class Create>
void runInstances(benchmark::State& state, const Prefab& prefab, Create&& create)
{
    // One EntryPoint serves every iteration; only its worlds are created and destroyed.
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    for (auto _ : state)
    {
        // World creation and game object setup are untimed, as is the world's destruction below;
        // timing resumes only around create.
        state.PauseTiming();
        Tarn::Kiln::World& world = entryPoint.createWorld("bench");
        const Instances instances = makeInstances(prefab, world.getId());
        state.ResumeTiming();
        create(world, instances);
        state.PauseTiming();
        entryPoint.destroyWorld(world.getId());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * INSTANCES * OBJECTS));
}

void BM_CreateComponents_Descriptors(benchmark::State& state)
{
    const Prefab prefab = makePrefab();
    runInstances(state, prefab,
                 [&prefab](Tarn::Kiln::World&, const Instances& instances)
                 {
                     for (size_t i = 0; i < INSTANCES; ++i)
                     {
                         for (size_t j = 0; j < OBJECTS; ++j)
                         {
                             // Each prefab object creates its components on the matching game
                             // object of instance i, given that instance's uuid and its created
                             // map; the last argument is null.
                             prefab.objects[j]->createComponents(instances.gameObjects[i * OBJECTS + j],
                                                                 instances.uuids[i], instances.created[i], nullptr);
                         }
                     }
                 });
}
BENCHMARK(BM_CreateComponents_Descriptors)->Unit(benchmark::kMillisecond);

void BM_CreateComponents_Direct(benchmark::State& state)
{
    const Prefab prefab = makePrefab();
    // Looked up once, outside the timed lambda, and captured by value.
    const unsigned short unitType = Tarn::Kiln::NativeComponent<BenchUnit>::getType();
    runInstances(state, prefab,
                 [&prefab, unitType](Tarn::Kiln::World& world, const Instances& instances)
                 {
                     for (size_t i = 0; i < INSTANCES; ++i)
                     {
                         // Object 0 of the instance is the root that every parent link points at.
                         const Tarn::Kiln::GameObject root = instances.gameObjects[i * OBJECTS];
                         for (size_t j = 0; j < OBJECTS; ++j)
                         {
                             const Tarn::Kiln::GameObject gameObject = instances.gameObjects[i * OBJECTS + j];
                             Tarn::Kiln::GameObjectManager* manager = Tarn::Kiln::getGameObjectManager(gameObject);
                             BenchUnit::Config unit;
                             unit.health = static_cast<int>(j);
                             // The unit is heap-allocated and handed to the manager, while the
                             // parent below goes into the world's pool.
                             manager->addComponent(gameObject, Tarn::Kiln::ComponentOwner(new BenchUnit(unit)),
                                                   unitType);
                             if (j > 0)
                             {
                                 BenchParent::Config parent;
                                 parent.parent.setUuid(prefab.objects[0]->getUuid());
                                 // Both the uuid and the game object are set, so the link is
                                 // resolved by hand instead of through a created map.
                                 parent.parent.setGameObject(root);
                                 world.addPooledComponent<BenchParent>(gameObject, parent);
                             }
                         }
                     }
                 });
}
BENCHMARK(BM_CreateComponents_Direct)->Unit(benchmark::kMillisecond);
} // namespace
