#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game_objects_serialization/descriptors/detail/prefab_values.h"
#include "game_objects_serialization/descriptors/detail/stamp_table.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/override_records/component_override_records.h"

namespace Tarn::detail
{

/// @brief What a descriptor keeps of the override records it applied, so that the next instance made
/// with the same record, or with some of the same value sections, is set up by copies instead of
/// reading and converting the sections again.
///
/// Invariants:
/// - Used only where restoring the prefab values is one copy of their snapshot
///   (PrefabValues::restoresWhole): what is kept then depends on nothing but the prefab values and
///   the sections. It belongs to one descriptor's own configuration: never copied, and dropped
///   with the prefab values.
/// - A section's state is its change stamp, which no other state of any tree ever has; a section
///   whose stamp is 0 (changes not tracked) is never kept.
/// - Nothing is kept the first time it is met: a record state is kept the second time in a row it
///   is applied, a value the second time its section is read. Keeping costs more than reading,
///   which something never met again would not repay.
/// - Nothing read with a report is kept: the report is given for every instance.
class alignas(64) OverrideCache
{
public:
    /// One entry of a record, in the record's order: the property name, the value section's change
    /// stamp (0 for an empty value) and whether the configuration lacks the property.
    struct Entry
    {
        std::string name;
        uint64_t stamp = 0;
        bool missing = false;
        bool operator==(const Entry&) const = default;
    };

    /// The configuration as applying one record state left it.
    struct KeptRecord
    {
        std::vector<Entry> entries;
        const lumo::MetaObject* meta = nullptr;
        /// Null until the record state has come twice.
        std::shared_ptr<const void> config;
    };

    /// The kept configuration when `records` are, in their present state, the state it was kept
    /// for; null otherwise. The caller checks that its configuration is of the kept meta object.
    /// Inline: asked for every component of every instance made with overrides.
    const KeptRecord* keptFor(const ComponentOverrideRecords& records) const
    {
        if (!m_record.config || records.size() != m_record.entries.size())
        {
            return nullptr;
        }
        // The record's entries, in its order, hold the same names and value sections in the same
        // state: an unchanged stamp is an unchanged tree.
        auto entry = m_record.entries.begin();
        for (const auto& [name, section] : records)
        {
            const uint64_t stamp = section ? section->changeStamp() : 0;
            if (entry->name != name || entry->stamp != stamp || (section && stamp == 0))
            {
                return nullptr;
            }
            ++entry;
        }
        return &m_record;
    }
    /// An empty list for the entries of the record about to be applied, filled by the caller and
    /// read by keepRecord. Its storage is reused: each record applied would otherwise allocate it.
    std::vector<Entry>& newEntries()
    {
        m_newEntries.clear();
        return m_newEntries;
    }
    /// Remembers the record state just applied to `config` (every value section's changes tracked),
    /// whose entries are those given to newEntries; keeps a copy of the configuration when the same
    /// state was applied the time before.
    void keepRecord(const ComponentOverrideRecords& records, const lumo::ReflectedObject& config,
                    ConfigCopier copy);

    /// Sets `property` from the value kept for `section` in its present state (`stamp`); false
    /// (nothing changed) when none is kept.
    bool applyValue(uint64_t stamp, const SmartPointer<DataSection>& section, lumo::BoundProperty& property) const;
    /// Starts fetching the slots applyValue and noteValue look at for `stamp` (0: none), well before
    /// they do: the caches are cold when an instance comes. Always inlined (see StampTable::prefetch).
    [[gnu::always_inline]] void readAhead(uint64_t stamp) const
    {
        if (stamp != 0)
        {
            m_slots.prefetch(stamp);
            m_sightings.prefetch(stamp);
        }
    }
    /// After `section` (stamp not 0) was read into the data member `property` without a report:
    /// notes the section the first time, keeps the value the second.
    void noteValue(uint64_t stamp, const SmartPointer<DataSection>& section, const lumo::BoundProperty& property);
    /// Gives the values kept by noteValue since the last call that a variant only refers to a copy
    /// of `config` to live in: called once the whole record is applied.
    void holdNotedValues(const lumo::ReflectedObject& config, ConfigCopier copy);

private:
    /// One override value as applying its section left the property. Its section and property are
    /// told by its slot, and everything applyValue reads lies in this one line: the references that
    /// keep the holder and the property alive are apart, in ValueOwners.
    struct alignas(64) Value
    {
        /// A configuration holding the value, for values that a variant only refers to; null
        /// otherwise.
        const void* holder = nullptr;
        lumo::MetaProperty* property = nullptr;
        /// A plain value (held by value); empty when the value is a member of `holder`, and until
        /// holdNotedValues gives it one.
        stel::Variant value;
    };
    static_assert(sizeof(Value) == 64, "a kept value is read in one line");
    /// What keeps the holder and the property of the Value at the same index alive.
    struct ValueOwners
    {
        std::shared_ptr<const void> holder;
        std::shared_ptr<lumo::MetaProperty> property;
    };
    /// A section read once into a property, in a quarter line, so that the tables of every
    /// descriptor of a big prefab take half the room they would with the section's address beside
    /// the stamp: a set of sections never met again notes one sighting per value it reads, each in
    /// a line of its own. The stamp tells the section: a record's value is the root of a tree of its
    /// own, which no other section shares. Only compared, never followed: a value kept on the second
    /// sight is taken from the property at hand and its slot names its section.
    struct alignas(16) Sighting
    {
        uint64_t stamp = 0;
        const lumo::MetaProperty* property = nullptr;
    };
    static_assert(sizeof(Sighting) == 16, "a sighting takes a quarter line");
    /// Values kept, and sections met once, at most each; when full, all are dropped and noted anew.
    static constexpr size_t MAX_VALUES = 64;
    /// Where a kept value is found: its change stamp, the section and property it was read from
    /// (so that a lookup that does not apply ends on the slot's line) and its index in m_values. One
    /// value is kept per stamp.
    struct alignas(32) Slot
    {
        uint64_t stamp = 0;
        const DataSection* section = nullptr;
        const lumo::MetaProperty* property = nullptr;
        size_t index = 0;
    };
    /// The kept value's slot under `stamp`; null when none is.
    const Slot* findSlot(uint64_t stamp) const;
    Slot* findSlot(uint64_t stamp);

    // The two tables come first and share the object's first line, which readAhead brings for both.

    /// Slots of the kept values (only values met twice).
    StampTable<Slot, MAX_VALUES> m_slots;
    /// Sections met once. Kept apart from m_values and without references: a set of sections never
    /// met again (each instance with override sections of its own) notes every value it reads,
    /// which must cost no allocation, no reference count and no search through the others per value.
    StampTable<Sighting, MAX_VALUES> m_sightings;
    KeptRecord m_record;
    /// The entries being gathered; swapped with the kept record's when the record state changes,
    /// so that the two lists' storage serves every later record.
    std::vector<Entry> m_newEntries;
    std::vector<Value> m_values;
    /// Beside m_values, index for index.
    std::vector<ValueOwners> m_owners;
    /// The indices in m_values of the values kept by noteValue that wait for holdNotedValues.
    std::vector<size_t> m_unheld;
};

} // namespace Tarn::detail
