#include "game_objects_serialization/override_records/game_object_override_records.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/string_format.h"
#include "game_objects_serialization/override_records/detail/record_helpers.h"
#include "game_objects_serialization/override_records/override_records_tags.h"

namespace Tarn
{

using namespace OverrideTags;

namespace
{
/// Up to this many component records, a record is found by comparing names in turn, which costs
/// less than hashing the name: a game object has few, and a record is asked for every component
/// of every instance made with overrides.
constexpr size_t RECORDS_COMPARED_IN_TURN = 8;

template <class Map>
auto findComponentRecord(Map& records, const std::string& component) -> decltype(&records.begin()->second)
{
    if (records.size() > RECORDS_COMPARED_IN_TURN)
    {
        return detail::findRecord(records, component);
    }
    for (auto& [name, record] : records)
    {
        if (name == component)
        {
            return &record;
        }
    }
    return nullptr;
}
} // namespace

GameObjectOverrideRecords::GameObjectOverrideRecords(Uuid uuid) : m_uuid(uuid) {}

// Component records copy deeply on their own, so the member-wise copy is a deep copy.
GameObjectOverrideRecords::GameObjectOverrideRecords(const GameObjectOverrideRecords& other) = default;

GameObjectOverrideRecords& GameObjectOverrideRecords::operator=(const GameObjectOverrideRecords& other)
{
    if (this != &other)
    {
        GameObjectOverrideRecords copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Moved, then the source cleared, as ComponentOverrideRecords does: no fresh map made per move.
GameObjectOverrideRecords::GameObjectOverrideRecords(GameObjectOverrideRecords&& other) noexcept
    : m_uuid(other.m_uuid), m_records(std::move(other.m_records))
{
    other.m_records.clear();
}

GameObjectOverrideRecords& GameObjectOverrideRecords::operator=(GameObjectOverrideRecords&& other) noexcept
{
    if (this != &other)
    {
        m_uuid = other.m_uuid;
        m_records = std::move(other.m_records);
        other.m_records.clear();
    }
    return *this;
}

GameObjectOverrideRecords::~GameObjectOverrideRecords() = default;

void GameObjectOverrideRecords::setRecord(const std::string& component, const ComponentOverrideRecords& record)
{
    if (record.empty())
    {
        return;
    }
    // Copied before anything is stored: `record` may be one of our own entries.
    setRecord(component, ComponentOverrideRecords(record));
}

void GameObjectOverrideRecords::setRecord(const std::string& component, ComponentOverrideRecords&& record)
{
    if (record.empty())
    {
        return;
    }
    const auto it = m_records.insert_or_assign(component, std::move(record)).first;
    it->second.setComponent(component);
}

void GameObjectOverrideRecords::mergeRecord(const std::string& component, const ComponentOverrideRecords& record)
{
    if (record.empty())
    {
        return;
    }
    const auto it = m_records.find(component);
    if (it != m_records.end())
    {
        it->second.merge(record);
        return;
    }
    m_records.emplace(component, record).first->second.setComponent(component);
}

ComponentOverrideRecords* GameObjectOverrideRecords::getRecord(const std::string& component)
{
    return findComponentRecord(m_records, component);
}

const ComponentOverrideRecords* GameObjectOverrideRecords::getRecord(const std::string& component) const
{
    return findComponentRecord(m_records, component);
}

bool GameObjectOverrideRecords::hasRecord(const std::string& component) const
{
    return m_records.contains(component);
}

void GameObjectOverrideRecords::removeRecord(const std::string& component)
{
    m_records.erase(component);
}

void GameObjectOverrideRecords::merge(const GameObjectOverrideRecords& other)
{
    if (this == &other)
    {
        return;
    }
    for (const auto& [component, record] : other.m_records)
    {
        mergeRecord(component, record);
    }
}

std::pair<bool, std::string> GameObjectOverrideRecords::deserialize(const DataSectionPtr& section)
{
    const DataSectionPtr element = detail::findElement(section, GAME_OBJECT_TAG);
    if (!element)
    {
        return detail::missingTag(GAME_OBJECT_TAG);
    }
    return readElement(*element);
}

std::pair<bool, std::string> GameObjectOverrideRecords::readElement(DataSection& element)
{
    // Read where it lies: the text is only parsed, and kept only for a message.
    std::string scratch;
    const std::string_view uuidText = element.readView(UUID_TAG, scratch).value_or(std::string_view());
    if (uuidText.empty())
    {
        return {false, "UUID can't be empty"};
    }
    // Text that is no uuid must not file its overrides under the nil uuid.
    Uuid uuid;
    if (!uuid.fromString(uuidText))
    {
        return {false, tarn_format("UUID '%s' is not a valid uuid", std::string(uuidText).c_str())};
    }
    m_uuid = uuid;

    // One handle walks the children (none is kept); the tag is looked at where it lies.
    for (const DataSectionPtr& section : element)
    {
        if (section->nameView() != COMPONENT_TAG)
        {
            continue;
        }
        ComponentOverrideRecords record;
        auto result = record.readElement(*section);
        if (!result.first)
        {
            return result;
        }
        // One lookup: `record` is taken only when its component is new, else merged.
        std::string component = record.m_component;
        const auto [it, inserted] = m_records.try_emplace(std::move(component), std::move(record));
        if (!inserted)
        {
            it->second.merge(record);
        }
    }
    return {true, std::string()};
}

void GameObjectOverrideRecords::serialize(const DataSectionPtr& parent) const
{
    if (m_records.empty() || !parent)
    {
        return;
    }
    const DataSectionPtr gameObject = parent->newSection(GAME_OBJECT_TAG);
    gameObject->writeString(UUID_TAG, m_uuid.toString());
    for (const auto* entry : detail::sortedEntries(m_records))
    {
        entry->second.serialize(gameObject);
    }
}

void GameObjectOverrideRecords::writeText(SectionTextWriter& writer) const
{
    if (m_records.empty())
    {
        return;
    }
    writer.open(GAME_OBJECT_TAG);
    writer.leaf(UUID_TAG, m_uuid.toString());
    for (const auto* entry : detail::sortedEntries(m_records))
    {
        entry->second.writeText(writer);
    }
    writer.close();
}

} // namespace Tarn
