/*
 * Exercises raw blocks and a vector allocator that treat sizes from one huge page up differently
 * from smaller ones. A block is filled with a seeded pattern, checked against the same seed and
 * freed with the size it was allocated with, so callers have to keep that size. One test reads the
 * kernel's own record of the mapping to see that large blocks were offered for huge pages, and the
 * last one drives a vector over the threshold and back.
 */
#include "wobrix/src/core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace core_huge_pages_test
{

using wobrix::core::allocate_huge_page_block;
using wobrix::core::free_huge_page_block;
using wobrix::core::huge_page_bytes;
using wobrix::core::HugePageAllocator;

std::uintptr_t address_of(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

// Fills a block with a pattern of its own and reads it back, so that a block shorter than asked or one that
// overlaps another shows.
void fill(void* block, std::size_t bytes, unsigned char seed)
{
    // The step of 7 is odd, so the pattern runs through all 256 byte values before it repeats:
    // seed 1 gives 1, 8, 15 and so on. Two seeds differ at every offset.
    auto* p = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}
bool holds_fill(const void* block, std::size_t bytes, unsigned char seed)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < bytes; ++i)
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

TEST(HugePageBlock, LargeBlocksStartOnAHugePageAndEverySizeHoldsItsBytes)
{
    const struct
    {
        const char* name;
        std::size_t bytes;
        bool large;
    } cases[] = {
        {"zero bytes", 0, false},
        {"one byte", 1, false},
        {"a page", 4096, false},
        {"just below a huge page", huge_page_bytes - 1, false},
        {"one huge page", huge_page_bytes, true},
        {"just above a huge page", huge_page_bytes + 1, true},
        {"several and a part", 5 * huge_page_bytes + 12345, true},
    };
    // Sizes are kept beside the pointers because freeing needs them.
    std::vector<std::pair<void*, std::size_t>> live;
    unsigned char seed = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* block = allocate_huge_page_block(c.bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(address_of(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        if (c.large)
        {
            EXPECT_EQ(address_of(block) % huge_page_bytes, 0u);
        }
        fill(block, c.bytes, seed++);
        live.emplace_back(block, c.bytes);
    }
    // All held at once: none overwrote another, and each (the empty one too) has an address of its own.
    for (std::size_t i = 0; i < live.size(); ++i)
        for (std::size_t j = i + 1; j < live.size(); ++j)
            EXPECT_NE(live[i].first, live[j].first)
                << live[i].second << " and " << live[j].second << " bytes";
    // Restarts the seeds, which match because the blocks are walked in the order they were filled.
    seed = 1;
    for (const auto& [block, bytes] : live)
    {
        EXPECT_TRUE(holds_fill(block, bytes, seed++)) << bytes << " bytes";
        free_huge_page_block(block, bytes);
    }
}

TEST(HugePageBlock, AllocatesAgainAfterFreeing)
{
    for (std::size_t bytes : {std::size_t{100}, 3 * huge_page_bytes + 1})
        for (int round = 0; round < 4; ++round)
        {
            void* block = allocate_huge_page_block(bytes);
            // The round is the seed, so bytes left over from an earlier round in a reused block
            // cannot pass the check.
            fill(block, bytes, static_cast<unsigned char>(round));
            EXPECT_TRUE(holds_fill(block, bytes, static_cast<unsigned char>(round)))
                << bytes << " bytes, round " << round;
            free_huge_page_block(block, bytes);
        }
}

// The madvise flags of the mapping that holds `address`, from /proc/self/smaps; empty when not found.
std::string vm_flags_at(std::uintptr_t address)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    // Tells whether the last mapping header read covers the address; the attribute lines below a
    // header belong to it.
    bool inside = false;
    while (std::getline(smaps, line))
    {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        // A header begins with two hexadecimal numbers joined by a dash. Attribute lines can begin
        // with a hex digit too, as AnonHugePages does, so the number alone does not decide.
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-')
            inside = begin <= address && address < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return {};
}

TEST(HugePageBlock, LargeBlocksAreOfferedToTransparentHugePages)
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    // The kernel puts the active choice in brackets. A file that cannot be opened gives an empty
    // string, which also skips the test.
    const std::string enabled{std::istreambuf_iterator<char>(setting), {}};
    if (enabled.find("[never]") != std::string::npos || enabled.empty())
        GTEST_SKIP() << "transparent huge pages are off here";
    const std::size_t bytes = 2 * huge_page_bytes + 100;
    void* block = allocate_huge_page_block(bytes);
    const std::string flags = vm_flags_at(address_of(block));
    // Looks at the last byte of the second huge page, so advice covering just the first one fails.
    // The 100 bytes after it are not checked.
    const std::string last_whole_page = vm_flags_at(address_of(block) + 2 * huge_page_bytes - 1);
    // The flags are copies by now; they had to be read while the block was still mapped.
    free_huge_page_block(block, bytes);
    EXPECT_NE(flags.find(" hg"), std::string::npos) << flags;
    EXPECT_NE(last_whole_page.find(" hg"), std::string::npos) << last_whole_page;
}

TEST(HugePageAllocator, VectorsGrowAndShrinkAcrossTheThreshold)
{
    // Each reallocation frees the old block with its own size, which takes the other path once the vector
    // crosses the threshold either way (the sanitizers catch a block freed as the wrong kind).
    std::vector<float, HugePageAllocator<float>> values;
    for (std::size_t i = 0; i < huge_page_bytes / sizeof(float) + 1000; ++i)
        values.push_back(static_cast<float>(i));
    EXPECT_EQ(address_of(values.data()) % huge_page_bytes, 0u);
    bool in_order = true;
    for (std::size_t i = 0; i < values.size(); ++i)
        in_order = in_order && values[i] == static_cast<float>(i);
    EXPECT_TRUE(in_order);
    // Shrinking the size alone keeps the large block; the next call asks for the move to a small
    // one.
    values.resize(10);
    values.shrink_to_fit();
    EXPECT_EQ(values, (std::vector<float, HugePageAllocator<float>>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

} // namespace core_huge_pages_test
