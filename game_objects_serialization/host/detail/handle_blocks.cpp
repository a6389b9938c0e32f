#include "game_objects_serialization/host/detail/handle_blocks.h"

#if !defined(__SANITIZE_ADDRESS__)

#include <cstdlib>
#include <mutex>
#include <utility>

namespace Tarn::detail::HandleBlocks
{

constinit thread_local ThreadCache t_cache __attribute__((tls_model("initial-exec")));

namespace
{

/// A slab: this header, then SLAB_BLOCKS blocks.
struct alignas(16) Slab
{
    Slab* next;
};

/// The shared list of free chains, and every slab (kept reachable for leak checkers). Intrusive
/// lists, so that giving blocks back never allocates.
struct Shared
{
    std::mutex mutex;
    FreeBlock* chains = nullptr;
    Slab* slabs = nullptr;
};

Shared& shared()
{
    // Never destroyed: handles may be released by static destructors after any other object.
    static Shared* instance = new Shared;
    return *instance;
}

void giveBack(Chain chain) noexcept
{
    if (!chain.head) return;
    Shared& pool = shared();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    chain.head->chainCount = chain.count;
    chain.head->nextChain = pool.chains;
    pool.chains = chain.head;
}

/// Hands the thread's cache back when the thread ends.
struct CacheReturn
{
    ~CacheReturn()
    {
        giveBack(std::exchange(t_cache.free, Chain{}));
        t_cache.closed = true;
    }
};

/// A chain of free blocks from the shared list or from a new slab.
Chain takeChain()
{
    Shared& pool = shared();
    const std::lock_guard<std::mutex> lock(pool.mutex);
    if (FreeBlock* head = pool.chains)
    {
        pool.chains = head->nextChain;
        return Chain{head, head->chainCount};
    }
    auto* slab = static_cast<Slab*>(std::malloc(sizeof(Slab) + SLAB_BLOCKS * BLOCK_SIZE));
    if (!slab) throw std::bad_alloc();
    slab->next = pool.slabs;
    pool.slabs = slab;
    auto* blocks = reinterpret_cast<unsigned char*>(slab + 1);
    Chain chain;
    for (size_t i = SLAB_BLOCKS; i-- > 0;)
    {
        auto* block = reinterpret_cast<FreeBlock*>(blocks + i * BLOCK_SIZE);
        block->next = chain.head;
        chain.head = block;
    }
    chain.count = SLAB_BLOCKS;
    return chain;
}

} // namespace

void* allocateUncached()
{
    ThreadCache& cache = t_cache;
    if (cache.closed)
    {
        // Past the end of the thread's cache: one block straight from the shared list.
        Chain chain = takeChain();
        FreeBlock* block = pop(chain);
        giveBack(chain);
        return block;
    }
    if (!cache.registered)
    {
        thread_local CacheReturn cacheReturn;
        (void)cacheReturn;
        cache.registered = true;
    }
    cache.free = takeChain();
    return pop(cache.free);
}

void releaseUncached(FreeBlock* block) noexcept
{
    block->next = nullptr;
    giveBack(Chain{block, 1});
}

void trimCache() noexcept
{
    // The most recently freed blocks stay; a batch from behind them goes to the shared list.
    ThreadCache& cache = t_cache;
    constexpr uint32_t keep = CACHE_LIMIT - BATCH;
    FreeBlock* last = cache.free.head;
    for (uint32_t i = 1; i < keep; ++i) last = last->next;
    const Chain batch{last->next, cache.free.count - keep};
    last->next = nullptr;
    cache.free.count = keep;
    giveBack(batch);
}

} // namespace Tarn::detail::HandleBlocks

#endif
