#pragma once
// A move-only owner of any callable: boxed operations that capture move-only state (subscriptions, channel
// ends, unique pointers), which std::function cannot hold; g++ 12 has no std::move_only_function. Making one
// allocates; calling one does not.

#include "base/src/stop.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base
{

template <class Signature> class MoveOnlyFunction;

template <class R, class... Args> class MoveOnlyFunction<R(Args...)>
{
public:
    MoveOnlyFunction() noexcept = default;
    MoveOnlyFunction(std::nullptr_t) noexcept {}

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, MoveOnlyFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) MoveOnlyFunction(F&& callable)
        : callable_(std::make_unique<Held<std::decay_t<F>>>(std::forward<F>(callable)))
    {
    }

    MoveOnlyFunction(MoveOnlyFunction&&) noexcept = default;
    MoveOnlyFunction& operator=(MoveOnlyFunction&&) noexcept = default;

    explicit operator bool() const noexcept { return callable_ != nullptr; }

    // Calling an empty function stops the program.
    R operator()(Args... args)
    {
        check(callable_ != nullptr, "base::MoveOnlyFunction: called while empty");
        return callable_->call(std::forward<Args>(args)...);
    }

private:
    struct Callable
    {
        virtual ~Callable() = default;
        virtual R call(Args&&... args) = 0;
    };

    template <class F> struct Held final : Callable
    {
        template <class G> explicit Held(G&& g) : callable(std::forward<G>(g)) {}
        R call(Args&&... args) override
        {
            if constexpr (std::is_void_v<R>)
                std::invoke(callable, std::forward<Args>(args)...);
            else
                return std::invoke(callable, std::forward<Args>(args)...);
        }
        F callable;
    };

    std::unique_ptr<Callable> callable_;
};

} // namespace base
