// Device compilation: the parameter targets a device reads and the operator nodes of each kind. The node
// names are fixed: whatever inspects a built program finds the nodes by them. Build thread.

#include "corvane/src/build/device/device_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/device/clamped_input_node.h"
#include "corvane/src/build/device/device_node_ops.h"
#include "corvane/src/build/device/device_nodes.h"

#include <array>
#include <string>
#include <utility>

namespace corvane::build::device
{

namespace
{

using namespace nodes;
using document::DeviceParamId;
using document::clip::mixer::device::DeviceKind;
using document::clip::mixer::device::NumberQuantity;
using document::clip::mixer::device::ParamDescriptor;
using document::clip::mixer::device::PickQuantity;
namespace data_type = document::data_type;
using tarnel::hir::StateKey;
namespace ops = tarnel::ops;

// Labels are compiled-in ASCII texts; spaces stay.
std::string ascii_lower(std::string_view text)
{
    std::string lowered(text);
    // Only the bytes A to Z are shifted, whatever the locale; digits, spaces and other bytes pass
    // unchanged.
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

// The stop of a notes input reaching an effect, in kind order; to_stereo and the subtractive check nothing.
std::string_view notes_input_stop(DeviceKind kind) noexcept
{
    // The kind's numeric value is the index and nothing checks the bound, so the ten effects must
    // hold the values 0 to 9 in exactly this order. The caller rules out to_stereo and subtractive
    // before asking for a text.
    static constexpr std::array<std::string_view, 10> texts = {
        "Gain input must be audio (validated before compilation)",
        "Compressor input must be audio (validated before compilation)",
        "Filter input must be audio (validated before compilation)",
        "Distortion input must be audio (validated before compilation)",
        "Bitcrusher input must be audio (validated before compilation)",
        "Chorus input must be audio (validated before compilation)",
        "Flanger input must be audio (validated before compilation)",
        "Delay input must be audio (validated before compilation)",
        "Tremolo input must be audio (validated before compilation)",
        "Pan input must be audio (validated before compilation)",
    };
    return texts[static_cast<std::size_t>(kind)];
}

// Looks parameters up in the build's list, emitting into one clip function.
class Emitter
{
public:
    // Both the builder and the parameter list are borrowed, so they must outlive the emitter;
    // compile_device keeps it on its stack for one call.
    Emitter(HirBuilder& builder, std::span<const ParamNode> params) : builder_(builder), params_(params) {}

    ExprId param(std::string_view key) const
    {
        // A linear search in which the first entry with the key wins. A key that is not in the
        // list stops the program, so callers use the result without a check.
        for (const ParamNode& entry : params_)
            if (entry.key.view() == key)
                return entry.node;
        base::fatal_stopf("device compiled against undeclared param `%.*s`", static_cast<int>(key.size()),
                          key.data());
    }

    ExprId db_to_amp(ExprId node, std::string name)
    {
        return bind_stateless(builder_, ops::Operator(ops::DbToAmp{}), {node}, std::move(name));
    }

    // The device's operator node with one output of type `ty`.
    ExprId device_node(ops::Operator op, std::vector<ExprId> args, StateKey key, std::string name,
                       const Ty& ty)
    {
        // The application is pushed as an expression first and then bound under its name in the
        // body; callers get the id the binding answers, not that of the bare application. It binds
        // one output only, which is why the compressor does this step itself.
        ExprId applied = builder_.push_expr(tarnel::hir::Apply{std::move(args), std::move(op), key});
        return builder_.let_named_in_body(ty, applied, std::move(name));
    }

    HirBuilder& builder() noexcept { return builder_; }

private:
    HirBuilder& builder_;
    std::span<const ParamNode> params_;
};

// Turns the optional position into a plain id for the kinds that read it. The check sits in their
// cases, so every other kind can be compiled without a position.
ExprId require_position(std::optional<ExprId> position, std::string_view stop)
{
    if (!position)
        base::fatal_stop(stop);
    return *position;
}

// Times in milliseconds of the envelopes, in operator order, each as "<name>_ms" and "<name>_s".
ExprId subtractive_seconds(Emitter& emit, std::string_view key)
{
    // The parameter arrives as a base-2 logarithm of milliseconds: 10 gives 2^10 = 1024 ms, then x
    // 0.001 = 1.024 s. The subtractive operator is fed seconds, while the compressor and the delay
    // are fed milliseconds.
    const std::string name = "subtractive_" + std::string(key);
    ExprId ms = exp2_node(emit.builder(), emit.param(key), name + "_ms");
    return scale_node(emit.builder(), ms, 0.001f, name + "_s");
}

// Binds the converted parameters first, then the one operator node that reads them. The input goes
// in as it is, notes included, and the output is a mono F32 stream whatever the input's layout.
CompiledDevice compile_subtractive(Emitter& emit, ExprId input, StateKey key)
{
    HirBuilder& b = emit.builder();
    ExprId cutoff_hz = semitone_to_hz_node(b, emit.param("cutoff"), "subtractive_cutoff_hz");
    ExprId resonance = exp2_node(b, emit.param("resonance"), "subtractive_resonance");
    ExprId attack = subtractive_seconds(emit, "attack");
    ExprId decay = subtractive_seconds(emit, "decay");
    ExprId release = subtractive_seconds(emit, "release");
    ExprId filter_attack = subtractive_seconds(emit, "filter_attack");
    ExprId filter_decay = subtractive_seconds(emit, "filter_decay");
    ExprId filter_release = subtractive_seconds(emit, "filter_release");
    ExprId gain_amp = emit.db_to_amp(emit.param("gain"), "subtractive_gain_amp");
    ExprId sustain = emit.param("sustain");
    ExprId osc_kind = emit.param("osc_kind");
    ExprId pulse_width = emit.param("pulse_width");
    ExprId filter_mode = emit.param("filter_mode");
    ExprId env_amount = emit.param("filter_env_amount");
    ExprId filter_sustain = emit.param("filter_sustain");
    // The number of voices of the instrument.
    ops::Operator op(ops::SubtractiveOperator{16});
    // The operator takes its arguments by position, and the order differs from the one they are
    // read in above: sustain goes between decay and release, and the filter's values follow the
    // oscillator's. Most are F32 streams, so a swapped pair would not stand out by type.
    return {emit.device_node(std::move(op),
                             {input, attack, decay, sustain, release, gain_amp, osc_kind, pulse_width,
                              filter_mode, cutoff_hz, resonance, env_amount, filter_attack, filter_decay,
                              filter_sustain, filter_release},
                             key, "subtractive", f32_stream_ty()),
            {}};
}

} // namespace

std::optional<ExprId> declare_param_target(const Device& device, const document::DeviceParamId& key,
                                           ExprId value, HirBuilder& builder)
{
    std::optional<ParamDescriptor> descriptor = device.param_descriptor(key);
    if (!descriptor)
        return std::nullopt;
    // The name is built from the label, not the key, so rewording a label renames the node. A kind
    // named "filter" with the label "Cutoff" gives "filter_cutoff_operand".
    const std::string target = std::string(document::clip::mixer::device::name(device.kind())) + "_" +
                               ascii_lower(descriptor->label) + "_operand";
    if (const PickQuantity* pick = descriptor->quantity.as_pick())
    {
        // Rounding comes before the clamp, so the result is a whole index within the list: with
        // four labels, 3.6 rounds to 4 and is clamped to 3.
        ExprId index = round_node(builder, value, target + "_index");
        // An empty list gets the range 0 to 0; without that case, size() - 1 would wrap round to a
        // huge unsigned number.
        const float last = pick->labels.empty() ? 0.0f : static_cast<float>(pick->labels.size() - 1);
        // The default mapping has factor 1 and offset 0, so the chain ends at the node with the
        // suffix "_clamped" and no node with the bare target name is bound.
        return add_clamped_input_node(builder, ParamMapping{}, index, 0.0f, last, target);
    }
    // The dereference relies on a quantity that is not a pick being a number.
    const NumberQuantity& number = *descriptor->quantity.as_number();
    // On a logarithmic scale with factor 1 and offset 0, 1024 becomes 10; for the parameters
    // compile_device reads through exp2_node, that brings back 1024. A change to the mapping
    // therefore has to match the conversion there.
    const ParamMapping mapping{descriptor->quantity.is_logarithmic(), number.factor, number.offset};
    return add_clamped_input_node(builder, mapping, value, number.min, number.max, target);
}

CompiledDevice compile_device(const Device& device, HirBuilder& builder, ExprId input,
                              document::data_type::ChannelType input_type, std::span<const ParamNode> params,
                              std::optional<ExprId> position, tarnel::hir::StateKey state_key)
{
    const DeviceKind device_kind = device.kind();
    // This runs before anything is emitted. The subtractive is exempt because it is the
    // instrument, and its input goes to the operator unchanged.
    if (device_kind != DeviceKind::to_stereo && device_kind != DeviceKind::subtractive &&
        input_type.is_notes())
        base::fatal_stop(notes_input_stop(device_kind));

    Emitter emit(builder, params);
    // The input's layout sets both the operator's stereo flag and the type its output is bound
    // with, so the two agree. Pan, to_stereo and the subtractive fix their output type themselves.
    const bool stereo = input_type.layout() == data_type::ChannelLayout::stereo;
    const Ty layout = stereo ? f32_stereo_ty() : f32_stream_ty();
    // The shared ending of the effects with one output in the input's layout: the node gets the
    // kind's own name and the caller's state key.
    auto effect = [&](ops::Operator op, std::vector<ExprId> args)
    {
        return CompiledDevice{emit.device_node(std::move(op), std::move(args), state_key,
                                               std::string(document::clip::mixer::device::name(device_kind)),
                                               layout),
                              {}};
    };

    switch (device_kind)
    {
    case DeviceKind::gain:
    {
        ExprId amp = emit.db_to_amp(emit.param("gain"), "gain_amp");
        // The gain factor is a mono stream, so for a stereo input it is copied to both channels to
        // give the multiplication two operands of the same shape.
        if (stereo)
            amp = bind_stateless(builder,
                                 ops::Operator(ops::Merge{2, tarnel::data_type::Timing::stream,
                                                          tarnel::data_type::PrimitiveType::f32}),
                                 {amp, amp}, "gain_stereo_amp", f32_stereo_ty());
        return {bind_stateless(builder, f32_element_wise<ops::Mul>(2, stereo), {input, amp}, "gain", layout),
                {}};
    }
    case DeviceKind::compressor:
    {
        ExprId attack_ms = exp2_node(builder, emit.param("attack"), "compressor_attack_ms");
        ExprId release_ms = exp2_node(builder, emit.param("release"), "compressor_release_ms");
        ExprId threshold = emit.param("threshold");
        ExprId compression = emit.param("compression");
        ExprId knee = emit.param("knee");
        ExprId makeup = emit.param("makeup");
        // This operator yields two values, so it is bound with let_many instead of the effect
        // helper. The names follow the order of its outputs: the signal in the input's layout,
        // then the gain reduction, a mono stream even for stereo input.
        ExprId applied = builder.push_expr(
            tarnel::hir::Apply{{input, threshold, compression, attack_ms, release_ms, knee, makeup},
                               ops::Operator(ops::Compressor{stereo}),
                               state_key});
        std::vector<ExprId> outputs = builder.let_many(
            builder.body_stmts(), {{layout, "compressor"}, {f32_stream_ty(), "compressor_gain_reduction_db"}},
            applied);
        return {outputs[0], {{"gain_reduction", outputs[1]}}};
    }
    case DeviceKind::filter:
    {
        // The cutoff is held in semitones and needs its own conversion to hertz, unlike the
        // resonance, which is a plain power of two.
        ExprId cutoff_hz = semitone_to_hz_node(builder, emit.param("cutoff"), "filter_cutoff_hz");
        ExprId resonance = exp2_node(builder, emit.param("resonance"), "filter_resonance");
        ExprId mode = emit.param("mode");
        return effect(ops::Operator(ops::Filter{stereo}), {input, cutoff_hz, resonance, mode});
    }
    case DeviceKind::distortion:
    {
        ExprId drive = emit.db_to_amp(emit.param("drive"), "distortion_drive");
        ExprId output = emit.db_to_amp(emit.param("output"), "distortion_output");
        ExprId bias = emit.param("bias");
        ExprId mix = emit.param("mix");
        ExprId type = emit.param("type");
        // Arguments go by position: bias stands between the two gain factors although it is read
        // after both.
        return effect(ops::Operator(ops::Distortion{stereo}), {input, drive, bias, output, mix, type});
    }
    case DeviceKind::bitcrusher:
    {
        ExprId rate_hz = exp2_node(builder, emit.param("rate"), "bitcrusher_rate_hz");
        ExprId bits = emit.param("bits");
        ExprId mix = emit.param("mix");
        return effect(ops::Operator(ops::Bitcrusher{stereo}), {input, bits, rate_hz, mix});
    }
    case DeviceKind::chorus:
    {
        ExprId rate_hz = exp2_node(builder, emit.param("rate"), "chorus_rate_hz");
        ExprId delay = emit.param("delay");
        ExprId depth = emit.param("depth");
        ExprId mix = emit.param("mix");
        ExprId at = require_position(position, "the chorus reads the position");
        // The position goes last, after the mix; the flanger keeps this order but puts its
        // feedback before the mix.
        return effect(ops::Operator(ops::Chorus{stereo}), {input, delay, depth, rate_hz, mix, at});
    }
    case DeviceKind::flanger:
    {
        ExprId rate_hz = exp2_node(builder, emit.param("rate"), "flanger_rate_hz");
        ExprId delay = emit.param("delay");
        ExprId depth = emit.param("depth");
        ExprId feedback = emit.param("feedback");
        ExprId mix = emit.param("mix");
        ExprId at = require_position(position, "the flanger reads the position");
        return effect(ops::Operator(ops::Flanger{stereo}), {input, delay, depth, rate_hz, feedback, mix, at});
    }
    case DeviceKind::delay:
    {
        // The kind and the parameter share a name, so the node is "delay_ms" and not
        // "delay_delay_ms".
        ExprId delay_ms = exp2_node(builder, emit.param("delay"), "delay_ms");
        ExprId feedback = emit.param("feedback");
        ExprId mix = emit.param("mix");
        return effect(ops::Operator(ops::Delay{stereo}), {input, delay_ms, feedback, mix});
    }
    case DeviceKind::tremolo:
    {
        ExprId rate_hz = exp2_node(builder, emit.param("rate"), "tremolo_rate_hz");
        ExprId depth = emit.param("depth");
        ExprId at = require_position(position, "the tremolo reads the position");
        return effect(ops::Operator(ops::Tremolo{stereo}), {input, depth, rate_hz, at});
    }
    case DeviceKind::pan:
    {
        ExprId pan = emit.param("pan");
        // Pan gets the key 0 in place of the caller's, since it keeps no state, and its output is
        // stereo even for a mono input, so the effect helper does not fit.
        return {emit.device_node(ops::Operator(ops::Pan{stereo}), {input, pan}, StateKey(0), "pan",
                                 f32_stereo_ty()),
                {}};
    }
    case DeviceKind::to_stereo:
        // The same node feeds both channels, so left and right carry the same signal.
        return {bind_stateless(builder,
                               ops::Operator(ops::Merge{2, tarnel::data_type::Timing::stream,
                                                        tarnel::data_type::PrimitiveType::f32}),
                               {input, input}, "to_stereo", f32_stereo_ty()),
                {}};
    // Leaves the switch for the return below, which also ends the function on every path. A kind
    // added without a case of its own would end up there too and be compiled as the subtractive.
    case DeviceKind::subtractive:
        break;
    }
    return compile_subtractive(emit, input, state_key);
}

} // namespace corvane::build::device
