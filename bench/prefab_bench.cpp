#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "bench/generate_inputs.h"
#include "bench/prefab_support.h"
#include "game_objects_serialization/component_library.h"
#include "game_objects_serialization/descriptors/component_descriptor_impl.h"
#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/link_config.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab/prefab_instance.h"
#include "game_objects_serialization/prefab_format/prefab_format.h"

// A prefab's text to descriptors (next to the load of the same text), and instances of a prefab
// made from its descriptors with overrides and links (next to re-loading the text per instance
// and to making the same live components straight through the framework).
namespace
{

using Tarn::DataSectionPtr;
using Tarn::GameObjectDescriptor;
using Tarn::SmartPointer;
using Tarn::Uuid;
using Tarn::Kiln::GameObject;
using GameObjectLink = Tarn::Kiln::LinkConfig<GameObject>;

// ---- the generated prefab's component types ---------------------------------------------------

struct BenchOffset
{
    float x = 0.0F;
    float y = 0.0F;
    float z = 0.0F;
};

/// The eight properties of every generated component (gos_bench::PROPERTY_NAMES).
struct BenchConfig
{
    int health = 0;
    float speed = 0.0F;
    std::string title;
    std::string description;
    bool enabled = false;
    BenchOffset offset;
    std::vector<float> samples;
    GameObjectLink target;
};

/// Types 0 and 1 live in their world's pooled storage, 2 and 3 on the heap, as a game's mix does.
template <int N>
class PooledBenchComponent : public Tarn::Kiln::PoolableComponent<PooledBenchComponent<N>>
{
public:
    using Config = BenchConfig;
    explicit PooledBenchComponent(const Config& config) : m_config(config) {}

private:
    Config m_config;
};

template <int N>
class HeapBenchComponent : public Tarn::Kiln::IComponent
{
public:
    using Config = BenchConfig;
    explicit HeapBenchComponent(const Config& config) : m_config(config) {}
    unsigned short type() const override { return Tarn::Kiln::NativeComponent<HeapBenchComponent>::getType(); }

private:
    Config m_config;
};

using Motion = PooledBenchComponent<0>;
using Vitals = PooledBenchComponent<1>;
using Label = HeapBenchComponent<2>;
using Sensor = HeapBenchComponent<3>;

const lumo::StaticMetaObject<BenchOffset>& offsetMeta()
{
    static const lumo::StaticMetaObject<BenchOffset> meta = []
    {
        lumo::StaticMetaObject<BenchOffset> m("gos_bench::BenchOffset");
        m.field("x", &BenchOffset::x).field("y", &BenchOffset::y).field("z", &BenchOffset::z);
        return m;
    }();
    return meta;
}

const lumo::StaticMetaObject<BenchConfig>& configMeta()
{
    static const lumo::StaticMetaObject<BenchConfig> meta = []
    {
        lumo::StaticMetaObject<BenchConfig> m("gos_bench::BenchConfig");
        m.field("health", &BenchConfig::health)
            .field("speed", &BenchConfig::speed)
            .field("title", &BenchConfig::title)
            .field("description", &BenchConfig::description)
            .field("enabled", &BenchConfig::enabled)
            .field("offset", &BenchConfig::offset)
            .field("samples", &BenchConfig::samples)
            .field("target", &BenchConfig::target);
        return m;
    }();
    return meta;
}

template <class T>
void registerBenchComponent(const char* name)
{
    Tarn::registerNativeComponent<T>(Tarn::ComponentRecord(std::in_place_type<T>, name));
}

/// Meta objects and registry records of the four types, for the program's life.
struct BenchTypes
{
    BenchTypes() : offset(offsetMeta()), config(configMeta())
    {
        registerBenchComponent<Motion>(gos_bench::COMPONENT_TYPES[0]);
        registerBenchComponent<Vitals>(gos_bench::COMPONENT_TYPES[1]);
        registerBenchComponent<Label>(gos_bench::COMPONENT_TYPES[2]);
        registerBenchComponent<Sensor>(gos_bench::COMPONENT_TYPES[3]);
    }
    lumo::ScopedTypeRegistration offset;
    lumo::ScopedTypeRegistration config;
};

void ensureTypes()
{
    static const BenchTypes types;
}

// ---- figure 4: prefab text to descriptors -----------------------------------------------------

const gos_bench::PrefabInput& bigPrefab()
{
    static const gos_bench::PrefabInput input = gos_bench::generatePrefab();
    return input;
}

/// The prefab as a game loads it: through the library, from its text.
SmartPointer<const Tarn::Prefab> loadPrefab(const std::string& text)
{
    return gos_bench::loadPrefab(text, "bench.prefab");
}

void BM_PrefabLoad_DataSection(benchmark::State& state)
{
    const std::string& text = bigPrefab().xml;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gos_bench::loadAndWalk(text));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bigPrefab().components));
}
BENCHMARK(BM_PrefabLoad_DataSection)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// The prefab's text to descriptors whose values are kept as the prefab's, ready to instantiate.
void BM_PrefabToDescriptors(benchmark::State& state)
{
    ensureTypes();
    const size_t components = gos_bench::timePrefabToDescriptors(state, bigPrefab().xml, "bench.prefab");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * components));
}
BENCHMARK(BM_PrefabToDescriptors)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// As above, then the prefab's first instance placed: what a game that loads a prefab to spawn it
/// at once pays, the forms of the stored prefab values (derived at the first instance) included.
/// The world's end is not timed.
void BM_PrefabToFirstInstance(benchmark::State& state)
{
    ensureTypes();
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    for (auto _ : state)
    {
        const SmartPointer<const Tarn::Prefab> prefab = loadPrefab(bigPrefab().xml);
        Tarn::Kiln::World& world = entryPoint.createWorld("bench");
        benchmark::DoNotOptimize(prefab->instantiate(world, Uuid::generate()));
        state.PauseTiming();
        entryPoint.destroyWorld(world.getId());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * bigPrefab().components));
}
BENCHMARK(BM_PrefabToFirstInstance)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// ---- figure 5: instances of a 100-object prefab ------------------------------------------------

constexpr size_t PREFAB_OBJECTS = 100;
constexpr size_t INSTANCES = 1000;
/// Re-loading costs far more per instance; fewer instances give its time per instance.
constexpr size_t RELOADED_INSTANCES = 20;

const gos_bench::PrefabInput& smallPrefab()
{
    static const gos_bench::PrefabInput input = gos_bench::generatePrefab({PREFAB_OBJECTS, 4, 5});
    return input;
}

const SmartPointer<Tarn::OverrideRecords>& smallOverrides()
{
    static const SmartPointer<Tarn::OverrideRecords> overrides = Tarn::OverrideRecords::create(
        gos_bench::generateOverrides(smallPrefab(), gos_bench::COMPONENT_TYPES.size(), 0.1, 6));
    return overrides;
}

/// Places one instance through the library, with its overrides.
void instantiate(const Tarn::Prefab& prefab, Tarn::Kiln::World& world,
                 const SmartPointer<Tarn::OverrideRecords>& overrides)
{
    benchmark::DoNotOptimize(prefab.instantiate(world, Uuid::generate(), overrides));
}

/// Runs `instantiateAll(world)` in a fresh world each iteration; the world's end is not timed.
template <class InstantiateAll>
void runInWorlds(benchmark::State& state, size_t instances, InstantiateAll&& instantiateAll)
{
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    for (auto _ : state)
    {
        Tarn::Kiln::World& world = entryPoint.createWorld("bench");
        instantiateAll(world);
        state.PauseTiming();
        entryPoint.destroyWorld(world.getId());
        state.ResumeTiming();
    }
    state.counters["usPerInstance"] = benchmark::Counter(static_cast<double>(state.iterations() * instances) / 1e6,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * instances));
}

void BM_Instantiate_Descriptors(benchmark::State& state)
{
    ensureTypes();
    const SmartPointer<const Tarn::Prefab> prefab =
        gos_bench::loadPrefabForInstances(smallPrefab().xml, "bench.prefab");
    const SmartPointer<Tarn::OverrideRecords>& overrides = smallOverrides();
    runInWorlds(state, INSTANCES,
                [&](Tarn::Kiln::World& world)
                {
                    for (size_t i = 0; i < INSTANCES; ++i) instantiate(*prefab, world, overrides);
                });
}
BENCHMARK(BM_Instantiate_Descriptors)->Unit(benchmark::kMillisecond);

/// Override sets drawn from seeds of their own, each touching other properties with other values.
constexpr size_t DISTINCT_OVERRIDE_SETS = 16;

const std::vector<SmartPointer<Tarn::OverrideRecords>>& distinctOverrides()
{
    static const std::vector<SmartPointer<Tarn::OverrideRecords>> sets = []
    {
        std::vector<SmartPointer<Tarn::OverrideRecords>> made;
        for (uint32_t seed = 0; seed < DISTINCT_OVERRIDE_SETS; ++seed)
        {
            made.push_back(Tarn::OverrideRecords::create(
                gos_bench::generateOverrides(smallPrefab(), gos_bench::COMPONENT_TYPES.size(), 0.1, 1000 + seed)));
        }
        return made;
    }();
    return sets;
}

/// As above, but consecutive instances never share an override set: nothing a descriptor keeps of
/// the instance before applies to the next one.
void BM_Instantiate_Descriptors_DistinctOverrides(benchmark::State& state)
{
    ensureTypes();
    const SmartPointer<const Tarn::Prefab> prefab =
        gos_bench::loadPrefabForInstances(smallPrefab().xml, "bench.prefab");
    const auto& sets = distinctOverrides();
    runInWorlds(state, INSTANCES,
                [&](Tarn::Kiln::World& world)
                {
                    for (size_t i = 0; i < INSTANCES; ++i)
                    {
                        instantiate(*prefab, world, sets[i % sets.size()]);
                    }
                });
}
BENCHMARK(BM_Instantiate_Descriptors_DistinctOverrides)->Unit(benchmark::kMillisecond);

/// Instances per run when every instance has override sections of its own.
constexpr size_t FIRST_SIGHT_INSTANCES = 200;

/// The texts of FIRST_SIGHT_INSTANCES override sets, each drawn from a seed of its own.
const std::vector<std::string>& firstSightOverrideTexts()
{
    static const std::vector<std::string> texts = []
    {
        std::vector<std::string> made;
        for (uint32_t seed = 0; seed < FIRST_SIGHT_INSTANCES; ++seed)
        {
            made.push_back(
                gos_bench::generateOverrides(smallPrefab(), gos_bench::COMPONENT_TYPES.size(), 0.1, 5000 + seed));
        }
        return made;
    }();
    return texts;
}

/// As above, but every instance's override sections are read anew from their text before the run,
/// so that no descriptor has met any of them: nothing kept of an earlier instance ever applies.
void BM_Instantiate_Descriptors_FirstSightOverrides(benchmark::State& state)
{
    ensureTypes();
    const SmartPointer<const Tarn::Prefab> prefab =
        gos_bench::loadPrefabForInstances(smallPrefab().xml, "bench.prefab");
    const std::vector<std::string>& texts = firstSightOverrideTexts();
    std::vector<SmartPointer<Tarn::OverrideRecords>> sets;
    runInWorlds(state, FIRST_SIGHT_INSTANCES,
                [&](Tarn::Kiln::World& world)
                {
                    state.PauseTiming();
                    sets.clear();
                    for (const std::string& text : texts)
                    {
                        sets.push_back(Tarn::OverrideRecords::create(text));
                    }
                    state.ResumeTiming();
                    for (const SmartPointer<Tarn::OverrideRecords>& set : sets)
                    {
                        instantiate(*prefab, world, set);
                    }
                });
}
BENCHMARK(BM_Instantiate_Descriptors_FirstSightOverrides)->Unit(benchmark::kMillisecond);

void BM_Instantiate_ReloadingPrefabText(benchmark::State& state)
{
    ensureTypes();
    const SmartPointer<Tarn::OverrideRecords>& overrides = smallOverrides();
    runInWorlds(state, RELOADED_INSTANCES,
                [&](Tarn::Kiln::World& world)
                {
                    for (size_t i = 0; i < RELOADED_INSTANCES; ++i)
                    {
                        instantiate(*loadPrefab(smallPrefab().xml), world, overrides);
                    }
                });
}
BENCHMARK(BM_Instantiate_ReloadingPrefabText)->Unit(benchmark::kMillisecond);

/// One live component as an instance ends up with it: its configuration with the overrides
/// applied, and the entry index its link points at (resolved per instance).
struct DirectComponent
{
    size_t type = 0;
    BenchConfig config;
    size_t target = 0;
};

/// The final configurations of every component of every object, read from descriptors set up
/// once with the overrides.
std::vector<std::vector<DirectComponent>> directComponents(
    const std::vector<SmartPointer<GameObjectDescriptor>>& objects, const Tarn::OverrideRecords& overrides)
{
    std::unordered_map<Uuid, size_t> indexOf;
    for (size_t i = 0; i < objects.size(); ++i) indexOf[objects[i]->getUuid()] = i;
    std::vector<std::vector<DirectComponent>> components(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const Tarn::GameObjectOverrideRecords* record = overrides.getRecord(objects[i]->getUuid());
        for (const auto& descriptor : objects[i]->getComponents())
        {
            descriptor->setupOverrides(record ? record->getRecord(descriptor->getName()) : nullptr);
            DirectComponent component;
            for (size_t type = 0; type < gos_bench::COMPONENT_TYPES.size(); ++type)
            {
                if (descriptor->getName() == gos_bench::COMPONENT_TYPES[type]) component.type = type;
            }
            component.config = *static_cast<const BenchConfig*>(descriptor->getConfig().instance());
            component.target = indexOf.at(component.config.target.getUuid());
            components[i].push_back(std::move(component));
        }
    }
    return components;
}

void BM_Instantiate_DirectThroughFramework(benchmark::State& state)
{
    ensureTypes();
    const SmartPointer<const Tarn::Prefab> prefab = loadPrefab(smallPrefab().xml);
    const Tarn::Prefab::GameObjects& objects = prefab->getGameObjects();
    const auto components = directComponents(objects, *smallOverrides());
    std::vector<std::string> names;
    for (const auto& object : objects) names.push_back(object->getName());
    const unsigned short labelType = Tarn::Kiln::NativeComponent<Label>::getType();
    const unsigned short sensorType = Tarn::Kiln::NativeComponent<Sensor>::getType();
    runInWorlds(
        state, INSTANCES,
        [&](Tarn::Kiln::World& world)
        {
            Tarn::Kiln::GameObjectManager& manager = world.getGameObjectManager();
            std::vector<GameObject> live(objects.size());
            for (size_t i = 0; i < INSTANCES; ++i)
            {
                for (size_t j = 0; j < objects.size(); ++j) live[j] = manager.createGameObject(names[j]);
                for (size_t j = 0; j < objects.size(); ++j)
                {
                    for (const DirectComponent& component : components[j])
                    {
                        BenchConfig config = component.config;
                        config.target.setGameObject(live[component.target]);
                        switch (component.type)
                        {
                        case 0:
                            world.addPooledComponent<Motion>(live[j], config);
                            break;
                        case 1:
                            world.addPooledComponent<Vitals>(live[j], config);
                            break;
                        case 2:
                            manager.addComponent(live[j], Tarn::Kiln::ComponentOwner(new Label(config)), labelType);
                            break;
                        default:
                            manager.addComponent(live[j], Tarn::Kiln::ComponentOwner(new Sensor(config)), sensorType);
                            break;
                        }
                    }
                }
                // As placing an instance does: every game object activated once made.
                for (size_t j = 0; j < objects.size(); ++j)
                {
                    manager.setGameObjectFlag(live[j], Tarn::Kiln::EGameObjectState::ACTIVE, true);
                }
            }
        });
}
BENCHMARK(BM_Instantiate_DirectThroughFramework)->Unit(benchmark::kMillisecond);

} // namespace
