#include "base/src/thread_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace thread_clock_test
{

using namespace std::chrono_literals;

// The clock counts the thread's work and not its waits: a sleep adds next to nothing, a busy loop adds about
// its length (less when the thread loses its core to other work).
TEST(ThreadCpuClock, CountsWorkNotWaits)
{
    const base::ThreadCpuClock::time_point before_sleep = base::ThreadCpuClock::now();
    std::this_thread::sleep_for(100ms);
    const base::ThreadCpuClock::duration slept = base::ThreadCpuClock::now() - before_sleep;
    EXPECT_LT(slept, 20ms);

    const base::ThreadCpuClock::time_point before_work = base::ThreadCpuClock::now();
    const std::chrono::steady_clock::time_point wall_start = std::chrono::steady_clock::now();
    volatile unsigned sink = 0;
    while (std::chrono::steady_clock::now() - wall_start < 50ms)
        sink = sink + 1;
    const base::ThreadCpuClock::duration worked = base::ThreadCpuClock::now() - before_work;
    EXPECT_GT(worked, 1ms);
    EXPECT_LE(worked, std::chrono::steady_clock::now() - wall_start);
}

} // namespace thread_clock_test
