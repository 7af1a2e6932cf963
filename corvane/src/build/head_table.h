#pragma once
// How long a clip plays before its body starts, known when the build runs or computed at run time by a head
// function of the module; and the table holding it for every clip compiled so far. Plain values; build
// thread.

#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <variant>
#include <vector>

namespace corvane::build
{

struct HeadDuration
{
    // A head function whose result has no known upper bound.
    struct Unbounded
    {
        // Positions in the clip's input order of the inputs the function takes after its four fixed
        // parameters, in the order it first used them.
        std::vector<std::uint64_t> inputs;
        tarnel::hir::FunctionId function;
        friend bool operator==(const Unbounded&, const Unbounded&) = default;
    };
    // A head function whose every result is at most `bound`.
    struct Bounded
    {
        double bound = 0.0; // seconds
        std::vector<std::uint64_t> inputs;
        tarnel::hir::FunctionId function;
        friend bool operator==(const Bounded&, const Bounded&) = default;
    };
    struct Zero
    {
        friend bool operator==(const Zero&, const Zero&) = default;
    };
    struct Fixed
    {
        double seconds = 0.0;
        friend bool operator==(const Fixed&, const Fixed&) = default;
    };

    // In tag order.
    std::variant<Unbounded, Bounded, Zero, Fixed> value = Zero{};

    // The head function's input positions; null for Zero and Fixed.
    const std::vector<std::uint64_t>* function_inputs() const noexcept;
    // The head function; none for Zero and Fixed.
    std::optional<tarnel::hir::FunctionId> function() const noexcept;

    friend bool operator==(const HeadDuration&, const HeadDuration&) = default;
};

struct HeadEntry
{
    HeadDuration head;
    // The clip takes no time and makes no sound; its head is then Zero.
    bool plays_nothing = false;

    friend bool operator==(const HeadEntry&, const HeadEntry&) = default;
};

using HeadTable = std::unordered_map<document::ClipId, HeadEntry>;

} // namespace corvane::build
