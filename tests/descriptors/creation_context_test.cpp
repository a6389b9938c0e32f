// The index of an instance's entries by uuid, which links are resolved through.

#include "game_objects_serialization/descriptors/detail/creation_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Tarn::Uuid;
using Tarn::detail::UuidIndex;

namespace
{

/// Hand-made uuids that differ in one digit group only, as a prefab written by hand has them.
std::vector<Uuid> nearUuids(size_t count, int group)
{
    // Gives `count` uuids that differ only in one digit group, for example i = 255 with group 0
    // gives "000000ff-1111-4111-8111-111111111111".
    std::vector<Uuid> uuids;
    for (size_t i = 0; i < count; ++i)
    {
        char text[40];
        const unsigned value = static_cast<unsigned>(i);
        if (group == 0)
        {
            std::snprintf(text, sizeof text, "%08x-1111-4111-8111-111111111111", value);
        }
        else
        {
            // Any group other than 0 puts the counter in the last twelve hex digits instead.
            std::snprintf(text, sizeof text, "11111111-1111-4111-8111-%012x", value);
        }
        uuids.push_back(Uuid::parse(text));
    }
    return uuids;
}

// A new index, and one reset to size 0, both answer NONE for any uuid, including the nil uuid.
TEST(UuidIndex, Empty_FindsNothing)
{
    const UuidIndex index;
    EXPECT_EQ(index.find(Uuid::generate()), UuidIndex::NONE);
    UuidIndex reset;
    reset.reset(0);
    EXPECT_EQ(reset.find(Uuid()), UuidIndex::NONE);
}

TEST(UuidIndex, ManyNearUuids_EachFoundAtItsPositionAndOthersNot)
{
    struct Case
    {
        const char* name;
        std::vector<Uuid> uuids;
    };
    std::vector<Uuid> random;
    for (int i = 0; i < 300; ++i) random.push_back(Uuid::generate());
    const std::vector<Case> cases{
        {"first group counts up", nearUuids(300, 0)},
        {"last group counts up", nearUuids(300, 1)},
        {"random", random},
        {"one", {Uuid::generate()}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        UuidIndex index;
        // reset is given the number of entries before any insert.
        index.reset(test.uuids.size());
        for (size_t i = 0; i < test.uuids.size(); ++i)
        {
            // insert returns true for each uuid it has not seen before.
            EXPECT_TRUE(index.insert(test.uuids[i], static_cast<uint32_t>(i)));
        }
        for (size_t i = 0; i < test.uuids.size(); ++i)
        {
            EXPECT_EQ(index.find(test.uuids[i]), i);
        }
        // The nil uuid and a freshly generated one are not found in any of the cases.
        EXPECT_EQ(index.find(Uuid()), UuidIndex::NONE);
        EXPECT_EQ(index.find(Uuid::generate()), UuidIndex::NONE);
        // A uuid in already keeps its first position.
        EXPECT_FALSE(index.insert(test.uuids.back(), 7));
        EXPECT_EQ(index.find(test.uuids.back()), test.uuids.size() - 1);
    }
}

TEST(UuidIndex, Reset_ForgetsWhatWasIn)
{
    UuidIndex index;
    const Uuid first = Uuid::generate();
    index.reset(1);
    ASSERT_TRUE(index.insert(first, 0));
    // A second reset drops the first entry, so the same uuid can then be inserted again at a new
    // position.
    index.reset(1);
    EXPECT_EQ(index.find(first), UuidIndex::NONE);
    EXPECT_TRUE(index.insert(first, 3));
    EXPECT_EQ(index.find(first), 3U);
}

TEST(UuidIndex, Serial_NewAtEveryResetOfAnyIndex_KeptByInserts)
{
    UuidIndex first;
    UuidIndex second;
    // An index that was never reset has serial 0, and every reset gives a value that differs from
    // 0 and from the serials of other indexes.
    EXPECT_EQ(first.serial(), 0U);
    first.reset(2);
    second.reset(2);
    const uint64_t firstSerial = first.serial();
    EXPECT_NE(firstSerial, 0U);
    EXPECT_NE(second.serial(), 0U);
    EXPECT_NE(second.serial(), firstSerial);
    // Inserts only add: what was found stays found where it was, under the same serial.
    ASSERT_TRUE(first.insert(Uuid::generate(), 0));
    EXPECT_EQ(first.serial(), firstSerial);
    first.reset(2);
    EXPECT_NE(first.serial(), firstSerial);
    EXPECT_NE(first.serial(), second.serial());
}

} // namespace
