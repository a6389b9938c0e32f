#include "game_objects_serialization/override_records/override_records.h"

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "game_objects_serialization/host/data_section_text_writer.h"
#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/override_records/detail/record_helpers.h"
#include "game_objects_serialization/override_records/override_records_tags.h"

namespace Tarn
{

using namespace OverrideTags;

namespace
{

/// Empties `records` walking the game objects in the order of their addresses rather than the
/// map's hash order. The entries of one read were made in file order and their values, handles
/// and map nodes lie in that order; released in hash order they are touched at random places and
/// each one misses the cache, and the freed handle blocks come back shuffled for the next read.
void releaseInMemoryOrder(OverrideRecords::RecordMap& records) noexcept
{
    std::vector<GameObjectOverrideRecords*> order;
    try
    {
        order.reserve(records.size());
    }
    catch (const std::bad_alloc&)
    {
        // Without room for the order the records go in the map's order: slower, not wrong.
        records.clear();
        return;
    }
    for (auto& entry : records)
    {
        order.push_back(&entry.second);
    }
    std::sort(order.begin(), order.end(), std::less<GameObjectOverrideRecords*>());
    for (GameObjectOverrideRecords* record : order)
    {
        record->clear();
    }
    records.clear();
}

} // namespace

OverrideRecords::OverrideRecords(OverrideRecords&& other) noexcept
    : SafeReferenceCount(), NonCopyable(), m_records(std::exchange(other.m_records, {})),
      m_readValues(std::exchange(other.m_readValues, std::nullopt))
{
}

OverrideRecords& OverrideRecords::operator=(OverrideRecords&& other) noexcept
{
    if (this != &other)
    {
        m_records = std::exchange(other.m_records, {});
        m_readValues = std::exchange(other.m_readValues, std::nullopt);
    }
    return *this;
}

OverrideRecords::~OverrideRecords()
{
    if (m_readValues)
    {
        // The values read together go together: the block frees their nodes at once, where each
        // value would otherwise free its own, scattered among the others.
        const DetachedRootBlock::ReleaseScope released(*m_readValues);
        releaseInMemoryOrder(m_records);
    }
}

void OverrideRecords::setRecord(Uuid uuid, const GameObjectOverrideRecords& record)
{
    if (record.empty())
    {
        return;
    }
    m_records.insert_or_assign(uuid, record);
}

void OverrideRecords::setComponentRecord(Uuid uuid, const std::string& component,
                                         const ComponentOverrideRecords& record)
{
    if (record.empty())
    {
        return;
    }
    setComponentRecord(uuid, component, ComponentOverrideRecords(record));
}

void OverrideRecords::setComponentRecord(Uuid uuid, const std::string& component, ComponentOverrideRecords&& record)
{
    if (record.empty())
    {
        return;
    }
    m_records.try_emplace(uuid, uuid).first->second.setRecord(component, std::move(record));
}

void OverrideRecords::mergeRecord(Uuid uuid, const GameObjectOverrideRecords& record)
{
    if (record.empty())
    {
        return;
    }
    const auto it = m_records.find(uuid);
    if (it != m_records.end())
    {
        it->second.merge(record);
        return;
    }
    m_records.emplace(uuid, record).first->second.setUuid(uuid);
}

void OverrideRecords::merge(const OverrideRecords& other)
{
    if (this == &other)
    {
        return;
    }
    for (const auto& [uuid, record] : other.m_records)
    {
        mergeRecord(uuid, record);
    }
}

GameObjectOverrideRecords* OverrideRecords::getRecord(Uuid uuid)
{
    return detail::findRecord(m_records, uuid);
}

const GameObjectOverrideRecords* OverrideRecords::getRecord(Uuid uuid) const
{
    return detail::findRecord(m_records, uuid);
}

ComponentOverrideRecords* OverrideRecords::getComponentRecord(Uuid uuid, const std::string& component)
{
    GameObjectOverrideRecords* record = getRecord(uuid);
    return record ? record->getRecord(component) : nullptr;
}

const ComponentOverrideRecords* OverrideRecords::getComponentRecord(Uuid uuid, const std::string& component) const
{
    const GameObjectOverrideRecords* record = getRecord(uuid);
    return record ? record->getRecord(component) : nullptr;
}

bool OverrideRecords::hasRecord(Uuid uuid) const
{
    return m_records.contains(uuid);
}

void OverrideRecords::removeRecord(Uuid uuid)
{
    m_records.erase(uuid);
}

std::pair<bool, std::string> OverrideRecords::deserialize(const DataSectionPtr& section)
{
    const DataSectionPtr overrides = detail::findElement(section, OVERRIDES_TAG);
    if (!overrides)
    {
        // A section without overrides is a valid, empty override set.
        return {true, std::string()};
    }

    // The values read are copied into a store of their own, released with the set.
    if (!m_readValues)
    {
        m_readValues.emplace();
    }
    const DetachedRootBlock::MakeScope reading(*m_readValues);
    // One handle walks the children (none is kept); the tag is looked at where it lies.
    for (const DataSectionPtr& gameObject : *overrides)
    {
        if (gameObject->nameView() != GAME_OBJECT_TAG)
        {
            continue;
        }
        GameObjectOverrideRecords record;
        auto result = record.readElement(*gameObject);
        if (!result.first)
        {
            return result;
        }
        // One lookup: a new game object's record is stored as read (an empty one too), taken
        // only then; one already held takes its components merged in.
        const Uuid uuid = record.m_uuid;
        const auto [it, inserted] = m_records.try_emplace(uuid, std::move(record));
        if (!inserted)
        {
            for (const auto& [component, componentRecord] : record.m_records)
            {
                it->second.mergeRecord(component, componentRecord);
            }
        }
    }
    return {true, std::string()};
}

void OverrideRecords::serialize(const DataSectionPtr& target) const
{
    if (m_records.empty() || !target)
    {
        return;
    }
    const DataSectionPtr overrides =
        target->nameView() == OVERRIDES_TAG ? target : target->openSection(OVERRIDES_TAG, true);
    // The written set replaces the previous one completely.
    overrides->delChildren();
    for (const auto* entry : detail::sortedEntries(m_records))
    {
        entry->second.serialize(overrides);
    }
}

BinaryPtr OverrideRecords::asBinary() const
{
    std::string text;
    {
        SectionTextWriter writer(text);
        writer.open(OVERRIDES_TAG);
        for (const auto* entry : detail::sortedEntries(m_records))
        {
            entry->second.writeText(writer);
        }
        writer.close();
        if (writer.complete())
        {
            return BinaryPtr(new BinaryBlock(std::move(text), "XMLSection"));
        }
    }
    // A value too deep to indent puts the whole text on one line: the tree renders that. The
    // writer has told of the names it left out; the tree leaves out the same ones.
    const RefusalsAlreadyTold told;
    const DataSectionPtr overrides(new XMLSection(OVERRIDES_TAG));
    serialize(overrides);
    return overrides->asBinary();
}

SmartPointer<OverrideRecords> OverrideRecords::create(const DataSectionPtr& section)
{
    SmartPointer<OverrideRecords> records(new OverrideRecords());
    const auto [ok, message] = records->deserialize(section);
    if (!ok)
    {
        // The message may quote document text: never let it act as a format.
        logError(message);
        return nullptr;
    }
    return records;
}

SmartPointer<OverrideRecords> OverrideRecords::create(const std::string& xmlText)
{
    if (xmlText.empty())
    {
        return nullptr;
    }
    const DataSectionPtr root = XMLSection::createFromText(OVERRIDES_TAG, xmlText);
    if (!root)
    {
        return nullptr;
    }
    return create(root);
}

} // namespace Tarn
