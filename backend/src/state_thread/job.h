#pragma once
// A job: one operation that the state thread runs with exclusive access to what it owns, then releases. What
// it owns is the back end, `Target`, which the layer that assembles the back end names; the state thread's
// own code reaches it only through the BackEnd interface. Made on any thread and sent by value; it must hold
// no reference into the target.

#include "backend/src/state_thread/channel.h"
#include "base/src/move_only_function.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace backend::state_thread
{

template <class Target> class Job
{
public:
    template <class Operation>
    requires(!std::is_same_v<std::remove_cvref_t<Operation>, Job> &&
             std::invocable<std::decay_t<Operation>&, Target&>) Job(Operation&& operation)
        : operation_(std::forward<Operation>(operation))
    {
    }

    Job(Job&&) noexcept = default;
    Job& operator=(Job&&) noexcept = default;

    // State thread. Runs the operation once and releases it, with its captures, before returning.
    void run(Target& target) &&
    {
        auto operation = std::move(operation_);
        operation(target);
    }

private:
    base::MoveOnlyFunction<void(Target&)> operation_;
};

// The ends of the job channel. An absent job is the stop message.
template <class Target> using JobMessage = std::optional<Job<Target>>;
template <class Target> using JobSender = Sender<JobMessage<Target>>;
template <class Target> using JobReceiver = Receiver<JobMessage<Target>>;

} // namespace backend::state_thread
