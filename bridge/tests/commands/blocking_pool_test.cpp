#include "bridge/src/commands/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>

namespace commands_blocking_pool_test
{

using bridge::commands::BlockingPool;

TEST(BlockingPool, RunsTasksOnSeveralWorkersAtOnce)
{
    BlockingPool pool(2);
    // Each task waits for the other: with one worker between them, neither would end.
    std::latch both(2);
    std::atomic<int> ran = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pool.submit(
            [&]
            {
                both.arrive_and_wait();
                ++ran;
            }));
    pool.drain();
    EXPECT_EQ(ran.load(), 2);
}

TEST(BlockingPool, DrainRunsWhatIsQueuedThenReleasesLaterTasksUnrun)
{
    BlockingPool pool(1);
    std::atomic<int> ran = 0;
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(pool.submit([&] { ++ran; }));
    pool.drain();
    EXPECT_EQ(ran.load(), 100);

    auto held = std::make_shared<int>(0);
    EXPECT_FALSE(pool.submit([held, &ran] { ++ran; }));
    EXPECT_EQ(held.use_count(), 1);
    pool.drain();
    EXPECT_EQ(ran.load(), 100);
}

TEST(BlockingPool, AMovedPoolKeepsItsWorkers)
{
    BlockingPool pool(1);
    BlockingPool moved(std::move(pool));
    std::atomic<int> ran = 0;
    ASSERT_TRUE(moved.submit([&] { ++ran; }));
    moved.drain();
    EXPECT_EQ(ran.load(), 1);
}

} // namespace commands_blocking_pool_test
