#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"

namespace Tarn
{

class GameObjectOverrideRecords;
class SectionTextWriter;

/// @brief The property overrides of one component: property name -> the property's new value.
///
/// Every stored value is a detached "root" section owned by this record alone: storing, copying
/// and merging always deep-copy, so no two records share a section and later changes to the
/// caller's section never reach the record. `getRecord` hands out the stored section itself.
class GOS_API ComponentOverrideRecords
{
public:
    using RecordMap = std::unordered_map<std::string, DataSectionPtr>;
    using const_iterator = RecordMap::const_iterator;

    ComponentOverrideRecords() = default;
    explicit ComponentOverrideRecords(const std::string& component);
    ComponentOverrideRecords(const ComponentOverrideRecords& other);
    ComponentOverrideRecords& operator=(const ComponentOverrideRecords& other);
    /// The source keeps no entries and stays usable.
    ComponentOverrideRecords(ComponentOverrideRecords&& other) noexcept;
    ComponentOverrideRecords& operator=(ComponentOverrideRecords&& other) noexcept;
    ~ComponentOverrideRecords();

    /// The overridden component's serialized type name.
    std::string getComponent() const { return m_component; }
    void setComponent(const std::string& component) { m_component = component; }

    /// Stores a deep copy of `value` under `name`, replacing any earlier value. An empty pointer
    /// stores an empty section.
    void setRecord(const std::string& name, DataSectionPtr value);
    /// The stored section (shared, not a copy), or an empty pointer. Never inserts.
    DataSectionPtr getRecord(const std::string& name);
    DataSectionPtr getRecord(const std::string& name) const;
    bool hasRecord(const std::string& name) const;
    void removeRecord(const std::string& name);

    /// Takes every value of `other`, which wins where both hold a property. A value already
    /// stored keeps its section object; only its content is replaced.
    void merge(const ComponentOverrideRecords& other);

    /// Drops every property; the component name stays.
    void clear() { m_records.clear(); }
    bool empty() const { return m_records.empty(); }
    uint64_t size() const { return m_records.size(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }

    /// Reads a "component" element (the given section or its first "component" child) and adds
    /// its property overrides to this record; a later override of a property wins.
    /// (true, "") on success, (false, message) at the first error; what was read before it stays.
    std::pair<bool, std::string> deserialize(const DataSectionPtr& section);
    /// Appends one "component" element to `parent`; a record without properties writes nothing.
    void serialize(const DataSectionPtr& parent) const;

private:
    friend class GameObjectOverrideRecords;

    // Reads `element` itself; the levels above hand over the elements they have already found.
    std::pair<bool, std::string> readElement(DataSection& element);
    // The text of what `serialize` appends.
    void writeText(SectionTextWriter& writer) const;

    std::string m_component;
    RecordMap m_records;
};

} // namespace Tarn
