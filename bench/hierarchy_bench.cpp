#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/pool_lifecycle.h"
#include "game_objects_serialization/descriptors/hierarchy_component.h"
#include "game_objects_serialization/host/framework/component_storage.h"

// A million hierarchy components allocated, activated, walked and freed through their pooled
// storage (blocks of 32 carved from the pool's growing slabs), against the same work on
// individually allocated components owned by a vector, in the same steps (see pool_lifecycle.h).
namespace
{
using Tarn::Kiln::GameObject;
using Tarn::Kiln::HierarchyComponent;

constexpr uint32_t COMPONENTS = 1'000'000;

/// A configuration whose parent link resolved to a game object of its own per component.
constexpr auto configFor = [](uint32_t index)
{
    HierarchyComponent::Config config;
    config.parent.setGameObject(GameObject(1, index, 0));
    return config;
};

/// Outside a pool a hierarchy component cannot tell whether it was activated (activation has no
/// list to join), so the vector's walk reads every component: in the vector's favour.
constexpr auto readParent = [](const HierarchyComponent& component) -> uint64_t
{ return component.getParent().getIndex(); };

// Each pool figure next to its heap baseline, per scenario.
using Storage = Tarn::Kiln::ComponentStorage<HierarchyComponent>;
const bool registered = gos_bench::registerLifecycles<Storage, HierarchyComponent>("BM_HierarchyStorage", COMPONENTS,
                                                                                   configFor, readParent);
} // namespace
