#include "bridge/src/startup/state_thread_slot.h"

namespace bridge::startup
{

std::optional<backend::state_thread::StateThread> StateThreadSlot::take()
{
    std::optional<backend::state_thread::StateThread> taken;
    std::lock_guard lock(mutex_);
    if (thread_)
    {
        taken.emplace(std::move(*thread_));
        // The moved-from thread holds no sender: releasing it stops nothing.
        thread_.reset();
    }
    return taken;
}

} // namespace bridge::startup
