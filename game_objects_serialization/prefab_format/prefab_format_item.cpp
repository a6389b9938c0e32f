/*
 * Stores the counted section reference that every item reads and writes through.
 */
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

#include <utility>

namespace Tarn::Kiln
{

PrefabFormatItem::PrefabFormatItem(SmartPointer<DataSection> section) : m_data(std::move(section)) {}

PrefabFormatItem::~PrefabFormatItem() = default;

} // namespace Tarn::Kiln
