/*
 * Eight threads push numbered jobs into one queue and the test's own thread drains it afterwards,
 * which shows that each thread's order survives and that the whole backlog costs a single wake. A
 * second test closes a queue that still holds a job.
 */
#include "bridge/src/platform/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace platform_main_queue_test
{

TEST(MainQueue, KeepsEachThreadsOrderAndWakesOncePerBatch)
{
    std::atomic<int> wakes = 0;
    bridge::platform::MainQueue queue([&] { ++wakes; });
    // No lock guards this: the jobs that append to it run inside drain, on this thread, after the
    // pushing threads are joined.
    std::vector<std::pair<int, int>> ran;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread)
        threads.emplace_back(
            [&, thread]
            {
                for (int i = 0; i < 200; ++i)
                    ASSERT_TRUE(queue.push([&ran, thread, i] { ran.emplace_back(thread, i); }).ok());
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wakes.load(), 1);
    queue.drain();
    ASSERT_EQ(ran.size(), 1600u);
    std::vector<int> next(8, 0);
    for (const auto& [thread, i] : ran)
        EXPECT_EQ(i, next[static_cast<std::size_t>(thread)]++);

    // The drain emptied the queue, so the next push starts a new batch and wakes again.
    ASSERT_TRUE(queue.push([] {}).ok());
    EXPECT_EQ(wakes.load(), 2);
}

TEST(MainQueue, RefusesAndDropsOnceClosed)
{
    bridge::platform::MainQueue queue([] {});
    bool ran = false;
    ASSERT_TRUE(queue.push([&] { ran = true; }).ok());
    queue.close();
    queue.drain();
    EXPECT_FALSE(ran);
    auto refused = queue.push([] {});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, bridge::platform::text::loop_ended);
}

} // namespace platform_main_queue_test
