#pragma once
// The Pan processor: a constant-power pan of a mono or stereo signal into a stereo one. Stateless. Audio
// thread.

#include "tarnel/src/run/engine_kinds.h"

namespace corvane::ops
{

// Left and right gains of one pan value: cos and sin of (clamp(pan, -1, 1) + 1) × π/4, in f32; NaN pans
// hard left.
struct PanGains
{
    float left;
    float right;
};
PanGains pan_gains(float pan) noexcept;

// Audio thread. Input 0 audio (one or two channels), input 1 the pan from -1 (left) to 1 (right); output 0
// two channels: a mono input scaled by both gains, a stereo input's channel 0 by the left gain and channel 1
// by the right. Always succeeds or stops.
tarnel::run::RunResult process_pan(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                   tarnel::run::ProcessorState* state,
                                   tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
