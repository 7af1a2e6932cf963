#pragma once
// The one FIFO through which other threads reach the main thread: posted closures and deliveries to pages
// share it, so they run in the order they were queued. Any thread pushes; the main thread drains.

#include "base/src/result.h"

#include <deque>
#include <functional>
#include <mutex>

namespace bridge::platform
{

namespace text
{
inline constexpr std::string_view loop_ended = "the application's event loop has ended";
} // namespace text

// Whether an operation was refused because the loop has ended: expected while the program ends, when no
// window is left to tell.
inline bool refused_at_loop_end(const base::Error& error)
{
    return error.message == text::loop_ended;
}

class MainQueue
{
public:
    // `wake` asks the main loop to call drain(); it is called once per batch, from the pushing thread.
    explicit MainQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

    // Any thread. Refused once the queue is closed.
    [[nodiscard]] base::Result<void> push(std::function<void()> closure);
    // Main thread. Runs what was queued before the call, in order; closures queued meanwhile wait for the
    // next wake.
    void drain();
    // Main thread, once the loop has ended: later pushes are refused and queued closures are dropped unrun.
    void close();

private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::deque<std::function<void()>> queued_;
    bool wake_pending_ = false;
    bool closed_ = false;
};

} // namespace bridge::platform
