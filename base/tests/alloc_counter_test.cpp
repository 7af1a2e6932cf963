/*
 * Allocates and frees known pieces of memory and compares the per-thread counts with them. The
 * guards' failures are caught through gtest-spi, so a guard that reports one lets its test pass.
 */
#include "base/testing/alloc_counter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace alloc_counter_test
{

TEST(AllocationCounter, CountsEveryOperatorNewOnThisThread)
{
    vessik_testing::ScopedAllocationCounter counter;
    auto a = std::make_unique<int>(1);
    std::vector<double> b(100);
    auto c = std::make_unique<int[]>(4);
    EXPECT_EQ(counter.count(), 3u);
}

TEST(AllocationCounter, ForbidFailsTheTestOnAllocation)
{
    EXPECT_NONFATAL_FAILURE(
        {
            vessik_testing::ScopedForbidAllocation forbid;
            auto p = std::make_unique<int>(5);
        },
        "allocated on a path that must not allocate");
}

TEST(DeallocationCounter, CountsEveryFreeButNotNull)
{
    auto a = std::make_unique<int>(1);
    std::vector<double> b(100);
    int* none = nullptr;
    const std::uint64_t before = vessik_testing::thread_deallocation_count();
    a.reset();
    b = std::vector<double>();
    delete none;
    // The int and the old vector buffer make two; the empty temporary has no buffer to free.
    EXPECT_EQ(vessik_testing::thread_deallocation_count() - before, 2u);
    // p is made before the guard, so its reset is what the guard sees.
    EXPECT_NONFATAL_FAILURE(
        {
            auto p = std::make_unique<int>(5);
            vessik_testing::ScopedForbidDeallocation forbid;
            p.reset();
        },
        "freed memory on a path that must not free");
}

} // namespace alloc_counter_test
