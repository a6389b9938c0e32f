#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/component_pool.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief The "components" section of a prefab: one ComponentPool per "ComponentPool" child, in
/// document order (children with other tags are ignored). Pool pointers stay valid until the
/// storage is cleared, copied into or destroyed.
class GOS_API ComponentPoolStorage : public PrefabFormatItem
{
public:
    explicit ComponentPoolStorage(SmartPointer<DataSection> section);
    ~ComponentPoolStorage() override;

    /// `index` must be below poolsCount().
    ComponentPool* getComponentPool(size_t index) const { return m_items[index].get(); }
    size_t poolsCount() const { return m_items.size(); }

    /// Appends a "ComponentPool" child with "type" = `type` and a pool over it. A pool of that
    /// type may already exist; findComponentPool then keeps finding the earlier one.
    ComponentPool* createComponentPool(const std::string& type);
    /// The first pool whose "type" is exactly `type` (case-sensitive); null when none is.
    ComponentPool* findComponentPool(const std::string& type) const;

    /// Removes every child of the storage's section and destroys the pools.
    void clear();
    /// Makes `target` hold a copy of every pool, in order.
    void copyTo(ComponentPoolStorage& target) const;

private:
    std::vector<std::unique_ptr<ComponentPool>> m_items;
};

} // namespace Tarn::Kiln
