#pragma once

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"

namespace Tarn::Kiln
{

/// @brief Base of every item of the prefab document and of the component catalogue's entries: the
/// object view of one data section.
///
/// The section is the one store of values; an item keeps a counted reference to it and only the
/// list structure of its children. Destroying an item never changes its section.
class GOS_API PrefabFormatItem : public NonCopyable
{
public:
    explicit PrefabFormatItem(SmartPointer<DataSection> section);
    virtual ~PrefabFormatItem();

    /// The item's own section (a new counted reference).
    SmartPointer<DataSection> getRawData() const { return m_data; }

protected:
    SmartPointer<DataSection> m_data;
};

} // namespace Tarn::Kiln
