#pragma once

#include <cstddef>
#include <vector>

#include "game_objects_serialization/host/gos_host_export.h"

namespace Tarn::Kiln
{

/// @brief The memory of a multi-block pool's blocks: equal chunks carved in order from slabs that
/// the arena keeps until it goes.
///
/// A pool never gives a block back while it lives, so its blocks need no heap call each: a slab
/// holds as many chunks as the arena handed out before it (the slabs double the arena's capacity,
/// so a pool of N blocks makes about log2(N) heap calls and has at most twice the memory it uses
/// reserved). A slab of at least a huge page is mapped on its own, aligned to huge pages and,
/// where the system offers it, advised to be backed by them: a pool of a million components then
/// takes one page fault per huge page instead of one per 4 KB page, and its walks and frees miss
/// the TLB far less.
///
/// Chunks start at the arena's alignment; their memory is the caller's to construct in and is
/// released, unconstructed, with the arena.
class GOS_HOST_API BlockArena
{
public:
    /// Bytes of a huge page, the unit of a mapped slab.
    static constexpr size_t HUGE_PAGE = size_t{2} << 20;
    /// A slab holds at most this many bytes, or one chunk when a chunk is larger.
    static constexpr size_t MAX_SLAB = size_t{64} << 20;

    /// Chunks of `chunkBytes` (rounded up to `alignment`), each aligned to `alignment` (a power of
    /// two of at most 4096 bytes).
    BlockArena(size_t chunkBytes, size_t alignment);
    ~BlockArena();

    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;

    /// The next chunk, from a new slab when the last one is used up; std::bad_alloc when no slab
    /// can be had.
    std::byte* allocate()
    {
        if (m_next == m_end) [[unlikely]]
        {
            addSlab();
        }
        std::byte* chunk = m_next;
        m_next += m_chunkBytes;
        ++m_chunkCount;
        return chunk;
    }

    /// Bytes between consecutive chunks.
    size_t getChunkBytes() const noexcept { return m_chunkBytes; }
    /// Chunks handed out.
    size_t getChunkCount() const noexcept { return m_chunkCount; }
    size_t getSlabCount() const noexcept { return m_slabs.size(); }
    /// Bytes of all slabs together.
    size_t getReservedBytes() const noexcept;

private:
    struct Slab
    {
        std::byte* memory;
        size_t bytes;
        /// Mapped on its own (released with munmap) rather than taken from the heap.
        bool mapped;
    };

    void addSlab();
    void release(const Slab& slab) noexcept;

    std::vector<Slab> m_slabs;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    size_t m_chunkBytes;
    size_t m_alignment;
    size_t m_chunkCount = 0;
};

} // namespace Tarn::Kiln
