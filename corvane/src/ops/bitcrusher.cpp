// Bitcrusher over one block: one pass over the frames, both channels sampled at the same frames. Audio
// thread, apart from making the state.

#include "corvane/src/ops/bitcrusher.h"

#include "base/src/stop.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>

namespace corvane::ops
{
namespace
{

float step_of(float bits) noexcept
{
    return std::exp2(1.0f - bits);
}

// Frames [0, frames) of `Channels` channels. The phase and held samples live in locals for the block (the
// output's stores could otherwise alias the held floats and force a reload per frame); with every parameter
// constant the ratio, step and mix are taken once.
template <std::size_t Channels>
void crush_frames(BitcrusherState& crusher, const AudioPairs& audio, std::size_t frames,
                  const Piecewise<float>& bits, const Piecewise<float>& rate, const Piecewise<float>& mix,
                  double engine_rate) noexcept
{
    double phase = crusher.phase;
    std::array<float, Channels> held;
    for (std::size_t c = 0; c < Channels; ++c)
        held[c] = crusher.held[c];
    auto frame = [&](std::size_t k, double ratio, float step, float m)
    {
        double s = phase + ratio;
        if (s >= 1.0)
        {
            for (std::size_t c = 0; c < Channels; ++c)
                held[c] = audio.pairs[c].in[k];
            phase = std::isinf(s) ? 0.0 : s - std::trunc(s);
        }
        else
        {
            phase = s;
        }
        for (std::size_t c = 0; c < Channels; ++c)
            audio.pairs[c].out[k] = audio.pairs[c].in[k] * (1.0f - m) + crush(held[c], step) * m;
    };
    // fmax takes 0 for a NaN rate as for a negative one: the held samples stay.
    auto ratio_at = [&](std::size_t k)
    { return std::fmax(static_cast<double>(rate.at(k)) / engine_rate, 0.0); };
    if (bits.is_constant() && rate.is_constant() && mix.is_constant())
    {
        const double ratio = ratio_at(0);
        const float step = step_of(bits.value());
        const float m = mix.value();
        for (std::size_t k = 0; k < frames; ++k)
            frame(k, ratio, step, m);
    }
    else
    {
        const float constant_step = bits.is_constant() ? step_of(bits.value()) : 0.0f;
        for (std::size_t k = 0; k < frames; ++k)
            frame(k, ratio_at(k), bits.is_constant() ? constant_step : step_of(bits.at(k)), mix.at(k));
    }
    crusher.phase = phase;
    for (std::size_t c = 0; c < Channels; ++c)
        crusher.held[c] = held[c];
}

} // namespace

const tarnel::run::StateTypeId BitcrusherState::state_type = tarnel::run::state_type_ids::bitcrusher;

void BitcrusherState::reset() noexcept
{
    phase = std::numeric_limits<double>::infinity();
    held = {0.0f, 0.0f};
}

std::unique_ptr<tarnel::run::ProcessorState> new_bitcrusher_state(const tarnel::run::Processor&)
{
    return std::make_unique<BitcrusherState>();
}

float crush(float held, float step) noexcept
{
    float rounded = std::rint(std::abs(held) / step) * step;
    return std::isfinite(rounded) ? std::copysign(rounded, held) : held;
}

tarnel::run::RunResult process_bitcrusher(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext&) noexcept
{
    BitcrusherState& crusher = state_as<BitcrusherState>(state, messages::bitcrusher);
    const auto* payload = processor.get_if<tarnel::run::processors::Bitcrusher>();
    base::check(payload != nullptr, messages::bitcrusher_of_another_kind);
    Piecewise<float> bits = read_parameter<float>(ctx, 1);
    Piecewise<float> rate = read_parameter<float>(ctx, 2);
    Piecewise<float> mix = read_parameter<float>(ctx, 3);
    AudioPairs audio = pair_audio(ctx, messages::bitcrusher);
    std::size_t frames = audio.frames;
    for (const Piecewise<float>* p : {&bits, &rate, &mix})
        if (!p->is_constant())
            frames = std::min(frames, p->frames());
    if (audio.count == 2)
        crush_frames<2>(crusher, audio, frames, bits, rate, mix, payload->sample_rate);
    else if (audio.count == 1)
        crush_frames<1>(crusher, audio, frames, bits, rate, mix, payload->sample_rate);
    return {};
}

} // namespace corvane::ops
