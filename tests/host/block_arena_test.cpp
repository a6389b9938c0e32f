#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game_objects_serialization/host/framework/block_arena.h"

namespace block_arena_test
{

using Tarn::Kiln::BlockArena;

std::uintptr_t address(const std::byte* chunk)
{
    return reinterpret_cast<std::uintptr_t>(chunk);
}

TEST(BlockArena, Chunks_AreAlignedApartAndWritableWhole)
{
    struct Case
    {
        size_t chunkBytes;
        size_t alignment;
        size_t spacing;
    };
    for (const Case& c : {Case{100, 64, 128}, Case{1, 8, 8}, Case{1600, 64, 1600}, Case{4096, 4096, 4096}})
    {
        SCOPED_TRACE(c.chunkBytes);
        BlockArena arena(c.chunkBytes, c.alignment);
        EXPECT_EQ(arena.getChunkBytes(), c.spacing);
        std::vector<std::byte*> chunks;
        for (int i = 0; i < 100; ++i)
        {
            std::byte* chunk = arena.allocate();
            EXPECT_EQ(address(chunk) % c.alignment, 0u);
            // The whole chunk is the caller's (the sanitizers tell a short one).
            std::memset(chunk, i, c.spacing);
            chunks.push_back(chunk);
        }
        for (size_t i = 0; i < chunks.size(); ++i)
        {
            EXPECT_EQ(chunks[i][0], std::byte(i)) << "chunk " << i << " was overwritten";
            EXPECT_EQ(chunks[i][c.spacing - 1], std::byte(i)) << "chunk " << i << " was overwritten";
        }
        EXPECT_EQ(arena.getChunkCount(), 100u);
    }
}

TEST(BlockArena, Slabs_DoubleTheCapacity)
{
    BlockArena arena(128, 64);
    EXPECT_EQ(arena.getSlabCount(), 0u);
    EXPECT_EQ(arena.getReservedBytes(), 0u);
    // Slabs of 1, 1, 2, 4, ... chunks: 2^k chunks take k + 1 slabs and fill them exactly.
    const std::vector<std::pair<size_t, size_t>> expected = {{1, 1}, {2, 2}, {3, 3}, {4, 3},
                                                             {5, 4}, {8, 4}, {9, 5}, {1024, 11}};
    size_t made = 0;
    for (const auto& [chunks, slabs] : expected)
    {
        while (made < chunks)
        {
            arena.allocate();
            ++made;
        }
        EXPECT_EQ(arena.getSlabCount(), slabs) << chunks << " chunks";
    }
    EXPECT_EQ(arena.getReservedBytes(), 1024u * 128u);
}

TEST(BlockArena, SlabOfAHugePageOrMore_IsWholeHugePagesAtAHugePageBoundary)
{
    // Chunks of 1 MiB: slabs of 1, 1 and 2 chunks, the third being a huge page.
    constexpr size_t MIB = size_t{1} << 20;
    BlockArena arena(MIB, 64);
    arena.allocate();
    arena.allocate();
    std::byte* third = arena.allocate();
    std::memset(third, 1, 2 * MIB);
    EXPECT_EQ(arena.getSlabCount(), 3u);
#if defined(__linux__)
    EXPECT_EQ(address(third) % BlockArena::HUGE_PAGE, 0u);
#endif
    // Chunks of 1.5 MiB: the third slab (3 MiB) grows to two huge pages, room for a fourth chunk.
    BlockArena rounded(3 * MIB / 2, 64);
    for (int i = 0; i < 4; ++i)
    {
        std::memset(rounded.allocate(), 2, 3 * MIB / 2);
    }
    EXPECT_EQ(rounded.getSlabCount(), 3u);
    EXPECT_EQ(rounded.getReservedBytes(), 3 * MIB + 2 * BlockArena::HUGE_PAGE);
}

} // namespace block_arena_test
