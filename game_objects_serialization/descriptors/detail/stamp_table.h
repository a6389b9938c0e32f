#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Tarn::detail
{

/// @brief Entries found by a section's change stamp, in an open-addressing table at most half full
/// and probed in turn from the stamp's hash: a lookup reads one line of it in most cases.
///
/// The descriptors' caches are cold when an instance comes: a map node per entry costs a miss per
/// step of a chain, and a list searched in turn a miss per few entries.
///
/// `Entry` is a plain struct whose member `stamp` is its key; a default `Entry` (stamp 0) is a free
/// slot, so no entry is ever stored under stamp 0. Several entries may share a stamp (the sections
/// of one tree share its state): lookups take a predicate that tells the wanted one among them.
/// At most CAPACITY entries are held; the caller clears the table when it is full.
template <class Entry, size_t CAPACITY>
class StampTable
{
public:
    static constexpr size_t SLOTS = 2 * CAPACITY;
    static_assert(CAPACITY > 0 && (SLOTS & (SLOTS - 1)) == 0, "the slot count is a power of two");

    size_t size() const { return m_size; }
    bool full() const { return m_size >= CAPACITY; }

    /// The first entry under `stamp` that `match` accepts, in probe order; null when none is.
    template <class Match>
    const Entry* find(uint64_t stamp, Match&& match) const
    {
        if (m_size == 0 || stamp == 0)
        {
            return nullptr;
        }
        // At most half the slots are taken: a probe always meets a free one.
        for (size_t at = slotOf(stamp);; at = (at + 1) & MASK)
        {
            const Entry& entry = m_slots[at];
            if (entry.stamp == 0)
            {
                return nullptr;
            }
            if (entry.stamp == stamp && match(entry))
            {
                return &entry;
            }
        }
    }
    template <class Match>
    Entry* find(uint64_t stamp, Match&& match)
    {
        return const_cast<Entry*>(std::as_const(*this).find(stamp, match));
    }

    /// Starts fetching the slot where the probe for `stamp` begins, ahead of a find or an insert.
    /// Always inlined, as every caller of it must be: g++ takes a function that does nothing but
    /// prefetch for one without effects, and drops the calls to it that are not inlined.
    [[gnu::always_inline]] void prefetch(uint64_t stamp) const
    {
        if (!m_slots.empty())
        {
            __builtin_prefetch(&m_slots[slotOf(stamp)]);
        }
    }

    /// Stores `entry` (its stamp not 0) in the first free slot of its probe, where find reaches it
    /// after the entries of the same stamp stored before. The table must not be full.
    Entry& insert(const Entry& entry)
    {
        if (m_slots.empty())
        {
            m_slots.resize(SLOTS);
        }
        size_t at = slotOf(entry.stamp);
        while (m_slots[at].stamp != 0)
        {
            at = (at + 1) & MASK;
        }
        m_slots[at] = entry;
        ++m_size;
        return m_slots[at];
    }

    /// Removes the entry that `found` (from find) points at. The entries after it in its run move
    /// back into the hole where their own probe passes it, so that every probe still ends at the
    /// first free slot it meets and no removed mark ever fills the table.
    void erase(const Entry* found)
    {
        size_t hole = static_cast<size_t>(found - m_slots.data());
        m_slots[hole] = Entry{};
        --m_size;
        for (size_t at = (hole + 1) & MASK; m_slots[at].stamp != 0; at = (at + 1) & MASK)
        {
            // Its probe passes the hole when the hole lies between its home slot and where it is.
            const size_t home = slotOf(m_slots[at].stamp);
            if (((at - home) & MASK) >= ((at - hole) & MASK))
            {
                m_slots[hole] = m_slots[at];
                m_slots[at] = Entry{};
                hole = at;
            }
        }
    }

    void clear()
    {
        if (m_size != 0)
        {
            std::fill(m_slots.begin(), m_slots.end(), Entry{});
            m_size = 0;
        }
    }

    /// The slot a stamp's probe starts at. Stamps count up, so their low bits alone would crowd
    /// neighbouring slots: a multiplicative hash spreads them.
    static size_t slotOf(uint64_t stamp)
    {
        return static_cast<size_t>((stamp * 0x9E3779B97F4A7C15ull) >> 32) & MASK;
    }

private:
    static constexpr size_t MASK = SLOTS - 1;

    /// Allocated at the first insert: many descriptors never keep anything.
    std::vector<Entry> m_slots;
    size_t m_size = 0;
};

} // namespace Tarn::detail
