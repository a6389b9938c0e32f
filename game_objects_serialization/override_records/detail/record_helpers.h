#pragma once

// Helpers shared by the three override record levels; not part of the library's interface.

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/data_section.h"

namespace Tarn::detail
{

/// The element to read: the first child tagged `tag`, else `section` itself when it carries that
/// tag, else null. So each level accepts its element or the element's parent.
DataSectionPtr findElement(const DataSectionPtr& section, std::string_view tag);

/// (false, "DataSection does not contain '<tag>' tag").
std::pair<bool, std::string> missingTag(std::string_view tag);

/// The value stored under `key`, or null; never inserts. Const-ness follows the map.
template <class Map, class Key>
auto findRecord(Map& map, const Key& key) -> decltype(&map.begin()->second)
{
    const auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

/// The map's entries in ascending key order, the order every level writes its records in: the
/// same content gives the same text, however the map was filled.
template <class Map>
std::vector<const typename Map::value_type*> sortedEntries(const Map& map)
{
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map)
    {
        entries.push_back(&entry);
    }
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    return entries;
}

/// A fresh detached "root" section holding a deep copy of `source` (empty when `source` is null).
DataSectionPtr copyValue(const DataSectionPtr& source);
/// copyValue of the first child of `parent` tagged `tag`, made without a handle on the child; null
/// when there is no such child.
DataSectionPtr copyChildValue(const DataSection& parent, std::string_view tag);

} // namespace Tarn::detail
