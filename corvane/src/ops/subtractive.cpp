// SubtractiveOperator over one block: the voices render between event offsets, each event is applied at its
// offset, and the gain scales the sum. Audio thread, apart from making the state.

#include "corvane/src/ops/subtractive.h"

#include "base/src/stop.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/data_type/event_kind.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
using wobrix::core::Control;
using wobrix::synth::instrument::EnvelopeParams;
using wobrix::synth::instrument::FilterMode;
using wobrix::synth::instrument::Poly;
using wobrix::synth::instrument::SynthVoice;
using wobrix::synth::instrument::VoiceControls;
using wobrix::synth::instrument::Waveform;

// Input ports.
constexpr std::size_t notes_input = 0;
constexpr std::size_t attack_input = 1;
constexpr std::size_t gain_input = 5;
constexpr std::size_t waveform_input = 6;
constexpr std::size_t pulse_width_input = 7;
constexpr std::size_t filter_mode_input = 8;
constexpr std::size_t cutoff_input = 9;
constexpr std::size_t q_input = 10;
constexpr std::size_t amount_input = 11;
constexpr std::size_t filter_attack_input = 12;

// A parameter as the voices read it: one value, or one per frame in adjacent elements.
Control control_of(const Piecewise<float>& parameter) noexcept
{
    if (parameter.is_constant())
        return Control::constant(parameter.value());
    if (parameter.values().stride() != 1 && parameter.frames() > 1) [[unlikely]]
        base::fatal_stop(messages::subtractive_control_not_contiguous);
    return Control::per_frame(std::span<const float>(parameter.values().data(), parameter.frames()));
}

Control read_control(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    return control_of(read_parameter<float>(ctx, index));
}

// Frames [start, end) of a control; a per-frame control gives what it holds of them.
Control slice(const Control& control, std::size_t start, std::size_t end) noexcept
{
    if (control.is_constant())
        return control;
    std::span<const float> values = control.values();
    std::size_t first = std::min(start, values.size());
    return Control::per_frame(values.subspan(first, std::min(end, values.size()) - first));
}

// The four envelope times and level of one envelope, whose first input is `first`.
struct EnvelopeInputs
{
    Control attack, decay, sustain, release;

    EnvelopeInputs(const tarnel::run::ProcessorCtx& ctx, std::size_t first) noexcept
        : attack(read_control(ctx, first)), decay(read_control(ctx, first + 1)),
          sustain(read_control(ctx, first + 2)), release(read_control(ctx, first + 3))
    {
    }

    EnvelopeParams at(std::size_t frame) const noexcept
    {
        return EnvelopeParams::at(attack, decay, sustain, release, frame);
    }
};

// The value at the block's first frame, or 0 for a block without frames.
float first_value(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    Piecewise<float> parameter = read_parameter<float>(ctx, index);
    return parameter.is_constant() || parameter.frames() > 0 ? parameter.at(0) : 0.0f;
}

} // namespace

const tarnel::run::StateTypeId SubtractiveState::state_type = tarnel::run::state_type_ids::subtractive;

SubtractiveState::SubtractiveState(std::uint64_t max_block_len, std::uint64_t voices, float sample_rate)
    : poly(max_block_len, voices, sample_rate)
{
}

void SubtractiveState::reset() noexcept
{
    poly.silence_all();
}

std::uint8_t synth_code(float value, std::uint8_t highest) noexcept
{
    // std::round rounds halves away from zero; the clamp sends NaN to 0.
    return static_cast<std::uint8_t>(clamp(std::round(value), 0.0f, static_cast<float>(highest)));
}

std::unique_ptr<tarnel::run::ProcessorState> new_subtractive_state(const tarnel::run::Processor& processor)
{
    const auto* payload = processor.get_if<tarnel::run::processors::Subtractive>();
    base::check(payload != nullptr, messages::subtractive_of_another_kind);
    return std::make_unique<SubtractiveState>(payload->max_block_len, payload->voices, payload->sample_rate);
}

tarnel::run::RunResult process_subtractive(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                           tarnel::run::ProcessorState* state,
                                           tarnel::run::RunContext&) noexcept
{
    Poly<SynthVoice>& poly = state_as<SubtractiveState>(state, messages::subtractive).poly;
    std::size_t n = ctx.input_end > ctx.input_start ? ctx.input_end - ctx.input_start : 0;

    // Both hold for the whole block, sounding voices included.
    auto waveform = static_cast<Waveform>(synth_code(first_value(ctx, waveform_input), 4));
    auto mode = static_cast<FilterMode>(synth_code(first_value(ctx, filter_mode_input), 3));
    for (std::size_t v = 0; v < poly.voice_count(); ++v)
    {
        poly.voice(v).set_waveform(waveform);
        poly.voice(v).set_filter_mode(mode);
    }

    const Control cutoff = read_control(ctx, cutoff_input);
    const Control q = read_control(ctx, q_input);
    const Control amount = read_control(ctx, amount_input);
    const Control pulse_width = read_control(ctx, pulse_width_input);
    const Piecewise<float> gain = read_parameter<float>(ctx, gain_input);
    const EnvelopeInputs amplitude(ctx, attack_input);
    const EnvelopeInputs filter(ctx, filter_attack_input);

    io::DataRef notes = cut_input(ctx, notes_input);
    const io::EventDataRef* events = notes.events();
    if (events == nullptr || events->kind() != tarnel::data_type::EventKind::structured) [[unlikely]]
        base::fatal_stop(messages::subtractive_input_not_structured);
    std::span<const std::int32_t> kinds = events->field_values(0).typed<std::int32_t>();
    std::span<const std::int64_t> ids = events->field_values(1).typed<std::int64_t>();
    std::span<const float> pitches = events->field_values(2).typed<float>();
    std::span<const float> velocities = events->field_values(3).typed<float>();

    io::ChannelMut<float> channel = audio_output(ctx, messages::subtractive).into_channel<float>();
    if (channel.stride() != 1 && channel.frames() > 1) [[unlikely]]
        base::fatal_stop(messages::subtractive_output_not_contiguous);
    // The output covers the same frames as the input; never write past it.
    n = std::min(n, channel.frames());
    std::span<float> out(channel.data(), n);

    auto render = [&](std::size_t start, std::size_t end)
    {
        poly.render(out.subspan(start, end - start),
                    VoiceControls{slice(cutoff, start, end), slice(q, start, end), slice(amount, start, end),
                                  slice(pulse_width, start, end)});
    };

    std::size_t rendered = 0;
    std::size_t count =
        std::min({events->count(), kinds.size(), ids.size(), pitches.size(), velocities.size()});
    for (std::size_t e = 0; e < count; ++e)
    {
        // An event at or past the block's end is applied after its last frame.
        std::size_t p = std::min<std::size_t>(events->offsets()[e] - events->origin(), n);
        if (rendered < p)
        {
            render(rendered, p);
            rendered = p;
        }
        auto id = static_cast<std::uint64_t>(ids[e]);
        if (kinds[e] == note_on)
        {
            std::size_t j = n == 0 ? 0 : std::min(p, n - 1);
            // The velocity is the voice's gain: a NaN one plays silent rather than filling the output with
            // NaN.
            const float velocity = std::isnan(velocities[e]) ? 0.0f : velocities[e];
            poly.note_on(id, {pitches[e], velocity, amplitude.at(j), filter.at(j)});
        }
        else
            poly.note_off(id);
    }
    if (rendered < n)
        render(rendered, n);

    if (gain.is_constant())
    {
        float g = gain.value();
        for (float& x : out)
            x *= g;
    }
    else
    {
        std::size_t frames = std::min(n, gain.frames());
        for (std::size_t f = 0; f < frames; ++f)
            out[f] *= gain.at(f);
    }
    return {};
}

} // namespace corvane::ops
