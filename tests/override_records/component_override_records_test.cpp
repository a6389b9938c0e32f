/*
 * Tests ComponentOverrideRecords, a component name plus a map from property name to DataSection,
 * built and inspected through the shared helpers section, render, contentOf and componentRecord.
 * The contract checked is ownership: setRecord stores its own copy and getRecord hands out that
 * stored section, so later changes to the caller's section never reach it. merge copies the other
 * record's values in, and a property that already exists keeps its section object. Copies are
 * deep, moves hand over the same section objects, and a moved-from or cleared record stays usable.
 */
#include "game_objects_serialization/override_records/component_override_records.h"

#include <gtest/gtest.h>

#include "tests/override_records/override_records_test_util.h"

using gos_test::componentRecord;
using gos_test::contentOf;
using gos_test::ONE;
using gos_test::render;
using gos_test::section;
using gos_test::TWO;
using Tarn::ComponentOverrideRecords;
using Tarn::DataSectionPtr;

namespace
{
// Values that differ from ONE and TWO, used for properties that merge either overwrites or keeps.
const char* const FIVE = "<root><value>5</value></root>";
const char* const SEVEN = "<root><value>7</value></root>";
} // namespace

TEST(ComponentOverrideRecords, SetRecord_StoresOwnDetachedCopy)
{
    ComponentOverrideRecords record("Light");
    DataSectionPtr value = section(ONE);
    record.setRecord("intensity", value);

    const DataSectionPtr stored = record.getRecord("intensity");
    ASSERT_TRUE(stored);
    // The stored section is a separate object that compares equal to the one passed in.
    EXPECT_NE(stored.get(), value.get());
    EXPECT_EQ(stored->sectionName(), "root");
    EXPECT_EQ(stored->compare(value), 0);
    EXPECT_EQ(record.getRecord("intensity").get(), stored.get()) << "getRecord must hand out the stored section";

    // Changing a value and adding a child on the caller's section leaves the stored copy as it
    // was, so the copy includes nested content and is not only the root.
    value->writeString("value", "changed");
    value->newSection("extra");
    EXPECT_EQ(render(record.getRecord("intensity")), render(section(ONE)));
}

TEST(ComponentOverrideRecords, SetRecord_SameNameTwice_KeepsSecondValue)
{
    ComponentOverrideRecords record;
    record.setRecord("a", section(ONE));
    const DataSectionPtr first = record.getRecord("a");
    record.setRecord("a", section(TWO));

    EXPECT_EQ(record.size(), 1u);
    EXPECT_EQ(render(record.getRecord("a")), render(section(TWO)));
    // Replacing a property puts a new section in place: a holder of the old one still sees ONE,
    // unlike merge, which writes into the existing section.
    EXPECT_EQ(render(first), render(section(ONE))) << "a replaced section is released, not overwritten";
}

TEST(ComponentOverrideRecords, SetRecord_FromOwnStoredSection_KeepsValue)
{
    ComponentOverrideRecords record;
    record.setRecord("a", section(ONE));
    // The section handed in is the stored one itself, so the value must survive being replaced by
    // itself.
    record.setRecord("a", record.getRecord("a"));
    record.setRecord("b", record.getRecord("a"));

    EXPECT_EQ(contentOf(record),
              (gos_test::ComponentContent{{"a", render(section(ONE))}, {"b", render(section(ONE))}}));
    // Copying into another name gives b its own section rather than a shared one.
    EXPECT_NE(record.getRecord("a").get(), record.getRecord("b").get());
}

TEST(ComponentOverrideRecords, SetRecord_EmptyPointer_StoresEmptySection)
{
    ComponentOverrideRecords record;
    // A null value still stores a section: an empty one named root.
    record.setRecord("a", nullptr);

    const DataSectionPtr stored = record.getRecord("a");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->countChildren(), 0);
    EXPECT_EQ(stored->sectionName(), "root");
}

TEST(ComponentOverrideRecords, Lookups_MissingName_AnswerEmptyWithoutInserting)
{
    ComponentOverrideRecords record = componentRecord("Light", {{"a", ONE}});
    const ComponentOverrideRecords& constRecord = record;

    EXPECT_FALSE(record.getRecord("b"));
    EXPECT_FALSE(constRecord.getRecord("b"));
    EXPECT_FALSE(record.hasRecord("b"));
    EXPECT_FALSE(record.hasRecord("A")) << "names are case-sensitive";
    // Removing a name that is not there is a no-op, as the size check shows.
    record.removeRecord("b");
    EXPECT_EQ(record.size(), 1u);

    EXPECT_TRUE(constRecord.getRecord("a"));
    record.removeRecord("a");
    EXPECT_FALSE(record.hasRecord("a"));
    EXPECT_TRUE(record.empty());
}

TEST(ComponentOverrideRecords, Merge_TableOfCases_OtherValueWins)
{
    struct Case
    {
        const char* name;
        std::map<std::string, std::string> own;
        std::map<std::string, std::string> other;
        std::map<std::string, std::string> expected;
    };
    // In the overlap case own is {b:5, c:7} and other is {a:1, b:2}; the result is {a:1, b:2,
    // c:7}: a is added, b is taken from other, and c is kept.
    const Case cases[] = {
        {"overlap", {{"b", FIVE}, {"c", SEVEN}}, {{"a", ONE}, {"b", TWO}}, {{"a", ONE}, {"b", TWO}, {"c", SEVEN}}},
        {"into empty", {}, {{"a", ONE}}, {{"a", ONE}}},
        {"empty other", {{"a", ONE}}, {}, {{"a", ONE}}},
        {"disjoint", {{"a", ONE}}, {{"b", TWO}}, {{"a", ONE}, {"b", TWO}}},
        {"same value", {{"a", ONE}}, {{"a", ONE}}, {{"a", ONE}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComponentOverrideRecords own = componentRecord("Own", c.own);
        const ComponentOverrideRecords other = componentRecord("Other", c.other);
        gos_test::ComponentContent expected;
        for (const auto& [name, xml] : c.expected)
        {
            expected.emplace(name, render(section(xml)));
        }

        own.merge(other);

        EXPECT_EQ(contentOf(own), expected);
        // Merging never takes the other record's component name.
        EXPECT_EQ(own.getComponent(), "Own");
        // other is compared with a freshly built record of the same content, which shows merge
        // left it unchanged.
        EXPECT_EQ(contentOf(other), contentOf(componentRecord("Other", c.other))) << "other is not changed";
    }
}

TEST(ComponentOverrideRecords, Merge_ExistingProperty_KeepsSectionObjectAndSharesNothing)
{
    ComponentOverrideRecords own = componentRecord("Own", {{"b", FIVE}, {"c", SEVEN}});
    const ComponentOverrideRecords other = componentRecord("Other", {{"a", ONE}, {"b", TWO}});
    const DataSectionPtr heldB = own.getRecord("b");

    own.merge(other);

    // The existing b keeps its section object, and that object now holds TWO.
    EXPECT_EQ(own.getRecord("b").get(), heldB.get());
    EXPECT_EQ(render(heldB), render(section(TWO))) << "a holder of the stored section sees the merged value";
    // A property that is new to own is copied, so later writes to other's section do not reach it.
    EXPECT_NE(own.getRecord("a").get(), other.getRecord("a").get());
    other.getRecord("a")->writeString("value", "changed");
    EXPECT_EQ(render(own.getRecord("a")), render(section(ONE)));
}

TEST(ComponentOverrideRecords, Merge_WithItself_ChangesNothing)
{
    ComponentOverrideRecords record = componentRecord("Own", {{"a", ONE}, {"b", TWO}});
    const gos_test::ComponentContent before = contentOf(record);

    // The source and target of this merge are the same object.
    record.merge(record);

    EXPECT_EQ(contentOf(record), before);
}

TEST(ComponentOverrideRecords, Copy_DeepCopiesEveryValueAndReplacesOwnEntries)
{
    const ComponentOverrideRecords source = componentRecord("Light", {{"a", ONE}, {"b", TWO}});

    ComponentOverrideRecords constructed(source);
    ComponentOverrideRecords assigned = componentRecord("Old", {{"c", SEVEN}});
    // Assignment drops the target's old c entry and its old name; the result equals the source
    // exactly.
    assigned = source;

    for (const ComponentOverrideRecords* copy : {&constructed, &assigned})
    {
        EXPECT_EQ(copy->getComponent(), "Light");
        EXPECT_EQ(contentOf(*copy), contentOf(source));
        EXPECT_NE(copy->getRecord("a").get(), source.getRecord("a").get());
    }
    source.getRecord("a")->writeString("value", "changed");
    EXPECT_EQ(render(constructed.getRecord("a")), render(section(ONE)));
    EXPECT_EQ(render(assigned.getRecord("a")), render(section(ONE)));
}

TEST(ComponentOverrideRecords, CopyAssign_ToItself_KeepsValues)
{
    ComponentOverrideRecords record = componentRecord("Light", {{"a", ONE}});
    const DataSectionPtr stored = record.getRecord("a");
    ComponentOverrideRecords& alias = record;

    // Assigning a record to itself keeps even the same section object, not a fresh copy.
    record = alias;

    EXPECT_EQ(record.getComponent(), "Light");
    EXPECT_EQ(record.getRecord("a").get(), stored.get());
}

TEST(ComponentOverrideRecords, Move_TakesEntriesAndLeavesEmptyUsableSource)
{
    ComponentOverrideRecords source = componentRecord("Light", {{"a", ONE}});
    const DataSectionPtr stored = source.getRecord("a");

    ComponentOverrideRecords constructed(std::move(source));
    EXPECT_EQ(constructed.getComponent(), "Light");
    // The moved-to record holds the very section that the source stored.
    EXPECT_EQ(constructed.getRecord("a").get(), stored.get()) << "a move takes the sections, it does not copy";
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): the moved-from state is the contract

    ComponentOverrideRecords assigned = componentRecord("Other", {{"b", TWO}});
    assigned = std::move(constructed);
    EXPECT_EQ(assigned.getComponent(), "Light");
    EXPECT_EQ(contentOf(assigned), (gos_test::ComponentContent{{"a", render(section(ONE))}}));
    EXPECT_TRUE(constructed.empty()); // NOLINT(bugprone-use-after-move)

    // A moved-from record still accepts new entries.
    source.setRecord("c", section(SEVEN));
    EXPECT_EQ(source.size(), 1u);
    EXPECT_TRUE(source.hasRecord("c"));
}

TEST(ComponentOverrideRecords, Clear_KeepsComponentName)
{
    ComponentOverrideRecords record = componentRecord("Light", {{"a", ONE}, {"b", TWO}});
    record.clear();

    EXPECT_TRUE(record.empty());
    EXPECT_EQ(record.size(), 0u);
    // An emptied record yields no entries to iterate.
    EXPECT_EQ(record.begin(), record.end());
    EXPECT_EQ(record.getComponent(), "Light");
}
