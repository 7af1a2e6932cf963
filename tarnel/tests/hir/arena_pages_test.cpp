#include "tarnel/src/hir/arena_pages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace hir_arena_pages_test
{

using tarnel::hir::prepare_arena;

constexpr std::size_t page = 4096;

// Whether each page of [begin, begin + bytes) is resident.
std::vector<bool> resident(void* begin, std::size_t bytes)
{
    std::vector<unsigned char> flags((bytes + page - 1) / page);
    EXPECT_EQ(mincore(begin, bytes, flags.data()), 0);
    std::vector<bool> result;
    for (unsigned char flag : flags)
        result.push_back((flag & 1) != 0);
    return result;
}

// The hint keeps what a block holds, whatever the block's bounds and size: a wrong advice (one that drops
// pages) would read back zeros.
TEST(PrepareArena, KeepsTheBytesOfEveryBlock)
{
    const struct
    {
        const char* name;
        std::size_t offset;
        std::size_t bytes;
    } cases[] = {
        {"a few bytes", 3, 100},
        {"under the smallest block it maps", 0, 8 * page - 1},
        {"unaligned, many pages", 123, 40 * page + 17},
        {"several huge pages", 5, (std::size_t{9} << 20) + 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> block(c.offset + c.bytes);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 1);
        prepare_arena(block.data() + c.offset, c.bytes);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < block.size(); ++i)
            changed += block[i] != static_cast<unsigned char>(i * 7 + 1) ? 1 : 0;
        EXPECT_EQ(changed, 0u);
    }
}

// A fresh block's whole pages are mapped before anything writes them, and only those: the partial pages at
// its ends and the memory around it stay as they were.
TEST(PrepareArena, MapsTheWholePagesOfAFreshBlock)
{
    constexpr std::size_t pages = 64;
    void* mapping = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    auto* bytes = static_cast<unsigned char*>(mapping);
    // Kernels before 5.14 do not map on request: the hint then does nothing, which the build tolerates.
    if (madvise(bytes + (pages - 1) * page, page, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
    {
        munmap(mapping, pages * page);
        GTEST_SKIP() << "this kernel does not map pages on request";
    }
    // From the middle of page 8 to the middle of page 40: pages 9 to 39 are whole.
    prepare_arena(bytes + 8 * page + 100, 32 * page);
    const std::vector<bool> now = resident(mapping, (pages - 1) * page);
    for (std::size_t i = 0; i < now.size(); ++i)
        EXPECT_EQ(now[i], i >= 9 && i < 40) << "page " << i;
    // What the pages hold is what fresh memory holds.
    std::size_t nonzero = 0;
    for (std::size_t i = 9 * page; i < 40 * page; ++i)
        nonzero += bytes[i] != 0 ? 1 : 0;
    EXPECT_EQ(nonzero, 0u);
    munmap(mapping, pages * page);
}

// A block of a few pages is left to fault as it is written: a call would cost more than it saves.
TEST(PrepareArena, LeavesASmallBlockAlone)
{
    constexpr std::size_t pages = 16;
    void* mapping = mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapping, MAP_FAILED);
    prepare_arena(mapping, 7 * page);
    for (bool page_resident : resident(mapping, pages * page))
        EXPECT_FALSE(page_resident);
    munmap(mapping, pages * page);
}

} // namespace hir_arena_pages_test
