#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game_objects_serialization/host/uuid.h"

// Seeded inputs shared by the benchmark programs: a prefab-shaped XML text, an override file for
// it and the value sections the override records hold.
namespace gos_bench
{

/// The four component types of every generated game object, in pool order.
constexpr std::array<const char*, 4> COMPONENT_TYPES = {"BenchMotion", "BenchVitals", "BenchLabel", "BenchSensor"};

/// The eight configuration properties of every component, in order: "health" int, "speed" float,
/// "title" short string, "description" longer string, "enabled" bool, "offset" object of three
/// floats ("x", "y", "z"), "samples" collection of 8 floats, "target" link to a game object.
constexpr std::array<const char*, 8> PROPERTY_NAMES = {"health",  "speed",  "title",   "description",
                                                       "enabled", "offset", "samples", "target"};
constexpr size_t SAMPLE_COUNT = 8;

struct PrefabShape
{
    size_t objects = 10000;
    size_t componentsPerObject = COMPONENT_TYPES.size();
    uint32_t seed = 20261213;
};

struct PrefabInput
{
    std::string xml;
    /// The game objects' uuids, by object index.
    std::vector<Tarn::Uuid> uuids;
    size_t components = 0;
};

/// A prefab: "version", "GameObjects" with one entry per object, "components" with one pool per
/// type, every component with the eight properties above (values drawn from the seed). Links point
/// at other objects of the same prefab. 10 000 objects make about 50 MB.
PrefabInput generatePrefab(const PrefabShape& shape = PrefabShape());

/// An "Overrides" text for `prefab` overriding about `fraction` of its properties with fresh values
/// of the same kinds. Every component with an override gets its own "component" entry.
std::string generateOverrides(const PrefabInput& prefab, size_t componentsPerObject, double fraction, uint32_t seed);

/// A prefab of `objects` game objects made of the sample game module's component types, indented
/// as a saved prefab is (about 2 KB per game object): the objects form a tree through "Hierarchy"
/// links (eight children each); every object has a "Transform" and a "MeshRenderer" (asset paths
/// drawn from 64 meshes and 16 materials); every 4th a "rotation" and a "Light", every 8th a
/// "Door", every 16th a "Spawner" nesting the sample prefabs (paths relative to the repository
/// root) with a link to another object of the prefab.
PrefabInput generateSamplePrefab(size_t objects, uint32_t seed = 20261213);

} // namespace gos_bench
