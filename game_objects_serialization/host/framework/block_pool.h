#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "game_objects_serialization/host/debug_message.h"
#include "game_objects_serialization/host/gos_host_export.h"
#include "game_objects_serialization/host/smart_pointer.h"
#include "game_objects_serialization/host/stack_tracker.h"

namespace Tarn::Kiln
{

template <class T>
class BlockPool;

/// @brief Hears of the components of one storage: each creation and each activation is an
/// addition, each deactivation and each destruction a removal.
template <class T>
class IComponentStorageListener
{
public:
    virtual ~IComponentStorageListener() = default;
    virtual void componentAdded(T* component) = 0;
    virtual void componentRemoved(T* component) = 0;
};

/// @brief The type-independent part of a block: the element buffer and the two index lists
/// threaded through the element states.
///
/// One allocation per block, aligned to a cache line, of slots each holding an element and,
/// right after it, the element's state: an element operation finds the state in the cache line
/// it has just read the element from, without first reading where the block keeps its states. A
/// 40-byte element and its state fill one 64-byte slot. The fields an element operation reads
/// come first, in the block's first cache line.
///
/// Invariants: the active list (first to last allocated, in activation order) holds exactly the
/// ACTIVE elements; the free list (from the next free element) holds exactly the FREE elements
/// and is last in, first out; INACTIVE elements are on neither list and have no neighbours.
class GOS_HOST_API BlockPoolBase
{
public:
    using Index = uint64_t;
    /// "None" for every index: all bits set.
    static constexpr Index INVALID_INDEX = ~Index{0};
    /// Alignment of a block's buffer.
    static constexpr size_t CACHE_LINE = 64;

    struct ElemState
    {
        enum class AllocationState : uint8_t
        {
            ACTIVE = 0,
            INACTIVE = 1,
            FREE = 2,
        };

        Index next;
        Index previous;
        AllocationState allocationState;
    };

    static constexpr size_t roundUp(size_t value, size_t alignment) noexcept
    {
        return (value + alignment - 1) / alignment * alignment;
    }
    /// Bytes from the start of a slot (where the element lives) to the element's state.
    static constexpr size_t stateOffset(size_t elementSize) noexcept
    {
        return roundUp(elementSize, alignof(ElemState));
    }
    /// Bytes from one slot to the next: the element, then its state, aligned for both.
    static constexpr size_t slotStride(size_t elementSize, size_t elementAlignment) noexcept
    {
        return roundUp(stateOffset(elementSize) + sizeof(ElemState),
                       elementAlignment > alignof(ElemState) ? elementAlignment : alignof(ElemState));
    }

    BlockPoolBase(const BlockPoolBase&) = delete;
    BlockPoolBase& operator=(const BlockPoolBase&) = delete;

    /// Number of elements in the block.
    size_t getSize() const noexcept { return m_size; }
    /// Bytes of one element.
    size_t getElementSize() const noexcept { return m_elementSize; }
    Index getFirstAllocated() const noexcept { return m_firstAllocated; }
    Index getLastAllocated() const noexcept { return m_lastAllocated; }
    Index getNextFree() const noexcept { return m_nextFree; }
    /// State of element `index`; `index` must be below getSize().
    const ElemState& getElementState(Index index) const noexcept
    {
        return stateAt(index, slotStride(m_elementSize, m_elementAlignment), stateOffset(m_elementSize));
    }

    /// True when every element is FREE.
    bool empty() const noexcept { return m_freeCount == m_size; }
    /// Number of FREE elements.
    size_t getFreeCount() const noexcept { return m_freeCount; }
    bool hasActive() const noexcept { return m_firstAllocated != INVALID_INDEX; }
    bool hasFree() const noexcept { return m_nextFree != INVALID_INDEX; }

    /// True when `address` is the start of one of this block's element slots. An address inside
    /// a slot but not at its start is refused as well: it would name the wrong element's state.
    bool isBufferPtr(const void* address) const noexcept
    {
        return indexOf(address) != INVALID_INDEX;
    }
    /// Index of the slot at `address`; INVALID_INDEX when `address` fails isBufferPtr.
    Index indexOf(const void* address) const noexcept
    {
        return slotIndex(address, slotStride(m_elementSize, m_elementAlignment));
    }

    /// The block's statistics: emptiness, list heads and one table row per element.
    std::string statistics() const;

    /// What a multi-block pool shares with its blocks, so that neither has to visit every block
    /// to keep the other informed.
    struct PoolLink
    {
        /// Every block before it is full: a block lowers it to its own index whenever one of its
        /// elements becomes FREE.
        size_t firstBlockWithFree = 0;
        /// The pool's deferral: a block defers while its own count or this one is raised.
        unsigned deferralCount = 0;
        /// Set by a block whenever it queues a change: the pool then offers every block the chance
        /// to apply its queue when the pool's deferral ends.
        bool blocksMayHaveQueues = false;
    };

    /// Makes this block the `blockIndex`th of the pool that owns `pool`.
    void attachToPool(size_t blockIndex, PoolLink* pool) noexcept
    {
        m_blockIndex = blockIndex;
        m_pool = pool;
    }

protected:
    /// `slots`, when given, is where the slots go (size × slotStride bytes, aligned to
    /// bufferAlignment, owned by the caller); otherwise the block allocates its own.
    BlockPoolBase(size_t elementSize, size_t elementAlignment, size_t size, std::byte* slots = nullptr);
    ~BlockPoolBase();

    static constexpr size_t bufferAlignment(size_t elementAlignment) noexcept
    {
        return elementAlignment > CACHE_LINE ? elementAlignment : CACHE_LINE;
    }

    // Inline with the layout as parameters so that a typed block, passing its constants, gets
    // multiplications and divisions by constants.
    void* slot(Index index, size_t stride) const noexcept { return m_buffer + index * stride; }
    ElemState& stateAt(Index index, size_t stride, size_t stateOffset) const noexcept
    {
        return *reinterpret_cast<ElemState*>(m_buffer + index * stride + stateOffset);
    }
    /// The index of the slot starting at `address`; INVALID_INDEX when `address` is not the
    /// start of one of this block's slots.
    Index slotIndex(const void* address, size_t stride) const noexcept
    {
        // As integers: an address below the buffer wraps to a large offset and is refused.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_buffer);
        const Index index = offset / stride;
        return index < m_size && offset % stride == 0 ? index : INVALID_INDEX;
    }

    /// Lowers the pool's first block with a free element to this one; called whenever an element
    /// of this block becomes FREE.
    void noteFree() noexcept
    {
        ++m_freeCount;
        if (m_pool && m_pool->firstBlockWithFree > m_blockIndex)
        {
            m_pool->firstBlockWithFree = m_blockIndex;
        }
    }

    /// True while the block's own deferral or its pool's is raised.
    bool deferred() const noexcept { return m_deferralCount != 0 || (m_pool && m_pool->deferralCount != 0); }

    /// The slots, zeroed at creation (then the states set up). Aligned so that this field and
    /// those after it share the block's first cache line.
    alignas(CACHE_LINE) std::byte* m_buffer = nullptr;
    Index m_firstAllocated = INVALID_INDEX;
    Index m_lastAllocated = INVALID_INDEX;
    Index m_nextFree = INVALID_INDEX;
    PoolLink* m_pool = nullptr;
    unsigned m_deferralCount = 0;
    /// True while changes wait in the block's queue: read by every element operation, so kept in
    /// this first cache line rather than asked of the queue itself.
    bool m_hasQueue = false;
    // 32 bits each, so that the fields an element operation touches fit in one cache line.
    uint32_t m_size;
    uint32_t m_freeCount;

private:
    size_t m_blockIndex = 0;
    // Read by the generic, slower accessors only.
    size_t m_elementSize;
    size_t m_elementAlignment;
    bool m_ownsBuffer;
};

/// @brief Base of every type kept in a BlockPool: the live object knows the block that owns it,
/// so activation and freeing need nothing but the object.
template <class T>
class BlockAllocable
{
public:
    /// The owning block; null for an object that does not live in a pool.
    BlockPool<T>* getOwningBlock() const noexcept { return static_cast<BlockPool<T>*>(m_owningBlock); }

protected:
    BlockAllocable() noexcept = default;
    // A copy lives wherever it is put, never in the original's block.
    BlockAllocable(const BlockAllocable&) noexcept {}
    BlockAllocable& operator=(const BlockAllocable&) noexcept { return *this; }
    ~BlockAllocable() = default;

private:
    friend class BlockPool<T>;
    BlockPoolBase* m_owningBlock = nullptr;
};

namespace detail
{
/// "<classTemplate><struct <T's name>>::<operation>", the stack tracker's name of a pool
/// operation on element type `element`.
GOS_HOST_API std::string poolFrameName(const char* classTemplate, const std::type_info& element,
                                       const char* operation);

/// The stack tracker's names of the pool operations on T, built once per element type.
template <class T>
struct PoolFrames
{
    static const PoolFrames& get()
    {
        static const PoolFrames frames;
        return frames;
    }

    const std::string allocate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "allocate");
    const std::string activate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "activate");
    const std::string deactivate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "deactivate");
    const std::string deallocate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "deallocate");
    const std::string lowerDeferral = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "lowerDeferral");
    const std::string poolAllocate = poolFrameName("Tarn::Kiln::MultiBlockPool", typeid(T), "allocate");
    const std::string poolForEach = poolFrameName("Tarn::Kiln::MultiBlockPool", typeid(T), "forEach");
};

inline constexpr const char* BLOCK_POOL_SOURCE = "game_objects_serialization/host/framework/block_pool";
/// Explanation that follows "ASSERTION FAILED: empty()" when a pool goes with objects in it.
inline constexpr const char* POOL_LEAK_SENTENCE =
    "Memory leak detected in the pool, please, deallocate objects before pool destruction!";
} // namespace detail

/// @brief A fixed block of elements of T, allocated once. Elements go FREE → INACTIVE
/// (allocated and constructed) → ACTIVE ⇄ INACTIVE → FREE (destroyed); allocation takes the head
/// of the free list and every list operation is constant-time.
///
/// While the deferral count is raised (a walk is under way), deactivations and deallocations are
/// queued per element and applied when the count returns to zero: a later deactivation does not
/// replace a pending deallocation, any other later request replaces the earlier one, and an
/// activation cancels a pending deactivation.
///
/// Misuse (an address not in the block, freeing a FREE element, allocating from a full block,
/// destroying a block that still holds objects) is reported as a critical assertion and the
/// operation does nothing.
///
/// The element operations are inline and see the slot layout as constants: they run once per
/// component per frame in a world.
template <class T>
class BlockPool : public BlockPoolBase, private Tarn::NonCopyable
{
    static_assert(std::is_class_v<T>, "pooled elements are class types");

public:
    using Listener = IComponentStorageListener<T>;
    using AllocationState = ElemState::AllocationState;

    /// Bytes from one element to the next (the element and its state).
    static constexpr size_t STRIDE = slotStride(sizeof(T), alignof(T));

    explicit BlockPool(size_t size, Listener* listener = nullptr)
        : BlockPoolBase(sizeof(T), alignof(T), size), m_listener(listener)
    {
    }

    /// Destroys a block made by create and releases its allocation.
    struct Deleter
    {
        void operator()(BlockPool* block) const noexcept
        {
            block->~BlockPool();
            ::operator delete(block, std::align_val_t{allocationAlignment()});
        }
    };
    using Owner = std::unique_ptr<BlockPool, Deleter>;

    /// A block of `size` elements whose slots follow it in the same allocation: one heap call per
    /// block, and the block's fields next to its elements.
    static Owner create(size_t size, Listener* listener = nullptr)
    {
        void* memory = ::operator new(slotsOffset() + size * STRIDE, std::align_val_t{allocationAlignment()});
        try
        {
            return Owner(::new (memory) BlockPool(size, listener, static_cast<std::byte*>(memory) + slotsOffset()));
        }
        catch (...)
        {
            ::operator delete(memory, std::align_val_t{allocationAlignment()});
            throw;
        }
    }

    ~BlockPool()
    {
        // Live objects are not destroyed here: whatever they own is lost, as the report says.
        if (!empty())
        {
            reportAssertionFailure((std::string("empty()\n") + detail::POOL_LEAK_SENTENCE).c_str(),
                                   detail::BLOCK_POOL_SOURCE, __LINE__);
        }
    }

    BlockPool(BlockPool&&) = delete;
    BlockPool& operator=(BlockPool&&) = delete;

    /// Constructs a T from `args` in the head of the free list; the element is INACTIVE.
    /// Null (after a critical assertion) when the block is full.
    template <class... Args>
    T* allocate(Args&&... args)
    {
        static_assert(std::is_base_of_v<BlockAllocable<T>, T>, "pooled elements derive from BlockAllocable<T>");
        TARN_STACK_FRAME(frames().allocate.c_str());
        if (!TARN_CRITICAL_ASSERT(m_nextFree != INVALID_INDEX, detail::BLOCK_POOL_SOURCE) ||
            !TARN_CRITICAL_ASSERT_AT(state(m_nextFree).allocationState == AllocationState::FREE,
                                     "m_elementStates[m_nextFree].allocationState == ElemState::AllocationState::FREE",
                                     detail::BLOCK_POOL_SOURCE))
        {
            return nullptr;
        }
        const Index idx = takeFree();
        T* object;
        try
        {
            object = ::new (slot(idx, STRIDE)) T(std::forward<Args>(args)...);
        }
        catch (...)
        {
            // Nothing was built: the element goes back where it came from.
            pushFree(idx);
            throw;
        }
        static_cast<BlockAllocable<T>&>(*object).m_owningBlock = this;
        return object;
    }

    /// Appends an INACTIVE element to the active list and tells the listener; any other state
    /// is left as it is.
    void activate(T* object)
    {
        TARN_STACK_FRAME(frames().activate.c_str());
        const Index idx = checkedIndex(object);
        if (idx == INVALID_INDEX)
        {
            return;
        }
        if (m_hasQueue) [[unlikely]]
        {
            cancelPendingDeactivation(object);
        }
        if (stateOf(object).allocationState != AllocationState::INACTIVE)
        {
            return;
        }
        linkActive(idx);
        if (m_listener)
        {
            m_listener->componentAdded(object);
        }
    }

    /// Takes an ACTIVE element off the active list (telling the listener first); any other
    /// state is left as it is. Queued while deferred.
    void deactivate(T* object)
    {
        TARN_STACK_FRAME(frames().deactivate.c_str());
        const Index idx = checkedIndex(object);
        if (idx == INVALID_INDEX || queued(object, PendingChange::DEACTIVATE))
        {
            return;
        }
        if (stateOf(object).allocationState != AllocationState::ACTIVE)
        {
            return;
        }
        if (m_listener)
        {
            m_listener->componentRemoved(object);
        }
        unlinkActive(idx);
    }

    /// Destroys the object and returns its element to the front of the free list. Queued while
    /// deferred.
    void deallocate(T* object)
    {
        TARN_STACK_FRAME(frames().deallocate.c_str());
        const Index idx = checkedIndex(object);
        if (idx == INVALID_INDEX || queued(object, PendingChange::DEALLOCATE))
        {
            return;
        }
        if (!TARN_CRITICAL_ASSERT_AT(stateOf(object).allocationState != AllocationState::FREE,
                                     "m_elementStates[idx].allocationState != ElemState::AllocationState::FREE",
                                     detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        // The element was built as a T, so its destructor needs no virtual dispatch.
        object->T::~T();
        if (stateOf(object).allocationState == AllocationState::ACTIVE)
        {
            unlinkActive(idx);
        }
        pushFree(idx);
    }

    /// Starts (or nests) a stretch in which deactivations and deallocations are queued.
    void raiseDeferral() noexcept { ++m_deferralCount; }

    /// Ends one level of deferral; once neither the block nor its pool is deferred, the queued
    /// changes are applied in element order.
    void lowerDeferral()
    {
        if (!TARN_CRITICAL_ASSERT(m_deferralCount > 0, detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        --m_deferralCount;
        applyPendingChangesIfUndeferred();
    }

    /// Deferrals in force for this block: its own and its pool's.
    unsigned getDeferralCount() const noexcept { return m_deferralCount + (m_pool ? m_pool->deferralCount : 0); }

    /// Applies the queued changes, in element order, unless the block or its pool is deferred.
    void applyPendingChangesIfUndeferred()
    {
        if (m_hasQueue && !deferred())
        {
            applyPendingChanges();
        }
    }

    bool isBufferPtr(const void* address) const noexcept { return slotIndex(address, STRIDE) != INVALID_INDEX; }
    Index indexOf(const void* address) const noexcept { return slotIndex(address, STRIDE); }

    Listener* getListener() const noexcept { return m_listener; }
    void setListener(Listener* listener) noexcept { m_listener = listener; }

    /// The slot of element `idx` (holding a live object unless the element is FREE); `idx` must
    /// be below getSize().
    T* getElement(Index idx) const noexcept { return static_cast<T*>(slot(idx, STRIDE)); }

    /// One step of a walk over the active list: the object of element `idx`, which must lie in
    /// this block and be ACTIVE; null after a critical assertion otherwise.
    T* getActiveElement(Index idx) const
    {
        if (idx >= getSize()) [[unlikely]]
        {
            reportAssertionFailure("isBufferPtr(object)", detail::BLOCK_POOL_SOURCE, __LINE__);
            return nullptr;
        }
        if (!TARN_CRITICAL_ASSERT_AT(state(idx).allocationState == AllocationState::ACTIVE,
                                     "m_elementStates[idx].allocationState == ElemState::AllocationState::ACTIVE",
                                     detail::BLOCK_POOL_SOURCE)) [[unlikely]]
        {
            return nullptr;
        }
        return getElement(idx);
    }

    /// Starts loading the whole block into the cache, so that a walk of it that follows does
    /// not wait on memory at each step of its list.
    void prefetch() const noexcept
    {
        const size_t bytes = getSize() * STRIDE;
        for (size_t offset = 0; offset < bytes; offset += CACHE_LINE)
        {
            __builtin_prefetch(m_buffer + offset);
        }
    }

    /// Calls `function(T&)` with every ACTIVE object along the active list; elements activated
    /// meanwhile are appended to the list and visited too. False, after a critical assertion,
    /// when the list leads to an element that is not ACTIVE.
    template <class Function>
    bool forEachActive(Function& function)
    {
        for (Index idx = m_firstAllocated; idx != INVALID_INDEX; idx = state(idx).next)
        {
            T* object = getActiveElement(idx);
            if (!object)
            {
                return false;
            }
            function(*object);
        }
        return true;
    }

private:
    BlockPool(size_t size, Listener* listener, std::byte* slots)
        : BlockPoolBase(sizeof(T), alignof(T), size, slots), m_listener(listener)
    {
    }

    // The allocation of create: the block, then its slots.
    static constexpr size_t allocationAlignment() noexcept
    {
        return bufferAlignment(alignof(T)) > alignof(BlockPool) ? bufferAlignment(alignof(T)) : alignof(BlockPool);
    }
    static constexpr size_t slotsOffset() noexcept { return roundUp(sizeof(BlockPool), allocationAlignment()); }

    enum class PendingChange : uint8_t
    {
        DEACTIVATE,
        DEALLOCATE,
    };

    static const detail::PoolFrames<T>& frames() { return detail::PoolFrames<T>::get(); }

    static constexpr size_t STATE_OFFSET = stateOffset(sizeof(T));

    ElemState& state(Index index) const noexcept { return stateAt(index, STRIDE, STATE_OFFSET); }
    /// The state of the element at `object`, which isBufferPtr accepts. Found from the address
    /// alone, so reading it does not wait for the block's own fields.
    static ElemState& stateOf(T* object) noexcept
    {
        return *reinterpret_cast<ElemState*>(reinterpret_cast<std::byte*>(object) + STATE_OFFSET);
    }

    /// The index of `object`'s element; INVALID_INDEX, after a critical assertion, when it is not
    /// one of this block's elements.
    Index checkedIndex(const T* object) const
    {
        const Index idx = indexOf(object);
        if (idx == INVALID_INDEX) [[unlikely]]
        {
            reportAssertionFailure("isBufferPtr(object)", detail::BLOCK_POOL_SOURCE, __LINE__);
        }
        return idx;
    }

    /// True when `change` was queued instead of applied: the block is deferred, or its queue
    /// waits to be applied (then the change takes its turn after the earlier ones).
    bool queued(T* object, PendingChange change)
    {
        if (!m_hasQueue && !deferred()) [[likely]]
        {
            return false;
        }
        m_hasQueue = true;
        if (m_pool)
        {
            m_pool->blocksMayHaveQueues = true;
        }
        if (change == PendingChange::DEALLOCATE)
        {
            m_pendingChanges.insert_or_assign(object, change);
        }
        else
        {
            // A pending deallocation (or an earlier deactivation) stays as it is.
            m_pendingChanges.try_emplace(object, change);
        }
        return true;
    }

    /// The latest request wins over a queued deactivation; a queued deallocation stays.
    void cancelPendingDeactivation(T* object)
    {
        const auto pending = m_pendingChanges.find(object);
        if (pending != m_pendingChanges.end() && pending->second == PendingChange::DEACTIVATE)
        {
            m_pendingChanges.erase(pending);
            m_hasQueue = !m_pendingChanges.empty();
        }
    }

    void applyPendingChanges()
    {
        TARN_STACK_FRAME(frames().lowerDeferral.c_str());
        // Listeners may defer again while the queue is applied; their requests start a new queue.
        const std::map<T*, PendingChange> pending = std::move(m_pendingChanges);
        m_pendingChanges.clear();
        m_hasQueue = false;
        for (const auto& [object, change] : pending)
        {
            if (change == PendingChange::DEALLOCATE)
            {
                deallocate(object);
            }
            else
            {
                deactivate(object);
            }
        }
    }

    // The list primitives, once per element operation.

    /// Unlinks the head of the free list and marks it INACTIVE; the caller has checked that the
    /// head exists and is FREE.
    Index takeFree() noexcept
    {
        const Index idx = m_nextFree;
        ElemState& taken = state(idx);
        --m_freeCount;
        m_nextFree = taken.next;
        if (m_nextFree != INVALID_INDEX)
        {
            state(m_nextFree).previous = INVALID_INDEX;
        }
        taken = ElemState{INVALID_INDEX, INVALID_INDEX, AllocationState::INACTIVE};
        return idx;
    }

    /// Marks the element FREE and pushes it on the front of the free list.
    void pushFree(Index index) noexcept
    {
        state(index) = ElemState{m_nextFree, INVALID_INDEX, AllocationState::FREE};
        if (m_nextFree != INVALID_INDEX)
        {
            state(m_nextFree).previous = index;
        }
        m_nextFree = index;
        noteFree();
    }

    /// Appends an INACTIVE element to the active list and marks it ACTIVE.
    void linkActive(Index index) noexcept
    {
        state(index) = ElemState{INVALID_INDEX, m_lastAllocated, AllocationState::ACTIVE};
        (m_lastAllocated != INVALID_INDEX ? state(m_lastAllocated).next : m_firstAllocated) = index;
        m_lastAllocated = index;
    }

    /// Takes an ACTIVE element off the active list and marks it INACTIVE.
    void unlinkActive(Index index) noexcept
    {
        ElemState& unlinked = state(index);
        (unlinked.previous != INVALID_INDEX ? state(unlinked.previous).next : m_firstAllocated) = unlinked.next;
        (unlinked.next != INVALID_INDEX ? state(unlinked.next).previous : m_lastAllocated) = unlinked.previous;
        unlinked = ElemState{INVALID_INDEX, INVALID_INDEX, AllocationState::INACTIVE};
    }

    Listener* m_listener;
    /// Only touched while deferred, so an undeferred block makes no heap call per element.
    std::map<T*, PendingChange> m_pendingChanges;
};

} // namespace Tarn::Kiln
