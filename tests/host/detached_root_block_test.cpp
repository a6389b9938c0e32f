// Detached roots made in a block of their own and released together behave as any detached root:
// the same values, trees and change stamps, usable on any thread, and a root that outlives the
// others stays whole.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "game_objects_serialization/host/data_section.h"
#include "game_objects_serialization/host/detached_root_block.h"

using Tarn::DataSectionPtr;
using Tarn::DetachedRootBlock;
using Tarn::XMLSection;

namespace
{

/// A detached root holding "value" `text` and an "object" with two children.
DataSectionPtr makeValue(const std::string& text)
{
    DataSectionPtr root(new XMLSection("root"));
    root->writeString("value", text);
    const DataSectionPtr object = root->newSection("object");
    object->writeString("x", text + "-x");
    object->writeString("y", text + "-y");
    return root;
}

std::string textOf(const DataSectionPtr& section)
{
    return std::string(section->asBinary()->view());
}

} // namespace

TEST(DetachedRootBlock, RootsMadeInTheBlock_AreAsRootsMadeElsewhere)
{
    const DataSectionPtr outside = makeValue("a & b");
    DetachedRootBlock block;
    DataSectionPtr inside;
    {
        const DetachedRootBlock::MakeScope scope(block);
        inside = makeValue("a & b");
    }
    EXPECT_EQ(textOf(inside), textOf(outside));
    EXPECT_EQ(inside->compare(outside), 0);
    // A change of a root in the block is a change like any other.
    const uint64_t before = inside->changeStamp();
    inside->writeString("value", "changed");
    EXPECT_NE(inside->changeStamp(), before);
    EXPECT_EQ(inside->readString("value"), "changed");
    EXPECT_EQ(outside->readString("value"), "a & b");
}

TEST(DetachedRootBlock, ReleasedTogether_SurvivorsStayWholeAndChangeable)
{
    DetachedRootBlock block;
    std::vector<DataSectionPtr> values;
    {
        const DetachedRootBlock::MakeScope scope(block);
        for (int i = 0; i < 200; ++i) values.push_back(makeValue("v" + std::to_string(i)));
    }
    const DataSectionPtr kept = values[57];
    const DataSectionPtr sub = values[120]->findChild("object");
    // A root from the thread's shared store released meanwhile is released as usual.
    DataSectionPtr shared = makeValue("shared");
    {
        const DetachedRootBlock::ReleaseScope scope(block);
        values.clear();
        shared = nullptr;
    }
    block = DetachedRootBlock();

    EXPECT_EQ(textOf(kept), textOf(makeValue("v57")));
    EXPECT_EQ(sub->readString("y"), "v120-y");
    kept->newSection("object")->writeString("z", "new");
    kept->findChild("object")->writeString("x", "rewritten");
    EXPECT_EQ(kept->findChild("object")->readString("x"), "rewritten");
    EXPECT_EQ(kept->readString("value"), "v57");
    // Roots made after the scopes come from the shared store again, and the survivors go as usual.
    const DataSectionPtr later = makeValue("later");
    EXPECT_EQ(later->findChild("object")->readString("x"), "later-x");
}

TEST(DetachedRootBlock, RootsOfABlock_AreUsedAndReleasedOnOtherThreads)
{
    DetachedRootBlock block;
    std::vector<DataSectionPtr> values;
    {
        const DetachedRootBlock::MakeScope scope(block);
        for (int i = 0; i < 64; ++i) values.push_back(makeValue(std::to_string(i)));
    }
    std::vector<DataSectionPtr> second(values.begin() + 32, values.end());
    values.resize(32);
    std::thread other(
        [&second, block]
        {
            for (const DataSectionPtr& value : second) value->writeString("value", "other");
            const DetachedRootBlock::ReleaseScope scope(block);
            second.clear();
        });
    for (const DataSectionPtr& value : values) value->writeString("value", "this");
    other.join();
    for (const DataSectionPtr& value : values) EXPECT_EQ(value->readString("value"), "this");
    values.clear();
}

TEST(DetachedRootBlock, ScopesNest_AndAMovedFromBlockChangesNothing)
{
    DetachedRootBlock outer;
    DetachedRootBlock inner;
    DetachedRootBlock moved;
    const DetachedRootBlock taken(std::move(moved));
    DataSectionPtr first;
    DataSectionPtr second;
    DataSectionPtr third;
    {
        const DetachedRootBlock::MakeScope outerScope(outer);
        {
            const DetachedRootBlock::MakeScope innerScope(inner);
            const DetachedRootBlock::MakeScope movedScope(moved);
            first = makeValue("first");
        }
        second = makeValue("second");
    }
    third = makeValue("third");
    {
        const DetachedRootBlock::ReleaseScope innerScope(inner);
        const DetachedRootBlock::ReleaseScope movedScope(moved);
        first = nullptr;
        second = nullptr;
    }
    EXPECT_EQ(third->findChild("object")->readString("y"), "third-y");
}
