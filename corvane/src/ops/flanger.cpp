// Flanger over one block: the parameters conditioned once per block when all are constant, else at every
// frame; the position taken at every frame. Audio thread, apart from making the state.

#include "corvane/src/ops/flanger.h"

#include "corvane/src/ops/delay.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>

namespace corvane::ops
{
namespace
{

// The parameters of one frame, in frames and cycles.
struct FlangerFrame
{
    float base;       // minimum delay, at least 2 frames
    float half;       // half the sweep: the delay runs from base to base + 2 × half
    double increment; // LFO cycles per frame of position
    float feedback;   // [-0.95, 0.95]
    float mix;
};

FlangerFrame condition(float rate, float minimum, float depth, float lfo_rate, float feedback,
                       float mix) noexcept
{
    // A NaN feedback feeds nothing back rather than the clamp's lower bound, an inverted echo.
    float fed_back = std::isnan(feedback) ? 0.0f : clamp(feedback, -0.95f, 0.95f);
    return {std::max(ms_to_frames(rate, clamp(minimum, 0.0f, 20.0f)), 2.0f),
            ms_to_frames(rate, clamp(depth, 0.0f, 10.0f)) * 0.5f,
            static_cast<double>(clamp(lfo_rate, 0.1f, 5.0f)) / static_cast<double>(rate), fed_back,
            clamp(mix, 0.0f, 1.0f)};
}

inline float run_frame(ModDelayChannel& channel, float dry, double position, const FlangerFrame& p) noexcept
{
    float lfo = channel.step_lfo(p.increment, position);
    // A read adds one frame of its own to d.
    float d = std::max(p.base + p.half + lfo * p.half - 1.0f, 1.0f);
    float wet = read_delay(channel.line, d);
    channel.line.write(dry + p.feedback * wet);
    return wet * p.mix + dry * (1.0f - p.mix);
}

float flanger_rate(const tarnel::run::Processor& processor) noexcept
{
    return processor.get_if<tarnel::run::processors::AtRate<48>>()->sample_rate;
}

} // namespace

float flanger_max_delay(float rate) noexcept
{
    return ms_to_frames(rate, 10.0f) + ms_to_frames(rate, 20.0f);
}

const tarnel::run::StateTypeId FlangerState::state_type = tarnel::run::state_type_ids::flanger;

FlangerState::FlangerState(float rate)
    : channels(make_mod_delay_channels(flanger_max_delay(rate), rate, messages::flanger_channel_failure))
{
}

void FlangerState::reset() noexcept
{
    for (ModDelayChannel& channel : channels)
        channel.reset();
}

std::unique_ptr<tarnel::run::ProcessorState> new_flanger_state(const tarnel::run::Processor& processor)
{
    return std::make_unique<FlangerState>(flanger_rate(processor));
}

tarnel::run::RunResult process_flanger(const tarnel::run::Processor& processor,
                                       tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                       tarnel::run::RunContext&) noexcept
{
    FlangerState& flanger = state_as<FlangerState>(state, messages::flanger);
    float rate = flanger_rate(processor);
    Piecewise<float> minimum = read_parameter<float>(ctx, 1);
    Piecewise<float> depth = read_parameter<float>(ctx, 2);
    Piecewise<float> lfo_rate = read_parameter<float>(ctx, 3);
    Piecewise<float> feedback = read_parameter<float>(ctx, 4);
    Piecewise<float> mix = read_parameter<float>(ctx, 5);
    Piecewise<double> position = read_parameter<double>(ctx, 6);
    AudioPairs audio = pair_audio(ctx, messages::flanger);
    std::size_t frames = audio.frames;
    if (!position.is_constant())
        frames = std::min(frames, position.frames());
    if (minimum.is_constant() && depth.is_constant() && lfo_rate.is_constant() && feedback.is_constant() &&
        mix.is_constant())
    {
        FlangerFrame p =
            condition(rate, minimum.value(), depth.value(), lfo_rate.value(), feedback.value(), mix.value());
        for (std::size_t c = 0; c < audio.count; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                audio.pairs[c].out[f] =
                    run_frame(flanger.channels[c], audio.pairs[c].in[f], position.at(f), p);
        return {};
    }
    for (const Piecewise<float>* dense : {&minimum, &depth, &lfo_rate, &feedback, &mix})
        if (!dense->is_constant())
            frames = std::min(frames, dense->frames());
    for (std::size_t c = 0; c < audio.count; ++c)
        for (std::size_t f = 0; f < frames; ++f)
        {
            FlangerFrame p =
                condition(rate, minimum.at(f), depth.at(f), lfo_rate.at(f), feedback.at(f), mix.at(f));
            audio.pairs[c].out[f] = run_frame(flanger.channels[c], audio.pairs[c].in[f], position.at(f), p);
        }
    return {};
}

} // namespace corvane::ops
