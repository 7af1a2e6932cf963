#pragma once
// A job: one operation that the state thread runs with exclusive access to the back end, then releases. Made
// on any thread and sent by value; it must hold no reference into Vessik.

#include "base/src/move_only_function.h"

#include <concepts>
#include <type_traits>
#include <utility>

namespace backend::vessik
{
class Vessik;
}

namespace backend::state_thread
{

class Job
{
public:
    template <class Operation>
    requires(!std::is_same_v<std::remove_cvref_t<Operation>, Job> &&
             std::invocable<std::decay_t<Operation>&, vessik::Vessik&>) Job(Operation&& operation)
        : operation_(std::forward<Operation>(operation))
    {
    }

    Job(Job&&) noexcept = default;
    Job& operator=(Job&&) noexcept = default;

    // State thread. Runs the operation once and releases it, with its captures, before returning.
    void run(vessik::Vessik& vessik) &&
    {
        auto operation = std::move(operation_);
        operation(vessik);
    }

private:
    base::MoveOnlyFunction<void(vessik::Vessik&)> operation_;
};

} // namespace backend::state_thread
