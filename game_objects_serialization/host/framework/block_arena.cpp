#include "game_objects_serialization/host/framework/block_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace Tarn::Kiln
{

namespace
{
constexpr size_t roundUp(size_t value, size_t unit) noexcept
{
    return (value + unit - 1) / unit * unit;
}

#if defined(__linux__)
/// `bytes` (a multiple of the huge page) mapped at a huge-page boundary and advised to be backed
/// by huge pages; null when the system has no such mapping to give.
std::byte* mapHugeAligned(size_t bytes) noexcept
{
    // Over-map by one huge page and unmap what lies outside the aligned stretch.
    const size_t mapped = bytes + BlockArena::HUGE_PAGE;
    void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
    {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t aligned = roundUp(start, BlockArena::HUGE_PAGE);
    if (aligned != start)
    {
        munmap(address, aligned - start);
    }
    const std::uintptr_t end = start + mapped;
    if (end != aligned + bytes)
    {
        munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    }
    // Only advice: without transparent huge pages the slab is backed by ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<std::byte*>(aligned);
}
#endif
} // namespace

BlockArena::BlockArena(size_t chunkBytes, size_t alignment)
    : m_chunkBytes(roundUp(std::max<size_t>(chunkBytes, 1), alignment)), m_alignment(alignment)
{
}

BlockArena::~BlockArena()
{
    for (const Slab& slab : m_slabs)
    {
        release(slab);
    }
}

size_t BlockArena::getReservedBytes() const noexcept
{
    size_t bytes = 0;
    for (const Slab& slab : m_slabs)
    {
        bytes += slab.bytes;
    }
    return bytes;
}

void BlockArena::addSlab()
{
    // As many chunks as handed out so far (one at first), so the capacity doubles.
    const size_t chunks = std::max<size_t>(m_chunkCount, 1);
    size_t bytes = chunks > MAX_SLAB / m_chunkBytes ? std::max(m_chunkBytes, MAX_SLAB) : chunks * m_chunkBytes;
    m_slabs.reserve(m_slabs.size() + 1);
    std::byte* memory = nullptr;
    bool mapped = false;
#if defined(__linux__)
    if (bytes >= HUGE_PAGE)
    {
        // Whole huge pages: the rounding only adds chunks.
        bytes = roundUp(bytes, HUGE_PAGE);
        memory = mapHugeAligned(bytes);
        mapped = memory != nullptr;
    }
#endif
    if (!memory)
    {
        memory = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{m_alignment}));
    }
    m_slabs.push_back(Slab{memory, bytes, mapped});
    m_next = memory;
    m_end = memory + bytes / m_chunkBytes * m_chunkBytes;
}

void BlockArena::release(const Slab& slab) noexcept
{
#if defined(__linux__)
    if (slab.mapped)
    {
        munmap(slab.memory, slab.bytes);
        return;
    }
#endif
    ::operator delete (slab.memory, std::align_val_t{m_alignment});
}

} // namespace Tarn::Kiln
