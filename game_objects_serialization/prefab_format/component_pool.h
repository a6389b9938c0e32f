#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/component_item.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief A "ComponentPool" section: every component of one type ("type"), the version of that
/// type's configuration when it was written ("version"), and one ComponentItem per "component"
/// child, in document order. Item pointers stay valid until the pool is cleared, copied into or
/// destroyed.
class GOS_API ComponentPool : public PrefabFormatItem
{
public:
    explicit ComponentPool(SmartPointer<DataSection> section);
    ~ComponentPool() override;

    /// `index` must be below itemsCount().
    ComponentItem* getComponentItem(size_t index) const { return m_items[index].get(); }
    size_t itemsCount() const { return m_items.size(); }

    /// Appends a "component" child whose "objectIndex" is `gameObjectIndex` (a 32-bit number) and
    /// an item over it.
    ComponentItem* addComponent(size_t gameObjectIndex);

    /// Removes the component at `index` and its section; false when `index` is not below the count.
    bool removeComponent(size_t index);

    /// "type", "" when absent.
    std::string getComponentType() const;
    void setComponentType(const std::string& type);
    /// "version", PrefabFormat::DEFAULT_COMPONENT_VERSION when absent.
    unsigned int getComponentVersion() const;
    void setComponentVersion(unsigned int version);

    /// Removes every child of the pool's section ("type" and "version" too) and destroys the items.
    void clear();
    /// Makes `target` hold this pool's "type", "version" and a copy of every component, in order.
    void copyTo(ComponentPool& target) const;

private:
    std::vector<std::unique_ptr<ComponentItem>> m_items;
};

} // namespace Tarn::Kiln
