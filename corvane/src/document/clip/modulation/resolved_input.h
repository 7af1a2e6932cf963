#pragma once
// One input declaration in the form the clip view shows: its kind, default, range and the modulation depth
// bound it offers, resolved from the declaration's span where it asks for that. Plain values.

#include "corvane/src/document/clip/io/core_input_spec.h"
#include "corvane/src/document/value_kind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane::document::clip::modulation
{

struct ResolvedDepth
{
    float lo = 0.0f;
    float hi = 0.0f;
    float start_depth = 0.0f;

    friend bool operator==(const ResolvedDepth&, const ResolvedDepth&) = default;
};

struct ResolvedInput
{
    std::string name;
    ValueKind kind = ValueKind::bool_;
    // Meaningful for a bool input.
    bool bool_default = false;
    // The integer or decimal default; meaningful for a number input (a bool input holds integer 0).
    std::variant<std::int32_t, float> default_value;
    // An integer bound as a float.
    std::optional<float> min;
    std::optional<float> max;
    // Carried from a decimal declaration only.
    std::optional<std::pair<float, float>> drag;
    // Absent for a bool input, a declaration without a depth bound, and a bound from a span that lacks an
    // end.
    std::optional<ResolvedDepth> depth;

    friend bool operator==(const ResolvedInput&, const ResolvedInput&) = default;
};

// The depth a bound offers over the declared range: a stated bound as it is, a bound from the span when both
// ends are declared (a reversed span stops as `derive_depth_bound` does), otherwise none.
std::optional<ResolvedDepth> resolved_depth(const std::optional<io::DepthBound>& bound,
                                            std::optional<float> min, std::optional<float> max,
                                            float start_depth);

struct ModulationDepth
{
    // A bound from the span is [-(max - min), max - min] on the float ends; a reversed span stops with "a
    // depth bound derives from an ordered span, not <min>..=<max>". Unlike the declaration's own check, a
    // missing end leaves the depth absent.
    static ResolvedInput bound_of(const io::CoreInputSpec& declaration);
};

} // namespace corvane::document::clip::modulation
