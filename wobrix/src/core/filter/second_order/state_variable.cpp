// State-variable filter coefficients. Audio thread.

#include "wobrix/src/core/filter/second_order/state_variable.h"

#include "base/src/stop.h"

#include <bit>
#include <cmath>

namespace wobrix::core::filter::second_order
{

SvfCoefficients SvfCoefficients::computed(FilterMode mode, float normalized_cutoff, float q) noexcept
{
    // Stated as a negated range so that a NaN cutoff stops too.
    if (!(normalized_cutoff > 0.0f && normalized_cutoff < 0.5f))
        base::fatal_stop("Normalized cutoff must be in (0, 0.5)");

    SvfCoefficients c;
    // The tangent maps the cutoff to g: 0.25 gives about 1, and with q = 1 then a1, a2 and a3 are
    // each about 1/3.
    float g = std::tan(3.1415927f * normalized_cutoff);
    c.k = 1.0f / q;
    c.a1 = 1.0f / (g * (g + c.k) + 1.0f);
    c.a2 = g * c.a1;
    c.a3 = g * c.a2;
    switch (mode)
    {
    case FilterMode::low_pass:
        c.m0 = 0.0f, c.m1 = 0.0f, c.m2 = 1.0f;
        break;
    case FilterMode::high_pass:
        c.m0 = 1.0f, c.m1 = -c.k, c.m2 = -1.0f;
        break;
    case FilterMode::band_pass:
        c.m0 = 0.0f, c.m1 = c.k, c.m2 = 0.0f;
        break;
    // The low-pass and high-pass weights added: (0, 0, 1) + (1, -k, -1) = (1, -k, 0).
    case FilterMode::notch:
        c.m0 = 1.0f, c.m1 = -c.k, c.m2 = 0.0f;
        break;
    }
    c.has_cached_ = true;
    c.cached_mode_ = mode;
    // As bit patterns, a NaN q equals itself, which it would not as a float.
    c.cached_cutoff_bits_ = std::bit_cast<std::uint32_t>(normalized_cutoff);
    c.cached_q_bits_ = std::bit_cast<std::uint32_t>(q);
    return c;
}

} // namespace wobrix::core::filter::second_order
