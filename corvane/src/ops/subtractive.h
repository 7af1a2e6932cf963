#pragma once
// The SubtractiveOperator processor: note events played on a fixed set of subtractive voices (oscillator,
// state-variable filter with its own envelope, amplitude envelope), summed into one mono channel and scaled
// by the device gain. Its state is made off the audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/synth/instrument/poly.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane::ops
{

class SubtractiveState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity the synth's signature declares

    // Off the audio thread: allocates the voices and a scratch block of `max_block_len` frames. No voices or
    // a block length of 0 stop.
    SubtractiveState(std::uint64_t max_block_len, std::uint64_t voices, float sample_rate);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Every voice free with both envelopes idle at 0; phases, filter integrators and caches,
    // noise states and the start counter keep their values.
    void reset() noexcept override;

    wobrix::synth::instrument::Poly<wobrix::synth::instrument::SynthVoice> poly;
};

// Audio thread. A waveform or filter-mode input as its code: rounded half away from zero and limited to
// [0, highest]; NaN gives 0.
std::uint8_t synth_code(float value, std::uint8_t highest) noexcept;

// Off the audio thread. The voices the processor's block length, voice count and rate describe.
std::unique_ptr<tarnel::run::ProcessorState> new_subtractive_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 holds the note events (kind 1 note on, anything else note off; note id; pitch;
// velocity); inputs 1 to 4 the amplitude envelope (attack, decay in seconds, sustain level, release), 5 the
// gain, 6 the waveform, 7 the pulse width, 8 the filter mode, 9 the cutoff (Hz), 10 Q, 11 the filter
// envelope amount (semitones), 12 to 15 the filter envelope. Output 0 is the mono signal. Always succeeds or
// stops.
tarnel::run::RunResult process_subtractive(const tarnel::run::Processor& processor,
                                           tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                           tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
