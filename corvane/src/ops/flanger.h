#pragma once
// The Flanger processor: each channel reads its own line at a delay that a sine LFO sweeps above a minimum
// delay, feeds the delayed signal back into the line and mixes it with the dry one. The LFO follows the
// position input; channel 1 runs a quarter cycle ahead. Its state is made off the audio thread; processing
// and reset run on the audio thread.

#include "corvane/src/ops/mod_delay.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <memory>

namespace corvane::ops
{

// Frames of the longest delay a Flanger at `rate` Hz reads: the widest sweep above the longest minimum delay.
float flanger_max_delay(float rate) noexcept;

class FlangerState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Flanger's signature declares

    // Off the audio thread. Stops when no line fits `rate` ("Failed to construct flanger channel: <error>").
    explicit FlangerState(float rate);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Both channels silenced, their LFOs restarted.
    void reset() noexcept override;

    std::array<ModDelayChannel, 2> channels;
};

// Off the audio thread. The state for the carried engine rate.
std::unique_ptr<tarnel::run::ProcessorState> new_flanger_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels); inputs 1 to 5 the minimum delay (ms), depth (ms), LFO
// rate (Hz), feedback and mix; input 6 the position (F64 frames). Output 0 the mixed audio. Always succeeds
// or stops.
tarnel::run::RunResult process_flanger(const tarnel::run::Processor& processor,
                                       tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                       tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
