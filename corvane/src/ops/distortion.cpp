// Distortion over one block: runs of equal curve code, each channel's run in chunks of at most 64 frames.
// Audio thread, apart from making the state.

#include "corvane/src/ops/distortion.h"

#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>

namespace corvane::ops
{
namespace
{

// Also the size of process_chunk's stack buffer, which has no bounds check of its own, so no
// caller may pass a larger count.
constexpr std::size_t chunk_frames = 64;

// Frames every input and the output cover: the audio pairs' frames, cut to each dense parameter's.
std::size_t block_frames(const AudioPairs& audio, const DistortionParameters& parameters,
                         const Piecewise<float>& code) noexcept
{
    std::size_t frames = audio.frames;
    // A constant parameter sets no limit, as its one value serves every frame; a dense one must
    // never be read past its end. With 512 audio frames and a dense drive of 480, the block runs
    // 480.
    for (const Piecewise<float>* p :
         {&parameters.drive, &parameters.bias, &parameters.output, &parameters.mix, &code})
        if (!p->is_constant())
            frames = std::min(frames, p->frames());
    return frames;
}

} // namespace

const tarnel::run::StateTypeId DistortionState::state_type = tarnel::run::state_type_ids::distortion;

DistortionChannel::DistortionChannel(double normalized_cutoff, DistortionCurve curve) noexcept
    : curve_(curve),
      dc_blocker_(wobrix::core::filter::first_order::OnePoleOneZero::dc_blocker(normalized_cutoff))
{
}

void DistortionChannel::set_curve(DistortionCurve curve) noexcept
{
    if (curve == curve_)
        return;
    curve_ = curve;
    // The stored F must belong to the curve that the next quotient uses. Going from soft to hard
    // with a last input of 2, F changes from about 1.325 to 1.5; a next input of 2.1 then gives
    // (1.6 - 1.5) / 0.1 = 1, where the stale F would give about 2.75.
    shaped_.antiderivative = antiderivative(curve, shaped_.last);
    bias_.antiderivative = antiderivative(curve, bias_.last);
}

template <class Curve>
void DistortionChannel::process_chunk(const AudioPair& audio, const DistortionParameters& parameters,
                                      std::size_t start, std::size_t count) noexcept
{
    // Driven values first, then the shaped ones in their place.
    double buffer[chunk_frames];
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = static_cast<double>(audio.in[start + i] * parameters.drive.at(start + i));
    for (std::size_t i = 0; i < count; ++i)
    {
        double bias = static_cast<double>(parameters.bias.at(start + i));
        // The bias runs through its own memory, so its offset is smoothed exactly as the signal's
        // is. With silent input and both memories equal, the two terms cancel even while the bias
        // moves.
        double y = adaa<Curve>(shaped_, buffer[i] + bias) - adaa<Curve>(bias_, bias);
        // A non-finite frame goes around the DC blocker: in its history it would stay for good.
        buffer[i] = std::isfinite(y) ? dc_blocker_.tick(y) : y;
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        std::size_t k = start + i;
        float wet = static_cast<float>(buffer[i]);
        float mix = parameters.mix.at(k);
        // The dry part is the input before drive. Input 0.8, wet 0.4, output gain 0.5 and mix 0.25
        // give 0.6 + 0.05 = 0.65.
        audio.out[k] = audio.in[k] * (1.0f - mix) + (parameters.output.at(k) * wet) * mix;
    }
}

void DistortionChannel::process(const AudioPair& audio, const DistortionParameters& parameters,
                                std::size_t start, std::size_t end) noexcept
{
    with_curve(curve_,
               [&](auto curve)
               {
                   // The last chunk takes what is left: 150 frames run as 64, 64 and 22. The
                   // memories carry over, so chunk borders do not affect the sound.
                   for (std::size_t k = start; k < end; k += chunk_frames)
                       process_chunk<decltype(curve)>(audio, parameters, k, std::min(chunk_frames, end - k));
               });
}

void DistortionState::reset() noexcept
{
    channels[0].reset();
    channels[1].reset();
}

std::unique_ptr<tarnel::run::ProcessorState> new_distortion_state(const tarnel::run::Processor&)
{
    // No rate is needed here, since process_distortion builds each channel from the payload's rate
    // factor.
    return std::make_unique<DistortionState>();
}

tarnel::run::RunResult process_distortion(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext&) noexcept
{
    DistortionState& distortion = state_as<DistortionState>(state, messages::distortion);
    const auto* payload = processor.get_if<tarnel::run::processors::Distortion>();
    base::check(payload != nullptr, messages::distortion_of_another_kind);
    DistortionParameters parameters{read_parameter<float>(ctx, 1), read_parameter<float>(ctx, 2),
                                    read_parameter<float>(ctx, 3), read_parameter<float>(ctx, 4)};
    Piecewise<float> code = read_parameter<float>(ctx, 5);
    AudioPairs audio = pair_audio(ctx, messages::distortion);
    std::size_t frames = block_frames(audio, parameters, code);
    std::size_t start = 0;
    // With no frames the loop is skipped and absent channels stay absent.
    while (start < frames)
    {
        DistortionCurve curve = distortion_curve(code.at(start));
        std::size_t end = frames;
        if (!code.is_constant())
        {
            end = start + 1;
            // Runs compare the rounded curve, not the raw code: 1.2, 1.4, 1.6 make a run of two
            // frames on curve 1, then one on curve 2.
            while (end < frames && distortion_curve(code.at(end)) == curve)
                ++end;
        }
        for (std::size_t c = 0; c < audio.count; ++c)
        {
            std::optional<DistortionChannel>& channel = distortion.channels[c];
            // A new channel starts directly on this run's curve; an existing one keeps its
            // memories across runs and blocks.
            if (!channel)
                channel.emplace(payload->rate_factor, curve);
            else
                channel->set_curve(curve);
            channel->process(audio.pairs[c], parameters, start, end);
        }
        start = end;
    }
    return {};
}

} // namespace corvane::ops
