// Filter over one block: one coefficient computation for constant parameters, a cached one per frame for
// moving ones. Audio thread, apart from making the state.

#include "corvane/src/ops/filter.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
using wobrix::core::filter::second_order::FilterMode;
using wobrix::core::filter::second_order::SvfCoefficients;
using wobrix::core::filter::second_order::SvfIntegrators;

void filter_channel(const SvfCoefficients& coefficients, SvfIntegrators& integrators, const AudioPair& pair,
                    std::size_t frames) noexcept
{
    // Local copies keep the coefficients and the integrators in registers across the loop: in the state, each
    // would be read again after every output store, which might have overwritten it.
    const SvfCoefficients held = coefficients;
    SvfIntegrators local = integrators;
    for (std::size_t f = 0; f < frames; ++f)
        pair.out[f] = local.tick(held, pair.in[f]);
    integrators = local;
}

} // namespace

const tarnel::run::StateTypeId FilterState::state_type = tarnel::run::state_type_ids::filter;

void FilterState::reset() noexcept
{
    coefficients = {};
    channels = {};
}

FilterSetting condition_filter(float cutoff, float resonance, float mode, float rate) noexcept
{
    float limit = std::fmax(0.49f * rate, 20.0f);
    float hz = std::isnan(cutoff) ? limit : std::fmin(clamp(cutoff, 20.0f, 20000.0f), limit);
    float normalized = clamp(hz / rate, 0.00001f, 0.49f);
    float q = clamp(resonance, 0.1f, 10.0f);
    // std::round rounds halves away from zero; NaN and everything below 1 is low-pass.
    float rounded = std::round(mode);
    auto index = static_cast<std::uint8_t>(rounded >= 1.0f ? std::fmin(rounded, 3.0f) : 0.0f);
    return {static_cast<FilterMode>(index), normalized, q};
}

std::unique_ptr<tarnel::run::ProcessorState> new_filter_state(const tarnel::run::Processor&)
{
    return std::make_unique<FilterState>();
}

tarnel::run::RunResult process_filter(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                      tarnel::run::ProcessorState* state,
                                      tarnel::run::RunContext& context) noexcept
{
    FilterState& filter = state_as<FilterState>(state, messages::filter);
    AudioPairs audio = pair_audio(ctx, messages::filter);
    Piecewise<float> cutoff = read_parameter<float>(ctx, 1);
    Piecewise<float> resonance = read_parameter<float>(ctx, 2);
    Piecewise<float> mode = read_parameter<float>(ctx, 3);
    float rate = 1.0f / run_host(context).sample_period;

    if (cutoff.is_constant() && resonance.is_constant() && mode.is_constant())
    {
        FilterSetting setting = condition_filter(cutoff.value(), resonance.value(), mode.value(), rate);
        filter.coefficients.set_coefficients(setting.mode, setting.normalized_cutoff, setting.q);
        for (std::size_t c = 0; c < audio.count; ++c)
            filter_channel(filter.coefficients, filter.channels[c], audio.pairs[c], audio.frames);
        return {};
    }

    std::size_t frames = audio.frames;
    for (const Piecewise<float>* parameter : {&cutoff, &resonance, &mode})
        if (!parameter->is_constant())
            frames = std::min(frames, parameter->frames());
    for (std::size_t f = 0; f < frames; ++f)
    {
        FilterSetting setting = condition_filter(cutoff.at(f), resonance.at(f), mode.at(f), rate);
        filter.coefficients.set_coefficients(setting.mode, setting.normalized_cutoff, setting.q);
        for (std::size_t c = 0; c < audio.count; ++c)
            audio.pairs[c].out[f] = filter.channels[c].tick(filter.coefficients, audio.pairs[c].in[f]);
    }
    return {};
}

} // namespace corvane::ops
