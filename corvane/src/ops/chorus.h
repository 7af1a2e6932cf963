#pragma once
// The Chorus processor: each channel reads its own line at a delay that a sine LFO sweeps around a centre
// delay, and mixes the delayed signal with the dry one. The LFO follows the position input; channel 1 runs a
// quarter cycle ahead. Its state is made off the audio thread; processing and reset run on the audio thread.

#include "corvane/src/ops/mod_delay.h"
#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <memory>

namespace corvane::ops
{

// Frames of the longest delay a Chorus at `rate` Hz reads: the widest depth beyond the longest centre.
float chorus_max_delay(float rate) noexcept;

class ChorusState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Chorus's signature declares

    // Off the audio thread. Stops when no line fits `rate` ("Failed to construct chorus channel: <error>").
    explicit ChorusState(float rate);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Both channels silenced, their LFOs restarted.
    void reset() noexcept override;

    std::array<ModDelayChannel, 2> channels;
};

// Off the audio thread. The state for the carried engine rate.
std::unique_ptr<tarnel::run::ProcessorState> new_chorus_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels); inputs 1 to 4 the centre delay (ms), depth (ms), LFO
// rate (Hz) and mix; input 5 the position (F64 frames). Output 0 the mixed audio. Always succeeds or stops.
tarnel::run::RunResult process_chorus(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                      tarnel::run::ProcessorState* state,
                                      tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
