// The table of entries found by change stamp that the override cache keeps its values and the
// sections it met once in.

#include "game_objects_serialization/descriptors/detail/stamp_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Noted
{
    uint64_t stamp = 0;
    int id = 0;
};

constexpr size_t CAPACITY = 16;
using Table = Tarn::detail::StampTable<Noted, CAPACITY>;

const Noted* findId(const Table& table, uint64_t stamp, int id)
{
    return table.find(stamp, [id](const Noted& noted) { return noted.id == id; });
}

/// Stamps whose probes all start at the same slot, so that they share one run of slots.
std::vector<uint64_t> collidingStamps(size_t count)
{
    std::vector<uint64_t> stamps;
    const size_t home = Table::slotOf(1);
    for (uint64_t stamp = 1; stamps.size() < count; ++stamp)
    {
        if (Table::slotOf(stamp) == home)
        {
            stamps.push_back(stamp);
        }
    }
    return stamps;
}

} // namespace

TEST(StampTable, EmptyOrStampZero_FindsNothing)
{
    Table table;
    EXPECT_EQ(findId(table, 1, 0), nullptr);
    table.insert({5, 1});
    EXPECT_EQ(findId(table, 0, 0), nullptr);
    EXPECT_EQ(table.find(0, [](const Noted&) { return true; }), nullptr);
    EXPECT_EQ(findId(table, 6, 1), nullptr);
    ASSERT_NE(findId(table, 5, 1), nullptr);
    EXPECT_EQ(findId(table, 5, 1)->id, 1);
}

TEST(StampTable, SharedStamp_EachEntryFoundByItsPredicate_FirstStoredFirst)
{
    Table table;
    table.insert({7, 1});
    table.insert({7, 2});
    table.insert({7, 3});
    EXPECT_EQ(table.size(), 3u);
    for (int id = 1; id <= 3; ++id)
    {
        const Noted* found = findId(table, 7, id);
        ASSERT_NE(found, nullptr) << id;
        EXPECT_EQ(found->id, id);
        EXPECT_EQ(found->stamp, 7u);
    }
    EXPECT_EQ(findId(table, 7, 4), nullptr);
    EXPECT_EQ(table.find(7, [](const Noted&) { return true; })->id, 1);
}

TEST(StampTable, EraseInsideARunOfCollidingStamps_TheOthersStayFound)
{
    // Every position of a run (first, middle, last) emptied in turn, with the run wrapping past the
    // end of the slots or not.
    const std::vector<uint64_t> stamps = collidingStamps(6);
    for (size_t erased = 0; erased < stamps.size(); ++erased)
    {
        Table table;
        for (size_t i = 0; i < stamps.size(); ++i)
        {
            table.insert({stamps[i], static_cast<int>(i)});
        }
        table.erase(findId(table, stamps[erased], static_cast<int>(erased)));
        EXPECT_EQ(table.size(), stamps.size() - 1);
        for (size_t i = 0; i < stamps.size(); ++i)
        {
            const Noted* found = findId(table, stamps[i], static_cast<int>(i));
            if (i == erased)
            {
                EXPECT_EQ(found, nullptr) << "erased " << erased;
            }
            else
            {
                ASSERT_NE(found, nullptr) << "entry " << i << ", erased " << erased;
                EXPECT_EQ(found->stamp, stamps[i]);
            }
        }
    }
}

TEST(StampTable, ClearAndFull_AtCapacity)
{
    Table table;
    for (size_t i = 0; i < CAPACITY; ++i)
    {
        EXPECT_FALSE(table.full()) << i;
        table.insert({100 + i, static_cast<int>(i)});
    }
    EXPECT_TRUE(table.full());
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.full());
    for (size_t i = 0; i < CAPACITY; ++i)
    {
        EXPECT_EQ(findId(table, 100 + i, static_cast<int>(i)), nullptr) << i;
    }
    table.insert({100, 0});
    EXPECT_NE(findId(table, 100, 0), nullptr);
}

TEST(StampTable, RandomInsertsErasesAndClears_AgreeWithAPlainList)
{
    // Few distinct stamps, many sharing a slot or a stamp: long runs that wrap around, holes
    // filled by moving entries back, and clears when full.
    std::mt19937 random(20261214);
    Table table;
    std::vector<Noted> model;
    int nextId = 0;
    for (int step = 0; step < 20000; ++step)
    {
        const uint64_t stamp = 1 + random() % 24;
        const int action = static_cast<int>(random() % 3);
        const std::string where = "step " + std::to_string(step);
        if (action == 0 && !model.empty())
        {
            const Noted victim = model[random() % model.size()];
            const Noted* found = findId(table, victim.stamp, victim.id);
            ASSERT_NE(found, nullptr) << where;
            table.erase(found);
            model.erase(std::find_if(model.begin(), model.end(), [&](const Noted& n) { return n.id == victim.id; }));
        }
        else if (table.full())
        {
            table.clear();
            model.clear();
        }
        else
        {
            table.insert({stamp, nextId});
            model.push_back({stamp, nextId});
            ++nextId;
        }
        ASSERT_EQ(table.size(), model.size()) << where;
        for (const Noted& noted : model)
        {
            const Noted* found = findId(table, noted.stamp, noted.id);
            ASSERT_NE(found, nullptr) << where << ", id " << noted.id;
            ASSERT_EQ(found->stamp, noted.stamp) << where;
        }
        // An id no longer held is not found under any stamp.
        const int gone = nextId == 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(nextId));
        if (std::none_of(model.begin(), model.end(), [&](const Noted& n) { return n.id == gone; }))
        {
            for (uint64_t s = 1; s <= 24; ++s)
            {
                ASSERT_EQ(findId(table, s, gone), nullptr) << where << ", id " << gone;
            }
        }
    }
}
