#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game_objects_serialization/host/framework/component_storage.h"
#include "game_objects_serialization/host/framework/poolable_component.h"

// A million components through the pooled storage (blocks of 32, one allocation per block)
// against the same work on individually allocated objects owned by a vector.
namespace
{
constexpr uint64_t COMPONENTS = 1'000'000;

/// The size of the hierarchy component: the vtable and owning-block pointers and 24 bytes of state.
struct BenchComponent : Tarn::Kiln::PoolableComponent<BenchComponent>
{
    struct Config
    {
        uint64_t id;
    };
    explicit BenchComponent(const Config& config) : id(config.id) {}

    uint64_t id;
    uint64_t value = 0;
    uint64_t active = 0;
};
static_assert(sizeof(BenchComponent) == 40);

void BM_PoolStorage_Lifecycle(benchmark::State& state)
{
    for (auto _ : state)
    {
        Tarn::Kiln::ComponentStorage<BenchComponent> storage;
        std::vector<BenchComponent*> components(COMPONENTS);
        for (uint64_t i = 0; i < COMPONENTS; ++i)
        {
            components[i] = storage.createData(BenchComponent::Config{i});
        }
        for (BenchComponent* component : components)
        {
            storage.activate(component);
        }
        uint64_t sum = 0;
        storage.forEachComponent([&sum](BenchComponent& component) { sum += component.id; });
        benchmark::DoNotOptimize(sum);
        for (BenchComponent* component : components)
        {
            storage.freeData(component);
        }
    }
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_PoolStorage_Lifecycle)->Unit(benchmark::kMillisecond);

void BM_VectorOfUniquePtr_Lifecycle(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<BenchComponent>> components;
        components.reserve(COMPONENTS);
        for (uint64_t i = 0; i < COMPONENTS; ++i)
        {
            components.push_back(std::make_unique<BenchComponent>(BenchComponent::Config{i}));
        }
        for (const auto& component : components)
        {
            component->active = 1;
        }
        uint64_t sum = 0;
        for (const auto& component : components)
        {
            if (component->active)
            {
                sum += component->id;
            }
        }
        benchmark::DoNotOptimize(sum);
        components.clear();
    }
    state.SetItemsProcessed(state.iterations() * COMPONENTS);
}
BENCHMARK(BM_VectorOfUniquePtr_Lifecycle)->Unit(benchmark::kMillisecond);
} // namespace
