#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game_objects_serialization/descriptors/value_provenance.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/reflection.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"

namespace Tarn
{
class ComponentOverrideRecords;
namespace Kiln
{
class PropertyItem;
}
} // namespace Tarn

namespace Tarn::detail
{

/// Copies a configuration object into a new one, and into another (see
/// IComponentDescriptor::setConfigCopiers).
using ConfigCopier = std::shared_ptr<const void> (*)(const void* config);
using ConfigAssigner = void (*)(void* config, const void* from);

/// @brief A component descriptor's prefab values: the value of every serializable property of its
/// configuration when they were stored, which restoring puts back, reverting puts back one by one,
/// and comparing tells overrides by.
///
/// Invariants:
/// - The stored values never change once taken; copies of the descriptor share them. Only the set of
///   reverted properties belongs to each copy.
/// - Each value is held as its "root" section (what comparing reads) and in the one form that
///   restoring it needs: a data member restored in full by one copy from the configuration snapshot
///   (a snapshot is taken only where some value needs it, and then holds exactly what restoring from
///   the sections would put back); a plain data member as its text already converted; a link as its
///   target uuid; anything else as the item that wrote the section, so that restoring reads no
///   section. A configuration restored whole is one copy of the snapshot and keeps no other form but
///   the sections.
/// - Restoring goes by the stored positions while the configuration's meta properties are the ones
///   the values were taken from, by name otherwise.
class PrefabValues
{
    struct Value;

public:
    /// Takes the values of `config` (reflected; its properties may be set to what restoring gives).
    /// `copy` and `assign` copy the configuration whole; null when the descriptor cannot.
    PrefabValues(const lumo::ReflectedObject& config, const std::string& component, ConfigCopier copy,
                 ConfigAssigner assign);

    /// What every instance reads to restore the values, kept beside them once derived: restoring a
    /// configuration whole then reads the snapshot without going through the shared values, which
    /// a big prefab's instances would find far apart in memory. Valid while these values live.
    struct Restoring
    {
        bool known = false;
        bool empty = true;
        /// The snapshot restoring copies whole; null when values are restored one by one.
        const void* snapshot = nullptr;
        ConfigAssigner assign = nullptr;
    };
    const Restoring& restoring() const
    {
        if (!m_restoring.known)
        {
            const Stored& values = stored();
            const bool whole = values.whole && values.snapshot;
            m_restoring =
                Restoring{true, values.values.empty(), whole ? values.snapshot.get() : nullptr, values.assign};
        }
        return m_restoring;
    }

    /// Derives the values' forms now when they are not yet.
    void prepare() const { restoring(); }
    bool empty() const { return restoring().empty; }
    /// Restoring is one copy of the snapshot into the configuration; overrides applied over it then
    /// depend on nothing but the values and the record.
    bool restoresWhole() const { return restoring().snapshot != nullptr; }
    /// These values without the snapshot, for a descriptor of another configuration type: their
    /// meta properties are not its own, so they are restored from what each value holds.
    PrefabValues withoutSnapshot() const;

    /// Sets every serializable property of `config` (reflected) that has a value back to it; values
    /// that do not convert are reported as properties of `component`.
    void restore(const lumo::ReflectedObject& config, const std::string& component) const
    {
        if (const Restoring& whole = restoring(); whole.snapshot)
        {
            whole.assign(config.instance(), whole.snapshot);
            return;
        }
        restoreEach(config, component);
    }
    /// Restores one serializable property of `config` and notes it reverted; nothing when it has no
    /// value.
    void revert(lumo::BoundProperty& property, const std::string& component);
    /// Notes every property with a value reverted (after restore()).
    void noteAllReverted();
    /// Forgets what was reverted: a new record is applied.
    void forgetReverted()
    {
        // Clearing wipes every bucket even of an empty set, and nearly every instance reverts nothing.
        if (!m_reverted.empty())
        {
            m_reverted.clear();
        }
    }

    /// Adds to `overrides` each serializable property of `config` (reflected) whose value differs
    /// from its stored one, or that `previous` overrides and that was not reverted since.
    void collectOverrides(const lumo::ReflectedObject& config, const ComponentOverrideRecords* previous,
                          ComponentOverrideRecords& overrides) const;
    /// Where the value of `config`'s (reflected) property `name` comes from, by the same rules as
    /// collectOverrides, then by comparing the stored value with the one `defaults` (a
    /// configuration of the type made afresh; not valid when none could be made: then a stored
    /// value counts as the prefab's) holds.
    ValueProvenance provenance(const lumo::ReflectedObject& config, const std::string& name,
                               const ComponentOverrideRecords* overrides, const lumo::ReflectedObject& defaults) const;

    /// Tells, walked alongside the configuration's properties in order, which properties are of a
    /// type that can hold no link, so that resolving links passes them by. Inline and by pointer:
    /// asked for every property of every component created.
    class LinkFreeWalk
    {
    public:
        LinkFreeWalk() = default;
        /// Whether the property at `index` (never below the index asked before), of meta property
        /// `property`, can hold no link.
        bool operator()(size_t index, const std::shared_ptr<lumo::MetaProperty>& property)
        {
            while (m_next != m_end && m_next->index < index)
            {
                ++m_next;
            }
            return m_next != m_end && m_next->index == index && m_next->linkFree && m_next->property == property;
        }

    private:
        friend class PrefabValues;
        const Value* m_next = nullptr;
        const Value* m_end = nullptr;
    };
    LinkFreeWalk linkFreeWalk() const;

private:
    struct Value
    {
        std::string name;
        /// The property the value was taken from, and its position in the configuration then; null
        /// when the name was given twice (restoring then goes by name).
        std::shared_ptr<lumo::MetaProperty> property;
        size_t index = 0;
        /// Null, where the snapshot restores the value, until a comparison asks for it: restoring
        /// never reads it, so instances of a prefab never keep it (see section()).
        mutable SmartPointer<DataSection> section;
        /// A plain value or a link held as the text of its section's one child, tagged `textTag`,
        /// until something reads the section (see section()); empty tag once written or dropped.
        mutable std::string text;
        mutable std::string_view textTag;
        /// Null where another form restores the value.
        std::shared_ptr<const Kiln::PropertyItem> item;
        /// A plain data member's value, converted from the section's text to the member's type.
        stel::Variant converted;
        /// A link's target uuid, parsed from the section's text.
        std::optional<Uuid> link;
        /// A nested object's plain data members (in the order of its serializable members) or a
        /// collection's plain elements, each converted from the text written for it: what restoring
        /// sets while the values are taken, before the snapshot exists; none afterwards (the
        /// snapshot restores the value).
        std::optional<std::vector<stel::Variant>> members;
        /// `members` are a collection's elements.
        bool elements = false;
        /// Restored by a copy of the snapshot's member: a nested object or collection that restoring
        /// sets in every part from its section, or any data member of a configuration restored whole.
        bool fromSnapshot = false;
        /// The property's type can hold no link (a plain data member, or a nested object or
        /// non-empty collection of plain values restored from the snapshot).
        bool linkFree = false;
    };

    /// Shared by copies; never changed, but for the sections rendered on first comparison.
    struct Stored
    {
        Stored() = default;
        /// Everything but the lock, taken while no section is being rendered.
        Stored(const Stored& other)
        {
            const std::lock_guard<std::mutex> lock(other.rendering);
            values = other.values;
            positions = other.positions;
            snapshot = other.snapshot;
            meta = other.meta;
            assign = other.assign;
            whole = other.whole;
        }
        Stored& operator=(const Stored&) = delete;

        std::vector<Value> values;
        std::unordered_map<std::string, size_t> positions;
        /// The configuration as restoring leaves it; null when no value is restored from it.
        std::shared_ptr<const void> snapshot;
        /// The snapshot's meta object; null when its sections are never rendered from it.
        const lumo::MetaObject* meta = nullptr;
        ConfigAssigner assign = nullptr;
        /// Restoring is one copy of the snapshot.
        bool whole = false;
        /// Guards the sections rendered from the snapshot (copies of a descriptor may compare on
        /// threads of their own).
        mutable std::mutex rendering;
    };

    /// A configuration stored as a copy, its values not derived yet; shared by copies of the values.
    struct Taken
    {
        std::once_flag derived;
        /// Null once derived (the snapshot keeps it where restoring needs it).
        std::shared_ptr<const void> config;
        const lumo::MetaObject* meta = nullptr;
        std::string component;
        ConfigCopier copy = nullptr;
        ConfigAssigner assign = nullptr;
        std::shared_ptr<const Stored> stored;
    };

    PrefabValues() = default;

    /// The values of `config`, restoring's forms included. `own` is `config`'s instance when it is a
    /// copy of nobody else's (then normalized in place and kept as the snapshot), else null.
    static std::shared_ptr<const Stored> take(const lumo::ReflectedObject& config, const std::string& component,
                                              ConfigCopier copy, ConfigAssigner assign,
                                              const std::shared_ptr<const void>& own);
    const Stored& stored() const
    {
        if (!m_stored)
        {
            derive();
        }
        return *m_stored;
    }
    void derive() const;
    /// The value of `property`. `restoredBySnapshot`: the configuration is kept as a snapshot once
    /// its values are taken, and a nested object that restoring sets in full comes back with it.
    static Value makeValue(const lumo::BoundProperty& property, size_t index, bool canCopy, bool restoredBySnapshot);
    const Value* find(const std::string& name) const;
    /// The stored value as its "root" section, rendered from the snapshot the first time it is asked
    /// for where the value was restored from there.
    const SmartPointer<DataSection>& section(const Value& value) const;
    /// Whether `property` holds the stored value, told from the texts of both without their
    /// sections; false when either is not a plain value or a link in printable text (compare the
    /// sections then).
    bool equalsPlain(const Value& value, const lumo::BoundProperty& property) const;
    /// Whether `property`, an object, holds the stored value restored from the snapshot, told member
    /// by member from the texts of its plain members and links (nested objects likewise) without the
    /// sections of either; false when anything on the way is not known to be written the same
    /// (compare the sections then).
    bool equalsByMembers(const Value& value, const lumo::BoundProperty& property) const;
    /// The property's value as the "root" section stored values are compared with.
    static SmartPointer<DataSection> valueSection(const lumo::BoundProperty& property);
    /// Whether `previous` holds an override of `name` that was not reverted since.
    bool overriddenBefore(const ComponentOverrideRecords* previous, const std::string& name) const;
    void restoreProperty(const Value& value, lumo::BoundProperty& property, const std::string& component) const;
    bool restoreByPosition(const lumo::ReflectedObject& config, const std::string& component) const;
    /// Restores property by property (never from a whole-configuration copy).
    void restoreEach(const lumo::ReflectedObject& config, const std::string& component) const;
    static bool restorableWhole(const lumo::ReflectedObject& config, const std::vector<Value>& values);

    std::shared_ptr<Taken> m_taken;
    /// Null until derived from m_taken.
    mutable std::shared_ptr<const Stored> m_stored;
    /// Taken from m_stored, which keeps the snapshot alive.
    mutable Restoring m_restoring;
    /// The properties reverted since the configuration was last set up for an instance: no longer
    /// overrides merely because an earlier record held them.
    std::unordered_set<std::string> m_reverted;
};

} // namespace Tarn::detail
