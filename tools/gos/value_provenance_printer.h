#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "game_objects_serialization/override_records/override_records.h"
#include "tools/gos/prefab_file.h"
#include "tools/gos/property_printer.h"

namespace gos
{

/// The configurations of a prefab's components as an instance of it has them (set up with the
/// overrides of a file, or none), for printing with where each value comes from.
class ValueProvenancePrinter
{
public:
    /// Loads the prefab's descriptors. What the prefab or the overrides file hold that an instance
    /// cannot take is said on stderr ("gos inspect: ..."), as instantiate says it.
    /// @throws InputError when the overrides file does not read.
    ValueProvenancePrinter(const PrefabFile& file, const std::optional<std::string>& overridesPath);

    /// Appends the configuration of the next component of type `type` of the game object at
    /// `gameObjectIndex` (components of one type are taken in document order), every property the
    /// type has, each top-level one marked " [default]", " [prefab]", " [override]" or
    /// " [override, same as prefab]". False, and nothing appended, when the component did not
    /// load.
    bool print(std::string& out, size_t gameObjectIndex, const std::string& type, int indent,
               const LinkLabel& linkLabel);

private:
    LoadedPrefab m_prefab;
    Tarn::SmartPointer<Tarn::OverrideRecords> m_overrides;
    /// How many components of a type of a game object were printed so far.
    std::map<std::pair<size_t, std::string>, size_t> m_printed;
};

} // namespace gos
