#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game_objects_serialization/descriptors/component_descriptor.h"
#include "game_objects_serialization/host/framework/game_object.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn
{

namespace Kiln
{
class World;
} // namespace Kiln

namespace detail
{

/// Both halves of `uuid` mixed into 64 bits, so that hand-made uuids that differ in a few digits
/// spread too.
inline uint64_t mixedUuid(const Uuid& uuid)
{
    const auto words = std::bit_cast<std::array<uint64_t, 2>>(uuid.bytes());
    return (words[0] ^ std::rotl(words[1], 29)) * 0x9E3779B97F4A7C15ULL;
}

/// @brief Positions by uuid for a prefab's entries: open addressing over a table of a power-of-two
/// size at least twice the count, probed in turn. The prefab keeps the one of its entries' uuids
/// for its instances; an instance makes one of its combined uuids when two of their fingerprints
/// meet, to tell whether the uuids themselves are all distinct.
class UuidIndex
{
public:
    static constexpr uint32_t NONE = UINT32_MAX;

    /// Empties the index and makes room for `count` uuids.
    void reset(size_t count)
    {
        const size_t size = std::bit_ceil(count * 2 + 2);
        m_slots.assign(size, Slot{});
        m_mask = size - 1;
        m_serial = nextSerial();
    }
    /// Names the contents since the last reset, never given to another reset in the process (0:
    /// never reset). Inserts only add uuids, so a position once found for a uuid stays its
    /// position while the serial stays: a caller may keep what it found under the serial.
    uint64_t serial() const { return m_serial; }
    /// Adds `uuid` at `position`; false, changing nothing, when the uuid is in already.
    bool insert(const Uuid& uuid, uint32_t position)
    {
        for (size_t at = slotOf(uuid);; at = (at + 1) & m_mask)
        {
            Slot& slot = m_slots[at];
            if (slot.position == NONE)
            {
                slot = {uuid, position};
                return true;
            }
            if (slot.uuid == uuid)
            {
                return false;
            }
        }
    }
    /// The position of `uuid`, or NONE.
    uint32_t find(const Uuid& uuid) const
    {
        if (m_slots.empty())
        {
            return NONE;
        }
        for (size_t at = slotOf(uuid);; at = (at + 1) & m_mask)
        {
            const Slot& slot = m_slots[at];
            if (slot.position == NONE || slot.uuid == uuid)
            {
                return slot.position;
            }
        }
    }

private:
    struct Slot
    {
        Uuid uuid;
        uint32_t position = NONE;
    };

    size_t slotOf(const Uuid& uuid) const
    {
        uint64_t mixed = mixedUuid(uuid);
        mixed ^= mixed >> 32;
        return static_cast<size_t>(mixed) & m_mask;
    }

    static uint64_t nextSerial()
    {
        static std::atomic<uint64_t> last{0};
        return last.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    uint64_t m_serial = 0;
};

/// @brief The game objects of one instance by prefab entry, for resolving links without combining
/// uuids. Given only when no two entries' uuids combine with the instance's uuid into the same key:
/// then the game object the created objects map holds for a link's combined uuid is the one of the
/// entry that has the link's uuid, and a uuid no entry has finds nothing there either.
struct InstanceEntries
{
    /// Entry index by the uuid the entry had when its game object was placed.
    const UuidIndex* index = nullptr;
    /// In entry order.
    const Kiln::GameObject* objects = nullptr;
    /// The entries' uuids in entry order, all distinct: the ones the index holds.
    const Uuid* uuids = nullptr;
};

/// @brief What making each component of an instance reads again and again, found once for the
/// instance rather than once or more per component.
struct CreationContext
{
    /// The world whose id the game objects carry; null when there is no such world.
    Kiln::World* world = nullptr;
    /// Null: links are found through the created objects map alone.
    const InstanceEntries* entries = nullptr;
    /// Where the created objects map is made when the instance makes it only once something reads
    /// it (with `owner`); null when the map handed down is complete.
    const CreatedObjectsMap& (*makeCreatedObjects)(const void* owner) = nullptr;
    const void* owner = nullptr;

    /// The created objects map to read: `given`, or the one made for the instance.
    const CreatedObjectsMap& createdObjects(const CreatedObjectsMap& given) const
    {
        return makeCreatedObjects ? makeCreatedObjects(owner) : given;
    }
};

} // namespace detail
} // namespace Tarn
