#include "game_objects_serialization/override_records/component_override_records.h"

#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/string_format.h"
#include "game_objects_serialization/override_records/detail/record_helpers.h"
#include "game_objects_serialization/override_records/override_records_tags.h"

namespace Tarn
{

using detail::copyValue;
using namespace OverrideTags;

ComponentOverrideRecords::ComponentOverrideRecords(const std::string& component) : m_component(component) {}

ComponentOverrideRecords::ComponentOverrideRecords(const ComponentOverrideRecords& other)
    : m_component(other.m_component)
{
    m_records.reserve(other.m_records.size());
    for (const auto& [name, value] : other.m_records)
    {
        m_records.emplace(name, copyValue(value));
    }
}

ComponentOverrideRecords& ComponentOverrideRecords::operator=(const ComponentOverrideRecords& other)
{
    // Built aside first, so that a copy that fails half-way leaves this record as it was.
    if (this != &other)
    {
        ComponentOverrideRecords copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The map is moved, then the source's cleared, rather than exchanged with a fresh map: every record
// a reader makes is moved into its store, and a fresh map is one more to make and to destroy.
ComponentOverrideRecords::ComponentOverrideRecords(ComponentOverrideRecords&& other) noexcept
    : m_component(std::move(other.m_component)), m_records(std::move(other.m_records))
{
    other.m_records.clear();
}

ComponentOverrideRecords& ComponentOverrideRecords::operator=(ComponentOverrideRecords&& other) noexcept
{
    if (this != &other)
    {
        m_component = std::move(other.m_component);
        m_records = std::move(other.m_records);
        other.m_records.clear();
    }
    return *this;
}

ComponentOverrideRecords::~ComponentOverrideRecords() = default;

void ComponentOverrideRecords::setRecord(const std::string& name, DataSectionPtr value)
{
    m_records.insert_or_assign(name, copyValue(value));
}

DataSectionPtr ComponentOverrideRecords::getRecord(const std::string& name)
{
    return std::as_const(*this).getRecord(name);
}

DataSectionPtr ComponentOverrideRecords::getRecord(const std::string& name) const
{
    const DataSectionPtr* value = detail::findRecord(m_records, name);
    return value ? *value : nullptr;
}

bool ComponentOverrideRecords::hasRecord(const std::string& name) const
{
    return m_records.contains(name);
}

void ComponentOverrideRecords::removeRecord(const std::string& name)
{
    m_records.erase(name);
}

void ComponentOverrideRecords::merge(const ComponentOverrideRecords& other)
{
    if (this == &other)
    {
        return;
    }
    for (const auto& [name, value] : other.m_records)
    {
        const auto it = m_records.find(name);
        if (it != m_records.end() && it->second)
        {
            // Overwrite in place: whoever holds the stored section sees the merged value.
            it->second->copy(value, true);
        }
        else
        {
            m_records.insert_or_assign(name, copyValue(value));
        }
    }
}

std::pair<bool, std::string> ComponentOverrideRecords::deserialize(const DataSectionPtr& section)
{
    const DataSectionPtr element = detail::findElement(section, COMPONENT_TAG);
    if (!element)
    {
        return detail::missingTag(COMPONENT_TAG);
    }
    return readElement(*element);
}

std::pair<bool, std::string> ComponentOverrideRecords::readElement(DataSection& element)
{
    m_component = element.readString(TYPE_TAG);
    if (m_component.empty())
    {
        return {false, "Component type can't be empty"};
    }

    // One handle walks the children (none is kept); the tag is looked at where it lies.
    for (const DataSectionPtr& property : element)
    {
        if (property->nameView() != PROPERTY_OVERRIDE_TAG)
        {
            continue;
        }
        std::string name = property->readString(NAME_TAG);
        if (name.empty())
        {
            return {false, "Property name can't be empty"};
        }
        // Copied straight from where it lies: no handle is made for the value element.
        DataSectionPtr value = detail::copyChildValue(*property, NEW_VALUE_TAG);
        if (!value)
        {
            return {false, tarn_format("Value section of '%s' can't be empty", name.c_str())};
        }
        // A later override of the same property replaces the earlier one.
        m_records.insert_or_assign(std::move(name), std::move(value));
    }
    return {true, std::string()};
}

void ComponentOverrideRecords::serialize(const DataSectionPtr& parent) const
{
    if (m_records.empty() || !parent)
    {
        return;
    }
    const DataSectionPtr component = parent->newSection(COMPONENT_TAG);
    component->writeString(TYPE_TAG, m_component);
    for (const auto* entry : detail::sortedEntries(m_records))
    {
        const auto& [name, value] = *entry;
        const DataSectionPtr property = component->newSection(PROPERTY_OVERRIDE_TAG);
        property->writeString(NAME_TAG, name);
        const DataSectionPtr newValue = property->newSection(NEW_VALUE_TAG);
        if (!value)
        {
            continue;
        }
        // The value's children, in order; the stored "root" section's own text is not part of
        // the value and is not written.
        for (const DataSectionPtr& child : *value)
        {
            newValue->insertSection(child, nullptr);
        }
    }
}

void ComponentOverrideRecords::writeText(SectionTextWriter& writer) const
{
    if (m_records.empty())
    {
        return;
    }
    writer.open(COMPONENT_TAG);
    writer.leaf(TYPE_TAG, m_component);
    for (const auto* entry : detail::sortedEntries(m_records))
    {
        const auto& [name, value] = *entry;
        writer.open(PROPERTY_OVERRIDE_TAG);
        writer.leaf(NAME_TAG, name);
        writer.open(NEW_VALUE_TAG);
        if (value)
        {
            writer.copyChildren(*value);
        }
        writer.close();
        writer.close();
    }
    writer.close();
}

} // namespace Tarn
