#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The lifecycle of many components, through a pooled component storage and through individually
// allocated components owned by a vector, doing the same work in the same steps:
//
// - allocate: every component built from its config, its handle kept in a vector reserved up
//   front;
// - activate: the component's own activate() on every component, in creation order;
// - walk: `read` summed over every active component (the pool's walk of its active lists; every
//   element of the vector, `read` telling active ones from the others where the type can);
// - free: every component given back, in the scenario's order.
//
// Scenario::containers: REUSED keeps the storage (its blocks stay in place) and the vectors
// (their capacity) across iterations, as a world in play does; FRESH makes them anew per
// iteration and releases them in the free step, as a world's first use of a component type,
// and gives the C heap's free memory back to the system before each iteration (untimed), so that
// neither side finds the other iteration's memory still mapped.
//
// Scenario::freeOrder: LAST_MADE_FIRST gives components back as a scene is torn down (and as C++
// destroys what it built); the pool's free lists and the C heap's bins are both last in, first
// out, so both hand out their memory in address order again, the heap's best case. SHUFFLED gives
// them back in one seeded random order, the same for both sides, as game objects die in play: the
// heap then hands out chunks from anywhere in its memory, the pool from anywhere in one block.
//
// Each step's thread CPU time is reported per iteration as a counter in milliseconds.
namespace gos_bench
{

struct Scenario
{
    enum class Containers
    {
        REUSED,
        FRESH,
    };
    enum class FreeOrder
    {
        LAST_MADE_FIRST,
        SHUFFLED,
    };

    Containers containers;
    FreeOrder freeOrder;
};

/// The scenarios each program runs, by the name that follows the benchmark's.
inline constexpr std::array<std::pair<const char*, Scenario>, 3> SCENARIOS = {{
    {"reused_shuffled", {Scenario::Containers::REUSED, Scenario::FreeOrder::SHUFFLED}},
    {"reused_last_made_first", {Scenario::Containers::REUSED, Scenario::FreeOrder::LAST_MADE_FIRST}},
    {"fresh_last_made_first", {Scenario::Containers::FRESH, Scenario::FreeOrder::LAST_MADE_FIRST}},
}};

/// Indexes of `count` components in the scenario's free order.
inline std::vector<uint32_t> freeOrder(Scenario scenario, uint32_t count)
{
    std::vector<uint32_t> order(count);
    std::iota(order.rbegin(), order.rend(), 0u);
    if (scenario.freeOrder == Scenario::FreeOrder::SHUFFLED)
    {
        std::shuffle(order.begin(), order.end(), std::mt19937_64(20261213));
    }
    return order;
}

/// Before a FRESH iteration: the heap's free memory back to the system, outside the timing.
inline void releaseFreeHeap(benchmark::State& state, Scenario scenario)
{
    if (scenario.containers == Scenario::Containers::FRESH)
    {
        state.PauseTiming();
        malloc_trim(0);
        state.ResumeTiming();
    }
}

class LifecycleSteps
{
public:
    explicit LifecycleSteps(benchmark::State& state) : m_state(state) {}

    void begin() { m_last = cpuMilliseconds(); }
    /// Ends step `step`, started where the previous one ended.
    void end(size_t step)
    {
        const double now = cpuMilliseconds();
        m_totals[step] += now - m_last;
        m_last = now;
    }

    /// The per-step counters and the throughput of `count` components per iteration.
    void report(uint64_t count)
    {
        static constexpr std::array<const char*, 4> NAMES = {"allocate_ms", "activate_ms", "walk_ms", "free_ms"};
        for (size_t i = 0; i < NAMES.size(); ++i)
        {
            m_state.counters[NAMES[i]] = benchmark::Counter(m_totals[i], benchmark::Counter::kAvgIterations);
        }
        m_state.SetItemsProcessed(static_cast<int64_t>(m_state.iterations() * count));
    }

    static constexpr size_t ALLOCATE = 0;
    static constexpr size_t ACTIVATE = 1;
    static constexpr size_t WALK = 2;
    static constexpr size_t FREE = 3;

private:
    static double cpuMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
    }

    benchmark::State& m_state;
    std::array<double, 4> m_totals{};
    double m_last = 0;
};

/// The lifecycle through `Storage` (a component storage of T): createData, activate(), the
/// storage's walk, freeData.
template <class Storage, class T, class MakeConfig, class Read>
void pooledLifecycle(benchmark::State& state, Scenario scenario, uint32_t count, MakeConfig makeConfig, Read read)
{
    const bool fresh = scenario.containers == Scenario::Containers::FRESH;
    const std::vector<uint32_t> order = freeOrder(scenario, count);
    LifecycleSteps steps(state);
    auto storage = std::make_unique<Storage>();
    std::vector<T*> components;
    for (auto _ : state)
    {
        releaseFreeHeap(state, scenario);
        steps.begin();
        if (fresh)
        {
            storage = std::make_unique<Storage>();
        }
        components.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            components.push_back(storage->createData(makeConfig(i)));
        }
        steps.end(LifecycleSteps::ALLOCATE);

        for (T* component : components)
        {
            component->activate();
        }
        steps.end(LifecycleSteps::ACTIVATE);

        uint64_t sum = 0;
        storage->forEachComponent([&sum, &read](T& component) { sum += read(component); });
        benchmark::DoNotOptimize(sum);
        steps.end(LifecycleSteps::WALK);

        for (uint32_t index : order)
        {
            storage->freeData(components[index]);
        }
        components.clear();
        if (fresh)
        {
            storage.reset();
            components.shrink_to_fit();
        }
        steps.end(LifecycleSteps::FREE);
    }
    steps.report(count);
}

/// The same lifecycle on components of T each allocated on the heap and owned by a vector.
template <class T, class MakeConfig, class Read>
void heapLifecycle(benchmark::State& state, Scenario scenario, uint32_t count, MakeConfig makeConfig, Read read)
{
    const bool fresh = scenario.containers == Scenario::Containers::FRESH;
    const std::vector<uint32_t> order = freeOrder(scenario, count);
    LifecycleSteps steps(state);
    std::vector<std::unique_ptr<T>> components;
    for (auto _ : state)
    {
        releaseFreeHeap(state, scenario);
        steps.begin();
        components.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            components.push_back(std::make_unique<T>(makeConfig(i)));
        }
        steps.end(LifecycleSteps::ALLOCATE);

        for (const auto& component : components)
        {
            component->activate();
        }
        steps.end(LifecycleSteps::ACTIVATE);

        uint64_t sum = 0;
        for (const auto& component : components)
        {
            sum += read(*component);
        }
        benchmark::DoNotOptimize(sum);
        steps.end(LifecycleSteps::WALK);

        for (uint32_t index : order)
        {
            components[index].reset();
        }
        components.clear();
        if (fresh)
        {
            components.shrink_to_fit();
        }
        steps.end(LifecycleSteps::FREE);
    }
    steps.report(count);
}

/// Registers, for every scenario, "<poolName>_Lifecycle/<scenario>" through `Storage` next to
/// "BM_VectorOfUniquePtr_Lifecycle/<scenario>" on the heap, `count` components each.
template <class Storage, class T, class MakeConfig, class Read>
bool registerLifecycles(const char* poolName, uint32_t count, MakeConfig makeConfig, Read read)
{
    for (const auto& [name, scenario] : SCENARIOS)
    {
        benchmark::RegisterBenchmark((std::string(poolName) + "_Lifecycle/" + name).c_str(),
                                     [=](benchmark::State& state)
                                     { pooledLifecycle<Storage, T>(state, scenario, count, makeConfig, read); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_VectorOfUniquePtr_Lifecycle/") + name).c_str(),
                                     [=](benchmark::State& state)
                                     { heapLifecycle<T>(state, scenario, count, makeConfig, read); })
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}

} // namespace gos_bench
