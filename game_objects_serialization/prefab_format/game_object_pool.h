#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/prefab_format/game_object_data.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief The "GameObjects" section of a prefab: one GameObjectData per "GameObject" child, in
/// document order (children with other tags are ignored). Entry pointers stay valid until the
/// pool is cleared, copied into or destroyed.
class GOS_API GameObjectPool : public PrefabFormatItem
{
public:
    explicit GameObjectPool(SmartPointer<DataSection> section);
    ~GameObjectPool() override;

    /// `index` must be below gameObjectsCount().
    GameObjectData* gameObjectData(size_t index) const { return m_items[index].get(); }
    size_t gameObjectsCount() const { return m_items.size(); }

    /// Appends a "GameObject" child and an entry over it, filled from `descriptor` (which may be
    /// null, see GameObjectData::setDescriptor).
    GameObjectData* addGameObject(const SmartPointer<GameObjectDescriptor>& descriptor);
    /// gameObjectData(index)->getDescriptor().
    SmartPointer<GameObjectDescriptor> getDescriptor(size_t index) const;

    /// Removes the entry at `index` and its section; false when `index` is not below the count.
    /// Components keep their "objectIndex": renumbering them is the caller's (PrefabEditor does).
    bool removeGameObject(size_t index);

    /// Removes every child of the pool's section and destroys the entries.
    void clear();
    /// Makes `target` hold a copy of every entry, in order.
    void copyTo(GameObjectPool& target) const;

private:
    std::vector<std::unique_ptr<GameObjectData>> m_items;
};

} // namespace Tarn::Kiln
