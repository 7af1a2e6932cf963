// The depth bound derived from a parameter's span.

#include "corvane/src/document/clip/modulation/depth.h"

#include "base/src/stop.h"
#include "tarnel/src/data_type/float_text.h"

#include <cmath>

namespace corvane::document::clip::modulation
{

DepthBound derive_depth_bound(float min, float max, bool logarithmic) noexcept
{
    float a = logarithmic ? std::log2(min) : min;
    float b = logarithmic ? std::log2(max) : max;
    // Written as a negated test so that a NaN end fails it too.
    if (!(a <= b))
        base::fatal_stopf("a depth bound derives from an ordered span, not %s..=%s",
                          tarnel::data_type::float_text(a).c_str(), tarnel::data_type::float_text(b).c_str());
    float reach = b - a;
    return DepthBound{DepthRange{-reach, reach}, DepthBoundOrigin::derived};
}

} // namespace corvane::document::clip::modulation
