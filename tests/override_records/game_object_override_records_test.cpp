/*
 * Tests GameObjectOverrideRecords, which keeps a Uuid and maps component type names to
 * ComponentOverrideRecords. setRecord copies the given record, names the copy after its key,
 * replaces the whole entry and ignores an empty record. mergeRecord adds a renamed copy, or merges
 * into an existing entry with the incoming values winning, and merge does this for every
 * component. Copies are deep, moves keep the stored records and the Uuid, clear keeps the Uuid,
 * and lookups must match the whole case-sensitive type name however many records there are.
 */
#include "game_objects_serialization/override_records/game_object_override_records.h"

#include <gtest/gtest.h>

#include "tests/override_records/override_records_test_util.h"

using gos_test::ComponentContent;
using gos_test::componentRecord;
using gos_test::contentOf;
using gos_test::GameObjectContent;
using gos_test::LINK;
using gos_test::ONE;
using gos_test::render;
using gos_test::section;
using gos_test::TWO;
using Tarn::ComponentOverrideRecords;
using Tarn::DataSectionPtr;
using Tarn::GameObjectOverrideRecords;
using Tarn::Uuid;

namespace
{
// Builds the expected content by parsing and rendering each XML value, the same rendered form that
// contentOf reports, so the two can be compared directly.
ComponentContent values(const std::map<std::string, std::string>& xmlByName)
{
    ComponentContent result;
    for (const auto& [name, xml] : xmlByName)
    {
        result.emplace(name, render(section(xml)));
    }
    return result;
}
} // namespace

TEST(GameObjectOverrideRecords, SetRecord_UnderOtherTypeName_NamesStoredRecordAfterKey)
{
    GameObjectOverrideRecords record(Uuid::generate());
    const ComponentOverrideRecords light = componentRecord("B", {{"a", ONE}});

    record.setRecord("A", light);

    ASSERT_NE(record.getRecord("A"), nullptr);
    // The stored copy takes the key's name, A, while the source keeps its own name, B.
    EXPECT_EQ(record.getRecord("A")->getComponent(), "A");
    EXPECT_EQ(light.getComponent(), "B");
    EXPECT_NE(record.getRecord("A")->getRecord("a").get(), light.getRecord("a").get());
    // Nothing is stored under the source record's own name.
    EXPECT_FALSE(record.hasRecord("B"));
}

TEST(GameObjectOverrideRecords, SetRecord_ReplacesWholeEntry_EmptyRecordIgnored)
{
    GameObjectOverrideRecords record;
    record.setRecord("Light", componentRecord("Light", {{"a", ONE}, {"b", TWO}}));

    // Setting an empty record leaves the existing Light entry untouched and adds no Mesh entry.
    record.setRecord("Light", ComponentOverrideRecords("Light"));
    record.setRecord("Mesh", ComponentOverrideRecords("Mesh"));
    EXPECT_EQ(contentOf(record), (GameObjectContent{{"Light", values({{"a", ONE}, {"b", TWO}})}}));

    // A non-empty record replaces the whole entry: a and b are gone and only c is left.
    record.setRecord("Light", componentRecord("Light", {{"c", LINK}}));
    EXPECT_EQ(contentOf(record), (GameObjectContent{{"Light", values({{"c", LINK}})}}));
}

TEST(GameObjectOverrideRecords, MergeRecord_TableOfCases)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> own; // properties of the own "Light" entry; none: no entry
        std::map<std::string, std::string> merged;
        GameObjectContent expected;
    };
    // In the last case own is {a:1, b:1} and merged is {b:2, c:LINK}; the result is {a:1, b:2,
    // c:LINK}.
    const Case cases[] = {
        {"new type copies and renames", {}, {{"a", ONE}}, {{"Light", values({{"a", ONE}})}}},
        {"empty record into nothing", {}, {}, {}},
        {"empty record keeps entry", {{"a", ONE}}, {}, {{"Light", values({{"a", ONE}})}}},
        {"existing entry merges, record wins",
         {{"a", ONE}, {"b", ONE}},
         {{"b", TWO}, {"c", LINK}},
         {{"Light", values({{"a", ONE}, {"b", TWO}, {"c", LINK}})}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObjectOverrideRecords record;
        if (!c.own.empty())
        {
            record.setRecord("Light", componentRecord("Light", c.own));
        }

        // The merged record is named Other, so only the key decides which entry it lands in.
        record.mergeRecord("Light", componentRecord("Other", c.merged));

        EXPECT_EQ(contentOf(record), c.expected);
    }
}

TEST(GameObjectOverrideRecords, Lookups_MissingType_AnswerNullWithoutInserting)
{
    GameObjectOverrideRecords record;
    record.setRecord("Light", componentRecord("Light", {{"a", ONE}}));
    const GameObjectOverrideRecords& constRecord = record;

    EXPECT_EQ(record.getRecord("Mesh"), nullptr);
    EXPECT_EQ(constRecord.getRecord("Mesh"), nullptr);
    EXPECT_EQ(constRecord.getRecord("light"), nullptr) << "type names are case-sensitive";
    EXPECT_FALSE(record.hasRecord("Mesh"));
    // Removing a type that is not present is a no-op.
    record.removeRecord("Mesh");
    EXPECT_EQ(record.size(), 1u);
    // The const and non-const lookups return the same stored record.
    EXPECT_EQ(constRecord.getRecord("Light"), record.getRecord("Light"));
}

TEST(GameObjectOverrideRecords, RemovingLastProperty_KeepsEmptyComponentRecord)
{
    GameObjectOverrideRecords record;
    record.setRecord("Light", componentRecord("Light", {{"a", ONE}}));

    // The stored record is changed in place through the pointer that getRecord returns.
    record.getRecord("Light")->removeRecord("a");

    // The emptied entry stays until it is removed by name, unlike an empty record passed to
    // setRecord, which is ignored.
    EXPECT_EQ(record.size(), 1u);
    ASSERT_NE(record.getRecord("Light"), nullptr);
    EXPECT_TRUE(record.getRecord("Light")->empty());
    record.removeRecord("Light");
    EXPECT_TRUE(record.empty());
}

TEST(GameObjectOverrideRecords, Merge_MergesEveryComponentAndKeepsOwnUuid)
{
    const Uuid ownUuid = Uuid::generate();
    GameObjectOverrideRecords own(ownUuid);
    own.setRecord("Light", componentRecord("Light", {{"a", ONE}, {"b", ONE}}));
    GameObjectOverrideRecords other(Uuid::generate());
    other.setRecord("Light", componentRecord("Light", {{"b", TWO}}));
    other.setRecord("Mesh", componentRecord("Mesh", {{"c", LINK}}));

    own.merge(other);
    // Merging with itself after the first merge leaves the content unchanged.
    own.merge(own);

    // merge keeps the target's own Uuid, not the other's.
    EXPECT_EQ(own.getUuid(), ownUuid);
    EXPECT_EQ(contentOf(own),
              (GameObjectContent{{"Light", values({{"a", ONE}, {"b", TWO}})}, {"Mesh", values({{"c", LINK}})}}));
}

TEST(GameObjectOverrideRecords, Copy_IsDeep)
{
    GameObjectOverrideRecords source(Uuid::generate());
    source.setRecord("Light", componentRecord("Light", {{"a", ONE}}));

    GameObjectOverrideRecords constructed(source);
    GameObjectOverrideRecords assigned;
    assigned.setRecord("Mesh", componentRecord("Mesh", {{"b", TWO}}));
    assigned = source;
    GameObjectOverrideRecords& alias = assigned;
    // Assigning a record to itself must keep the content just copied from source.
    assigned = alias;

    for (const GameObjectOverrideRecords* copy : {&constructed, &assigned})
    {
        EXPECT_EQ(copy->getUuid(), source.getUuid());
        EXPECT_EQ(contentOf(*copy), contentOf(source));
        // Each copy holds its own sections, not the source's.
        EXPECT_NE(copy->getRecord("Light")->getRecord("a").get(), source.getRecord("Light")->getRecord("a").get());
    }
}

TEST(GameObjectOverrideRecords, Move_CopiesUuidAndLeavesEmptyUsableSource)
{
    const Uuid uuid = Uuid::generate();
    GameObjectOverrideRecords source(uuid);
    source.setRecord("Light", componentRecord("Light", {{"a", ONE}}));
    // A raw pointer to the stored record, used below to show that moves keep the same object.
    const ComponentOverrideRecords* stored = source.getRecord("Light");

    GameObjectOverrideRecords constructed(std::move(source));
    EXPECT_EQ(constructed.getUuid(), uuid);
    EXPECT_EQ(constructed.getRecord("Light"), stored) << "the stored records move with the map";
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the contract
    // The source keeps its Uuid after the move; only its records are taken.
    EXPECT_EQ(source.getUuid(), uuid);

    GameObjectOverrideRecords assigned;
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getUuid(), uuid);
    EXPECT_EQ(assigned.getRecord("Light"), stored);
    EXPECT_TRUE(constructed.empty()); // NOLINT(bugprone-use-after-move)

    // A moved-from record still accepts new entries.
    source.setRecord("Mesh", componentRecord("Mesh", {{"b", TWO}}));
    EXPECT_EQ(source.size(), 1u);
}

TEST(GameObjectOverrideRecords, Clear_KeepsUuid)
{
    const Uuid uuid = Uuid::generate();
    GameObjectOverrideRecords record(uuid);
    record.setRecord("Light", componentRecord("Light", {{"a", ONE}}));

    record.clear();

    EXPECT_TRUE(record.empty());
    EXPECT_EQ(record.getUuid(), uuid);
    // A default-constructed record has the nil Uuid.
    EXPECT_TRUE(GameObjectOverrideRecords().getUuid().isNil());
}

TEST(GameObjectOverrideRecords, GetRecord_FindsEachByItsWholeName_WithFewRecordsAndWithMany)
{
    // A few records are compared by name in turn, many are looked up by hash: both ways must find
    // every record by its whole name only, and nothing for a name no record has.
    for (const size_t count : {1u, 3u, 8u, 9u, 20u})
    {
        GameObjectOverrideRecords record;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string type = "Light" + std::to_string(i);
            record.setRecord(type, componentRecord(type, {{"a", ONE}}));
        }
        const GameObjectOverrideRecords& constRecord = record;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string type = "Light" + std::to_string(i);
            ASSERT_NE(record.getRecord(type), nullptr) << count << " " << type;
            EXPECT_EQ(record.getRecord(type)->getComponent(), type);
            EXPECT_EQ(constRecord.getRecord(type), record.getRecord(type));
        }
        // Each missing name is close to a stored one: a prefix of every key, an extra digit, a
        // case change, or the empty name. A match must use the whole name, exactly as stored.
        for (const char* missing : {"Light", "Light00", "light0", ""})
        {
            EXPECT_EQ(constRecord.getRecord(missing), nullptr) << count << " " << missing;
        }
        // Each generated name is distinct, so the record holds exactly count entries.
        EXPECT_EQ(record.size(), count);
    }
}
