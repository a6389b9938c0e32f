#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <dlfcn.h>

#include <pugixml.hpp>

#include "bench/bench_support.h"
#include "bench/generate_inputs.h"
#include "bench/prefab_support.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/prefab/prefab.h"
#include "game_objects_serialization/prefab/prefab_instance.h"

// The cost per game object at 1 000, 10 000 and 100 000 game objects, on prefabs of the sample
// game module's component types (the module loaded as gos loads it): load and full read,
// prefab text to game object descriptors, and one instance of the whole prefab. Google Benchmark
// fits each curve to O(N); the table compares the time per game object at 100 000 with that at
// 1 000.
namespace
{

using Tarn::SmartPointer;

/// Loads the sample module once, before the first prefab is read; a run without its types would
/// measure a load that skips every component.
void loadSampleModule()
{
    static const bool loaded = []
    {
        if (!dlopen(GOS_SAMPLE_MODULE, RTLD_NOW | RTLD_LOCAL))
        {
            std::fprintf(stderr, "cannot load the sample module '%s': %s\n", GOS_SAMPLE_MODULE, dlerror());
            std::exit(1);
        }
        return true;
    }();
    (void)loaded;
}

const std::string& prefabText(size_t objects)
{
    loadSampleModule();
    static std::map<size_t, std::string> texts;
    auto [found, added] = texts.try_emplace(objects);
    if (added) found->second = gos_bench::generateSamplePrefab(objects).xml;
    return found->second;
}

/// The complexity fit over N, and the time per game object as a counter the table reads.
void finish(benchmark::State& state)
{
    const int64_t objects = state.range(0);
    state.SetComplexityN(objects);
    state.counters["nsPerObject"] = benchmark::Counter(static_cast<double>(state.iterations() * objects) / 1e9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Scale_Load(benchmark::State& state)
{
    const std::string& text = prefabText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(gos_bench::loadAndWalk(text));
    }
    finish(state);
}

/// The same load, walk and release through raw pugixml with the layer's parse options: how much of
/// the growth per game object comes from the machine (caches, pages) rather than from the layer.
void BM_Scale_LoadPugixml(benchmark::State& state)
{
    const std::string& text = prefabText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        gos_bench::WalkTotals totals;
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size(), gos_bench::LAYER_PARSE_OPTIONS);
        gos_bench::walk(document, totals);
        benchmark::DoNotOptimize(totals);
    }
    finish(state);
}

void BM_Scale_PrefabToDescriptors(benchmark::State& state)
{
    gos_bench::timePrefabToDescriptors(state, prefabText(static_cast<size_t>(state.range(0))), "scale.prefab");
    finish(state);
}

/// One instance of the whole prefab in a fresh world; the world's teardown is left out.
void BM_Scale_Instantiate(benchmark::State& state)
{
    const SmartPointer<const Tarn::Prefab> prefab =
        gos_bench::loadPrefabForInstances(prefabText(static_cast<size_t>(state.range(0))), "scale.prefab");
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    for (auto _ : state)
    {
        Tarn::Kiln::World& world = entryPoint.createWorld("scale");
        {
            const Tarn::PrefabInstance placed = prefab->instantiate(world, Tarn::Uuid::generate());
            benchmark::DoNotOptimize(placed.getGameObjectAt(0));
            state.PauseTiming();
        }
        entryPoint.destroyWorld(world.getId());
        state.ResumeTiming();
    }
    finish(state);
}

/// 1 000, 10 000 and 100 000 game objects, fitted to O(N); at least one iteration per size (the
/// largest takes seconds per iteration).
void scaleSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
}

BENCHMARK(BM_Scale_Load)->Apply(scaleSizes);
BENCHMARK(BM_Scale_LoadPugixml)->Apply(scaleSizes);
BENCHMARK(BM_Scale_PrefabToDescriptors)->Apply(scaleSizes);
BENCHMARK(BM_Scale_Instantiate)->Apply(scaleSizes);

} // namespace
