// Chorus over one block: the parameters conditioned once per block when all are constant, else at every
// frame; the position taken at every frame. Audio thread, apart from making the state.

#include "corvane/src/ops/chorus.h"

#include "corvane/src/ops/delay.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>

namespace corvane::ops
{
namespace
{

// The parameters of one frame, in frames and cycles.
struct ChorusFrame
{
    float base;       // centre delay, at least 1 frame
    float width;      // the LFO's swing either side of the centre
    double increment; // LFO cycles per frame of position
    float mix;
};

ChorusFrame condition(float rate, float centre, float depth, float lfo_rate, float mix) noexcept
{
    return {std::max(ms_to_frames(rate, clamp(centre, 5.0f, 35.0f)), 1.0f),
            ms_to_frames(rate, clamp(depth, 0.0f, 12.0f)),
            static_cast<double>(clamp(lfo_rate, 0.1f, 20.0f)) / static_cast<double>(rate),
            clamp(mix, 0.0f, 1.0f)};
}

inline float run_frame(ModDelayChannel& channel, float dry, double position, const ChorusFrame& p) noexcept
{
    float lfo = channel.step_lfo(p.increment, position);
    // The effective delay is at least 2 frames; a read adds one frame of its own.
    float d = std::max(std::max(p.base + lfo * p.width, 2.0f) - 1.0f, 1.0f);
    float wet = read_delay(channel.line, d);
    channel.line.write(dry); // no feedback
    return wet * p.mix + dry * (1.0f - p.mix);
}

float chorus_rate(const tarnel::run::Processor& processor) noexcept
{
    return processor.get_if<tarnel::run::processors::AtRate<47>>()->sample_rate;
}

} // namespace

float chorus_max_delay(float rate) noexcept
{
    return ms_to_frames(rate, 12.0f) + std::max(ms_to_frames(rate, 35.0f), 1.0f);
}

const tarnel::run::StateTypeId ChorusState::state_type = tarnel::run::state_type_ids::chorus;

ChorusState::ChorusState(float rate)
    : channels(make_mod_delay_channels(chorus_max_delay(rate), rate, messages::chorus_channel_failure))
{
}

void ChorusState::reset() noexcept
{
    for (ModDelayChannel& channel : channels)
        channel.reset();
}

std::unique_ptr<tarnel::run::ProcessorState> new_chorus_state(const tarnel::run::Processor& processor)
{
    return std::make_unique<ChorusState>(chorus_rate(processor));
}

tarnel::run::RunResult process_chorus(const tarnel::run::Processor& processor, tarnel::run::ProcessorCtx& ctx,
                                      tarnel::run::ProcessorState* state, tarnel::run::RunContext&) noexcept
{
    ChorusState& chorus = state_as<ChorusState>(state, messages::chorus);
    float rate = chorus_rate(processor);
    Piecewise<float> centre = read_parameter<float>(ctx, 1);
    Piecewise<float> depth = read_parameter<float>(ctx, 2);
    Piecewise<float> lfo_rate = read_parameter<float>(ctx, 3);
    Piecewise<float> mix = read_parameter<float>(ctx, 4);
    Piecewise<double> position = read_parameter<double>(ctx, 5);
    AudioPairs audio = pair_audio(ctx, messages::chorus);
    std::size_t frames = audio.frames;
    if (!position.is_constant())
        frames = std::min(frames, position.frames());
    if (centre.is_constant() && depth.is_constant() && lfo_rate.is_constant() && mix.is_constant())
    {
        ChorusFrame p = condition(rate, centre.value(), depth.value(), lfo_rate.value(), mix.value());
        for (std::size_t c = 0; c < audio.count; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                audio.pairs[c].out[f] =
                    run_frame(chorus.channels[c], audio.pairs[c].in[f], position.at(f), p);
        return {};
    }
    for (const Piecewise<float>* dense : {&centre, &depth, &lfo_rate, &mix})
        if (!dense->is_constant())
            frames = std::min(frames, dense->frames());
    for (std::size_t c = 0; c < audio.count; ++c)
        for (std::size_t f = 0; f < frames; ++f)
        {
            ChorusFrame p = condition(rate, centre.at(f), depth.at(f), lfo_rate.at(f), mix.at(f));
            audio.pairs[c].out[f] = run_frame(chorus.channels[c], audio.pairs[c].in[f], position.at(f), p);
        }
    return {};
}

} // namespace corvane::ops
