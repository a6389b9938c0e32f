#pragma once

#include <atomic>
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
template <class T>
class MultiBlockPool;
template <class T, size_t BlockSize>
class GenericComponentStorage;
template <class T, class Base>
class PoolableComponent;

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
/// A block lives in one allocation: the element states (16-bit indexes, element 0's nearest),
/// then the block's own fields, then the elements back to back at their own size. Both an
/// element and its state are found from the block's address and the element's, without first
/// reading a field of the block, so an operation on a random element waits on memory once for
/// the block's fields and its state together rather than one after the other; and the list
/// operations of a free or a deactivation (which touch the neighbours' states) stay within the
/// 32 states' three cache lines instead of reaching into neighbouring elements. The fields an
/// element operation reads come first, in the block's first cache line.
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
    /// Alignment of a block's element buffer.
    static constexpr size_t CACHE_LINE = 64;
    /// Most elements one block holds: its indexes are kept in 16 bits, all ones meaning none.
    static constexpr size_t MAX_SIZE = 0xFFFF;

    /// An element's state as the block reports it.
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

    BlockPoolBase(const BlockPoolBase&) = delete;
    BlockPoolBase& operator=(const BlockPoolBase&) = delete;

    /// Number of elements in the block.
    size_t getSize() const noexcept { return m_size; }
    /// Bytes of one element.
    size_t getElementSize() const noexcept { return m_elementSize; }
    Index getFirstAllocated() const noexcept { return widen(m_firstAllocated); }
    Index getLastAllocated() const noexcept { return widen(m_lastAllocated); }
    Index getNextFree() const noexcept { return widen(m_nextFree); }
    /// State of element `index`; `index` must be below getSize().
    ElemState getElementState(Index index) const noexcept
    {
        const Link& state = link(static_cast<Compact>(index));
        return ElemState{widen(state.next), widen(state.previous), state.state};
    }

    /// True when every element is FREE.
    bool empty() const noexcept { return m_freeCount == m_size; }
    /// Number of FREE elements.
    size_t getFreeCount() const noexcept { return m_freeCount; }
    bool hasActive() const noexcept { return m_firstAllocated != NONE; }
    bool hasFree() const noexcept { return m_nextFree != NONE; }

    /// True when `address` is the start of one of this block's elements. An address inside an
    /// element but not at its start is refused as well: it would name the wrong element's state.
    bool isBufferPtr(const void* address) const noexcept { return indexOf(address) != INVALID_INDEX; }
    /// Index of the element at `address`; INVALID_INDEX when `address` fails isBufferPtr.
    Index indexOf(const void* address) const noexcept { return widen(slotIndex(m_buffer, address, m_elementSize)); }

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
    /// An index as the block keeps it; NONE for none.
    using Compact = uint16_t;
    static constexpr Compact NONE = 0xFFFF;
    using AllocationState = ElemState::AllocationState;

    /// An element's state as the block keeps it.
    struct Link
    {
        Compact next;
        Compact previous;
        AllocationState state;
    };

    static constexpr Index widen(Compact index) noexcept { return index == NONE ? INVALID_INDEX : index; }

    /// Bytes of a block's states, which end where the block starts; `alignment` is the block's.
    static constexpr size_t statesBytes(size_t size, size_t alignment) noexcept
    {
        return roundUp(size * sizeof(Link), alignment);
    }
    static constexpr size_t bufferAlignment(size_t elementAlignment) noexcept
    {
        return elementAlignment > CACHE_LINE ? elementAlignment : CACHE_LINE;
    }

    /// The block's `size` states are the bytes right before it, and its elements start at
    /// `elements`; both are the caller's (see BlockPool::create).
    BlockPoolBase(size_t elementSize, size_t size, std::byte* elements) noexcept;
    ~BlockPoolBase() = default;

    /// `size` as a block keeps it; std::length_error for more than MAX_SIZE elements.
    static Compact checkedSize(size_t size);

    /// The state of element `index`: the states run backwards from the block's start, so its
    /// address needs nothing read from the block.
    Link& link(Compact index) const noexcept
    {
        return reinterpret_cast<Link*>(const_cast<BlockPoolBase*>(this))[-1 - static_cast<ptrdiff_t>(index)];
    }

    // Inline with the elements' address and size as parameters so that a typed block, passing
    // its constants, gets multiplications and divisions by a constant and no read of m_buffer.
    static void* slot(std::byte* elements, Compact index, size_t elementSize) noexcept
    {
        return elements + size_t{index} * elementSize;
    }
    /// The index of the element starting at `address`; NONE when `address` is not the start of
    /// one of this block's elements.
    Compact slotIndex(const std::byte* elements, const void* address, size_t elementSize) const noexcept
    {
        // As integers: an address below the buffer wraps to a large offset and is refused.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(elements);
        const size_t index = offset / elementSize;
        return index < m_size && offset % elementSize == 0 ? static_cast<Compact>(index) : NONE;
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

    // The list primitives, once per element operation.

    /// Unlinks the head of the free list and marks it INACTIVE; the caller has checked that the
    /// head exists and is FREE.
    Compact takeFree() noexcept
    {
        const Compact idx = m_nextFree;
        Link& taken = link(idx);
        --m_freeCount;
        m_nextFree = taken.next;
        if (m_nextFree != NONE)
        {
            link(m_nextFree).previous = NONE;
        }
        taken = Link{NONE, NONE, AllocationState::INACTIVE};
        return idx;
    }

    /// Marks the element FREE and pushes it on the front of the free list.
    void pushFree(Compact index) noexcept
    {
        link(index) = Link{m_nextFree, NONE, AllocationState::FREE};
        if (m_nextFree != NONE)
        {
            link(m_nextFree).previous = index;
        }
        m_nextFree = index;
        noteFree();
    }

    /// Appends an INACTIVE element to the active list and marks it ACTIVE.
    void linkActive(Compact index) noexcept
    {
        link(index) = Link{NONE, m_lastAllocated, AllocationState::ACTIVE};
        (m_lastAllocated != NONE ? link(m_lastAllocated).next : m_firstAllocated) = index;
        m_lastAllocated = index;
    }

    /// Takes an ACTIVE element off the active list and marks it INACTIVE.
    void unlinkActive(Compact index) noexcept
    {
        Link& unlinked = link(index);
        (unlinked.previous != NONE ? link(unlinked.previous).next : m_firstAllocated) = unlinked.next;
        (unlinked.next != NONE ? link(unlinked.next).previous : m_lastAllocated) = unlinked.previous;
        unlinked = Link{NONE, NONE, AllocationState::INACTIVE};
    }

    /// The elements, zeroed at creation. Aligned so that this field and those after it share the
    /// block's first cache line.
    alignas(CACHE_LINE) std::byte* m_buffer;
    PoolLink* m_pool = nullptr;
    unsigned m_deferralCount = 0;
    Compact m_firstAllocated = NONE;
    Compact m_lastAllocated = NONE;
    Compact m_nextFree = NONE;
    Compact m_size;
    Compact m_freeCount;
    /// True while changes wait in the block's queue: read by every element operation, so kept in
    /// this first cache line rather than asked of the queue itself.
    bool m_hasQueue = false;

private:
    // Read by the generic, slower accessors only.
    size_t m_elementSize;
    size_t m_blockIndex = 0;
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
GOS_HOST_API std::string poolFrameName(const char* classTemplate, const std::type_info& element, const char* operation);

/// The stack tracker's names of the pool operations on T, built once per element type.
template <class T>
struct PoolFrames
{
    /// Inline and branch-only once the names exist: every element operation asks for them, and
    /// building them (with its guard and calls) stays out of the operations' code.
    static const PoolFrames& get()
    {
        if (const PoolFrames* frames = s_built.load(std::memory_order_acquire)) [[likely]]
        {
            return *frames;
        }
        return build();
    }

    const std::string allocate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "allocate");
    const std::string activate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "activate");
    const std::string deactivate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "deactivate");
    const std::string deallocate = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "deallocate");
    const std::string lowerDeferral = poolFrameName("Tarn::Kiln::BlockPool", typeid(T), "lowerDeferral");
    const std::string poolAllocate = poolFrameName("Tarn::Kiln::MultiBlockPool", typeid(T), "allocate");
    const std::string poolForEach = poolFrameName("Tarn::Kiln::MultiBlockPool", typeid(T), "forEach");

private:
    [[gnu::cold, gnu::noinline]] static const PoolFrames& build()
    {
        static const PoolFrames frames;
        s_built.store(&frames, std::memory_order_release);
        return frames;
    }

    static inline constinit std::atomic<const PoolFrames*> s_built{nullptr};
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

    /// Destroys a block made by create and releases its allocation.
    struct Deleter
    {
        void operator()(BlockPool* block) const noexcept
        {
            std::byte* memory =
                reinterpret_cast<std::byte*>(block) - statesBytes(block->getSize(), allocationAlignment());
            block->~BlockPool();
            ::operator delete (memory, std::align_val_t{allocationAlignment()});
        }
    };
    using Owner = std::unique_ptr<BlockPool, Deleter>;

    /// A block of `size` elements: its states, its fields and its elements in one allocation, one
    /// heap call per block. Throws std::length_error, before allocating, for more than MAX_SIZE
    /// elements.
    static Owner create(size_t size, Listener* listener = nullptr)
    {
        const size_t bytes = allocationBytes(size);
        auto* memory = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{allocationAlignment()}));
        return Owner(createIn(memory, size, listener));
    }

    /// Bytes of the memory that holds a block of `size` elements (its states, its fields and its
    /// elements); std::length_error for more than MAX_SIZE elements.
    static size_t allocationBytes(size_t size)
    {
        return statesBytes(checkedSize(size), allocationAlignment()) + elementsOffset() + size * sizeof(T);
    }

    /// Alignment of the memory that holds a block.
    static constexpr size_t allocationAlignment() noexcept
    {
        return bufferAlignment(alignof(T)) > alignof(BlockPool) ? bufferAlignment(alignof(T)) : alignof(BlockPool);
    }

    /// Builds a block of `size` elements in `memory` (allocationBytes(size) bytes aligned to
    /// allocationAlignment(), the caller's to release after destroying the block).
    static BlockPool* createIn(std::byte* memory, size_t size, Listener* listener = nullptr)
    {
        auto* block = ::new (memory + statesBytes(checkedSize(size), allocationAlignment())) BlockPool(size, listener);
        // The states are found from the block's own address: the fields come first in it.
        TARN_CRITICAL_ASSERT(static_cast<void*>(static_cast<BlockPoolBase*>(block)) == static_cast<void*>(block),
                             detail::BLOCK_POOL_SOURCE);
        return block;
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
        TARN_STACK_FRAME(frames().allocate.c_str());
        return allocateInFrame(std::forward<Args>(args)...);
    }

    /// Appends an INACTIVE element to the active list and tells the listener; any other state
    /// is left as it is.
    void activate(T* object) { activateElement<Ownership::CHECKED>(object); }

    /// Takes an ACTIVE element off the active list (telling the listener first); any other
    /// state is left as it is. Queued while deferred.
    void deactivate(T* object) { deactivateElement<Ownership::CHECKED>(object); }

    /// Destroys the object and returns its element to the front of the free list. Queued while
    /// deferred.
    void deallocate(T* object) { deallocateElement<Ownership::CHECKED>(object); }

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

    bool isBufferPtr(const void* address) const noexcept { return slotIndex(elements(), address, sizeof(T)) != NONE; }
    Index indexOf(const void* address) const noexcept { return widen(slotIndex(elements(), address, sizeof(T))); }

    Listener* getListener() const noexcept { return m_listener; }
    void setListener(Listener* listener) noexcept { m_listener = listener; }

    /// The element `idx` (holding a live object unless the element is FREE); `idx` must be below
    /// getSize().
    T* getElement(Index idx) const noexcept
    {
        return static_cast<T*>(slot(elements(), static_cast<Compact>(idx), sizeof(T)));
    }

    /// One step of a walk over the active list: the object of element `idx`, which must lie in
    /// this block and be ACTIVE; null after a critical assertion otherwise.
    T* getActiveElement(Index idx) const
    {
        if (idx >= getSize()) [[unlikely]]
        {
            reportAssertionFailure("isBufferPtr(object)", detail::BLOCK_POOL_SOURCE, __LINE__);
            return nullptr;
        }
        if (!TARN_CRITICAL_ASSERT_AT(link(idx).state == AllocationState::ACTIVE,
                                     "m_elementStates[idx].allocationState == ElemState::AllocationState::ACTIVE",
                                     detail::BLOCK_POOL_SOURCE)) [[unlikely]]
        {
            return nullptr;
        }
        return getElement(idx);
    }

    /// Starts loading the block's states and elements into the cache, so that a walk of it that
    /// follows does not wait on memory at each step of its list.
    void prefetch() const noexcept
    {
        const auto* states = reinterpret_cast<const std::byte*>(&link(static_cast<Compact>(getSize() - 1)));
        const std::byte* end = elements() + getSize() * sizeof(T);
        for (const std::byte* line = states; line < end; line += CACHE_LINE)
        {
            __builtin_prefetch(line);
        }
    }

    /// Calls `function(T&)` with every ACTIVE object along the active list; elements activated
    /// meanwhile are appended to the list and visited too. False, after a critical assertion,
    /// when the list leads to an element that is not ACTIVE.
    template <class Function>
    bool forEachActive(Function& function)
    {
        for (Compact idx = m_firstAllocated; idx != NONE; idx = link(idx).next)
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
    /// Only create makes blocks: the states go before the block and the elements after it.
    BlockPool(size_t size, Listener* listener)
        : BlockPoolBase(sizeof(T), size, reinterpret_cast<std::byte*>(this) + elementsOffset()), m_listener(listener)
    {
        // Every element operation reads the block's fields: one cache line of them, the elements
        // from the next one on.
        static_assert(sizeof(BlockPool) == CACHE_LINE, "a block's fields fill one cache line");
    }

    // The allocation of create: the states, the block, its elements.
    static constexpr size_t elementsOffset() noexcept { return roundUp(sizeof(BlockPool), allocationAlignment()); }
    /// The elements, at a fixed distance from the block: finding one reads nothing of the block.
    std::byte* elements() const noexcept
    {
        return reinterpret_cast<std::byte*>(const_cast<BlockPool*>(this)) + elementsOffset();
    }

    enum class PendingChange : uint8_t
    {
        DEACTIVATE,
        DEALLOCATE,
    };
    using PendingChanges = std::map<T*, PendingChange>;

    // The pool pushes its own frame and the block's in one step around an allocation.
    friend class MultiBlockPool<T>;
    // Both reach an object through its getOwningBlock(), and use the operations below.
    template <class, size_t>
    friend class GenericComponentStorage;
    template <class, class>
    friend class PoolableComponent;

    // The element operations on an object whose getOwningBlock() is this block: only allocate
    // names a block as an object's owner, and only for an object it built in one of its
    // elements, so the object's address needs no check against the block's buffer.
    void activateOwn(T* object) { activateElement<Ownership::OWN>(object); }
    void deactivateOwn(T* object) { deactivateElement<Ownership::OWN>(object); }
    void deallocateOwn(T* object) { deallocateElement<Ownership::OWN>(object); }

    static const detail::PoolFrames<T>& frames() { return detail::PoolFrames<T>::get(); }

    /// allocate, inside the frames its caller has pushed.
    template <class... Args>
    T* allocateInFrame(Args&&... args)
    {
        static_assert(std::is_base_of_v<BlockAllocable<T>, T>, "pooled elements derive from BlockAllocable<T>");
        if (!TARN_CRITICAL_ASSERT_AT(m_nextFree != NONE, "m_nextFree != INVALID_INDEX", detail::BLOCK_POOL_SOURCE) ||
            !TARN_CRITICAL_ASSERT_AT(link(m_nextFree).state == AllocationState::FREE,
                                     "m_elementStates[m_nextFree].allocationState == ElemState::AllocationState::FREE",
                                     detail::BLOCK_POOL_SOURCE))
        {
            return nullptr;
        }
        const Compact idx = takeFree();
        T* object;
        try
        {
            object = ::new (slot(elements(), idx, sizeof(T))) T(std::forward<Args>(args)...);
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

    /// How an element operation learns the object's index: CHECKED for any address (refused,
    /// with a critical assertion, when it is not the start of one of this block's elements), OWN
    /// for an object that names this block as its owner.
    enum class Ownership
    {
        CHECKED,
        OWN,
    };

    template <Ownership ownership>
    Compact indexOfElement(const T* object) const
    {
        if constexpr (ownership == Ownership::OWN)
        {
            return static_cast<Compact>(
                (reinterpret_cast<std::uintptr_t>(object) - reinterpret_cast<std::uintptr_t>(elements())) / sizeof(T));
        }
        else
        {
            const Compact idx = slotIndex(elements(), object, sizeof(T));
            if (idx == NONE) [[unlikely]]
            {
                reportAssertionFailure("isBufferPtr(object)", detail::BLOCK_POOL_SOURCE, __LINE__);
            }
            return idx;
        }
    }

    /// True when the index was refused; never for an object of this block's own.
    template <Ownership ownership>
    static bool refused(Compact idx) noexcept
    {
        return ownership == Ownership::CHECKED && idx == NONE;
    }

    // Each element operation pushes its frame for its whole duration, whichever way it learns
    // the index.

    template <Ownership ownership>
    void activateElement(T* object)
    {
        TARN_STACK_FRAME(frames().activate.c_str());
        const Compact idx = indexOfElement<ownership>(object);
        if (refused<ownership>(idx))
        {
            return;
        }
        if (m_hasQueue) [[unlikely]]
        {
            cancelPendingDeactivation(object);
        }
        if (link(idx).state != AllocationState::INACTIVE)
        {
            return;
        }
        linkActive(idx);
        if (m_listener)
        {
            m_listener->componentAdded(object);
        }
    }

    template <Ownership ownership>
    void deactivateElement(T* object)
    {
        TARN_STACK_FRAME(frames().deactivate.c_str());
        const Compact idx = indexOfElement<ownership>(object);
        if (refused<ownership>(idx) || queued(object, PendingChange::DEACTIVATE))
        {
            return;
        }
        if (link(idx).state != AllocationState::ACTIVE)
        {
            return;
        }
        if (m_listener)
        {
            m_listener->componentRemoved(object);
        }
        unlinkActive(idx);
    }

    template <Ownership ownership>
    void deallocateElement(T* object)
    {
        TARN_STACK_FRAME(frames().deallocate.c_str());
        const Compact idx = indexOfElement<ownership>(object);
        if (refused<ownership>(idx) || queued(object, PendingChange::DEALLOCATE))
        {
            return;
        }
        if (!TARN_CRITICAL_ASSERT_AT(link(idx).state != AllocationState::FREE,
                                     "m_elementStates[idx].allocationState != ElemState::AllocationState::FREE",
                                     detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        // The element was built as a T, so its destructor needs no virtual dispatch.
        object->T::~T();
        if (link(idx).state == AllocationState::ACTIVE)
        {
            unlinkActive(idx);
        }
        pushFree(idx);
    }

    /// True when `change` was queued instead of applied: the block is deferred, or its queue
    /// waits to be applied (then the change takes its turn after the earlier ones).
    bool queued(T* object, PendingChange change)
    {
        if (!m_hasQueue && !deferred()) [[likely]]
        {
            return false;
        }
        queue(object, change);
        return true;
    }

    /// Out of line: the element operations' inline code keeps only the check that no queue is
    /// in the way.
    [[gnu::noinline]] void queue(T* object, PendingChange change)
    {
        m_hasQueue = true;
        if (m_pool)
        {
            m_pool->blocksMayHaveQueues = true;
        }
        if (!m_pendingChanges)
        {
            m_pendingChanges = std::make_unique<PendingChanges>();
        }
        if (change == PendingChange::DEALLOCATE)
        {
            m_pendingChanges->insert_or_assign(object, change);
        }
        else
        {
            // A pending deallocation (or an earlier deactivation) stays as it is.
            m_pendingChanges->try_emplace(object, change);
        }
    }

    /// The latest request wins over a queued deactivation; a queued deallocation stays.
    [[gnu::noinline]] void cancelPendingDeactivation(T* object)
    {
        // A block with a queue has made its map.
        const auto pending = m_pendingChanges->find(object);
        if (pending != m_pendingChanges->end() && pending->second == PendingChange::DEACTIVATE)
        {
            m_pendingChanges->erase(pending);
            m_hasQueue = !m_pendingChanges->empty();
        }
    }

    void applyPendingChanges()
    {
        TARN_STACK_FRAME(frames().lowerDeferral.c_str());
        // Listeners may defer again while the queue is applied; their requests start a new queue.
        const PendingChanges pending = std::move(*m_pendingChanges);
        m_pendingChanges->clear();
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

    Listener* m_listener;
    /// Made when the block first queues a change and only touched while it has a queue, so an
    /// undeferred block makes no heap call per element; held by pointer so that the block's
    /// fields end within its first cache line and its elements start at the second.
    std::unique_ptr<PendingChanges> m_pendingChanges;
};

} // namespace Tarn::Kiln
