// The mixer compile: routing, combining, sends, devices and the level probes.

#include "corvane/src/build/mixer_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/device/device_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/build/probes.h"
#include "corvane/src/document/clip/clip.h"

#include <algorithm>
#include <string>
#include <utility>

namespace corvane::build
{

namespace
{

using document::ChannelId;
using document::DocumentIssue;
using document::StepId;
using document::clip::mixer::ChannelSource;
using document::clip::mixer::Step;
using document::clip::mixer::device::Device;
using document::clip::mixer::device::DeviceKind;
using document::data_type::ChannelLayout;
using document::data_type::ChannelType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::HirBuilder;

// Turns a clip's mixer into expressions. Core and instance outputs are first routed to their
// channels; then the channels are walked in processing order, each combining what reached it and
// passing the result through its steps. Values waiting for a channel sit in one map, to which
// sends add during the walk, so a sender must come before its target. A running value and type
// link the steps: a device replaces them, a send and the probes read them. Bad routes, send cycles
// and type mismatches come back as issues, while broken invariants go through base::check.
struct Pending
{
    ExprId value;
    ChannelType type;
};

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// The source's value and type; none when the core or the clip's instances lack it.
std::optional<Pending> routed_value(const ClipCompileContext& context, const CompiledCore& core,
                                    const ChannelSource& source)
{
    if (const auto* own = std::get_if<ChannelSource::CoreOutput>(&source.value))
    {
        // The type is asked of the core in the document, the value of the compiled core. No type
        // means the output does not exist, which the caller reports as a dangling source.
        std::optional<document::clip::core::OutputType> type =
            context.clip.core.output_type(own->output, context.assets);
        if (!type)
            return std::nullopt;
        auto value = core.core_outputs.find(own->output);
        base::check(value != core.core_outputs.end(), "a core output that answers a type has a value");
        return Pending{value->second, type->type};
    }
    const auto& routed = std::get<ChannelSource::InstanceOutput>(source.value);
    // The clip's list and the core's values run in parallel: a match at position 2 takes the
    // core's value 2. Reordering one without the other would silently route the wrong output.
    for (std::size_t position = 0; position < context.instance_outputs.size(); ++position)
    {
        const InstanceOutput& output = context.instance_outputs[position];
        if (output.instance == routed.instance && output.output == routed.output)
        {
            base::check(position < core.instance_outputs.size(),
                        "a core gives one value per instance output of its clip");
            return Pending{core.instance_outputs[position], output.type};
        }
    }
    return std::nullopt;
}

// A mono value as the two equal channels of a stereo one.
ExprId upmix(HirBuilder& builder, ExprId value)
{
    // The same expression feeds both channels with no change of gain, so a sample of 0.5 becomes
    // 0.5 and 0.5.
    const ExprId merged = builder.push_expr(
        tarnel::hir::Apply{{value, value},
                           tarnel::ops::Operator(tarnel::ops::Merge{2, Timing::stream, PrimitiveType::f32}),
                           tarnel::hir::StateKey(0)});
    return builder.let_named_in_body(channel_value_type(stereo), merged, "upmix");
}

// The event port of the notes type: one field per leaf of its tree.
tarnel::ops::PortType notes_port()
{
    const tarnel::hir::Ty ty = channel_value_type(ChannelType::notes());
    // The fields below describe a single port, so a notes type spread over several wires could not
    // be expressed by them.
    base::check(ty.wire_layout().size() == 1, "an event stream lowers to exactly one wire");
    std::vector<tarnel::hir::Atom> leaves;
    tarnel::hir::Ty::collect_leaves(ty.shape, leaves);
    std::vector<tarnel::ops::FieldType> fields;
    for (const tarnel::hir::Atom& leaf : leaves)
        fields.push_back(tarnel::ops::FieldType{leaf.element, leaf.width});
    return tarnel::ops::PortType::structured(std::move(fields));
}

// What reaches a channel as one value: nothing gives the neutral value, one input itself, more their sum
// (audio) or merge (notes) let-bound as "{name}_mix".
ExprId combine(HirBuilder& builder, const std::vector<Pending>& inputs, ChannelType type,
               const std::string& name)
{
    if (inputs.empty())
        return combine_node(type, builder);
    // A lone input passes through with no operator and no new binding, so a "_mix" name exists
    // from two inputs up.
    if (inputs.size() == 1)
        return inputs.front().value;
    std::vector<ExprId> values;
    values.reserve(inputs.size());
    for (const Pending& input : inputs)
        values.push_back(input.value);
    // The merge is the starting choice and is replaced below for audio. The count must be read
    // here, before the values are moved into the expression.
    tarnel::ops::Operator op = tarnel::ops::Operator(tarnel::ops::EventMerge{notes_port(), values.size()});
    if (!type.is_notes())
    {
        // A stereo port has width 2 and a mono one has none. All inputs share this port with the
        // sum, which holds because the caller has already brought each to the channel's type:
        // three stereo inputs give three ports of width 2.
        const tarnel::ops::AtomType port{PrimitiveType::f32,
                                         type == stereo ? std::optional<std::uint16_t>(2) : std::nullopt,
                                         Timing::stream};
        op = tarnel::ops::Operator(tarnel::ops::Add{tarnel::ops::ElementWiseSignature{
            std::vector<tarnel::ops::AtomType>(values.size(), port), port}});
    }
    const ExprId mixed =
        builder.push_expr(tarnel::hir::Apply{std::move(values), std::move(op), tarnel::hir::StateKey(0)});
    return builder.let_named_in_body(channel_value_type(type), mixed, name + "_mix");
}

// Asked both when deciding whether to build the position and when handing it to a device. A kind
// that starts reading the position must be added here, or it is compiled without one.
bool reads_position(DeviceKind kind) noexcept
{
    return kind == DeviceKind::chorus || kind == DeviceKind::flanger || kind == DeviceKind::tremolo;
}

// The clip's position, built once when an active device reads it.
std::optional<ExprId> device_position(ClipCompileContext& context)
{
    const document::clip::mixer::Mixer& mixer = context.clip.mixer;
    for (const ChannelId& id : mixer.channels)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(id);
        base::check(channel != nullptr, "no entry found for key");
        // The first match ends the search, since one expression serves all such devices. Bypassed
        // devices are never compiled, so they do not cause the position to be built.
        for (const Step& step : channel->steps)
            if (const Device* device = step.kind.as_device();
                device != nullptr && !step.bypassed && reads_position(device->kind()))
                return clip_position(context);
    }
    return std::nullopt;
}

ProbeRecord probe(std::uint8_t kind, const ClipCompileContext& context, const ChannelId& channel,
                  std::optional<StepId> step = std::nullopt)
{
    return ProbeRecord{kind, context.clip_id, 0, channel, step, {}};
}

// The level probes of an audio value, or the note activity probe of a notes value.
void channel_probes(std::vector<ProbeRecord>& probes, HirBuilder& builder, ExprId value, ChannelType type,
                    ProbeRecord rms, std::string rms_name, ProbeRecord peak, std::string peak_name,
                    ProbeRecord notes)
{
    // One of the two branches runs, so the records for the other type of value are dropped.
    // Callers can therefore pass all three without looking at the type.
    if (type.is_notes())
        compile_note_activity_probe(probes, builder, std::move(notes), value);
    else
        compile_level_probes(probes, builder, std::move(rms), std::move(rms_name), std::move(peak),
                             std::move(peak_name), value, type);
}

// What a channel gives after its last step, held until the walk ends, when the output meters and
// the clip's outputs read it.
struct ChannelOutput
{
    ChannelId id;
    ExprId value;
    // Can differ from the channel's input type, as a device may change it.
    ChannelType type;
    std::string name;
};

} // namespace

// An upper bound used to reserve space. Sends and bypassed devices add nothing: active devices
// with 4 and 6 parameters beside a bypassed one give 10.
std::size_t active_device_params(const document::clip::mixer::Mixer& mixer)
{
    std::size_t count = 0;
    for (const ChannelId& id : mixer.channels)
        if (const document::clip::mixer::MixerChannel* channel = mixer.channel(id))
            for (const Step& step : channel->steps)
                if (const Device* device = step.kind.as_device(); device != nullptr && !step.bypassed)
                    count += Device::param_keys(device->kind()).size();
    return count;
}

base::Result<MixerResult, DocumentIssue> compile_mixer(ClipCompileContext& context, const CompiledCore& core)
{
    HirBuilder& builder = context.builder;
    const document::clip::mixer::Mixer& mixer = context.clip.mixer;

    // The routes are kept in the sources' order (core outputs, then instance outputs by instance and output),
    // which fixes each channel's summing order.
    std::unordered_map<ChannelId, std::vector<Pending>> pending;
    for (const auto& [source, channel] : context.clip.connections.outputs)
    {
        std::optional<Pending> routed = routed_value(context, core, source);
        if (!routed)
            return base::fail(DocumentIssue{DocumentIssue::DanglingChannelSource{channel}});
        // Routes enter the map before any send does, so in each channel's sum they stand ahead of
        // the values sent to it.
        pending[channel].push_back(*routed);
    }

    // Built ahead of the walk, so that the devices of every channel can share the one expression.
    const std::optional<ExprId> position = device_position(context);

    // The walk depends on this order: a channel takes its inputs once, so a value sent to it
    // afterwards would be lost. A cycle has no such order and is reported instead.
    base::Result<std::vector<ChannelId>, document::clip::mixer::SendCycle> order = mixer.processing_order();
    if (!order)
        return base::fail(DocumentIssue{DocumentIssue::MixerSendCycle{order.error().channel}});

    std::optional<std::vector<ProbeRecord>>& probes = context.shared.probes;
    MixerResult result;
    // Room for every parameter of the active devices, at least as many as the walk records: the table is then
    // never rehashed while it fills.
    if (!context.fixed_parameters)
    {
        const std::size_t params = active_device_params(mixer);
        result.device_params.reserve(params);
        context.param_registry.reserve_devices(context.clip_id, params);
    }
    // In processing order; the output meters follow it.
    std::vector<ChannelOutput> channel_outputs;
    channel_outputs.reserve(order->size());
    for (const ChannelId& id : *order)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(id);
        base::check(channel != nullptr, "no entry found for key");
        std::vector<Pending> inputs;
        // A channel that nothing reached has no entry; its inputs stay empty and combine gives the
        // neutral value.
        if (auto taken = pending.find(id); taken != pending.end())
        {
            inputs = std::move(taken->second);
            pending.erase(taken);
        }
        const ChannelType type = channel->input_type;
        for (Pending& input : inputs)
        {
            // Two notes types pass even if they do not compare equal.
            if (input.type == type || (input.type.is_notes() && type.is_notes()))
                continue;
            // The one conversion made. Stereo into a mono channel, or notes mixed with audio,
            // falls through to the mismatch below.
            if (input.type == mono && type == stereo)
            {
                input = Pending{upmix(builder, input.value), stereo};
                continue;
            }
            return base::fail(DocumentIssue{DocumentIssue::ChannelInputTypeMismatch{id}});
        }
        std::string name = name_or_prefixed_id(channel->name, "channel_", id.uuid);
        ExprId value = combine(builder, inputs, type, name);
        // Measured after combining and before the first step, so it shows what enters the
        // channel's chain.
        if (probes)
            channel_probes(*probes, builder, value, type, probe(9, context, id), "channel_input_rms",
                           probe(10, context, id), "channel_input_peak", probe(16, context, id));
        ChannelType current = type;
        for (const Step& step : channel->steps)
        {
            if (const ChannelId* target = step.kind.as_send())
            {
                // A send into a removed channel, bypassed or not, names its sender. The sender comes first in
                // the processing order, so the missing target is never reached.
                if (mixer.channel(*target) == nullptr)
                    return base::fail(DocumentIssue{DocumentIssue::DanglingChannelSource{id}});
                if (step.bypassed)
                    continue;
                // Sends the value as it stands at this step. In a chain of device, send, device,
                // the target hears the first device but not the second. The channel's own value
                // goes on unchanged, and a send gets no step probe.
                pending[*target].push_back(Pending{value, current});
                continue;
            }
            const Device& device = *step.kind.as_device();
            // A bypassed device leaves the value and type as they were, but the probes after this
            // block still run for it and measure the value passing through.
            if (!step.bypassed)
            {
                std::vector<device::ParamNode> params;
                // Must run before compile_device, which reads the nodes gathered in `params`. That
                // list is new for each device, while the result's device parameters build up over
                // the whole mixer.
                if (auto walked = compile_modulation_mappings(context, device, id, step.id, params,
                                                              result.device_params);
                    !walked.ok())
                    return base::fail(std::move(walked).error());
                // The position has a value whenever this is true, because device_position searched
                // for the same active kinds.
                const bool positioned = reads_position(device.kind());
                const device::CompiledDevice compiled =
                    device::compile_device(device, builder, value, current, params,
                                           positioned ? position : std::nullopt, state_key_of(step.id));
                if (probes)
                    for (const device::ExtraOutput& meter : compiled.extra_outputs)
                    {
                        ProbeRecord record = probe(15, context, id, step.id);
                        // One device step can have several meters under the same channel and step,
                        // so the name tells their records apart.
                        record.meter = std::string(meter.name);
                        compile_device_meter(*probes, builder, std::move(record), meter.node);
                    }
                const std::optional<ChannelType> next =
                    document::clip::mixer::device_output_type(device.kind(), current);
                base::check(next.has_value(), "chain types are validated before compilation");
                value = compiled.output;
                // Later sends, devices and probes read this type, so it must change together with
                // the value.
                current = *next;
            }
            if (probes)
                channel_probes(*probes, builder, value, current, probe(13, context, id, step.id),
                               "device_rms", probe(14, context, id, step.id), "device_peak",
                               probe(18, context, id, step.id));
        }
        channel_outputs.push_back(ChannelOutput{id, value, current, std::move(name)});
    }

    // Output meters wait for the end of the walk, so their records follow those of all channel
    // inputs and steps.
    if (probes)
        for (const ChannelOutput& output : channel_outputs)
            channel_probes(*probes, builder, output.value, output.type, probe(11, context, output.id),
                           output.name + "_rms", probe(12, context, output.id), output.name + "_peak",
                           probe(17, context, output.id));

    result.outputs.reserve(mixer.outputs.size());
    // The results follow the mixer's output list, not the processing order: channels processed as
    // A, B, C with outputs C, A give the value of C, then that of A.
    for (const ChannelId& output : mixer.outputs)
    {
        auto found = std::find_if(channel_outputs.begin(), channel_outputs.end(),
                                  [&](const ChannelOutput& processed) { return processed.id == output; });
        base::check(found != channel_outputs.end(), "every output channel is processed");
        result.outputs.push_back(found->value);
    }
    return result;
}

} // namespace corvane::build
