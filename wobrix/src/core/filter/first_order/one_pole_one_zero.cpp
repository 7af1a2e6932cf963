// DC blocker coefficients. Audio thread.

#include "wobrix/src/core/filter/first_order/one_pole_one_zero.h"

#include "base/src/stop.h"

#include <cmath>

namespace wobrix::core::filter::first_order
{

OnePoleOneZero OnePoleOneZero::dc_blocker(double normalized_cutoff) noexcept
{
    if (!(normalized_cutoff > 0.0 && normalized_cutoff < 0.5))
        base::fatal_stop("Normalized cutoff must be in (0, 0.5)");
    double pole = std::exp(-6.283185307179586 * normalized_cutoff);
    // A cutoff so small that exp rounds to 1 would leave DC unblocked and the filter marginally stable.
    if (!(pole >= 0.0 && pole < 1.0))
        base::fatal_stop("DC blocker pole must be in [0, 1)");
    // Scaling by (1 + p) / 2 gives exactly unity gain at Nyquist.
    double b0 = (1.0 + pole) * 0.5;
    return OnePoleOneZero(b0, -b0, pole);
}

} // namespace wobrix::core::filter::first_order
