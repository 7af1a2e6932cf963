#pragma once
// How one source acts on a target: it switches a bool target, or its signal, scaled by a depth in the
// target's own units (octaves on a logarithmic parameter), is added to a numeric one. Plain value.

#include <variant>

namespace corvane::document::clip::modulation
{

struct ModulationMapping
{
    // Tagged "bool".
    struct Bool
    {
        friend constexpr bool operator==(const Bool&, const Bool&) = default;
    };
    // Tagged "number".
    struct Number
    {
        float depth;
        friend constexpr bool operator==(const Number&, const Number&) = default;
    };

    std::variant<Bool, Number> value;

    friend constexpr bool operator==(const ModulationMapping&, const ModulationMapping&) = default;
};

} // namespace corvane::document::clip::modulation
