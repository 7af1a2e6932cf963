// Compressor over one block: the parameters applied once for constant values or at every frame for moving
// ones, then one detector and smoothing step per frame shared by both channels. Audio thread, apart from
// making the state.

#include "corvane/src/ops/compressor.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/io/messages.h"
#include "tarnel/src/run/processor.h"
#include "wobrix/src/core/filter/first_order/one_pole.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;

// The peak of the frame's samples. NaN and infinite samples are left out: an infinite level would leave the
// detector NaN (0 × ∞) and the smoothed reduction at −∞, muting the device until a reset.
template <std::size_t Channels> float peak_level(const std::array<float, 2>& samples) noexcept
{
    float level = 0.0f;
    for (std::size_t c = 0; c < Channels; ++c)
    {
        float magnitude = std::fabs(samples[c]);
        // Both comparisons are false for NaN and the first is false for infinity, so a frame with
        // no finite sample gives level 0, as silence does.
        if (magnitude <= std::numeric_limits<float>::max() && magnitude > level)
            level = magnitude;
    }
    return level;
}

template <std::size_t Channels, bool Dense>
void compress(CompressorState& state, const AudioPairs& audio, io::ChannelMut<float> reduction,
              const std::array<Piecewise<float>, 6>& params, float rate, std::size_t frames) noexcept
{
    for (std::size_t f = 0; f < frames; ++f)
    {
        // Must precede step(), which reads the derived values. Frames whose clamped parameters did
        // not change cost only the comparison in set_params.
        if constexpr (Dense)
            state.set_params({params[0].at(f), params[1].at(f), params[2].at(f), params[3].at(f),
                              params[4].at(f), params[5].at(f)},
                             rate);
        std::array<float, 2> samples{};
        for (std::size_t c = 0; c < Channels; ++c)
            samples[c] = audio.pairs[c].in[f];
        float gain = state.step(peak_level<Channels>(samples));
        // In dB and without makeup; step() has just updated it, so it belongs to the same frame as
        // `gain`.
        reduction[f] = state.reduction;
        for (std::size_t c = 0; c < Channels; ++c)
            audio.pairs[c].out[f] = samples[c] * gain;
    }
}

template <bool Dense>
void compress_channels(CompressorState& state, const AudioPairs& audio, io::ChannelMut<float> reduction,
                       const std::array<Piecewise<float>, 6>& params, float rate, std::size_t frames) noexcept
{
    switch (audio.count)
    {
    // With no audio the detector still runs on level 0, so the reduction output is written and
    // releases towards 0 dB.
    case 0:
        return compress<0, Dense>(state, audio, reduction, params, rate, frames);
    case 1:
        return compress<1, Dense>(state, audio, reduction, params, rate, frames);
    default:
        return compress<2, Dense>(state, audio, reduction, params, rate, frames);
    }
}

} // namespace

// Gain and pole add up to 1, so the smoother settles on a constant input's own value.
SettlingPole settling_pole(float ms, float rate) noexcept
{
    wobrix::core::filter::first_order::OnePole smoother(ms_to_frames(rate, ms));
    return {1.0f - smoother.pole(), smoother.pole()};
}

const tarnel::run::StateTypeId CompressorState::state_type = tarnel::run::state_type_ids::compressor;

CompressorState::CompressorState(float rate) noexcept
    : release_pole(settling_pole(120.0f, rate)), attack_pole(settling_pole(10.0f, rate))
{
}

// The derived values and poles stay as they were; clearing `params_set` makes the next set_params
// compute them again even for equal parameters.
void CompressorState::reset() noexcept
{
    envelope = 0.0f;
    reduction = 0.0f;
    params_set = false;
}

// Compares after clamping, so a move outside a range changes nothing: thresholds of 5 and 10 both
// become 0. The logarithmic makeup and both poles are computed only when a clamped value differs
// from the applied one.
void CompressorState::set_params(const CompressorParams& params, float rate) noexcept
{
    CompressorParams clamped{clamp(params.threshold, -60.0f, 0.0f), clamp(params.compression, 0.0f, 1.0f),
                             clamp(params.attack, 0.1f, 200.0f),    clamp(params.release, 5.0f, 2000.0f),
                             clamp(params.knee, 0.0f, 24.0f),       clamp(params.makeup, -24.0f, 24.0f)};
    // Bit for bit: six floats without padding. The clamped values are never NaN.
    static_assert(sizeof(CompressorParams) == 6 * sizeof(float));
    if (params_set && std::memcmp(&clamped, &applied, sizeof clamped) == 0)
        return;
    threshold = clamped.threshold;
    // Compression 0 gives ratio 1 (no reduction), 0.75 gives 4.
    ratio = 1.0f / (1.0f - clamped.compression); // compression 1 limits: an infinite ratio
    knee = clamped.knee;
    release_pole = settling_pole(clamped.release, rate);
    attack_pole = settling_pole(clamped.attack, rate);
    makeup_gain = std::pow(10.0f, clamped.makeup / 20.0f);
    params_set = true;
    applied = clamped;
}

// Takes a linear peak level, smooths it into the envelope, turns that into a target reduction in
// dB (0 or below), smooths the target, and returns a linear gain with makeup. Each call advances
// the state by one frame, so it is called once per frame, not once per channel.
float CompressorState::step(float level) noexcept
{
    envelope = envelope_pole * envelope + envelope_gain * level;
    float level_db = 20.0f * std::log10(envelope); // −∞ for silence
    float target = 0.0f;
    // dB of reduction per dB over the threshold: ratio 4 gives -0.75, an infinite ratio -1, and
    // ratio 1 gives 0, which skips the curve.
    float slope = 1.0f / ratio - 1.0f;
    if (ratio > 0.0f && !std::isnan(level_db) && !std::isnan(threshold) && slope != 0.0f)
    {
        float over = level_db - threshold;
        float half = knee / 2.0f;
        // Without a knee, a level 12 dB over at ratio 4 targets -9 dB. With a knee of 6 the
        // parabola runs from 3 dB below the threshold to 3 dB above: it gives 0 at -3, -0.5625 at
        // 0 and -2.25 at +3, where it meets the straight line.
        if (knee == 0.0f)
            target = over > 0.0f ? slope * over : 0.0f;
        else if (over <= -half)
            target = 0.0f;
        else if (over >= half)
            target = slope * over;
        else
            target = slope * (over + half) * (over + half) / (2.0f * knee);
    }
    // Keeps the target from boosting; fmin also takes 0 for a NaN target, which would otherwise
    // stay in the smoothed reduction.
    target = std::fmin(target, 0.0f);
    // Deeper reduction (or the same) attacks, shallower releases.
    const SettlingPole& smoothing = target <= reduction ? attack_pole : release_pole;
    // With a pole of 0.9, a reduction of 0 and a target of -9 give -0.9 after one frame.
    reduction = smoothing.gain * target + smoothing.pole * reduction;
    return std::pow(10.0f, reduction / 20.0f) * makeup_gain;
}

std::unique_ptr<tarnel::run::ProcessorState> new_compressor_state(const tarnel::run::Processor& processor)
{
    // std::get throws if the payload holds another alternative, so the state is never made with a
    // wrong rate.
    return std::make_unique<CompressorState>(
        std::get<tarnel::run::processors::AtRate<46>>(processor.payload()).sample_rate);
}

tarnel::run::RunResult process_compressor(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext&) noexcept
{
    CompressorState& compressor = state_as<CompressorState>(state, messages::compressor);
    // Inputs 1 to 6 in the field order of CompressorParams: set_params is given them by position.
    std::array<Piecewise<float>, 6> params{read_parameter<float>(ctx, 1), read_parameter<float>(ctx, 2),
                                           read_parameter<float>(ctx, 3), read_parameter<float>(ctx, 4),
                                           read_parameter<float>(ctx, 5), read_parameter<float>(ctx, 6)};
    AudioPairs audio = pair_audio(ctx, messages::compressor);
    if (ctx.outputs.size() < 2) [[unlikely]]
        io::detail::stop_index(1, ctx.outputs.size());
    io::DataMut reduction_view = ctx.outputs[1].slice_frames(ctx.output_start, ctx.output_end);
    if (reduction_view.channels() == 0) [[unlikely]]
        base::fatal_stop(messages::gain_reduction_mono);
    io::ChannelMut<float> reduction = reduction_view.channel_mut<float>(0);
    float rate = processor.get_if<tarnel::run::processors::AtRate<46>>()->sample_rate;

    // Without audio pairs the reduction output alone sets the length.
    std::size_t frames = audio.count == 0 ? reduction.frames() : std::min(audio.frames, reduction.frames());
    bool constant = std::ranges::all_of(params, [](const Piecewise<float>& p) { return p.is_constant(); });
    if (constant)
    {
        // Applied once before the loop; the frames then run with the parameter step compiled out.
        compressor.set_params({params[0].value(), params[1].value(), params[2].value(), params[3].value(),
                               params[4].value(), params[5].value()},
                              rate);
        compress_channels<false>(compressor, audio, reduction, params, rate, frames);
        return {};
    }
    // Only moving parameters limit the block; a constant one holds for any number of frames.
    for (const Piecewise<float>& parameter : params)
        if (!parameter.is_constant())
            frames = std::min(frames, parameter.frames());
    compress_channels<true>(compressor, audio, reduction, params, rate, frames);
    return {};
}

} // namespace corvane::ops
