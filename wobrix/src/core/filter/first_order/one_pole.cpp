// One-pole smoother coefficients from a settling time. Audio thread.

#include "wobrix/src/core/filter/first_order/one_pole.h"

#include "base/src/stop.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace wobrix::core::filter::first_order
{
namespace
{

// The settle target: bit pattern 3DCCCCD0 (0.10000002384185791), one step above the float nearest 0.1. Kept
// exactly so that smoothing times match the values users have tuned by ear.
constexpr float settle_fraction = std::bit_cast<float>(std::uint32_t{0x3DCCCCD0});

} // namespace

OnePole::OnePole(float settling_samples) noexcept
{
    // Written as !(s > 0) so that not a number stops too.
    if (!(settling_samples > 0.0f))
        base::fatal_stop("Settling time must be > 0");
    float pole = std::pow(settle_fraction, 1.0f / settling_samples);
    if (!(std::fabs(pole) < 1.0f))
        base::fatal_stop("Pole must be strictly inside the unit circle");
    b_ = 1.0f - pole;
    a_ = pole;
}

} // namespace wobrix::core::filter::first_order
