#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/override_records/component_override_records.h"

namespace Tarn
{

class OverrideRecords;
class SectionTextWriter;

/// @brief The overrides of one game object of a prefab: component type name -> its overrides.
///
/// `setRecord` and `mergeRecord` ignore empty records and keep each stored record's component
/// name equal to the key it is stored under.
class GOS_API GameObjectOverrideRecords
{
public:
    using RecordMap = std::unordered_map<std::string, ComponentOverrideRecords>;
    using const_iterator = RecordMap::const_iterator;

    GameObjectOverrideRecords() = default;
    explicit GameObjectOverrideRecords(Uuid uuid);
    GameObjectOverrideRecords(const GameObjectOverrideRecords& other);
    GameObjectOverrideRecords& operator=(const GameObjectOverrideRecords& other);
    /// The uuid is copied; the source keeps no entries and stays usable.
    GameObjectOverrideRecords(GameObjectOverrideRecords&& other) noexcept;
    GameObjectOverrideRecords& operator=(GameObjectOverrideRecords&& other) noexcept;
    ~GameObjectOverrideRecords();

    Uuid getUuid() const { return m_uuid; }
    void setUuid(Uuid uuid) { m_uuid = uuid; }

    /// Replaces the entry for `component` with a deep copy of `record`; an empty record is ignored.
    void setRecord(const std::string& component, const ComponentOverrideRecords& record);
    /// The same, taking `record` (left empty) instead of copying it: its values are its own already.
    void setRecord(const std::string& component, ComponentOverrideRecords&& record);
    /// Merges `record` into the entry for `component` (its values win), or stores a deep copy of it
    /// when there is none; an empty record is ignored.
    void mergeRecord(const std::string& component, const ComponentOverrideRecords& record);
    /// The stored record, or null. Never inserts.
    ComponentOverrideRecords* getRecord(const std::string& component);
    const ComponentOverrideRecords* getRecord(const std::string& component) const;
    bool hasRecord(const std::string& component) const;
    void removeRecord(const std::string& component);

    /// `mergeRecord` for every component record of `other`; the own uuid stays.
    void merge(const GameObjectOverrideRecords& other);

    /// Drops every component record; the uuid stays.
    void clear() { m_records.clear(); }
    bool empty() const { return m_records.empty(); }
    uint64_t size() const { return m_records.size(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }

    /// Reads a "GameObject" element (the given section or its first "GameObject" child): sets the
    /// uuid and adds its component records, merging repeated component types.
    /// (true, "") on success, (false, message) at the first error; what was read before it stays.
    std::pair<bool, std::string> deserialize(const DataSectionPtr& section);
    /// Appends one "GameObject" element to `parent`; a record without components writes nothing.
    void serialize(const DataSectionPtr& parent) const;

private:
    friend class OverrideRecords;

    // Reads `element` itself; the level above hands over the element it has already found.
    std::pair<bool, std::string> readElement(DataSection& element);
    // The text of what `serialize` appends.
    void writeText(SectionTextWriter& writer) const;

    Uuid m_uuid;
    RecordMap m_records;
};

} // namespace Tarn
