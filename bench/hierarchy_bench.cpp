#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game_objects_serialization/descriptors/hierarchy_component.h"
#include "game_objects_serialization/host/framework/component_storage.h"

// A million hierarchy components allocated, activated, walked and freed through their pooled
// storage (blocks of 32, one allocation per block), against the same work on individually
// allocated components owned by a vector.
namespace
{
using Tarn::Kiln::GameObject;
using Tarn::Kiln::HierarchyComponent;

constexpr uint32_t COMPONENTS = 1'000'000;

/// A configuration whose parent link resolved to a game object of its own per component.
HierarchyComponent::Config configFor(uint32_t index)
{
    HierarchyComponent::Config config;
    config.parent.setGameObject(GameObject(1, index, 0));
    return config;
}

void BM_HierarchyStorage_Lifecycle(benchmark::State& state)
{
    std::vector<HierarchyComponent*> components(COMPONENTS);
    for (auto _ : state)
    {
        Tarn::Kiln::ComponentStorage<HierarchyComponent> storage;
        for (uint32_t i = 0; i < COMPONENTS; ++i)
        {
            components[i] = storage.createData(configFor(i));
        }
        for (HierarchyComponent* component : components)
        {
            component->activate();
        }
        uint64_t sum = 0;
        storage.forEachComponent([&sum](HierarchyComponent& component) { sum += component.getParent().getIndex(); });
        benchmark::DoNotOptimize(sum);
        for (HierarchyComponent* component : components)
        {
            storage.freeData(component);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * COMPONENTS);
}
BENCHMARK(BM_HierarchyStorage_Lifecycle)->Unit(benchmark::kMillisecond);

void BM_VectorOfUniquePtr_Lifecycle(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<HierarchyComponent>> components;
        components.reserve(COMPONENTS);
        for (uint32_t i = 0; i < COMPONENTS; ++i)
        {
            components.push_back(std::make_unique<HierarchyComponent>(configFor(i)));
        }
        // Outside a pool activation has no list to join: the vector is the walk.
        for (const auto& component : components)
        {
            component->activate();
        }
        uint64_t sum = 0;
        for (const auto& component : components)
        {
            sum += component->getParent().getIndex();
        }
        benchmark::DoNotOptimize(sum);
        components.clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * COMPONENTS);
}
BENCHMARK(BM_VectorOfUniquePtr_Lifecycle)->Unit(benchmark::kMillisecond);
} // namespace
