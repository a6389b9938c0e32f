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

void OverrideCache::keepRecord(const ComponentOverrideRecords& records, const lumo::ReflectedObject& config,
                               ConfigCopier copy)
{
    const bool repeated = m_newEntries == m_record.entries && config.metaObject() == m_record.meta;
    m_record.config.reset();
    if (repeated && std::all_of(records.begin(), records.end(),
                                [](const auto& entry) { return !entry.second || readsWithoutReport(entry.second); }))
    {
        m_record.config = copy(config.instance());
        return;
    }
    m_record.entries.swap(m_newEntries);
    m_record.meta = config.metaObject();
}

bool OverrideCache::applyValue(uint64_t stamp, const SmartPointer<DataSection>& section,
                               lumo::BoundProperty& property) const
{
    const auto found = std::find(m_valueStamps.begin(), m_valueStamps.end(), stamp);
    if (found == m_valueStamps.end())
    {
        return false;
    }
    const Value& kept = m_values[static_cast<size_t>(found - m_valueStamps.begin())];
    if (kept.section != section.get() || kept.property != property.metaProperty() ||
        (!kept.holder && kept.value.isEmpty()))
    {
        return false;
    }
    if (kept.holder)
    {
        // A reference to the holder's member: setting copies it in. The holder is only read.
        property.set(kept.property->get(const_cast<void*>(kept.holder.get())));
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
    const Sighting sighting{stamp, section.get(), meta.get()};
    const auto met = std::find_if(m_sightings.begin(), m_sightings.end(),
                                  [&](const Sighting& noted)
                                  {
                                      return noted.stamp == sighting.stamp && noted.section == sighting.section &&
                                             noted.property == sighting.property;
                                  });
    if (met == m_sightings.end())
    {
        if (m_sightings.size() >= MAX_VALUES)
        {
            m_sightings.clear();
        }
        m_sightings.push_back(sighting);
        return;
    }
    if (!readsWithoutReport(section))
    {
        return;
    }
    m_sightings.erase(met);
    auto found = std::find(m_valueStamps.begin(), m_valueStamps.end(), stamp);
    if (found == m_valueStamps.end())
    {
        if (m_valueStamps.size() >= MAX_VALUES)
        {
            m_valueStamps.clear();
            m_values.clear();
            m_unheld.clear();
        }
        m_valueStamps.push_back(stamp);
        m_values.emplace_back();
        found = m_valueStamps.end() - 1;
    }
    const auto index = static_cast<size_t>(found - m_valueStamps.begin());
    Value& kept = m_values[index];
    kept = {section.get(), meta, property.get(), nullptr};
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
    const std::shared_ptr<const void> holder = copy(config.instance());
    for (const size_t index : m_unheld)
    {
        m_values[index].holder = holder;
    }
    m_unheld.clear();
}

} // namespace Tarn::detail
