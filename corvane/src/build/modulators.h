#pragma once
// The modulators' waves: an LFO's phase chain in f64 from the clip's position and its rate, its shape, and
// the random source hashed from a seed and the clip's keys. Each value lies in 0..1, or -1..1 when bipolar.
// Build thread.

#include "tarnel/src/hir/id.h"

#include <cstdint>
#include <string>

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{

// "lfo_phase" (f64 stream): the position in samples times rate / sample rate, in cycles, not wrapped. The
// position is an f64 stream, the rate a uniform f32 (a live parameter or a literal).
tarnel::hir::ExprId compile_lfo_phase(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId position,
                                      tarnel::hir::ExprId rate);
// sin(2 pi p) when bipolar, else (1 - cos 2 pi p) / 2, computed in f64 and let-bound under `name` as an f32
// stream.
tarnel::hir::ExprId compile_lfo_shape(tarnel::hir::HirBuilder& builder, tarnel::hir::ExprId phase,
                                      bool bipolar, std::string name);
// A value from -1 (bipolar) or 0 up to just above 1, hashed from the seed and the two keys, let-bound under
// `name` as an f32 stream.
tarnel::hir::ExprId compile_random(tarnel::hir::HirBuilder& builder, std::uint64_t seed, bool bipolar,
                                   tarnel::hir::ExprId trigger_key, tarnel::hir::ExprId instance_key,
                                   std::string name);

} // namespace corvane::build
