#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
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
/// Invariants: the active list (first to last allocated, in activation order) holds exactly the
/// ACTIVE elements; the free list (from the next free element) holds exactly the FREE elements
/// and is last in, first out; INACTIVE elements are on neither list and have no neighbours.
class GOS_HOST_API BlockPoolBase
{
public:
    using Index = uint64_t;
    /// "None" for every index: all bits set.
    static constexpr Index INVALID_INDEX = ~Index{0};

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

    BlockPoolBase(const BlockPoolBase&) = delete;
    BlockPoolBase& operator=(const BlockPoolBase&) = delete;

    /// Number of elements in the block.
    size_t getSize() const noexcept { return m_size; }
    /// Bytes per element slot.
    size_t getElementSize() const noexcept { return m_elementSize; }
    Index getFirstAllocated() const noexcept { return m_firstAllocated; }
    Index getLastAllocated() const noexcept { return m_lastAllocated; }
    Index getNextFree() const noexcept { return m_nextFree; }
    /// State of element `index`; `index` must be below getSize().
    const ElemState& getElementState(Index index) const noexcept { return m_elementStates[index]; }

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
        return isSlotStart(address, m_elementSize);
    }
    /// Index of the slot at `address`; `address` must satisfy isBufferPtr.
    Index indexOf(const void* address) const noexcept { return slotIndex(address, m_elementSize); }

    /// The block's statistics: emptiness, list heads and one table row per element.
    std::string statistics() const;

    /// Lets a multi-block pool find the first block with a free element without scanning the
    /// full blocks before it: whenever an element of this block becomes FREE, `*firstBlockWithFree`
    /// is lowered to `blockIndex` if it is above it.
    void attachToPool(size_t blockIndex, size_t* firstBlockWithFree) noexcept
    {
        m_blockIndex = blockIndex;
        m_firstBlockWithFree = firstBlockWithFree;
    }

protected:
    BlockPoolBase(size_t elementSize, size_t elementAlignment, size_t size);
    ~BlockPoolBase();

    void* slot(Index index) const noexcept { return m_buffer + index * m_elementSize; }
    // Inline with the element size as a parameter so that a typed block, passing sizeof(T),
    // gets a division by a constant.
    bool isSlotStart(const void* address, size_t elementSize) const noexcept
    {
        // As integers: an address below the buffer wraps to a large offset and is refused.
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(m_buffer);
        return offset < m_size * elementSize && offset % elementSize == 0;
    }
    Index slotIndex(const void* address, size_t elementSize) const noexcept
    {
        return static_cast<Index>(static_cast<const std::byte*>(address) - m_buffer) / elementSize;
    }

    // The list primitives are inline: they run once per element operation.

    /// Unlinks the head of the free list and marks it INACTIVE; the caller has checked that the
    /// head exists and is FREE.
    Index takeFree() noexcept
    {
        const Index idx = m_nextFree;
        m_nextFree = m_elementStates[idx].next;
        if (m_nextFree != INVALID_INDEX)
        {
            m_elementStates[m_nextFree].previous = INVALID_INDEX;
        }
        m_elementStates[idx] = ElemState{INVALID_INDEX, INVALID_INDEX, ElemState::AllocationState::INACTIVE};
        --m_freeCount;
        return idx;
    }

    /// Marks the element FREE and pushes it on the front of the free list.
    void pushFree(Index index) noexcept
    {
        m_elementStates[index] = ElemState{m_nextFree, INVALID_INDEX, ElemState::AllocationState::FREE};
        if (m_nextFree != INVALID_INDEX)
        {
            m_elementStates[m_nextFree].previous = index;
        }
        m_nextFree = index;
        ++m_freeCount;
        if (m_firstBlockWithFree && *m_firstBlockWithFree > m_blockIndex)
        {
            *m_firstBlockWithFree = m_blockIndex;
        }
    }

    /// Appends an INACTIVE element to the active list and marks it ACTIVE.
    void linkActive(Index index) noexcept
    {
        m_elementStates[index] = ElemState{INVALID_INDEX, m_lastAllocated, ElemState::AllocationState::ACTIVE};
        (m_lastAllocated != INVALID_INDEX ? m_elementStates[m_lastAllocated].next : m_firstAllocated) = index;
        m_lastAllocated = index;
    }

    /// Takes an ACTIVE element off the active list and marks it INACTIVE.
    void unlinkActive(Index index) noexcept
    {
        ElemState& state = m_elementStates[index];
        (state.previous != INVALID_INDEX ? m_elementStates[state.previous].next : m_firstAllocated) = state.next;
        (state.next != INVALID_INDEX ? m_elementStates[state.next].previous : m_lastAllocated) = state.previous;
        state = ElemState{INVALID_INDEX, INVALID_INDEX, ElemState::AllocationState::INACTIVE};
    }

    /// Element buffer, size × element size bytes, zeroed at creation; the element states follow
    /// it in the same allocation.
    std::byte* m_buffer = nullptr;
    ElemState* m_elementStates = nullptr;
    Index m_firstAllocated = INVALID_INDEX;
    Index m_lastAllocated = INVALID_INDEX;
    Index m_nextFree = INVALID_INDEX;

private:
    size_t m_size;
    size_t m_elementSize;
    size_t m_alignment;
    size_t m_freeCount;
    size_t m_blockIndex = 0;
    size_t* m_firstBlockWithFree = nullptr;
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
template <class T>
class BlockPool : public BlockPoolBase, private Tarn::NonCopyable
{
    static_assert(std::is_class_v<T>, "pooled elements are class types");

public:
    using Listener = IComponentStorageListener<T>;
    using AllocationState = ElemState::AllocationState;

    explicit BlockPool(size_t size, Listener* listener = nullptr)
        : BlockPoolBase(sizeof(T), alignof(T), size), m_listener(listener)
    {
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
        void* memory = allocateBlock();
        if (!memory)
        {
            return nullptr;
        }
        T* object;
        try
        {
            object = ::new (memory) T(std::forward<Args>(args)...);
        }
        catch (...)
        {
            // Nothing was built: the element goes back where it came from.
            pushFree(indexOf(memory));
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
        if (!TARN_CRITICAL_ASSERT(isBufferPtr(object), detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        if (m_deferralCount != 0)
        {
            // The latest request wins over a queued deactivation; a queued deallocation stays.
            const auto pending = m_pendingChanges.find(object);
            if (pending != m_pendingChanges.end() && pending->second == PendingChange::DEACTIVATE)
            {
                m_pendingChanges.erase(pending);
            }
        }
        const Index idx = indexOf(object);
        if (m_elementStates[idx].allocationState != AllocationState::INACTIVE)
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
        if (refusedOrQueued(object, PendingChange::DEACTIVATE))
        {
            return;
        }
        const Index idx = indexOf(object);
        if (m_elementStates[idx].allocationState != AllocationState::ACTIVE)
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
        if (refusedOrQueued(object, PendingChange::DEALLOCATE))
        {
            return;
        }
        const Index idx = indexOf(object);
        if (!TARN_CRITICAL_ASSERT(m_elementStates[idx].allocationState != ElemState::AllocationState::FREE,
                                  detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        object->~T();
        if (m_elementStates[idx].allocationState == AllocationState::ACTIVE)
        {
            unlinkActive(idx);
        }
        pushFree(idx);
    }

    /// Starts (or nests) a stretch in which deactivations and deallocations are queued.
    void raiseDeferral() noexcept { ++m_deferralCount; }

    /// Ends one level of deferral; at zero the queued changes are applied in element order.
    void lowerDeferral()
    {
        if (!TARN_CRITICAL_ASSERT(m_deferralCount > 0, detail::BLOCK_POOL_SOURCE))
        {
            return;
        }
        if (--m_deferralCount != 0 || m_pendingChanges.empty())
        {
            return;
        }
        TARN_STACK_FRAME(frames().lowerDeferral.c_str());
        // Listeners may defer again while the queue is applied; their requests start a new queue.
        const std::map<T*, PendingChange> pending = std::move(m_pendingChanges);
        m_pendingChanges.clear();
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

    unsigned getDeferralCount() const noexcept { return m_deferralCount; }

    bool isBufferPtr(const void* address) const noexcept { return isSlotStart(address, sizeof(T)); }
    Index indexOf(const void* address) const noexcept { return slotIndex(address, sizeof(T)); }

    Listener* getListener() const noexcept { return m_listener; }
    void setListener(Listener* listener) noexcept { m_listener = listener; }

    /// The slot of element `idx` (holding a live object unless the element is FREE); `idx` must
    /// be below getSize().
    T* getElement(Index idx) const noexcept { return static_cast<T*>(slot(idx)); }

    /// One step of a walk over the active list: the object of element `idx`, which must lie in
    /// this block and be ACTIVE; null after a critical assertion otherwise.
    T* getActiveElement(Index idx) const
    {
        if (idx >= getSize())
        {
            reportAssertionFailure("isBufferPtr(object)", detail::BLOCK_POOL_SOURCE, __LINE__);
            return nullptr;
        }
        T* object = getElement(idx);
        if (!TARN_CRITICAL_ASSERT(m_elementStates[idx].allocationState == ElemState::AllocationState::ACTIVE,
                                  detail::BLOCK_POOL_SOURCE) ||
            !TARN_CRITICAL_ASSERT(isBufferPtr(object), detail::BLOCK_POOL_SOURCE))
        {
            return nullptr;
        }
        return object;
    }

private:
    enum class PendingChange : uint8_t
    {
        DEACTIVATE,
        DEALLOCATE,
    };

    static const detail::PoolFrames<T>& frames() { return detail::PoolFrames<T>::get(); }

    /// True when the caller has nothing left to do: the address is not one of this block's
    /// elements (reported), or the block is deferred and `change` was queued.
    bool refusedOrQueued(T* object, PendingChange change)
    {
        if (!TARN_CRITICAL_ASSERT(isBufferPtr(object), detail::BLOCK_POOL_SOURCE))
        {
            return true;
        }
        if (m_deferralCount == 0)
        {
            return false;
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

    /// The memory of the next free element, now INACTIVE; null after a critical assertion when
    /// there is none.
    void* allocateBlock()
    {
        if (!TARN_CRITICAL_ASSERT(m_nextFree != INVALID_INDEX, detail::BLOCK_POOL_SOURCE) ||
            !TARN_CRITICAL_ASSERT(m_elementStates[m_nextFree].allocationState == ElemState::AllocationState::FREE,
                                  detail::BLOCK_POOL_SOURCE))
        {
            return nullptr;
        }
        return slot(takeFree());
    }

    Listener* m_listener;
    unsigned m_deferralCount = 0;
    /// Only touched while deferred, so an undeferred block makes no heap call per element.
    std::map<T*, PendingChange> m_pendingChanges;
};

} // namespace Tarn::Kiln
