/*
 * Keeps override values and record states so later instances are set by copying instead of reading
 * sections. For each value read, noteValue records a first sighting and keeps the value on the
 * second; values that are only references wait in m_unheld. Once the whole record is applied,
 * holdNotedValues gives them all one shared configuration copy to refer into. keepRecord then
 * copies the whole configuration when the same record state came twice in a row, and applyValue
 * replays a kept value for a later instance.
 */
#include "game_objects_serialization/descriptors/detail/override_cache.h"

#include <algorithm>
#include <utility>

#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/prefab_format/property_item.h"

namespace Tarn::detail
{

namespace
{

/// Whether a property item reads `section` without a report: its sections nest no deeper than an
/// item may (every item level takes at least one section level).
bool readsWithoutReport(const SmartPointer<DataSection>& section)
{
    // Depth-first walk on an explicit stack, with the root at depth 0; it returns false at the
    // first section deeper than MAX_NESTING_DEPTH.
    std::vector<std::pair<SmartPointer<DataSection>, size_t>> pending{{section, 0}};
    while (!pending.empty())
    {
        auto [current, depth] = std::move(pending.back());
        pending.pop_back();
        if (depth > Kiln::PropertyItem::MAX_NESTING_DEPTH)
        {
            return false;
        }
        for (SmartPointer<DataSection> child : *current)
        {
            pending.emplace_back(std::move(child), depth + 1);
        }
    }
    return true;
}

} // namespace

const OverrideCache::Slot* OverrideCache::findSlot(uint64_t stamp) const
{
    // Only one value is kept per stamp, so the stamp alone picks the slot.
    return m_slots.find(stamp, [](const Slot&) { return true; });
}

OverrideCache::Slot* OverrideCache::findSlot(uint64_t stamp)
{
    return m_slots.find(stamp, [](const Slot&) { return true; });
}

void OverrideCache::keepRecord(const ComponentOverrideRecords& records, const lumo::ReflectedObject& config,
                               ConfigCopier copy)
{
    // The state repeats only when the entries just gathered equal the last kept ones and the meta
    // object matches.
    const bool repeated = m_newEntries == m_record.entries && config.metaObject() == m_record.meta;
    // Cleared first so that keptFor never offers a copy made for another state.
    m_record.config.reset();
    // A null section is an empty value, which reads without a report.
    if (repeated && std::all_of(records.begin(), records.end(),
                                [](const auto& entry) { return !entry.second || readsWithoutReport(entry.second); }))
    {
        m_record.config = copy(config.instance());
        return;
    }
    // Swapping lets newEntries reuse the old list's storage.
    m_record.entries.swap(m_newEntries);
    m_record.meta = config.metaObject();
}

bool OverrideCache::applyValue(uint64_t stamp, const SmartPointer<DataSection>& section,
                               lumo::BoundProperty& property) const
{
    const Slot* const found = findSlot(stamp);
    // The stamp matched, but a slot for another section or property does not apply.
    if (!found || found->section != section.get() || found->property != property.metaProperty().get())
    {
        return false;
    }
    const Value& kept = m_values[found->index];
    // A reference value still waiting for holdNotedValues has neither holder nor value.
    if (!kept.holder && kept.value.isEmpty())
    {
        return false;
    }
    if (kept.holder)
    {
        // A reference to the holder's member: setting copies it in. The holder is only read.
        property.set(kept.property->get(const_cast<void*>(kept.holder)));
    }
    else
    {
        property.set(kept.value);
    }
    return true;
}

void OverrideCache::noteValue(uint64_t stamp, const SmartPointer<DataSection>& section,
                              const lumo::BoundProperty& property)
{
    const std::shared_ptr<lumo::MetaProperty>& meta = property.metaProperty();
    const Sighting* const met =
        m_sightings.find(stamp, [&](const Sighting& noted) { return noted.property == meta.get(); });
    if (!met)
    {
        // A full table drops every sighting at once rather than searching for one to evict.
        if (m_sightings.full())
        {
            m_sightings.clear();
        }
        m_sightings.insert({stamp, meta.get()});
        return;
    }
    // A value read with a report is never kept, so its sighting stays and the report repeats.
    if (!readsWithoutReport(section))
    {
        return;
    }
    m_sightings.erase(met);
    Slot* found = findSlot(stamp);
    if (!found)
    {
        // Everything is dropped together, so no slot is left holding an index into the cleared
        // vectors.
        if (m_values.size() >= MAX_VALUES)
        {
            m_values.clear();
            m_owners.clear();
            m_unheld.clear();
            m_slots.clear();
        }
        found = &m_slots.insert({stamp, nullptr, nullptr, m_values.size()});
        m_values.emplace_back();
        m_owners.emplace_back();
    }
    found->section = section.get();
    found->property = meta.get();
    const size_t index = found->index;
    Value& kept = m_values[index];
    kept = {nullptr, meta.get(), property.get()};
    m_owners[index] = {nullptr, meta};
    // A variant that only refers into the configuration cannot outlive it, so it waits for a
    // holder.
    if (kept.value.isPointer())
    {
        kept.value.reset();
        m_unheld.push_back(index);
    }
}

void OverrideCache::holdNotedValues(const lumo::ReflectedObject& config, ConfigCopier copy)
{
    if (m_unheld.empty())
    {
        return;
    }
    // One copy serves every waiting value; m_owners keeps it alive.
    const std::shared_ptr<const void> holder = copy(config.instance());
    for (const size_t index : m_unheld)
    {
        m_values[index].holder = holder.get();
        m_owners[index].holder = holder;
    }
    m_unheld.clear();
}

} // namespace Tarn::detail
