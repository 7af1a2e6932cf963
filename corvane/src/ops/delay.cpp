// Delay over one block: the parameters conditioned once per block when all are constant, else at every
// frame; each channel runs its frames in order on its own line. Audio thread, apart from making the state.

#include "corvane/src/ops/delay.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <limits>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;

// The parameters of one frame, ready for the line.
struct DelayFrame
{
    float d;        // the read delay: the effective delay less the one frame a read adds
    float feedback; // [0, 0.95]: the echoes always decay
    float mix;      // [0, 1]
};

DelayFrame condition(float rate, float time, float feedback, float mix) noexcept
{
    float d = ms_to_frames(rate, clamp(time, 1.0f, 2000.0f)) - 1.0f;
    return {std::max(d, 1.0f), clamp(feedback, 0.0f, 0.95f), clamp(mix, 0.0f, 1.0f)};
}

inline float run_frame(wobrix::core::DelayLine& line, float dry, const DelayFrame& p) noexcept
{
    float wet = read_delay(line, p.d);
    line.write(dry + wet * p.feedback);
    return (wet - dry) * p.mix + dry;
}

} // namespace

float read_delay(const wobrix::core::DelayLine& line, float d) noexcept
{
    float limit = line.len() >= 3 ? static_cast<float>(line.len() - 3) : 0.0f;
    return line.read(std::min(d, limit));
}

std::size_t delay_line_len(float rate) noexcept
{
    // The signature hashes the same length, so a state is reused exactly when its lines would be equal.
    std::uint64_t frames = std::max<std::uint64_t>(tarnel::run::delay_line_frames(rate), 1);
    std::uint64_t len = std::min<std::uint64_t>(frames, std::numeric_limits<std::uint64_t>::max() - 2) + 2;
    return static_cast<std::size_t>(len);
}

const tarnel::run::StateTypeId DelayState::state_type = tarnel::run::state_type_ids::delay;

DelayState::DelayState(std::size_t line_len)
    : lines{wobrix::core::DelayLine(line_len), wobrix::core::DelayLine(line_len)}
{
}

void DelayState::reset() noexcept
{
    for (wobrix::core::DelayLine& line : lines)
        line.clear();
}

std::unique_ptr<tarnel::run::ProcessorState> new_delay_state(const tarnel::run::Processor& processor)
{
    return std::make_unique<DelayState>(
        delay_line_len(processor.get_if<tarnel::run::processors::AtRate<49>>()->sample_rate));
}

tarnel::run::RunResult process_delay(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                     tarnel::run::ProcessorState* state, tarnel::run::RunContext&) noexcept
{
    DelayState& delay = state_as<DelayState>(state, messages::delay);
    float rate = processor.get_if<tarnel::run::processors::AtRate<49>>()->sample_rate;
    Piecewise<float> time = read_parameter<float>(ctx, 1);
    Piecewise<float> feedback = read_parameter<float>(ctx, 2);
    Piecewise<float> mix = read_parameter<float>(ctx, 3);
    AudioPairs audio = pair_audio(ctx, messages::delay);
    std::size_t frames = audio.frames;
    bool constant = time.is_constant() && feedback.is_constant() && mix.is_constant();
    if (constant)
    {
        DelayFrame p = condition(rate, time.value(), feedback.value(), mix.value());
        for (std::size_t c = 0; c < audio.count; ++c)
        {
            wobrix::core::DelayLine& line = delay.lines[c];
            const AudioPair& pair = audio.pairs[c];
            for (std::size_t f = 0; f < frames; ++f)
                pair.out[f] = run_frame(line, pair.in[f], p);
        }
        return {};
    }
    for (const Piecewise<float>* dense : {&time, &feedback, &mix})
        if (!dense->is_constant())
            frames = std::min(frames, dense->frames());
    for (std::size_t c = 0; c < audio.count; ++c)
    {
        wobrix::core::DelayLine& line = delay.lines[c];
        const AudioPair& pair = audio.pairs[c];
        for (std::size_t f = 0; f < frames; ++f)
            pair.out[f] = run_frame(line, pair.in[f], condition(rate, time.at(f), feedback.at(f), mix.at(f)));
    }
    return {};
}

} // namespace corvane::ops
