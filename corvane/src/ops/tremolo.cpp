// Tremolo over one block: depth and rate clamped once per block when both are constant, else at every
// frame; the position taken at every frame. Audio thread, apart from making the state.

#include "corvane/src/ops/tremolo.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::ops
{
namespace
{

struct TremoloFrame
{
    float depth;      // [0, 1]
    double increment; // LFO cycles per frame of position
};

TremoloFrame condition(float rate, float depth, float lfo_rate) noexcept
{
    return {clamp(depth, 0.0f, 1.0f),
            static_cast<double>(clamp(lfo_rate, 0.1f, 20.0f)) / static_cast<double>(rate)};
}

inline float run_frame(LfoPhase& lfo, float dry, double position, const TremoloFrame& p) noexcept
{
    return tremolo_gain(lfo.step(p.increment, position), p.depth) * dry;
}

} // namespace

float tremolo_gain(double phase, float depth) noexcept
{
    float raised = static_cast<float>((std::cos(2.0 * std::numbers::pi * phase) + 1.0) * 0.5);
    return raised * depth + (1.0f - depth);
}

const tarnel::run::StateTypeId TremoloState::state_type = tarnel::run::state_type_ids::tremolo;

void TremoloState::reset() noexcept
{
    for (LfoPhase& lfo : lfos)
        lfo.reset();
}

std::unique_ptr<tarnel::run::ProcessorState> new_tremolo_state(const tarnel::run::Processor&)
{
    return std::make_unique<TremoloState>();
}

tarnel::run::RunResult process_tremolo(const tarnel::run::Processor& processor,
                                       tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                       tarnel::run::RunContext&) noexcept
{
    TremoloState& tremolo = state_as<TremoloState>(state, messages::tremolo);
    float rate = processor.get_if<tarnel::run::processors::AtRate<55>>()->sample_rate;
    Piecewise<float> depth = read_parameter<float>(ctx, 1);
    Piecewise<float> lfo_rate = read_parameter<float>(ctx, 2);
    Piecewise<double> position = read_parameter<double>(ctx, 3);
    AudioPairs audio = pair_audio(ctx, messages::tremolo);
    std::size_t frames = audio.frames;
    if (!position.is_constant())
        frames = std::min(frames, position.frames());
    if (depth.is_constant() && lfo_rate.is_constant())
    {
        TremoloFrame p = condition(rate, depth.value(), lfo_rate.value());
        for (std::size_t c = 0; c < audio.count; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                audio.pairs[c].out[f] = run_frame(tremolo.lfos[c], audio.pairs[c].in[f], position.at(f), p);
        return {};
    }
    if (!depth.is_constant())
        frames = std::min(frames, depth.frames());
    if (!lfo_rate.is_constant())
        frames = std::min(frames, lfo_rate.frames());
    for (std::size_t c = 0; c < audio.count; ++c)
        for (std::size_t f = 0; f < frames; ++f)
            audio.pairs[c].out[f] = run_frame(tremolo.lfos[c], audio.pairs[c].in[f], position.at(f),
                                              condition(rate, depth.at(f), lfo_rate.at(f)));
    return {};
}

} // namespace corvane::ops
