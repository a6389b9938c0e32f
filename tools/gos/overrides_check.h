#pragma once

#include <string>
#include <vector>

#include "game_objects_serialization/override_records/override_records.h"
#include "game_objects_serialization/prefab_format/property_item.h"
#include "tools/gos/prefab_file.h"

namespace gos
{

/// Reads an overrides file: its root when that is "Overrides", else the root's "Overrides" child
/// (a file without one is an empty set).
/// @throws InputError when the file does not open (with the parser's reason and place), holds no
/// "Overrides" element, or its overrides do not read (the reason has been reported as a library
/// message).
Tarn::SmartPointer<Tarn::OverrideRecords> readOverrides(const std::string& path);

/// Takes out of `overrides` what the prefab cannot take: game objects it does not have, component
/// types those game objects do not have, properties those types do not have (methods and
/// non-serializable properties included), values that do not convert to their property's type.
/// Returns one problem per removal, about the overrides file, sorted by their text.
std::vector<Problem> removeInapplicableOverrides(const std::string& overridesPath, const PrefabFile& file,
                                                 const LoadedPrefab& prefab, Tarn::OverrideRecords& overrides);

} // namespace gos
