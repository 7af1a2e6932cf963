// Tests of the audio thread's bump arena: alignment, zeroing, chunk growth and reuse, no heap in steady
// state.

#include "tarnel/src/run/allocator.h"
#include "tarnel/src/run/block_buffer.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace run_arena_test
{

using tarnel::run::Arena;

bool is_aligned(const void* p, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(p) % alignment == 0;
}

TEST(Arena, AlignsEveryRequestAndKeepsThemApart)
{
    Arena arena(256);
    struct Placed
    {
        unsigned char* data;
        std::size_t size;
        unsigned char mark;
    };
    std::vector<Placed> placed;
    const std::size_t alignments[] = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const std::size_t sizes[] = {1, 3, 7, 64, 100, 300};
    unsigned char mark = 1;
    for (std::size_t alignment : alignments)
        for (std::size_t size : sizes)
        {
            SCOPED_TRACE(testing::Message() << "alignment " << alignment << ", size " << size);
            auto* p = static_cast<unsigned char*>(arena.allocate_bytes(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(is_aligned(p, alignment));
            std::memset(p, mark, size);
            placed.push_back({p, size, mark++});
        }
    // A later request never overwrote an earlier one, across chunk changes too.
    for (const Placed& p : placed)
        for (std::size_t i = 0; i < p.size; ++i)
            ASSERT_EQ(p.data[i], p.mark);
}

// A block buffer of a cache line or more starts on a line; a shorter one, or one of elements wider than a
// line, keeps its element alignment only, right after the request before it.
TEST(Arena, BlockBuffersOfALineOrMoreStartOnALine)
{
    struct Case
    {
        std::size_t bytes;
        std::size_t size;
        bool on_a_line;
    };
    const Case cases[] = {
        {64, 4, true},  {4096, 4, true}, {65, 1, true},     {64, 8, true},
        {63, 1, false}, {20, 4, false},  {128, 128, false},
    };
    for (const Case& c : cases)
        for (std::size_t before : {1, 3, 60, 64})
        {
            SCOPED_TRACE(testing::Message() << c.bytes << " bytes of " << c.size << " after " << before);
            Arena arena(1 << 13);
            auto* first = static_cast<unsigned char*>(arena.allocate_bytes(before, 128));
            std::memset(first, 0, before);
            auto* p = static_cast<unsigned char*>(tarnel::run::allocate_block_bytes(arena, c.bytes, c.size));
            std::memset(p, 0x5a, c.bytes);
            EXPECT_EQ(first[before - 1], 0) << "the buffer overlaps the request before it";
            if (c.on_a_line)
                EXPECT_TRUE(is_aligned(p, 64));
            else
            {
                EXPECT_TRUE(is_aligned(p, c.size));
                EXPECT_LT(static_cast<std::size_t>(p - (first + before)), c.size);
            }
        }
}

TEST(Arena, ZeroSizeRequestGivesAlignedNonNullAddress)
{
    Arena arena(64);
    for (std::size_t alignment : {1, 4, 8, 64})
    {
        void* p = arena.allocate_bytes(0, alignment);
        EXPECT_NE(p, nullptr);
        EXPECT_TRUE(is_aligned(p, alignment));
    }
    std::span<double> none = arena.allocate_zeroed<double>(0);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(none.data(), nullptr);
    EXPECT_TRUE(is_aligned(none.data(), alignof(double)));
    Arena empty(0);
    EXPECT_NE(empty.allocate<float>(0).data(), nullptr);
}

TEST(Arena, ZeroedAllocationIsZeroOnReusedMemory)
{
    Arena arena(4096);
    std::span<std::uint32_t> dirty = arena.allocate<std::uint32_t>(512);
    for (std::uint32_t& x : dirty)
        x = 0xdeadbeef;
    arena.reset();
    std::span<std::uint32_t> clean = arena.allocate_zeroed<std::uint32_t>(512);
    EXPECT_EQ(clean.data(), dirty.data()); // the same memory, handed out again
    for (std::uint32_t x : clean)
        ASSERT_EQ(x, 0u);
}

TEST(Arena, GrowsPastItsFirstChunkAndKeepsEveryChunkOnReset)
{
    Arena arena(1024);
    EXPECT_EQ(arena.capacity_bytes(), 1024u);
    std::span<float> first = arena.allocate_zeroed<float>(200);   // 800 bytes: fits
    std::span<float> second = arena.allocate_zeroed<float>(200);  // needs a second chunk
    std::span<float> huge = arena.allocate_zeroed<float>(100000); // larger than any chunk so far
    first[199] = 1.0f;
    second[0] = 2.0f;
    huge[99999] = 3.0f;
    EXPECT_EQ(first[199], 1.0f);
    EXPECT_EQ(second[0], 2.0f);
    std::size_t grown = arena.capacity_bytes();
    EXPECT_GE(grown, 1024u + 800u + 400000u);

    arena.reset();
    EXPECT_EQ(arena.capacity_bytes(), grown);
    vessik_testing::ScopedAllocationCounter counter;
    EXPECT_EQ(arena.allocate<float>(200).data(), first.data());
    EXPECT_EQ(arena.allocate<float>(200).data(), second.data());
    EXPECT_EQ(arena.allocate<float>(100000).data(), huge.data());
    EXPECT_EQ(counter.count(), 0u);
}

TEST(Arena, MovedArenaOwnsTheChunks)
{
    Arena source(512);
    int* p = source.allocate<int>(1).data();
    Arena target(std::move(source));
    EXPECT_EQ(target.capacity_bytes(), 512u);
    EXPECT_EQ(source.capacity_bytes(), 0u);
    target.reset();
    EXPECT_EQ(target.allocate<int>(1).data(), p);
}

// After one block of the largest requests, blocks of smaller mixed requests fit the same chunks: a request
// never ends later in the chunk walk than the largest one at the same position would.
TEST(Arena, SteadyStateMakesNoHeapAllocation)
{
    constexpr std::size_t per_block = 1000;
    constexpr std::size_t largest = 4096;
    constexpr std::size_t widest_alignment = 64;
    Arena arena(16 * 1024);
    for (std::size_t i = 0; i < per_block; ++i)
        arena.allocate_bytes(largest, widest_alignment);
    arena.reset();

    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> size(0, largest);
    std::uniform_int_distribution<int> alignment_shift(0, 6);
    std::size_t capacity = arena.capacity_bytes();
    std::uint64_t checksum = 0;
    {
        vessik_testing::ScopedForbidAllocation forbid;
        for (std::size_t block = 0; block < 1000; ++block)
        {
            for (std::size_t i = 0; i < per_block; ++i)
            {
                std::size_t alignment = std::size_t{1} << alignment_shift(random);
                auto* p = static_cast<unsigned char*>(arena.allocate_zeroed_bytes(size(random), alignment));
                checksum += reinterpret_cast<std::uintptr_t>(p) % alignment;
            }
            arena.reset();
        }
    }
    EXPECT_EQ(checksum, 0u);
    EXPECT_EQ(arena.capacity_bytes(), capacity);
}

// What follows a mark is free again once the arena rewinds to it: the same requests after the rewind get the
// same addresses, from the chunks grown after the mark and never from the heap, and what came before the mark
// keeps its bytes. The mark stands at the start, inside or at the very end of a chunk, in a later chunk, or
// before the arena had any chunk; the requests after it fit the mark's chunk or spill into one or two new
// ones.
TEST(Arena, RewindFreesWhatFollowsTheMarkAndKeepsItsChunks)
{
    struct Case
    {
        const char* name;
        std::size_t first_chunk;
        std::size_t before; // bytes taken before the mark
        std::vector<std::size_t> after;
    };
    const Case cases[] = {
        {"a mark at the start", 1024, 0, {100, 200, 300}},
        {"a mark inside the chunk", 1024, 512, {100, 200, 64}},
        {"requests spilling into a new chunk", 1024, 512, {400, 400, 400}},
        {"requests over two new chunks", 1024, 512, {1500, 3000, 100}},
        {"a mark at the very end of the chunk", 1024, 1024, {16, 16, 16}},
        {"a mark in a later chunk", 1024, 1500, {100, 1000, 2000}},
        {"a mark before the first chunk", 0, 0, {100, 2000, 100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena(c.first_chunk);
        auto* kept = static_cast<unsigned char*>(arena.allocate_bytes(c.before, 1));
        if (c.before != 0)
            std::memset(kept, 0x11, c.before);
        const Arena::Mark mark = arena.mark();
        std::vector<void*> taken;
        for (std::size_t bytes : c.after)
        {
            taken.push_back(arena.allocate_bytes(bytes, 64));
            std::memset(taken.back(), 0x22, bytes);
        }
        const std::size_t capacity = arena.capacity_bytes();
        for (int round = 0; round < 3; ++round)
        {
            SCOPED_TRACE(round);
            arena.rewind(mark);
            vessik_testing::ScopedAllocationCounter counter;
            for (std::size_t i = 0; i < c.after.size(); ++i)
                EXPECT_EQ(arena.allocate_bytes(c.after[i], 64), taken[i]) << "request " << i;
            EXPECT_EQ(counter.count(), 0u);
            EXPECT_EQ(arena.capacity_bytes(), capacity);
        }
        for (std::size_t i = 0; i < c.before; ++i)
            ASSERT_EQ(kept[i], 0x11) << "byte " << i << " before the mark";
    }
}

#if defined(__SANITIZE_ADDRESS__)
// Memory a rewind freed is reported when read, in the mark's own chunk right after the mark and in a chunk
// grown after it; what came before the mark, and what is handed out again, reads as before.
TEST(ArenaDeathTest, ReadingMemoryARewindFreedIsReported)
{
    struct Case
    {
        const char* name;
        std::size_t before; // bytes taken before the mark, in a chunk of 1024
        std::size_t after;  // bytes taken after it
        std::size_t read;   // the byte read after the rewind, from the first one taken after the mark
    };
    const Case cases[] = {
        {"right after the mark, inside a granule", 3, 8, 0},
        {"the last byte taken", 16, 100, 99},
        {"in a chunk grown after the mark", 512, 2000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Arena arena(1024);
        auto* kept = static_cast<unsigned char*>(arena.allocate_bytes(c.before, 1));
        std::memset(kept, 0x11, c.before);
        const Arena::Mark mark = arena.mark();
        auto* freed = static_cast<unsigned char*>(arena.allocate_bytes(c.after, 1));
        std::memset(freed, 0x22, c.after);
        arena.rewind(mark);
        const volatile unsigned char* read = freed + c.read;
        EXPECT_DEATH((void)*read, "use-after-poison");
        EXPECT_EQ(static_cast<const volatile unsigned char*>(kept)[c.before - 1], 0x11);
        auto* again = static_cast<unsigned char*>(arena.allocate_bytes(c.after, 1));
        ASSERT_EQ(again, freed);
        again[c.read] = 0x33;
        EXPECT_EQ(*read, 0x33);
    }
}
#endif

struct ArenaStopCase
{
    const char* name;
    void (*stop)();
    const char* message;
};

const ArenaStopCase arena_stop_cases[] = {
    {"ByteSizeOverflow", [] { Arena(64).allocate<std::uint64_t>(SIZE_MAX / 4); }, "^out of memory\n"},
    {"PaddedSizeOverflow", [] { Arena(64).allocate_bytes(SIZE_MAX - 2, 8); }, "^out of memory\n"},
    {"AlignmentNotPowerOfTwo", [] { Arena(64).allocate_bytes(8, 3); },
     "^arena alignment must be a power of two\n"},
};

TEST(ArenaDeathTest, StopsWithItsMessage)
{
    for (const ArenaStopCase& c : arena_stop_cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), c.message);
    }
}

} // namespace run_arena_test
