#pragma once

#include <bitset>
#include <string>

#include "game_objects_serialization/descriptors/game_object_descriptor.h"
#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/prefab_format/prefab_format_item.h"

namespace Tarn::Kiln
{

/// @brief One "GameObject" entry of a prefab: "name", "UUID" (uuid text) and "flags" (all seven
/// state flag positions). Its index among the pool's entries is the game object's index that
/// components refer to. Every accessor reads or writes its tag at the time of the call; the entry
/// itself holds nothing but its section.
class GOS_API GameObjectData : public PrefabFormatItem
{
public:
    explicit GameObjectData(SmartPointer<DataSection> section);
    ~GameObjectData() override;

    /// "name", "" when absent.
    std::string getName() const;
    void setName(const std::string& name);
    /// "UUID" parsed as a uuid; the nil uuid when absent, empty or not a uuid.
    Uuid getUuid() const;
    void setUuid(const Uuid& uuid);
    /// "flags" (default GameObjectDescriptor::DEFAULT_USER_FLAGS) masked to its seven positions;
    /// text that is not a number reads as the default.
    std::bitset<7> getFlags() const;
    /// Writes the flags' numeric value.
    void setFlags(const std::bitset<7>& flags);

    /// A new descriptor with this entry's name, uuid and the user flags among its flags; no
    /// components.
    SmartPointer<GameObjectDescriptor> getDescriptor() const;
    /// Writes "name", "UUID" and "flags" from `descriptor`, in that order (existing tags are
    /// overwritten in place, other children stay). A null descriptor writes an empty name, the
    /// invalid game object uuid and the default flags.
    void setDescriptor(const SmartPointer<GameObjectDescriptor>& descriptor);

    /// Makes `target` hold exactly this entry's "name", "UUID" and "flags" (flags masked to seven
    /// positions); any other child of the target goes.
    void copyTo(GameObjectData& target) const;
};

} // namespace Tarn::Kiln
