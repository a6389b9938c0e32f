#pragma once

#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/framework/entry_point.h"
#include "game_objects_serialization/host/framework/world.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab/prefab.h"
#include "game_objects_serialization/prefab/prefab_instance.h"

// The prefab road's steps as the benchmark programs time them.
namespace gos_bench
{

/// Prefab text to game object descriptors through the library's road; `name` names it in reports.
inline Tarn::SmartPointer<const Tarn::Prefab> loadPrefab(const std::string& text, const std::string& name)
{
    return Tarn::Prefab::load(Tarn::XMLSection::createFromText("", text), {name, nullptr}).prefab;
}

/// A prefab as a game that spawns it meets it: loaded, and one instance placed in a scratch world
/// and removed with it, so that what only the first instance of a prefab does (deriving the forms
/// of its stored prefab values) is not timed with the instances that follow.
inline Tarn::SmartPointer<const Tarn::Prefab> loadPrefabForInstances(const std::string& text, const std::string& name)
{
    Tarn::SmartPointer<const Tarn::Prefab> prefab = loadPrefab(text, name);
    Tarn::Kiln::EntryPoint& entryPoint = Tarn::Kiln::EntryPoint::instance();
    Tarn::Kiln::World& world = entryPoint.createWorld("first instance");
    {
        const Tarn::PrefabInstance placed = prefab->instantiate(world, Tarn::Uuid::generate());
        benchmark::DoNotOptimize(placed.getGameObjectAt(0));
    }
    entryPoint.destroyWorld(world.getId());
    return prefab;
}

/// Times loadPrefab of `text` for every iteration of `state`, counting the component descriptors
/// made ("components"); returns that count.
inline size_t timePrefabToDescriptors(benchmark::State& state, const std::string& text, const std::string& name)
{
    size_t components = 0;
    for (auto _ : state)
    {
        const Tarn::SmartPointer<const Tarn::Prefab> prefab = loadPrefab(text, name);
        components = 0;
        for (const auto& object : prefab->getGameObjects()) components += object->getComponents().size();
    }
    state.counters["components"] = static_cast<double>(components);
    return components;
}

} // namespace gos_bench
