// Resolving a declaration into the clip view's form.

#include "corvane/src/document/clip/modulation/resolved_input.h"

#include "corvane/src/document/clip/modulation/depth.h"

namespace corvane::document::clip::modulation
{

namespace
{

// A float holds every integer exactly only up to 16777216 in magnitude; beyond that an end may be
// rounded, as 16777217 becomes 16777216.
std::optional<float> as_float(std::optional<std::int32_t> value)
{
    if (!value)
        return std::nullopt;
    return static_cast<float>(*value);
}

} // namespace

std::optional<ResolvedDepth> resolved_depth(const std::optional<io::DepthBound>& bound,
                                            std::optional<float> min, std::optional<float> max,
                                            float start_depth)
{
    if (!bound)
        return std::nullopt;
    // Tested before the ends are looked at, so a stated bound holds even for a declaration with no
    // range.
    if (const auto* within = std::get_if<io::DepthBound::Within>(&bound->value))
        return ResolvedDepth{within->lo, within->hi, start_depth};
    if (!min || !max)
        return std::nullopt;
    // The span is measured linearly, on the ends as declared: 2..=10 gives -8..=8. Both ends are
    // known to be present here, which makes the dereferences valid.
    const DepthRange range = derive_depth_bound(*min, *max, false).range;
    return ResolvedDepth{range.lower, range.upper, start_depth};
}

ResolvedInput ModulationDepth::bound_of(const io::CoreInputSpec& declaration)
{
    // The initializers go by position and must follow the field order of `ResolvedInput`. The
    // typed zero selects the integer alternative of the default.
    if (const auto* flag = std::get_if<io::BoolInput>(&declaration.value))
        return ResolvedInput{flag->name,   ValueKind::bool_, flag->default_value, std::int32_t{0},
                             std::nullopt, std::nullopt,     std::nullopt,        std::nullopt};
    if (const auto* integer = std::get_if<io::IntegerInput>(&declaration.value))
    {
        // Converted once, so that the range shown and the depth derived from it rest on the same
        // floats.
        const std::optional<float> min = as_float(integer->min());
        const std::optional<float> max = as_float(integer->max());
        return ResolvedInput{integer->name(),
                             ValueKind::integer,
                             false,
                             integer->default_value(),
                             min,
                             max,
                             std::nullopt,
                             resolved_depth(integer->depth_bound(), min, max, integer->start_depth())};
    }
    // Whatever is neither bool nor integer must be a number here: `std::get` throws on any other
    // alternative, so a further kind of declaration needs its own branch above.
    const io::NumberInput& number = std::get<io::NumberInput>(declaration.value);
    return ResolvedInput{
        number.name(),
        ValueKind::decimal,
        false,
        number.default_value(),
        number.min(),
        number.max(),
        number.drag(),
        resolved_depth(number.depth_bound(), number.min(), number.max(), number.start_depth())};
}

} // namespace corvane::document::clip::modulation
