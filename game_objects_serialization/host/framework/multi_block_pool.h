#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_objects_serialization/host/framework/block_arena.h"
#include "game_objects_serialization/host/framework/block_pool.h"

namespace Tarn::Kiln
{

namespace detail
{
inline constexpr const char* MULTI_BLOCK_POOL_SOURCE = "game_objects_serialization/host/framework/multi_block_pool";
} // namespace detail

/// @brief An ordered list of owned blocks of one size. Allocation goes to the first block with a
/// free element, a new block being appended when none has one; blocks are kept until the pool
/// goes, so their memory comes from the pool's arena (no heap call per block).
/// Activation, deactivation and freeing go to each object's owning block.
///
/// Not movable: every block points back at the pool's link.
template <class T>
class MultiBlockPool
{
public:
    using Listener = IComponentStorageListener<T>;
    using Index = BlockPoolBase::Index;

    /// Throws std::length_error for blocks of more than BlockPoolBase::MAX_SIZE elements.
    explicit MultiBlockPool(size_t blockSize, Listener* listener = nullptr)
        : m_arena(BlockPool<T>::allocationBytes(blockSize), BlockPool<T>::allocationAlignment()),
          m_blockSize(blockSize), m_listener(listener)
    {
    }

    /// Destroys the blocks in list order (each reporting its own leaks); the arena then releases
    /// their memory.
    ~MultiBlockPool()
    {
        for (BlockPool<T>* block : m_blocks)
        {
            block->~BlockPool();
        }
    }

    MultiBlockPool(const MultiBlockPool&) = delete;
    MultiBlockPool& operator=(const MultiBlockPool&) = delete;

    /// Constructs a T from `args` in the first block that has a free element; INACTIVE.
    template <class... Args>
    T* allocate(Args&&... args)
    {
        // The pool's frame and the block's allocate frame above it, pushed together: the
        // element's constructor sees both, as if the block's allocate had pushed its own.
        const detail::PoolFrames<T>& frames = detail::PoolFrames<T>::get();
        const StackTracker::PairScope scope({frames.poolAllocate.c_str(), __FILE__, __LINE__},
                                            {frames.allocate.c_str(), __FILE__, __LINE__});
        const size_t first = m_link.firstBlockWithFree;
        if (first == m_blocks.size() || !m_blocks[first]->hasFree()) [[unlikely]]
        {
            moveToBlockWithFree();
        }
        return m_blocks[m_link.firstBlockWithFree]->allocateInFrame(std::forward<Args>(args)...);
    }

    /// The block at `index` in list order; null past the last block.
    BlockPool<T>* getBlock(size_t index) const noexcept { return index < m_blocks.size() ? m_blocks[index] : nullptr; }
    size_t getBlockCount() const noexcept { return m_blocks.size(); }
    size_t getBlockSize() const noexcept { return m_blockSize; }

    Listener* getListener() const noexcept { return m_listener; }
    /// Hands `listener` to every block, present and future.
    void setListener(Listener* listener) noexcept
    {
        m_listener = listener;
        for (const auto& block : m_blocks)
        {
            block->setListener(listener);
        }
    }

    /// True when no block has an ACTIVE element.
    bool empty() const noexcept
    {
        for (const auto& block : m_blocks)
        {
            if (block->hasActive())
            {
                return false;
            }
        }
        return true;
    }

    /// Number of objects that are not FREE (INACTIVE or ACTIVE), in all blocks.
    size_t allocatedCount() const noexcept
    {
        size_t count = 0;
        for (const auto& block : m_blocks)
        {
            count += block->getSize() - block->getFreeCount();
        }
        return count;
    }

    /// Defers deactivations and deallocations in every block (blocks appended meanwhile
    /// included) until the matching lowerDeferral. The blocks read the pool's count, so neither
    /// call visits the blocks unless one of them queued a change.
    void raiseDeferral() noexcept { ++m_link.deferralCount; }
    void lowerDeferral()
    {
        if (!TARN_CRITICAL_ASSERT_AT(m_link.deferralCount > 0, "m_deferralCount > 0", detail::MULTI_BLOCK_POOL_SOURCE))
        {
            return;
        }
        if (--m_link.deferralCount != 0 || !m_link.blocksMayHaveQueues)
        {
            return;
        }
        m_link.blocksMayHaveQueues = false;
        for (size_t i = 0; i < m_blocks.size(); ++i)
        {
            // By index: applying a block's queue may call back into the pool and append blocks.
            m_blocks[i]->applyPendingChangesIfUndeferred();
        }
    }

    /// Calls `function(T&)` with every ACTIVE object: blocks in list order, within a block in
    /// activation order. The pool is deferred for the walk, so the function may deactivate or
    /// free objects (applied when the walk ends); objects activated meanwhile after the current
    /// one are visited too.
    template <class Function>
    void forEach(Function&& function)
    {
        TARN_STACK_FRAME(detail::PoolFrames<T>::get().poolForEach.c_str());
        struct Deferral
        {
            explicit Deferral(MultiBlockPool& pool) : pool(pool) { pool.raiseDeferral(); }
            ~Deferral() { pool.lowerDeferral(); }
            MultiBlockPool& pool;
        } deferral(*this);

        for (size_t blockIndex = nextBlockWithActive(0); blockIndex != m_blocks.size();
             blockIndex = nextBlockWithActive(blockIndex + 1))
        {
            BlockPool<T>* allocator = getBlock(blockIndex);
            // The list hops from element to element, each hop waiting on the last: load the next
            // block while this one is walked.
            if (BlockPool<T>* following = getBlock(blockIndex + 1))
            {
                following->prefetch();
            }
            if (!TARN_CRITICAL_ASSERT(allocator != nullptr, detail::MULTI_BLOCK_POOL_SOURCE) ||
                !allocator->forEachActive(function))
            {
                return;
            }
        }
    }

    /// The pool's statistics: block geometry, emptiness and every block's own text.
    std::string statistics() const
    {
        const std::string hashes(31, '#');
        const size_t elementSize = sizeof(T);
        std::string text = "Block size: " + std::to_string(m_blockSize) + " objects, " + std::to_string(elementSize) +
                           " bytes each. " + std::to_string(m_blockSize * elementSize) + " bytes total\n";
        text += "Amount of blocks: " + std::to_string(m_blocks.size()) + "\n";
        text +=
            "Direct Memory consumption: " + std::to_string(m_blockSize * m_blocks.size() * elementSize) + " bytes\n";
        text += std::string("Is pool empty: ") + (empty() ? "true" : "false") + "\n";
        text += hashes + "\n";
        for (size_t k = 0; k < m_blocks.size(); ++k)
        {
            text += "Block # " + std::to_string(k) + "\n" + hashes + "\n";
            text += m_blocks[k]->statistics();
            text += hashes + "\n";
        }
        return text;
    }

private:
    /// Moves the first block with a free element to the first that has one, appending a block
    /// when none has one.
    void moveToBlockWithFree()
    {
        size_t& first = m_link.firstBlockWithFree;
        while (first < m_blocks.size() && !m_blocks[first]->hasFree())
        {
            ++first;
        }
        if (first == m_blocks.size())
        {
            appendBlock();
            return;
        }
        // Each allocation learns the next free element from the one it takes: load the block up
        // front instead of waiting on memory at every allocation from it, and the next one too
        // while this one is used.
        m_blocks[first]->prefetch();
        if (first + 1 < m_blocks.size())
        {
            m_blocks[first + 1]->prefetch();
        }
    }

    void appendBlock()
    {
        // Room in the list first: a block once built is always the list's to destroy.
        if (m_blocks.size() == m_blocks.capacity())
        {
            m_blocks.reserve(m_blocks.empty() ? 8 : 2 * m_blocks.size());
        }
        BlockPool<T>* block = BlockPool<T>::createIn(m_arena.allocate(), m_blockSize, m_listener);
        block->attachToPool(m_blocks.size(), &m_link);
        m_blocks.push_back(block);
    }

    /// The first block at or after `from` with an ACTIVE element; the block count when none.
    size_t nextBlockWithActive(size_t from) const noexcept
    {
        while (from < m_blocks.size() && !m_blocks[from]->hasActive())
        {
            ++from;
        }
        return from;
    }

    BlockArena m_arena;
    /// Built in the arena's chunks, destroyed by the pool's destructor.
    std::vector<BlockPool<T>*> m_blocks;
    size_t m_blockSize;
    Listener* m_listener;
    BlockPoolBase::PoolLink m_link;
};

} // namespace Tarn::Kiln
