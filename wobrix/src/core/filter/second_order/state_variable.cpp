// State-variable filter coefficients. Audio thread.

#include "wobrix/src/core/filter/second_order/state_variable.h"

#include "base/src/stop.h"

#include <bit>
#include <cmath>

namespace wobrix::core::filter::second_order
{

void SvfCoefficients::compute(FilterMode mode, float normalized_cutoff, float q) noexcept
{
    if (!(normalized_cutoff > 0.0f && normalized_cutoff < 0.5f))
        base::fatal_stop("Normalized cutoff must be in (0, 0.5)");

    float g = std::tan(3.1415927f * normalized_cutoff);
    k = 1.0f / q;
    a1 = 1.0f / (g * (g + k) + 1.0f);
    a2 = g * a1;
    a3 = g * a2;
    switch (mode)
    {
    case FilterMode::low_pass:
        m0 = 0.0f, m1 = 0.0f, m2 = 1.0f;
        break;
    case FilterMode::high_pass:
        m0 = 1.0f, m1 = -k, m2 = -1.0f;
        break;
    case FilterMode::band_pass:
        m0 = 0.0f, m1 = k, m2 = 0.0f;
        break;
    case FilterMode::notch:
        m0 = 1.0f, m1 = -k, m2 = 0.0f;
        break;
    }
    has_cached_ = true;
    cached_mode_ = mode;
    cached_cutoff_bits_ = std::bit_cast<std::uint32_t>(normalized_cutoff);
    cached_q_bits_ = std::bit_cast<std::uint32_t>(q);
}

} // namespace wobrix::core::filter::second_order
