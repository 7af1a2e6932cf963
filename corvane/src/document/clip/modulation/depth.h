#pragma once
// How far a modulation depth of a numeric parameter may reach: stated outright by the parameter or derived
// from its span. Plain values, any thread.

#include <cstdint>

namespace corvane::document::clip::modulation
{

// Both ends included.
struct DepthRange
{
    float lower;
    float upper;

    friend constexpr bool operator==(const DepthRange&, const DepthRange&) = default;
};

enum class DepthBoundOrigin : std::uint8_t
{
    // The parameter states its bound.
    stated,
    // Derived from the parameter's span.
    derived,
};

struct DepthBound
{
    DepthRange range;
    DepthBoundOrigin origin;

    friend constexpr bool operator==(const DepthBound&, const DepthBound&) = default;
};

// -(b - a)..=(b - a) for the span a..=b, where a and b are base-2 logarithms of `min` and `max` on a
// logarithmic scale, so that such a depth counts octaves. A reversed (or NaN) span is a broken compiled-in
// table and stops with "a depth bound derives from an ordered span, not <a>..=<b>".
DepthBound derive_depth_bound(float min, float max, bool logarithmic) noexcept;

} // namespace corvane::document::clip::modulation
