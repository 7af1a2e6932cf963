// The position-following LFO phase step. Audio thread.

#include "corvane/src/ops/lfo.h"

#include <cmath>

namespace corvane::ops
{

double LfoPhase::step(double increment, double position) noexcept
{
    double x = started ? increment * (position - last_position) + phase : increment * position;
    // x − floor(x) of a NaN or an infinity is NaN, which would stay in the phase for good.
    if (!std::isfinite(x)) [[unlikely]]
        return phase;
    phase = x - std::floor(x);
    started = true;
    last_position = position;
    return phase;
}

void LfoPhase::reset() noexcept
{
    started = false;
    phase = 0;
}

} // namespace corvane::ops
