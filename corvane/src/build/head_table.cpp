// Head durations.

#include "corvane/src/build/head_table.h"

namespace corvane::build
{

// Both accessors answer for the same two alternatives, Unbounded and Bounded, so input positions
// are present exactly when a function is.
const std::vector<std::uint64_t>* HeadDuration::function_inputs() const noexcept
{
    // The pointer refers into the variant and dangles once value changes to another alternative.
    if (const auto* unbounded = std::get_if<Unbounded>(&value))
        return &unbounded->inputs;
    if (const auto* bounded = std::get_if<Bounded>(&value))
        return &bounded->inputs;
    return nullptr;
}

std::optional<tarnel::hir::FunctionId> HeadDuration::function() const noexcept
{
    if (const auto* unbounded = std::get_if<Unbounded>(&value))
        return unbounded->function;
    if (const auto* bounded = std::get_if<Bounded>(&value))
        return bounded->function;
    return std::nullopt;
}

} // namespace corvane::build
