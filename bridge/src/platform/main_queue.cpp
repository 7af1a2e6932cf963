/*
 * Runs the wake callback, the closures and the destructors of dropped closures outside the mutex,
 * so each of them may push again without deadlock.
 */
#include "bridge/src/platform/main_queue.h"

#include <string>

namespace bridge::platform
{

base::Result<void> MainQueue::push(std::function<void()> closure)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return base::fail_message(std::string(text::loop_ended));
        queued_.push_back(std::move(closure));
        wake = !wake_pending_;
        wake_pending_ = true;
    }
    if (wake)
        wake_();
    return {};
}

void MainQueue::drain()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(queued_);
        // Cleared under the same lock as the swap: a concurrent push either lands in this batch or
        // asks for a new wake.
        wake_pending_ = false;
    }
    for (auto& closure : batch)
        closure();
}

void MainQueue::close()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queued_);
    }
    // Destroyed outside the lock: a closure's captures may post again on their way out.
}

} // namespace bridge::platform
