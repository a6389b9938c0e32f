/*
 * Tests a fixed-size block of pooled components and the storage that spreads components over a
 * chain of such blocks. Each element is FREE, INACTIVE (allocated) or ACTIVE; a block keeps a
 * last-in-first-out free list and a doubly linked list of its active elements, and the storage
 * walk visits blocks by index and each block's active list in activation order. The tests pin
 * exact statistics text, free-list reuse, listener calls, the stack-tracker frames around
 * construction and destruction, changes deferred during walks, and the assertion lines captured on
 * misuse and leaks. PoolItem counts live instances in a static, so most tests free every element
 * (freeAll) to bring that count back to zero for the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_objects_serialization/host/framework/block_pool.h"
#include "game_objects_serialization/host/framework/component_storage.h"
#include "game_objects_serialization/host/framework/poolable_component.h"
#include "game_objects_serialization/host/stack_tracker.h"
#include "tests/common/message_capture.h"

namespace block_pool_test
{

using Tarn::Kiln::BlockPool;
using Tarn::Kiln::BlockPoolBase;
using State = BlockPoolBase::ElemState::AllocationState;

/// A pooled component: the component's vtable pointer, the owning-block pointer and a 32-byte
/// payload that owns memory once the name outgrows the small-string buffer.
struct PoolItem : Tarn::Kiln::PoolableComponent<PoolItem>
{
    // Passed by const reference through allocate() and createData() to the PoolItem constructor;
    // the flags let one test make construction fail and another see which frames enclose it.
    struct Config
    {
        std::string name;
        bool throwOnBuild = false;
        /// Receives the stack tracker's frame names seen while the item is built.
        std::vector<std::string>* framesSeen = nullptr;
    };

    // The name member is built before the throw, so a refused build unwinds it and never touches
    // live; live counts only fully built items.
    explicit PoolItem(const Config& config) : name(config.name)
    {
        if (config.throwOnBuild)
        {
            throw std::runtime_error("refused");
        }
        // Frames are copied outermost first, so the allocation test can check that the storage's
        // allocate frame encloses the block's.
        if (config.framesSeen)
        {
            for (const auto& frame : Tarn::StackTracker::frames())
            {
                config.framesSeen->push_back(frame.name);
            }
        }
        ++live;
    }
    // The innermost frame is recorded only while framesAtDestruction is set, which the road test
    // uses to show every free ends inside the block's deallocate.
    ~PoolItem()
    {
        --live;
        if (framesAtDestruction)
        {
            const auto stack = Tarn::StackTracker::frames();
            framesAtDestruction->push_back(stack.empty() ? "" : stack.back().name);
        }
    }

    std::string name;
    // Shared by every test in the run; tests that deliberately leak reset it to 0 by hand so later
    // tests still start from zero.
    static inline int live = 0;
    /// Receives the innermost stack tracker frame at each destruction while set.
    static inline std::vector<std::string>* framesAtDestruction = nullptr;
};
// The statistics texts depend on this: 4 × 48 = 192 bytes per small block, 2 × 192 = 384 for two
// blocks, and 32 × 48 = 1536 for a default block.
static_assert(sizeof(PoolItem) == 48);

using Storage = Tarn::Kiln::ComponentStorage<PoolItem>;
using SmallStorage = Tarn::Kiln::GenericComponentStorage<PoolItem, 4>;

// Records each callback as "added <name>" or "removed <name>", together with the innermost
// stack-tracker frame, so a test can tell which pool method raised it.
class RecordingListener : public Tarn::Kiln::IComponentStorageListener<PoolItem>
{
public:
    void componentAdded(PoolItem* component) override { record("added " + component->name); }
    void componentRemoved(PoolItem* component) override { record("removed " + component->name); }

    std::vector<std::string> calls;
    /// The innermost stack tracker frame at each call ("" when none).
    std::vector<std::string> frames;

private:
    void record(std::string call)
    {
        calls.push_back(std::move(call));
        const auto stack = Tarn::StackTracker::frames();
        frames.push_back(stack.empty() ? "" : stack.back().name);
    }
};

// Walks blocks by index until getBlock returns null and frees every element that is not FREE
// through the storage, so the storage and its listener see each free; the blocks themselves stay
// with the storage.
template <class S>
void freeAll(S& storage)
{
    for (size_t b = 0; auto* block = storage.getPool().getBlock(b); ++b)
    {
        for (BlockPoolBase::Index i = 0; i < block->getSize(); ++i)
        {
            // Both INACTIVE and ACTIVE elements hold a constructed item, so either must be freed
            // for live to return to zero.
            if (block->getElementState(i).allocationState != State::FREE)
            {
                storage.freeData(block->getElement(i));
            }
        }
    }
}

// Gives the names in walk order, which is block order, then activation order within each block.
template <class S>
std::vector<std::string> walkNames(S& storage)
{
    std::vector<std::string> names;
    storage.forEachComponent([&names](PoolItem& item) { names.push_back(item.name); });
    return names;
}

// Reads the state from the element's own owning block at its index, so no test needs to know which
// block holds the item.
State stateOf(PoolItem* item)
{
    return item->getOwningBlock()->getElementState(item->getOwningBlock()->indexOf(item)).allocationState;
}

// The exact captured line for a block destroyed while elements are still allocated; the storage
// test below expects it after the storage's own line.
const std::string LEAK_ASSERTION =
    "6||ASSERTION FAILED: empty()\nMemory leak detected in the pool, please, deallocate objects before pool "
    "destruction!";

TEST(BlockPool, NewBlock_StatisticsShowEveryElementFree)
{
    // A fresh block chains every element into the free list in index order: element 0 is the head,
    // each i points to i + 1 with i − 1 as its previous, and element 31 ends the list with NO.
    auto block = BlockPool<PoolItem>::create(32);
    EXPECT_TRUE(block->empty());
    EXPECT_EQ(block->statistics(), "Is block empty: true\n"
                                   "First allocated element: 18446744073709551615\n"
                                   "Last allocated element: 18446744073709551615\n"
                                   "Next free element: 0\n"
                                   "----------------------------------------------------------\n"
                                   "Index | Allocation State | Next Element | Previous Element\n"
                                   "----------------------------------------------------------\n"
                                   "0     | FREE             | 1            | NO           \n"
                                   "1     | FREE             | 2            | 0            \n"
                                   "2     | FREE             | 3            | 1            \n"
                                   "3     | FREE             | 4            | 2            \n"
                                   "4     | FREE             | 5            | 3            \n"
                                   "5     | FREE             | 6            | 4            \n"
                                   "6     | FREE             | 7            | 5            \n"
                                   "7     | FREE             | 8            | 6            \n"
                                   "8     | FREE             | 9            | 7            \n"
                                   "9     | FREE             | 10           | 8            \n"
                                   "10    | FREE             | 11           | 9            \n"
                                   "11    | FREE             | 12           | 10           \n"
                                   "12    | FREE             | 13           | 11           \n"
                                   "13    | FREE             | 14           | 12           \n"
                                   "14    | FREE             | 15           | 13           \n"
                                   "15    | FREE             | 16           | 14           \n"
                                   "16    | FREE             | 17           | 15           \n"
                                   "17    | FREE             | 18           | 16           \n"
                                   "18    | FREE             | 19           | 17           \n"
                                   "19    | FREE             | 20           | 18           \n"
                                   "20    | FREE             | 21           | 19           \n"
                                   "21    | FREE             | 22           | 20           \n"
                                   "22    | FREE             | 23           | 21           \n"
                                   "23    | FREE             | 24           | 22           \n"
                                   "24    | FREE             | 25           | 23           \n"
                                   "25    | FREE             | 26           | 24           \n"
                                   "26    | FREE             | 27           | 25           \n"
                                   "27    | FREE             | 28           | 26           \n"
                                   "28    | FREE             | 29           | 27           \n"
                                   "29    | FREE             | 30           | 28           \n"
                                   "30    | FREE             | 31           | 29           \n"
                                   "31    | FREE             | NO           | 30           \n"
                                   "----------------------------------------------------------\n");
}

// Five items in blocks of 4: a–d fill block 0 at elements 0–3 and e opens block 1 at element 0.
// Activating c, a, d, e builds block 0's active list 2 → 0 → 3; deactivating element 3 drops the
// tail so the last allocated becomes 0, and freeing element 1 makes it the only free element of
// block 0, since that block had been full. INACTIVE elements show NO in both link columns, and
// block 1 still chains its unused elements 1 → 2 → 3.
TEST(ComponentStorage, StatisticsAfterOperations_MatchExactText)
{
    SmallStorage storage;
    std::vector<PoolItem*> items;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        items.push_back(storage.createData(PoolItem::Config{name}));
    }
    for (int i : {2, 0, 3, 4})
    {
        storage.activate(items[i]);
    }
    storage.deactivate(items[3]); // was last of block 0
    storage.freeData(items[1]);

    EXPECT_EQ(storage.statistics(), "Block size: 4 objects, 48 bytes each. 192 bytes total\n"
                                    "Amount of blocks: 2\n"
                                    "Direct Memory consumption: 384 bytes\n"
                                    "Is pool empty: false\n"
                                    "###############################\n"
                                    "Block # 0\n"
                                    "###############################\n"
                                    "Is block empty: false\n"
                                    "First allocated element: 2\n"
                                    "Last allocated element: 0\n"
                                    "Next free element: 1\n"
                                    "----------------------------------------------------------\n"
                                    "Index | Allocation State | Next Element | Previous Element\n"
                                    "----------------------------------------------------------\n"
                                    "0     | ACTIVE           | NO           | 2            \n"
                                    "1     | FREE             | NO           | NO           \n"
                                    "2     | ACTIVE           | 0            | NO           \n"
                                    "3     | INACTIVE         | NO           | NO           \n"
                                    "----------------------------------------------------------\n"
                                    "###############################\n"
                                    "Block # 1\n"
                                    "###############################\n"
                                    "Is block empty: false\n"
                                    "First allocated element: 0\n"
                                    "Last allocated element: 0\n"
                                    "Next free element: 1\n"
                                    "----------------------------------------------------------\n"
                                    "Index | Allocation State | Next Element | Previous Element\n"
                                    "----------------------------------------------------------\n"
                                    "0     | ACTIVE           | NO           | NO           \n"
                                    "1     | FREE             | 2            | NO           \n"
                                    "2     | FREE             | 3            | 1            \n"
                                    "3     | FREE             | NO           | 2            \n"
                                    "----------------------------------------------------------\n"
                                    "###############################\n");

    freeAll(storage);
    EXPECT_EQ(PoolItem::live, 0);
    // Freed blocks stay with the storage.
    const std::string head = "Block size: 4 objects, 48 bytes each. 192 bytes total\n"
                             "Amount of blocks: 2\n"
                             "Direct Memory consumption: 384 bytes\n"
                             "Is pool empty: true\n"
                             "###############################\n"
                             "Block # 0\n";
    // Only the head is compared, so the per-block tables after it are not pinned here.
    EXPECT_EQ(storage.statistics().substr(0, head.size()), head);
}

TEST(ComponentStorage, EmptyStorage_HasNoBlocks)
{
    Storage storage;
    // No block exists until the first createData, yet the head still reports the default block
    // size of 32 elements.
    EXPECT_EQ(storage.statistics(), "Block size: 32 objects, 48 bytes each. 1536 bytes total\n"
                                    "Amount of blocks: 0\n"
                                    "Direct Memory consumption: 0 bytes\n"
                                    "Is pool empty: true\n"
                                    "###############################\n");
    EXPECT_EQ(storage.getPool().getBlock(0), nullptr);
}

TEST(ComponentStorage, ThirtyThirdComponent_GoesToElementZeroOfSecondBlock)
{
    // The first 32 items fill block 0 and the 33rd forces a second block; createData leaves every
    // item INACTIVE rather than ACTIVE.
    Storage storage;
    std::vector<PoolItem*> items;
    for (int i = 0; i < 33; ++i)
    {
        items.push_back(storage.createData(PoolItem::Config{std::to_string(i)}));
        EXPECT_EQ(stateOf(items.back()), State::INACTIVE);
    }
    const auto& pool = storage.getPool();
    ASSERT_EQ(pool.getBlockCount(), 2u);
    EXPECT_EQ(pool.getBlock(2), nullptr);
    EXPECT_EQ(items[31]->getOwningBlock(), pool.getBlock(0));
    EXPECT_EQ(items[31]->getOwningBlock()->indexOf(items[31]), 31u);
    EXPECT_EQ(items[32]->getOwningBlock(), pool.getBlock(1));
    EXPECT_EQ(items[32], pool.getBlock(1)->getElement(0));
    // With block 0 full its free head is INVALID_INDEX, which statistics prints as NO.
    EXPECT_EQ(pool.getBlock(0)->getNextFree(), BlockPoolBase::INVALID_INDEX);
    EXPECT_NE(pool.getBlock(0)->statistics().find("Next free element: NO\n"), std::string::npos);

    // A hole in the first block is filled before the second block's free elements.
    storage.freeData(items[3]);
    // Freeing element 3 puts it back at the head of block 0's free list, and the storage takes a
    // free element from the lowest-indexed block that has one, so block 0 is refilled before block
    // 1.
    PoolItem* refill = storage.createData(PoolItem::Config{"refill"});
    EXPECT_EQ(refill, pool.getBlock(0)->getElement(3));
    PoolItem* next = storage.createData(PoolItem::Config{"next"});
    EXPECT_EQ(next, pool.getBlock(1)->getElement(1));
    freeAll(storage);
    EXPECT_EQ(PoolItem::live, 0);
}

TEST(BlockPool, FreedElements_AreReusedLastInFirstOut)
{
    // Element indexes here are allocation order, since the free list of a fresh block runs 0, 1,
    // 2, …
    auto block = BlockPool<PoolItem>::create(32);
    std::vector<PoolItem*> items;
    for (int i = 0; i < 10; ++i)
    {
        items.push_back(block->allocate(PoolItem::Config{std::to_string(i)}));
    }
    block->activate(items[7]);
    block->deallocate(items[5]);
    block->deallocate(items[7]); // ACTIVE: leaves the active list as well
    EXPECT_FALSE(block->hasActive());
    // Freed last, element 7 is now the head of the free list, with 5 behind it and then 10, the
    // first element never used.
    EXPECT_EQ(block->getNextFree(), 7u);

    EXPECT_EQ(block->allocate(PoolItem::Config{"x"}), items[7]);
    EXPECT_EQ(block->allocate(PoolItem::Config{"y"}), items[5]);
    // Once 7 and 5 are reused, the free list continues at 10, so the eleventh live item sits at
    // index 10.
    EXPECT_EQ(block->indexOf(block->allocate(PoolItem::Config{"z"})), 10u);
    // Indexes 0–10 are exactly the live elements, so every constructed item is destroyed and the
    // block is left empty.
    for (BlockPoolBase::Index i = 0; i < 11; ++i)
    {
        block->deallocate(block->getElement(i));
    }
    EXPECT_TRUE(block->empty());
    EXPECT_EQ(PoolItem::live, 0);
}

TEST(BlockPool, ThrowingConstructor_ReturnsElementToFreeList)
{
    auto block = BlockPool<PoolItem>::create(4);
    // Taken before the failed allocation so the comparison proves the element went back to the
    // head of the free list with its links restored.
    const std::string before = block->statistics();
    EXPECT_THROW(block->allocate(PoolItem::Config{"bad", true}), std::runtime_error);
    EXPECT_EQ(block->statistics(), before);
    // The frames the allocation pushed are popped while the exception unwinds, so the
    // stack-tracker depth is back to zero.
    EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
    PoolItem* item = block->allocate(PoolItem::Config{"good"});
    EXPECT_EQ(block->indexOf(item), 0u);
    EXPECT_EQ(item->getOwningBlock(), block.get());
    block->deallocate(item);
}

TEST(ComponentStorage, Walk_VisitsBlocksInOrderAndEachBlockInActivationOrder)
{
    // Seven items in blocks of 4: items 0–3 are block 0 and items 4–6 block 1. Activating 5, 0, 4,
    // 1, 2, 3 gives block 0 the list 0, 1, 2, 3 and block 1 the list 5, 4, so the walk yields 0 1
    // 2 3 5 4, activation order within each block rather than across blocks.
    SmallStorage storage;
    std::vector<PoolItem*> items;
    for (int i = 0; i < 7; ++i)
    {
        items.push_back(storage.createData(PoolItem::Config{std::to_string(i)}));
    }
    for (int i : {5, 0, 4, 1, 2, 3})
    {
        storage.activate(items[i]);
    }
    EXPECT_EQ(walkNames(storage), (std::vector<std::string>{"0", "1", "2", "3", "5", "4"}));

    // Unlinking the first, the last and a middle element keeps the rest in order.
    for (int i : {0, 3, 1})
    {
        storage.deactivate(items[i]);
    }
    EXPECT_EQ(walkNames(storage), (std::vector<std::string>{"2", "5", "4"}));
    // Reactivating 0 appends it after 2, the only element still active in block 0.
    storage.activate(items[0]);
    EXPECT_EQ(walkNames(storage), (std::vector<std::string>{"2", "0", "5", "4"}));

    // Block 0 without active elements is skipped; the type-erased walk sees the same objects.
    for (int i : {2, 0})
    {
        storage.deactivate(items[i]);
    }
    std::vector<Tarn::Kiln::IComponent*> visited;
    // The base-class walk hands out IComponent pointers, compared here against the PoolItem
    // pointers converted to IComponent.
    static_cast<Tarn::Kiln::ComponentStorageBase&>(storage).forEach([&visited](Tarn::Kiln::IComponent* c)
                                                                    { visited.push_back(c); });
    EXPECT_EQ(visited, (std::vector<Tarn::Kiln::IComponent*>{items[5], items[4]}));
    freeAll(storage);
}

TEST(BlockPool, RedundantActivationOrDeactivation_ChangesNothing)
{
    RecordingListener listener;
    auto block = BlockPool<PoolItem>::create(4, &listener);
    PoolItem* a = block->allocate(PoolItem::Config{"a"});
    PoolItem* b = block->allocate(PoolItem::Config{"b"});
    block->activate(a);
    // Taken after a is active and b inactive, so both redundant calls below must leave the text
    // and the listener calls untouched.
    const std::string before = block->statistics();
    const auto callsBefore = listener.calls;

    block->activate(a);   // ACTIVE already
    block->deactivate(b); // INACTIVE already
    EXPECT_EQ(block->statistics(), before);
    EXPECT_EQ(listener.calls, callsBefore);

    block->deallocate(a);
    block->deallocate(b);
}

TEST(ComponentStorage, Listener_HearsCreationActivationDeactivationAndFreeing)
{
    RecordingListener listener;
    Storage storage;
    storage.setListener(&listener);
    // The listener hears "added" both at creation and at each activation, and "removed" at
    // deactivation and at freeing, but a free of an ACTIVE item reports a single removal, so a is
    // removed once at the end.
    PoolItem* a = storage.createData(PoolItem::Config{"a"});
    storage.activate(a);
    storage.deactivate(a);
    storage.activate(a);
    storage.freeData(a); // ACTIVE: one removal, from the storage; the block adds none
    PoolItem* b = storage.createData(PoolItem::Config{"b"});
    storage.freeData(b);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"added a", "added a", "removed a", "added a", "removed a",
                                                        "added b", "removed b"}));
    const std::string block = "Tarn::Kiln::BlockPool<struct block_pool_test::PoolItem>::";
    // frames[1] and frames[2] come from the activation and deactivation, which reach the listener
    // from inside the block's own activate and deactivate frames.
    EXPECT_EQ(listener.frames[1], block + "activate");
    EXPECT_EQ(listener.frames[2], block + "deactivate");

    // Blocks made after the listener was set get it too.
    Storage later;
    std::vector<PoolItem*> items;
    for (int i = 0; i < 33; ++i)
    {
        items.push_back(later.createData(PoolItem::Config{std::to_string(i)}));
    }
    // Set after all 33 items exist, and activations in block 1 (item 32) and block 0 (item 0) are
    // both heard, so setListener reaches the blocks already made.
    later.setListener(&listener);
    listener.calls.clear();
    later.activate(items[32]);
    later.activate(items[0]);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"added 32", "added 0"}));
    // Cleared before freeAll, so the removals it causes are not recorded on the listener.
    later.setListener(nullptr);
    freeAll(later);
}

TEST(ComponentStorage, Allocation_RunsInsidePoolAndBlockFrames)
{
    Storage storage;
    std::vector<std::string> frames;
    PoolItem* item = storage.createData(PoolItem::Config{"a", false, &frames});
    // Construction runs inside two frames, the storage pool's allocate outermost and the block's
    // allocate innermost.
    EXPECT_EQ(frames,
              (std::vector<std::string>{"Tarn::Kiln::MultiBlockPool<struct block_pool_test::PoolItem>::allocate",
                                        "Tarn::Kiln::BlockPool<struct block_pool_test::PoolItem>::allocate"}));
    EXPECT_EQ(Tarn::StackTracker::depth(), 0u);
    storage.freeData(item);
}

// The change requested of an element, shared by the deferral test and the road test below.
enum class Request
{
    ACTIVATE,
    DEACTIVATE,
    FREE,
};

// During forEachComponent every change to target is queued and applied once the walk ends. A free
// outlives a later deactivate or activate, a deactivate followed by activate leaves the item
// active, and a deactivate followed by free becomes a free; finalState gives the state after each
// sequence is applied.
TEST(ComponentStorage, ChangesDuringWalk_AreAppliedWhenWalkEnds)
{
    struct Case
    {
        const char* name;
        std::vector<Request> requests;
        State finalState;
    };
    const std::vector<Case> cases = {
        {"deactivate", {Request::DEACTIVATE}, State::INACTIVE},
        {"free", {Request::FREE}, State::FREE},
        {"deactivate, deactivate", {Request::DEACTIVATE, Request::DEACTIVATE}, State::INACTIVE},
        {"free, then deactivate: the free stays", {Request::FREE, Request::DEACTIVATE}, State::FREE},
        {"deactivate, then free: the free replaces it", {Request::DEACTIVATE, Request::FREE}, State::FREE},
        {"deactivate, then activate: stays active", {Request::DEACTIVATE, Request::ACTIVATE}, State::ACTIVE},
        {"free, then activate: the free stays", {Request::FREE, Request::ACTIVATE}, State::FREE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Storage storage;
        PoolItem* first = storage.createData(PoolItem::Config{"first"});
        // The long name makes the item own heap memory, so a double destruction or a missed one
        // shows up under the sanitizers.
        PoolItem* target = storage.createData(PoolItem::Config{"target-with-a-long-heap-allocated-name"});
        storage.activate(first);
        storage.activate(target);

        std::vector<std::string> visited;
        storage.forEachComponent(
            [&](PoolItem& item)
            {
                visited.push_back(item.name);
                if (&item != first)
                {
                    return;
                }
                for (Request r : c.requests)
                {
                    if (r == Request::ACTIVATE) storage.activate(target);
                    if (r == Request::DEACTIVATE) storage.deactivate(target);
                    if (r == Request::FREE) storage.freeData(target);
                }
                // Nothing is applied while the walk is under way.
                EXPECT_EQ(stateOf(target), State::ACTIVE);
                EXPECT_EQ(PoolItem::live, 2);
            });
        // Target is still visited even when it was freed during the walk, since nothing is applied
        // until the walk ends.
        EXPECT_EQ(visited, (std::vector<std::string>{"first", "target-with-a-long-heap-allocated-name"}));

        const auto* block = storage.getPool().getBlock(0);
        EXPECT_EQ(block->getElementState(1).allocationState, c.finalState);
        EXPECT_EQ(PoolItem::live, c.finalState == State::FREE ? 1 : 2);
        // The deferral raised by the walk must be lowered again, or later frees and deactivations
        // would stay queued.
        EXPECT_EQ(block->getDeferralCount(), 0u);
        freeAll(storage);
    }
}

TEST(ComponentStorage, NestedDeferral_AppliesOnlyAtOutermostLower)
{
    Storage storage;
    PoolItem* a = storage.createData(PoolItem::Config{"a"});
    storage.activate(a);
    // Two raises need two lowers; queued changes are applied only when the count returns to zero.
    storage.raiseDeferral();
    storage.raiseDeferral();
    PoolItem* b = storage.createData(PoolItem::Config{"b"}); // allocation is never deferred
    storage.freeData(a);
    storage.freeData(b);
    storage.lowerDeferral();
    // After the inner lower the count is still 1, so both frees are still queued and both items
    // still live.
    EXPECT_EQ(PoolItem::live, 2);
    storage.lowerDeferral();
    EXPECT_EQ(PoolItem::live, 0);
    EXPECT_TRUE(storage.getPool().getBlock(0)->empty());
    // Both went back on the free list in element order: b (element 1) is on top.
    EXPECT_EQ(storage.getPool().getBlock(0)->getNextFree(), 1u);

    gos_test::MessageCapture capture;
    // A lower with the count already at zero reports an assertion instead of going below zero.
    storage.lowerDeferral();
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"6||ASSERTION FAILED: m_deferralCount > 0"}));
}

TEST(ComponentStorage, StorageAndBlockDeferrals_ApplyQueueOnlyWhenBothEnd)
{
    SmallStorage storage; // blocks of 4
    std::vector<PoolItem*> items;
    for (int i = 0; i < 4; ++i)
    {
        // Four items fill block 0 exactly, so the next creation needs a second block.
        items.push_back(storage.createData(PoolItem::Config{std::to_string(i)}));
    }
    auto* first = storage.getPool().getBlock(0);

    // Queued under the block's own deferral, still held while the storage defers.
    first->raiseDeferral();
    storage.freeData(items[0]);
    // The storage's raise also counts on block 0, so after the block's own lower its count is
    // still 1 and its queued free of item 0 stays held.
    storage.raiseDeferral();
    first->lowerDeferral();
    EXPECT_EQ(first->getDeferralCount(), 1u);
    // A block made while the storage defers defers too.
    PoolItem* late = storage.createData(PoolItem::Config{"late"});
    // The new block 1 starts out deferring because the storage is deferring, so freeing late is
    // queued too.
    ASSERT_EQ(late->getOwningBlock(), storage.getPool().getBlock(1));
    storage.freeData(late);
    storage.freeData(items[1]);
    storage.freeData(items[1]); // merged with the queued free: applied once
    // Four original items plus late are live: none of the three queued frees has run yet.
    EXPECT_EQ(PoolItem::live, 5);

    gos_test::MessageCapture capture;
    // The single storage lower brings every block to zero and applies the queue: items 0 and 1 and
    // late are destroyed, leaving items 2 and 3 live, and no assertion is reported.
    storage.lowerDeferral();
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(PoolItem::live, 2);
    EXPECT_EQ(stateOf(items[2]), State::INACTIVE);
    EXPECT_EQ(first->getElementState(0).allocationState, State::FREE);
    EXPECT_EQ(first->getElementState(1).allocationState, State::FREE);
    EXPECT_TRUE(storage.getPool().getBlock(1)->empty());
    freeAll(storage);
}

// The storage and the component's own activate()/deactivate() reach the block through the
// component's owning block; the block's own operations check any address. Every road must leave
// the same states and lists, for elements at the start, the middle and the end of either block.
TEST(ComponentStorage, OperationsThroughStorageOrComponent_LeaveSameBlocksAsBlockOperations)
{
    // Roads differ only in which object receives the call; the block road calls the block with any
    // address, the others go through the item's owning block.
    enum class Road
    {
        STORAGE,
        COMPONENT,
        BLOCK,
    };
    struct Step
    {
        Request request;
        int item;
    };
    // Traced on blocks of 4 (items 0–3 in block 0, 4–6 in block 1), these steps leave block 0's
    // active list 3, 2 and block 1 with none active, and free items 5, 0 and 4 in that order.
    const std::vector<Step> steps = {
        {Request::ACTIVATE, 6},   {Request::ACTIVATE, 0},   {Request::ACTIVATE, 3}, {Request::ACTIVATE, 4},
        {Request::ACTIVATE, 1},   {Request::DEACTIVATE, 3}, {Request::FREE, 5},     {Request::DEACTIVATE, 6},
        {Request::ACTIVATE, 3},   {Request::FREE, 0},       {Request::FREE, 4},     {Request::ACTIVATE, 2},
        {Request::DEACTIVATE, 1},
    };
    // Builds a fresh storage each run, so all three roads start from identical blocks, and returns
    // statistics plus the walk as one text for exact comparison.
    const auto run = [&steps](Road road, std::vector<std::string>& destroyed)
    {
        SmallStorage storage;
        std::vector<PoolItem*> items;
        for (int i = 0; i < 7; ++i)
        {
            items.push_back(storage.createData(PoolItem::Config{std::to_string(i)}));
        }
        // Set only while the steps run, so the destructions from freeAll at the end are not
        // recorded; only the three frees from the steps are.
        PoolItem::framesAtDestruction = &destroyed;
        for (const Step& step : steps)
        {
            PoolItem* item = items[step.item];
            BlockPool<PoolItem>* block = item->getOwningBlock();
            switch (step.request)
            {
            case Request::ACTIVATE:
                road == Road::STORAGE     ? storage.activate(item)
                : road == Road::COMPONENT ? item->activate()
                                          : block->activate(item);
                break;
            case Request::DEACTIVATE:
                road == Road::STORAGE     ? storage.deactivate(item)
                : road == Road::COMPONENT ? item->deactivate()
                                          : block->deactivate(item);
                break;
            case Request::FREE:
                // The component road has no free of its own, so it frees through the storage as
                // the storage road does.
                road == Road::BLOCK ? block->deallocate(item) : storage.freeData(item);
                break;
            }
        }
        PoolItem::framesAtDestruction = nullptr;
        std::string text = storage.statistics() + "walk:";
        for (const std::string& name : walkNames(storage))
        {
            text += " " + name;
        }
        freeAll(storage);
        return text;
    };

    std::vector<std::string> destroyedThroughStorage;
    std::vector<std::string> destroyedThroughComponent;
    std::vector<std::string> destroyedThroughBlock;
    // The block road runs first and gives the reference text that the storage and component roads
    // must match exactly.
    const std::string expected = run(Road::BLOCK, destroyedThroughBlock);
    EXPECT_TRUE(expected.ends_with("walk: 3 2")) << expected;
    EXPECT_EQ(run(Road::STORAGE, destroyedThroughStorage), expected);
    EXPECT_EQ(run(Road::COMPONENT, destroyedThroughComponent), expected);
    // Each element is destroyed inside its block's deallocate frame, whichever road freed it.
    const std::vector<std::string> threeFrees(3, "Tarn::Kiln::BlockPool<struct block_pool_test::PoolItem>::deallocate");
    EXPECT_EQ(destroyedThroughBlock, threeFrees);
    EXPECT_EQ(destroyedThroughStorage, threeFrees);
    EXPECT_EQ(destroyedThroughComponent, threeFrees);
    EXPECT_EQ(PoolItem::live, 0);
}

TEST(BlockPool, Misuse_ReportsCriticalAssertionAndChangesNothing)
{
    auto block = BlockPool<PoolItem>::create(2);
    // A block of 2 is full after a and b, so the next allocate has no free element.
    PoolItem* a = block->allocate(PoolItem::Config{"a"});
    PoolItem* b = block->allocate(PoolItem::Config{"b"});
    PoolItem outside(PoolItem::Config{"outside"});
    // Points inside a's buffer but not at the start of an element; the block rejects it with the
    // same check as an address outside the buffer.
    auto* inside = reinterpret_cast<PoolItem*>(reinterpret_cast<std::byte*>(a) + 8);

    gos_test::MessageCapture capture;
    // Refused before any item is built, so live does not count c.
    EXPECT_EQ(block->allocate(PoolItem::Config{"c"}), nullptr); // full
    block->activate(&outside);
    block->deactivate(inside);
    block->deallocate(&outside);
    block->deallocate(b);
    const std::string before = block->statistics();
    block->deallocate(b); // already FREE
    EXPECT_EQ(block->statistics(), before);
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{
                  "6||ASSERTION FAILED: m_nextFree != INVALID_INDEX",
                  "6||ASSERTION FAILED: isBufferPtr(object)",
                  "6||ASSERTION FAILED: isBufferPtr(object)",
                  "6||ASSERTION FAILED: isBufferPtr(object)",
                  "6||ASSERTION FAILED: m_elementStates[idx].allocationState != ElemState::AllocationState::FREE",
              }));
    EXPECT_EQ(capture.messages().back().file, "game_objects_serialization/host/framework/block_pool");
    // a and outside are alive: b was destroyed by the one deallocate that was accepted and c was
    // never built.
    EXPECT_EQ(PoolItem::live, 2);
    block->deallocate(a);
}

TEST(BlockPool, MoreElementsThanSixteenBitIndexesName_IsRefusedBeforeAllocating)
{
    // The size is checked before any memory is taken, and a size of 2^32 is refused as well.
    EXPECT_THROW(BlockPool<PoolItem>::create(BlockPoolBase::MAX_SIZE + 1), std::length_error);
    EXPECT_THROW(BlockPool<PoolItem>::create(size_t{1} << 32), std::length_error);
    // The largest block still works end to end: its last element is reachable and reported.
    auto block = BlockPool<PoolItem>::create(BlockPoolBase::MAX_SIZE);
    std::vector<PoolItem*> items;
    for (size_t i = 0; i < BlockPoolBase::MAX_SIZE; ++i)
    {
        items.push_back(block->allocate(PoolItem::Config{"i"}));
    }
    EXPECT_FALSE(block->hasFree());
    EXPECT_EQ(block->indexOf(items.back()), BlockPoolBase::MAX_SIZE - 1);
    block->activate(items.back());
    // Activating the last element makes it the head of the active list, so the highest index must
    // be stored and reported intact.
    EXPECT_EQ(block->getFirstAllocated(), BlockPoolBase::MAX_SIZE - 1);
    for (PoolItem* item : items)
    {
        block->deallocate(item);
    }
    EXPECT_TRUE(block->empty());
    // Elements were freed in index order, so the last one freed, MAX_SIZE − 1, is the head of the
    // free list.
    EXPECT_EQ(block->getNextFree(), BlockPoolBase::MAX_SIZE - 1);
}

TEST(BlockPool, DestroyedWithLiveElement_ReportsLeak)
{
    gos_test::MessageCapture capture;
    {
        // The block's destructor reports the leak and does not destroy the item still in it.
        auto block = BlockPool<PoolItem>::create(4);
        block->allocate(PoolItem::Config{"kept"}); // short name: no heap memory is lost with it
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{LEAK_ASSERTION}));
    // The leaked item's destructor never ran, so the shared count is reset by hand.
    PoolItem::live = 0; // the leaked item was never destroyed
}

TEST(ComponentStorage, DestroyedWithActiveComponent_ReportsActiveComponentsThenBlockLeak)
{
    gos_test::MessageCapture capture;
    {
        SmallStorage storage;
        // An ACTIVE component makes the storage report its own line first, then the block reports
        // the allocated element as a leak.
        storage.activate(storage.createData(PoolItem::Config{"kept"}));
    }
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"6||ASSERTION FAILED: empty()\nActive components still exist!\nMemory leak "
                                        "detected in the pool, please, deallocate objects before pool destruction!",
                                        LEAK_ASSERTION}));
    capture.clear();
    {
        SmallStorage storage;
        // An INACTIVE component draws only the block's leak report, not the storage's
        // active-component line.
        storage.createData(PoolItem::Config{"kept"}); // INACTIVE: only the block's report
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{LEAK_ASSERTION}));
    // Both leaked items were never destroyed, so the shared count is reset for later tests.
    PoolItem::live = 0;
}

} // namespace block_pool_test
