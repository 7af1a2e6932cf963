#pragma once
// The managed slot of the back end's state thread: filled by set-up, emptied by the exit event, which stops
// the thread. Any thread; the lock is held only to put the thread in or take it out.

#include "backend/src/state_thread/state_thread.h"

#include <mutex>
#include <optional>

namespace bridge::startup
{

class StateThreadSlot
{
public:
    explicit StateThreadSlot(std::optional<backend::state_thread::StateThread> thread)
        : thread_(std::move(thread))
    {
    }
    // Only for registering, before any other thread sees it.
    StateThreadSlot(StateThreadSlot&& other) noexcept : thread_(std::move(other.thread_)) {}

    // The thread, leaving the slot empty; none when it is empty already.
    std::optional<backend::state_thread::StateThread> take();

private:
    std::mutex mutex_;
    std::optional<backend::state_thread::StateThread> thread_;
};

} // namespace bridge::startup
