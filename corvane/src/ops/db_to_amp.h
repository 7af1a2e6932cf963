#pragma once
// The DbToAmp processor: decibels to linear amplitude, element by element, on dense data or on the payload
// of events. Stateless. Audio thread.

#include "tarnel/src/run/engine_kinds.h"

namespace corvane::ops
{

// Audio thread. Output 0 holds 10^(x / 20) (f32) of every value x of input 0: a single input value fills the
// output, dense values map one to one, events are copied with mapped payloads. Always succeeds.
tarnel::run::RunResult process_db_to_amp(const tarnel::run::Processor& processor,
                                         tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                         tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
