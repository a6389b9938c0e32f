#pragma once

#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/prefab/prefab.h"

// The prefab road's steps as the benchmark programs time them.
namespace gos_bench
{

/// Prefab text to game object descriptors through the library's road; `name` names it in reports.
inline Tarn::SmartPointer<const Tarn::Prefab> loadPrefab(const std::string& text, const std::string& name)
{
    return Tarn::Prefab::load(Tarn::XMLSection::createFromText("", text), {name, nullptr}).prefab;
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
