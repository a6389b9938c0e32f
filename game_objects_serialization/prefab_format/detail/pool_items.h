#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/data_section.h"

// The child lists of the prefab document's pools; internal to the library.
namespace Tarn::Kiln::detail
{

template <class Item>
using PoolItems = std::vector<std::unique_ptr<Item>>;

/// Appends an item over every direct child of `section` tagged `tag`, in document order. One pass
/// over the children, and other children are never given a handle: big prefabs are built at close
/// to the speed of reading them.
template <class Item>
void gatherPoolItems(DataSection& section, std::string_view tag, PoolItems<Item>& items)
{
    std::vector<SmartPointer<DataSection>> children;
    section.openSections(tag, children);
    items.reserve(items.size() + children.size());
    for (SmartPointer<DataSection>& child : children)
    {
        items.push_back(std::make_unique<Item>(std::move(child)));
    }
}

/// Appends a child tagged `tag` to `section` and an item over it to `items`; returns the item.
template <class Item>
Item* appendPoolItem(DataSection& section, std::string_view tag, PoolItems<Item>& items)
{
    items.push_back(std::make_unique<Item>(section.newSection(tag)));
    return items.back().get();
}

/// Removes the item at `index` and its section (a child of `section`); false when `index` is not
/// below the count.
template <class Item>
bool removePoolItem(DataSection& section, size_t index, PoolItems<Item>& items)
{
    if (index >= items.size())
    {
        return false;
    }
    section.removeSection(items[index]->getRawData());
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace Tarn::Kiln::detail
