#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "game_objects_serialization/gos_export.h"
#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/detached_root_block.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/uuid.h"
#include "game_objects_serialization/override_records/component_override_records.h"
#include "game_objects_serialization/override_records/game_object_override_records.h"

namespace Tarn
{

/// @brief All property overrides of one placed prefab instance, keyed by the uuid of the prefab's
/// game object, and their "Overrides" data-section form.
///
/// Shared through SmartPointer; movable, not copyable. Storing operations ignore empty records.
class GOS_API OverrideRecords : public SafeReferenceCount, private NonCopyable
{
public:
    using RecordMap = std::unordered_map<Uuid, GameObjectOverrideRecords>;
    using const_iterator = RecordMap::const_iterator;

    OverrideRecords() = default;
    /// The source keeps no entries and stays usable.
    OverrideRecords(OverrideRecords&& other) noexcept;
    OverrideRecords& operator=(OverrideRecords&& other) noexcept;
    ~OverrideRecords() override;

    /// Replaces the entry for `uuid` with a deep copy of `record`, which keeps its own uuid.
    /// An empty record is ignored.
    void setRecord(Uuid uuid, const GameObjectOverrideRecords& record);
    /// Sets one component record of the game object `uuid`, adding the game object's entry when
    /// needed. An empty record is ignored.
    void setComponentRecord(Uuid uuid, const std::string& component, const ComponentOverrideRecords& record);
    /// The same, taking `record` (left empty) instead of copying it: its values are its own
    /// already, and a record made only to be stored (getOverrides') is stored without a copy.
    void setComponentRecord(Uuid uuid, const std::string& component, ComponentOverrideRecords&& record);
    /// Merges `record` into the entry for `uuid` (its values win), or stores a deep copy of it under
    /// that uuid when there is none. An empty record is ignored.
    void mergeRecord(Uuid uuid, const GameObjectOverrideRecords& record);
    /// `mergeRecord` for every game object record of `other`.
    void merge(const OverrideRecords& other);

    /// The stored record, or null. Never inserts.
    GameObjectOverrideRecords* getRecord(Uuid uuid);
    const GameObjectOverrideRecords* getRecord(Uuid uuid) const;
    /// The stored component record of a game object, or null. Never inserts.
    ComponentOverrideRecords* getComponentRecord(Uuid uuid, const std::string& component);
    const ComponentOverrideRecords* getComponentRecord(Uuid uuid, const std::string& component) const;
    bool hasRecord(Uuid uuid) const;
    void removeRecord(Uuid uuid);

    void clear() { m_records.clear(); }
    bool empty() const { return m_records.empty(); }
    uint64_t size() const { return m_records.size(); }
    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }

    /// Reads the "Overrides" element (the given section or its first "Overrides" child) and adds
    /// its game objects, merging one that is already held. No "Overrides" element reads as an
    /// empty set. (true, "") on success; (false, message) at the first error, in which case the
    /// game objects read before it stay and nothing of the failing one is added.
    std::pair<bool, std::string> deserialize(const DataSectionPtr& section);
    /// Replaces the children of the "Overrides" section (`target` itself when it carries that tag,
    /// else its "Overrides" child, created when needed) with this set. An empty set writes nothing
    /// and leaves an existing "Overrides" section as it is.
    ///
    /// The same content always gives the same text: game objects are written in ascending uuid
    /// order (byte order, which is the order of their text), each one's components in ascending
    /// type name order and each component's properties in ascending name order (byte order).
    void serialize(const DataSectionPtr& target) const;
    /// The text that `serialize` into a new "Overrides" section and that section's `asBinary` give
    /// (`<Overrides />` for an empty set), written straight from the records without the tree.
    BinaryPtr asBinary() const;

    /// A set read from `section`; an empty pointer, with the reason reported as an error message,
    /// when reading fails.
    static SmartPointer<OverrideRecords> create(const DataSectionPtr& section);
    /// A set read from XML text; an empty pointer when the text is empty, is not well-formed XML
    /// (both silently) or fails to read (reported as an error message).
    static SmartPointer<OverrideRecords> create(const std::string& xmlText);

private:
    RecordMap m_records;
    /// The store of the values read by deserialize: they are made together and, when the set goes,
    /// released together. None until something is read.
    std::optional<DetachedRootBlock> m_readValues;
};

} // namespace Tarn
