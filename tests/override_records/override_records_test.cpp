/*
 * Unit tests for how OverrideRecords stores, merges, looks up, removes and moves its entries.
 * OverrideRecords maps game object uuids to GameObjectOverrideRecords, which map component names
 * to ComponentOverrideRecords of named value sections. Results are compared through contentOf from
 * the test utilities, which flattens records into sorted maps of rendered XML. That makes hash map
 * order irrelevant and shows in the key any record whose own uuid or component name differs from
 * its key. Comparing the pointers returned by getRecord tells a copied section apart from one that
 * was shared or moved.
 */
#include "game_objects_serialization/override_records/override_records.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "tests/override_records/override_records_test_util.h"

using gos_test::componentRecord;
using gos_test::contentOf;
using gos_test::ONE;
using gos_test::OverridesContent;
using gos_test::render;
using gos_test::section;
using gos_test::TWO;
using Tarn::ComponentOverrideRecords;
using Tarn::GameObjectOverrideRecords;
using Tarn::OverrideRecords;
using Tarn::SmartPointer;
using Tarn::Uuid;

namespace
{

// Fixed uuids let the expected keys be spelled out; U1 and U2 differ so that a key and a record's
// own uuid can be told apart.
const Uuid U1 = Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid U2 = Uuid::parse("22222222-2222-4222-8222-222222222222");

// Builds a game object record with one component record stored under the same name it carries, so
// contentOf adds no " component=" suffix for it.
GameObjectOverrideRecords gameObject(Uuid uuid, const std::string& type,
                                     const std::map<std::string, std::string>& values)
{
    GameObjectOverrideRecords record(uuid);
    record.setRecord(type, componentRecord(type, values));
    return record;
}
} // namespace

// Compile-time checks: OverrideRecords can only be moved and never copied, and moving any of the
// three record types cannot throw, which standard containers need in order to move their elements
// when they grow.
static_assert(!std::is_copy_constructible_v<OverrideRecords> && !std::is_copy_assignable_v<OverrideRecords>);
static_assert(std::is_nothrow_move_constructible_v<OverrideRecords> &&
              std::is_nothrow_move_assignable_v<OverrideRecords>);
static_assert(std::is_nothrow_move_constructible_v<GameObjectOverrideRecords> &&
              std::is_nothrow_move_constructible_v<ComponentOverrideRecords>);

// The record's own uuid is U2 but it is stored under the key U1: the copy keeps U2 as its uuid,
// and nothing is stored under U2. Different section pointers show that the value sections were
// copied, not shared.
TEST(OverrideRecords, SetRecord_StoresCopyKeepingRecordsOwnUuid)
{
    OverrideRecords records;
    const GameObjectOverrideRecords record = gameObject(U2, "Light", {{"a", ONE}});

    records.setRecord(U1, record);

    ASSERT_NE(records.getRecord(U1), nullptr);
    EXPECT_EQ(records.getRecord(U1)->getUuid(), U2);
    EXPECT_FALSE(records.hasRecord(U2));
    EXPECT_NE(records.getComponentRecord(U1, "Light")->getRecord("a").get(),
              record.getRecord("Light")->getRecord("a").get());
}

// Setting or merging records that hold nothing leaves the set unchanged: the U1 entry is not
// replaced by an empty one, and no entry appears for U2.
TEST(OverrideRecords, StoringEmptyRecords_IsIgnoredEverywhere)
{
    OverrideRecords records;
    records.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}}));
    const OverridesContent before = contentOf(records);

    records.setRecord(U1, GameObjectOverrideRecords(U1));
    records.setRecord(U2, GameObjectOverrideRecords(U2));
    records.mergeRecord(U2, GameObjectOverrideRecords(U2));
    records.setComponentRecord(U1, "Light", ComponentOverrideRecords("Light"));
    records.setComponentRecord(U2, "Light", ComponentOverrideRecords("Light"));

    EXPECT_EQ(contentOf(records), before);
}

// The merged record has its own uuid U2 and holds b=TWO, merged under the key U1. In the second
// case an existing entry already holds a=ONE and b=ONE, so the result keeps a=ONE and b becomes
// TWO. Neither expected key carries a " uuid=" suffix.
TEST(OverrideRecords, MergeRecord_TableOfCases)
{
    struct Case
    {
        const char* name;
        bool ownHasU1;
        OverridesContent expected;
    };
    const std::string u1 = U1.toString();
    const Case cases[] = {
        // A new entry takes its key as uuid, whatever the merged record's own uuid.
        {"into empty set", false, {{u1, {{"Light", {{"b", render(section(TWO))}}}}}}},
        // An existing entry keeps its uuid and contents the merged record lacks.
        {"into existing entry", true, {{u1, {{"Light", {{"a", render(section(ONE))}, {"b", render(section(TWO))}}}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OverrideRecords records;
        if (c.ownHasU1)
        {
            records.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}, {"b", ONE}}));
        }

        records.mergeRecord(U1, gameObject(U2, "Light", {{"b", TWO}}));

        EXPECT_EQ(contentOf(records), c.expected);
    }
}

// The first call stores a record named "Other" under the key "Light". The third call replaces it
// with one named "Light", so the expected key has no " component=Other" suffix, and "Mesh" sits
// next to it in the game object created for U1.
TEST(OverrideRecords, SetComponentRecord_AddsGameObjectWithKeyUuid)
{
    OverrideRecords records;

    records.setComponentRecord(U1, "Light", componentRecord("Other", {{"a", ONE}}));
    records.setComponentRecord(U1, "Mesh", componentRecord("Mesh", {{"b", TWO}}));
    records.setComponentRecord(U1, "Light", componentRecord("Light", {{"b", TWO}}));

    EXPECT_EQ(
        contentOf(records),
        (OverridesContent{
            {U1.toString(), {{"Light", {{"b", render(section(TWO))}}}, {"Mesh", {{"b", render(section(TWO))}}}}}}));
}

TEST(OverrideRecords, SetComponentRecord_CopiesWhatItIsLentAndTakesWhatItIsGiven)
{
    // Both ways store the same content under the key uuid and the given component name; a record
    // handed over is stored with its own sections and left empty, one lent is copied and kept.
    ComponentOverrideRecords lent = componentRecord("Light", {{"a", ONE}});
    // The section pointers are taken before the calls, so the test can check which stored record
    // holds the very same section and which holds a copy.
    ComponentOverrideRecords given = componentRecord("Other", {{"b", TWO}});
    const Tarn::DataSectionPtr lentValue = lent.getRecord("a");
    const Tarn::DataSectionPtr givenValue = given.getRecord("b");
    OverrideRecords records;

    // An lvalue is copied, an rvalue is taken over, and an empty record for the new key U2 adds no
    // game object at all.
    records.setComponentRecord(U1, "Light", lent);
    records.setComponentRecord(U1, "Mesh", std::move(given));
    records.setComponentRecord(U2, "Mesh", ComponentOverrideRecords("Mesh"));

    EXPECT_EQ(
        contentOf(records),
        (OverridesContent{
            {U1.toString(), {{"Light", {{"a", render(section(ONE))}}}, {"Mesh", {{"b", render(section(TWO))}}}}}}));
    EXPECT_EQ(records.getComponentRecord(U1, "Mesh")->getComponent(), "Mesh");
    EXPECT_EQ(records.getComponentRecord(U1, "Mesh")->getRecord("b").get(), givenValue.get());
    EXPECT_TRUE(given.empty());
    EXPECT_NE(records.getComponentRecord(U1, "Light")->getRecord("a").get(), lentValue.get());
    EXPECT_EQ(lent.getRecord("a").get(), lentValue.get());

    // A record handed over replaces the one stored, as a copy does.
    records.setComponentRecord(U1, "Light", componentRecord("Light", {{"c", TWO}}));
    // The replacement holds only c=TWO, so the earlier a=ONE under "Light" is gone rather than
    // merged.
    EXPECT_EQ(contentOf(*records.getComponentRecord(U1, "Light")), contentOf(componentRecord("Light", {{"c", TWO}})));
}

// U1's a is taken from other (TWO) and U2 is added. Merging own into itself must then leave that
// content unchanged.
TEST(OverrideRecords, Merge_MergesEveryGameObject)
{
    OverrideRecords own;
    own.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}}));
    OverrideRecords other;
    other.setRecord(U1, gameObject(U1, "Light", {{"a", TWO}}));
    other.setRecord(U2, gameObject(U2, "Mesh", {{"b", ONE}}));

    own.merge(other);
    own.merge(own);

    EXPECT_EQ(contentOf(own), (OverridesContent{{U1.toString(), {{"Light", {{"a", render(section(TWO))}}}}},
                                                {U2.toString(), {{"Mesh", {{"b", render(section(ONE))}}}}}}));
}

// Missing game objects and components give null through both the const and the non-const
// overloads, and looking them up adds nothing. Removing an absent key does nothing. The last check
// shows that getComponentRecord returns the same pointer as going through getRecord and then the
// component.
TEST(OverrideRecords, Lookups_MissingKeys_AnswerNullWithoutInserting)
{
    OverrideRecords records;
    records.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}}));
    const OverrideRecords& constRecords = records;

    EXPECT_EQ(records.getComponentRecord(U1, "Mesh"), nullptr);
    EXPECT_EQ(constRecords.getComponentRecord(U2, "Light"), nullptr);
    EXPECT_EQ(constRecords.getRecord(U2), nullptr);
    EXPECT_EQ(records.getRecord(U2), nullptr);
    EXPECT_FALSE(records.hasRecord(U2));
    records.removeRecord(U2);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.getRecord(U1)->size(), 1u);
    EXPECT_EQ(constRecords.getComponentRecord(U1, "Light"), records.getRecord(U1)->getRecord("Light"));
}

// Emptying a component does not remove it from its game object, and emptying a game object does
// not remove it from the set. Only the set's own removeRecord takes the U1 entry away.
TEST(OverrideRecords, Removing_NeverCascades)
{
    OverrideRecords records;
    records.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}}));

    records.getComponentRecord(U1, "Light")->removeRecord("a");
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(records.getRecord(U1)->size(), 1u);

    records.getRecord(U1)->removeRecord("Light");
    EXPECT_EQ(records.size(), 1u);
    records.removeRecord(U1);
    EXPECT_TRUE(records.empty());
}

// The component pointer taken before the move is still valid in the target, so the stored records
// stay where they are. The new object starts with a reference count of one. Move assignment drops
// the target's own U2 entry.
TEST(OverrideRecords, Move_TakesEntriesAndLeavesEmptyUsableSource)
{
    OverrideRecords source;
    source.setRecord(U1, gameObject(U1, "Light", {{"a", ONE}}));
    const ComponentOverrideRecords* stored = source.getComponentRecord(U1, "Light");

    SmartPointer<OverrideRecords> moved(new OverrideRecords(std::move(source)));
    EXPECT_EQ(moved->getComponentRecord(U1, "Light"), stored);
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the contract
    EXPECT_EQ(moved->refCount(), 1);

    OverrideRecords assigned;
    assigned.setRecord(U2, gameObject(U2, "Mesh", {{"b", TWO}}));
    assigned = std::move(*moved);
    EXPECT_EQ(assigned.getComponentRecord(U1, "Light"), stored);
    EXPECT_FALSE(assigned.hasRecord(U2));
    EXPECT_TRUE(moved->empty());

    // The moved-from source works as an ordinary empty set again, and clear empties the assigned
    // one.
    source.setComponentRecord(U2, "Mesh", componentRecord("Mesh", {{"b", TWO}}));
    EXPECT_EQ(source.size(), 1u);
    assigned.clear();
    EXPECT_TRUE(assigned.empty());
}
