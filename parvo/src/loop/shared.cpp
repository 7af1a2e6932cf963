// The worker's signal and taking the running stream out of the state slot.

#include "parvo/src/loop/shared.h"

namespace parvo::loop
{

void WorkerSignal::wake() noexcept
{
    // Release: what was pushed before the wake is visible to the pass it starts; pairs with park's acquire.
    if (state_.exchange(woken, std::memory_order_acq_rel) == parked)
        state_.notify_one();
}

void WorkerSignal::park() noexcept
{
    std::uint32_t expected = idle;
    // A wake since the last return leaves `woken`, and the exchange fails: no wait.
    if (state_.compare_exchange_strong(expected, parked, std::memory_order_acq_rel,
                                       std::memory_order_acquire))
        state_.wait(parked, std::memory_order_acquire);
    // Acquire: pairs with wake's exchange. A wake after this point makes the next park return at once.
    state_.exchange(idle, std::memory_order_acquire);
}

std::optional<RunningStream> AudioLoopShared::take_slot(std::optional<std::uint64_t> serial)
{
    std::lock_guard lock(state_lock);
    if (!state || (serial && state->serial != *serial))
        return std::nullopt;
    std::optional<RunningStream> taken = std::move(state);
    state.reset();
    return taken;
}

} // namespace parvo::loop
