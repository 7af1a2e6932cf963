#include "base/testing/alloc_counter.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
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

} // namespace
