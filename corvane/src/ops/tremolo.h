#pragma once
// The Tremolo processor: the signal times a gain that a raised-cosine LFO moves between 1 and 1 − depth, the
// LFO following the position input. Its state is made off the audio thread; processing and reset run on the
// audio thread.

#include "corvane/src/ops/lfo.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <memory>

namespace corvane::ops
{

// The gain at LFO phase `phase` (cycles) and a depth in [0, 1]: the raised cosine rounded to f32 before the
// depth scales it.
float tremolo_gain(double phase, float depth) noexcept;

class TremoloState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Tremolo's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Both LFOs not started, at phase 0.
    void reset() noexcept override;

    std::array<LfoPhase, 2> lfos; // channel 0, channel 1
};

// Off the audio thread. Both LFOs not started.
std::unique_ptr<tarnel::run::ProcessorState> new_tremolo_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels), input 1 the depth, input 2 the LFO rate (Hz), input 3
// the position (F64 frames); output 0 the audio times the gain. Always succeeds or stops.
tarnel::run::RunResult process_tremolo(const tarnel::run::Processor& processor,
                                       tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                       tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
