#pragma once

// Internal to the host library: the fixed-size blocks that data-section handles and tree stores
// live in.

#include <cstddef>
#include <cstdint>
#include <new>

namespace Tarn::detail::HandleBlocks
{

/// Fixed-size blocks for handles and tree stores: both are small and made and dropped in great
/// numbers (a handle per visited section, a store per detached root), so they skip the C heap's
/// per-allocation header and locking. Each thread keeps a last-in, first-out cache of free blocks;
/// a cache that grows past CACHE_LIMIT hands a batch to a shared list, and an empty cache takes a
/// batch from that list or carves a new slab. Slabs are never returned: the pool stays as large as
/// the most blocks ever live at once. Blocks may be released on another thread than the one that
/// took them. Under AddressSanitizer every block is its own heap allocation, so that misuse of a
/// handle is still caught. The common case (a block from or back to the thread's cache) is inline:
/// it runs for every handle.
constexpr size_t BLOCK_SIZE = 48;

#if defined(__SANITIZE_ADDRESS__)
inline void* allocate()
{
    return ::operator new(BLOCK_SIZE);
}

inline void release(void* memory) noexcept
{
    ::operator delete(memory);
}
#else
constexpr uint32_t BATCH = 128;
constexpr uint32_t CACHE_LIMIT = 2 * BATCH;
constexpr size_t SLAB_BLOCKS = 256;

/// A free block; the first block of a chain on the shared list also links the next chain.
struct FreeBlock
{
    FreeBlock* next;
    FreeBlock* nextChain;
    uint32_t chainCount;
};
static_assert(sizeof(FreeBlock) <= BLOCK_SIZE);

struct Chain
{
    FreeBlock* head = nullptr;
    uint32_t count = 0;
};

/// Plain data with constant initialisation, so that the initial-exec access needs neither a
/// guard nor a lookup call.
struct ThreadCache
{
    Chain free;
    bool registered = false;
    bool closed = false; // the thread is ending and its cache went back to the shared list
};
extern constinit thread_local ThreadCache t_cache __attribute__((tls_model("initial-exec")));

/// A block when the thread's cache is empty: a chain from the shared list or a new slab.
void* allocateUncached();
/// Gives `block` back when the thread's cache is closed (the thread is ending).
void releaseUncached(FreeBlock* block) noexcept;
/// Hands a batch of the thread's cache, which grew past CACHE_LIMIT, to the shared list.
void trimCache() noexcept;

inline FreeBlock* pop(Chain& chain) noexcept
{
    FreeBlock* block = chain.head;
    chain.head = block->next;
    --chain.count;
    // Blocks freed in another order than they were made (the values of a map, released bucket by
    // bucket) lie scattered, so reading the next link would miss the cache on every pop; fetching
    // the new head now lets the miss overlap the work until the next allocation.
    if (chain.head) __builtin_prefetch(chain.head, 1);
    return block;
}

inline void* allocate()
{
    ThreadCache& cache = t_cache;
    if (!cache.free.head) return allocateUncached();
    return pop(cache.free);
}

inline void release(void* memory) noexcept
{
    auto* block = static_cast<FreeBlock*>(memory);
    ThreadCache& cache = t_cache;
    if (cache.closed)
    {
        releaseUncached(block);
        return;
    }
    block->next = cache.free.head;
    cache.free.head = block;
    if (++cache.free.count > CACHE_LIMIT) trimCache();
}
#endif

} // namespace Tarn::detail::HandleBlocks
