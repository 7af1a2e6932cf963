#pragma once
// The Delay processor: a feedback delay of up to two seconds per channel with a dry/wet mix, read between
// samples so that the delay time may move at every frame. Its state is made off the audio thread;
// processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/core/delay.h"

#include <array>
#include <cstddef>
#include <memory>

namespace corvane::ops
{

// Audio thread. The line's cubic read at delay d (the sample of d + 1 writes ago), d limited to len − 3 (0
// for a shorter line) so that all four taps lie inside the line.
float read_delay(const wobrix::core::DelayLine& line, float d) noexcept;

// Samples in each line of a Delay at `rate` Hz: two seconds of frames rounded up (at least 1), plus the two
// the cubic read reaches beyond the delay.
std::size_t delay_line_len(float rate) noexcept;

class DelayState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity Delay's signature declares

    // Off the audio thread. Two silent lines of `line_len` samples.
    explicit DelayState(std::size_t line_len);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Silences both lines and rewinds them; their lengths and buffers stay.
    void reset() noexcept override;

    std::array<wobrix::core::DelayLine, 2> lines; // channel 0, channel 1
};

// Off the audio thread. Both lines of delay_line_len(the carried rate) samples, silent.
std::unique_ptr<tarnel::run::ProcessorState> new_delay_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 audio (one or two channels), input 1 the delay time in ms, input 2 the feedback,
// input 3 the mix; output 0 the mixed audio. A mono Delay leaves line 1 untouched. Always succeeds or stops.
tarnel::run::RunResult process_delay(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                     tarnel::run::ProcessorState* state,
                                     tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
