#pragma once
// The processor time the calling thread has used, as a std::chrono clock: what a piece of work costs on a
// shared machine, where the wall time also counts the time the thread waits for a core. Not for the audio
// thread: reading it is a system call.

#include <chrono>
#include <ctime>

namespace base
{

struct ThreadCpuClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
    }
};

} // namespace base
