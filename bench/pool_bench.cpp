#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/pool_lifecycle.h"
#include "game_objects_serialization/host/framework/component_storage.h"
#include "game_objects_serialization/host/framework/poolable_component.h"

// A million components through the pooled storage (blocks of 32, one allocation per block)
// against the same work on individually allocated objects owned by a vector, in the same steps
// (see pool_lifecycle.h).
namespace
{
constexpr uint32_t COMPONENTS = 1'000'000;

/// The size of the hierarchy component: the vtable and owning-block pointers and 24 bytes of state.
/// Activation marks the component, so that the vector's walk can skip inactive ones as the
/// pool's active list does.
struct BenchComponent : Tarn::Kiln::PoolableComponent<BenchComponent>
{
    struct Config
    {
        uint64_t id;
    };
    explicit BenchComponent(const Config& config) : id(config.id) {}

    void activate() override
    {
        active = 1;
        PoolableComponent::activate();
    }

    uint64_t id;
    uint64_t value = 0;
    uint64_t active = 0;
};
static_assert(sizeof(BenchComponent) == 40);

constexpr auto configFor = [](uint32_t index) { return BenchComponent::Config{index}; };

constexpr auto readActive = [](const BenchComponent& component) -> uint64_t
{ return component.active ? component.id : 0; };

// Each pool figure next to its heap baseline, per scenario.
const bool registered = gos_bench::registerLifecycles<Tarn::Kiln::ComponentStorage<BenchComponent>, BenchComponent>(
    "BM_PoolStorage", COMPONENTS, configFor, readActive);
} // namespace
