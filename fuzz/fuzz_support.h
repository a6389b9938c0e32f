#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace gos_fuzz
{

/// Stops the process when `condition` is false: libFuzzer records the input as a finding.
void check(bool condition, const char* what);

/// Sends the library's messages nowhere for the life of the process: hostile inputs make many, and
/// printing them would slow every run down.
void silenceMessages();

inline std::string_view asText(const uint8_t* data, size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

/// Reads every tag accessor of `item` and of its sub-items (depth first), as an editor showing the
/// item would; returns the number of items read.
size_t readPropertyItem(const Tarn::Kiln::PropertyItem& item);

/// A fresh directory of this process under /dev/shm when there is one (files written there are
/// never synced to a disk), else under the temporary directory; removed with its content at exit.
const std::filesystem::path& makePrivateDirectory(const char* prefix);

/// A detached "root" section holding a deep copy of `source` without its own text.
Tarn::DataSectionPtr copyWithoutOwnText(const Tarn::DataSectionPtr& source);

} // namespace gos_fuzz
