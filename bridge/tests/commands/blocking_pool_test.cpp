#include "bridge/src/commands/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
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

TEST(BlockingPool, ATaskThatDropsTheLastOwnerDrainsThePoolOnItsOwnWorker)
{
    // Held by the tasks too, since the test may see them done before their worker lets go of them.
    struct Signals
    {
        std::promise<void> owner_left;
        std::promise<void> released;
        std::promise<void> later_ran;
    };
    for (const std::size_t workers : {std::size_t{1}, std::size_t{3}})
    {
        auto signals = std::make_shared<Signals>();
        auto pool = std::make_shared<BlockingPool>(workers);
        ASSERT_TRUE(pool->submit(
            [owner = pool, signals]() mutable
            {
                signals->owner_left.get_future().wait();
                owner.reset();
                signals->released.set_value();
            }));
        // Queued before the drain, so it runs even though the draining worker is not waited for.
        ASSERT_TRUE(pool->submit([signals] { signals->later_ran.set_value(); }));
        pool.reset();
        signals->owner_left.set_value();
        EXPECT_EQ(signals->released.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready)
            << workers;
        EXPECT_EQ(signals->later_ran.get_future().wait_for(std::chrono::seconds(10)),
                  std::future_status::ready)
            << workers;
    }
}

} // namespace commands_blocking_pool_test
