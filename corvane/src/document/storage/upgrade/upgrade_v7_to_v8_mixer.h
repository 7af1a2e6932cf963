#pragma once
// The mixer half of the step from version 7 to version 8, apart so that each half compiles against only the
// records it converts: channels typed by layout, devices carried over, the synthesiser's picks named. The
// caller's thread; no state.

#include "base/src/result.h"
#include "corvane/src/document/storage/errors.h"
#include "tarnel/src/data_type/conversion.h"

#include <cmath>

namespace corvane::document::storage::records
{
struct MixerV6;
struct MixerV8;
} // namespace corvane::document::storage::records

namespace corvane::document::storage::upgrade
{

// The nearest whole number, halves away from zero; NaN gives 0 and anything past either end of the integer
// that end (a plain cast of either is undefined).
template <class Int> Int whole_saturated(float x)
{
    return tarnel::data_type::saturating_truncate<Int>(std::round(static_cast<double>(x)));
}

// Channel by channel in order; the first channel typed as modulator values refuses the clip. Each corrected
// pick is logged with the clip, channel and step it sits in.
base::Result<records::MixerV8, DocumentLoadError> upgrade_mixer_v6_to_v8(const ClipId& clip,
                                                                         records::MixerV6 mixer);

} // namespace corvane::document::storage::upgrade
