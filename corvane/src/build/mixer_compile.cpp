// The mixer compile: routing, combining and sends.

#include "corvane/src/build/mixer_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/clip_compiler.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/naming.h"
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
using document::clip::mixer::ChannelSource;
using document::data_type::ChannelLayout;
using document::data_type::ChannelType;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::HirBuilder;

struct Pending
{
    ExprId value;
    ChannelType type;
};

const ChannelType mono = ChannelType::audio(ChannelLayout::mono);
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);

// Core outputs first, by id text; then instance outputs by instance, then output id.
bool source_before(const ChannelSource& a, const ChannelSource& b)
{
    if (a.value.index() != b.value.index())
        return a.value.index() < b.value.index();
    if (const auto* own = std::get_if<ChannelSource::CoreOutput>(&a.value))
        return own->output < std::get<ChannelSource::CoreOutput>(b.value).output;
    const auto& left = std::get<ChannelSource::InstanceOutput>(a.value);
    const auto& right = std::get<ChannelSource::InstanceOutput>(b.value);
    if (left.instance != right.instance)
        return left.instance < right.instance;
    return left.output < right.output;
}

// The source's value and type; none when the core or the clip's instances lack it.
std::optional<Pending> routed_value(const ClipCompileContext& context, const CompiledCore& core,
                                    const ChannelSource& source)
{
    if (const auto* own = std::get_if<ChannelSource::CoreOutput>(&source.value))
    {
        std::optional<document::clip::core::OutputType> type =
            context.clip.core.output_type(own->output, context.assets);
        if (!type)
            return std::nullopt;
        auto value = core.core_outputs.find(own->output);
        base::check(value != core.core_outputs.end(), "a core output that answers a type has a value");
        return Pending{value->second, type->type};
    }
    const auto& routed = std::get<ChannelSource::InstanceOutput>(source.value);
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
    if (inputs.size() == 1)
        return inputs.front().value;
    std::vector<ExprId> values;
    values.reserve(inputs.size());
    for (const Pending& input : inputs)
        values.push_back(input.value);
    tarnel::ops::Operator op = tarnel::ops::Operator(tarnel::ops::EventMerge{notes_port(), values.size()});
    if (!type.is_notes())
    {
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

// Until devices compile, a device step keeps the value in the type the device gives out.
std::pair<ExprId, ChannelType> device_step(HirBuilder& builder, const document::clip::mixer::Step& step,
                                           ExprId value, ChannelType type)
{
    const std::optional<ChannelType> next =
        document::clip::mixer::device_output_type(step.kind.as_device()->kind(), type);
    base::check(next.has_value(), "chain types are validated before compilation");
    if (*next == type)
        return {value, type};
    if (type == mono && *next == stereo)
        return {upmix(builder, value), stereo};
    return {combine_node(*next, builder), *next};
}

} // namespace

base::Result<MixerResult, DocumentIssue> compile_mixer(ClipCompileContext& context, const CompiledCore& core)
{
    HirBuilder& builder = context.builder;
    const document::clip::mixer::Mixer& mixer = context.clip.mixer;

    std::vector<std::pair<const ChannelSource*, ChannelId>> connections;
    connections.reserve(context.clip.connections.outputs.size());
    for (const auto& [source, channel] : context.clip.connections.outputs)
        connections.emplace_back(&source, channel);
    std::sort(connections.begin(), connections.end(),
              [](const auto& a, const auto& b) { return source_before(*a.first, *b.first); });
    std::unordered_map<ChannelId, std::vector<Pending>> pending;
    for (const auto& [source, channel] : connections)
    {
        std::optional<Pending> routed = routed_value(context, core, *source);
        if (!routed)
            return base::fail(DocumentIssue{DocumentIssue::DanglingChannelSource{channel}});
        pending[channel].push_back(*routed);
    }

    base::Result<std::vector<ChannelId>, document::clip::mixer::SendCycle> order = mixer.processing_order();
    if (!order)
        return base::fail(DocumentIssue{DocumentIssue::MixerSendCycle{order.error().channel}});

    std::unordered_map<ChannelId, ExprId> channel_outputs;
    for (const ChannelId& id : *order)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(id);
        base::check(channel != nullptr, "no entry found for key");
        std::vector<Pending> inputs;
        if (auto taken = pending.find(id); taken != pending.end())
        {
            inputs = std::move(taken->second);
            pending.erase(taken);
        }
        const ChannelType type = channel->input_type;
        for (Pending& input : inputs)
        {
            if (input.type == type || (input.type.is_notes() && type.is_notes()))
                continue;
            if (input.type == mono && type == stereo)
            {
                input = Pending{upmix(builder, input.value), stereo};
                continue;
            }
            return base::fail(DocumentIssue{DocumentIssue::ChannelInputTypeMismatch{id}});
        }
        const std::string name = name_or_prefixed_id(channel->name, "channel_", id.uuid);
        ExprId value = combine(builder, inputs, type, name);
        ChannelType current = type;
        for (const document::clip::mixer::Step& step : channel->steps)
        {
            if (step.bypassed)
                continue;
            if (const ChannelId* target = step.kind.as_send())
                pending[*target].push_back(Pending{value, current});
            else
                std::tie(value, current) = device_step(builder, step, value, current);
        }
        channel_outputs.insert_or_assign(id, value);
    }

    MixerResult result;
    result.outputs.reserve(mixer.outputs.size());
    for (const ChannelId& output : mixer.outputs)
    {
        auto found = channel_outputs.find(output);
        base::check(found != channel_outputs.end(), "every output channel is processed");
        result.outputs.push_back(found->second);
    }
    return result;
}

} // namespace corvane::build
