#pragma once
// Rate conversions of a contents load: one design per asset sample rate to the run rate, and a whole buffer
// converted through one. Load threads and the calling thread; a design is shared and read-only once made.

#include "base/src/result.h"
#include "wobrix/src/core/audio.h"
#include "wobrix/src/core/resample/rational.h"
#include "wobrix/src/io/stream/pool/resolver.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvane::run
{

using RateConversion = wobrix::core::resample::RationalResampler;
using RateConversions = wobrix::io::stream::pool::RateConversions;

// The conversion from `source` to `target` hertz with the fixed design parameters (32 zero crossings, 100 dB,
// roll-off 0.95, 4-byte kernel elements); the identity for equal rates. A refused design stops.
std::shared_ptr<const RateConversion> design_conversion(std::uint32_t source, std::uint32_t target);

// Why an asset recorded at `source` hertz cannot be converted to `target`, or none: a rate of 0, or one so
// far from the target that its table would not fit. The registry's rates come from imported files and project
// files, so either can arrive. Computes the design's figures only, never the table.
std::optional<const char*> asset_rate_refusal(std::uint32_t source, std::uint32_t target);

// A zeroed planar buffer sized from file data, or an out-of-memory error when it cannot be had.
base::Result<wobrix::core::AudioBuffer> try_zeroed_buffer(std::size_t channels, std::uint64_t frames);

// Frames of a `frames`-frame source at `conversion`'s target rate: ceil(frames × target / source), or none
// beyond u64.
std::optional<std::uint64_t> converted_length(const RateConversion& conversion,
                                              std::uint64_t frames) noexcept;

// Every channel of `buffer` converted whole: ceil(n × target / source) frames, samples outside the buffer
// reading as 0. A length beyond u64 stops; a buffer that cannot be allocated is an out-of-memory error.
base::Result<wobrix::core::AudioBuffer> convert_buffer(const RateConversion& conversion,
                                                       const wobrix::core::AudioBuffer& buffer);

} // namespace corvane::run
