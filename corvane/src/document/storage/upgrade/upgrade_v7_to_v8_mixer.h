#pragma once
// The mixer half of the step from version 7 to version 8, apart so that each half compiles against only the
// records it converts: channels typed by layout, devices carried over, the synthesiser's picks named. The
// caller's thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"

#include <cmath>
#include <limits>

namespace corvane::document::storage::records
{
struct MixerV6;
struct MixerV8;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// The nearest whole number, halves away from zero. A plain cast of NaN or of a float outside the integer's
// range is undefined, so both are decided here: NaN gives 0, anything past either end that end.
template <class Int> Int whole_saturated(float x)
{
    if (std::isnan(x))
        return 0;
    const double whole = std::round(static_cast<double>(x));
    // Both bounds are powers of two, exact in a double.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    if (whole >= -lowest)
        return std::numeric_limits<Int>::max();
    if (whole < lowest)
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(whole);
}

// Channel by channel in order; the first channel typed as modulator values refuses the clip. Each corrected
// pick is logged with the clip, channel and step it sits in.
base::Result<records::MixerV8, DocumentLoadError> upgrade_mixer_v6_to_v8(const ClipId& clip,
                                                                         records::MixerV6 mixer);

} // namespace corvane::document::storage::upgrade
