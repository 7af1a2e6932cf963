// The clip compiler: the mixer's checks, the patch, the instances' bindings, the core inputs and the tempos
// handed on, the core, the mixer, the clip's stage and the results.

#include "corvane/src/build/clip_compiler.h"

#include "base/src/stop.h"
#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/map_lookup.h"
#include "corvane/src/build/mixer_compile.h"
#include "corvane/src/build/modulators.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/build/param_registry.h"
#include "corvane/src/build/tail_gates.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/device/device.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>

namespace corvane::build
{

namespace
{

using document::Source;
using document::ValueKind;
using document::clip::modulation::ModulationMapping;
using document::clip::modulation::ModulationSource;
using tarnel::data_type::Scalar;
using namespace nodes;

// Stop text for a channel id that the mixer lists but holds no channel for.
constexpr std::string_view no_entry = "no entry found for key";

// The clip's value maps, or the tempo context's values for the tempo; depths through mapping_depth.
class ClipSources final : public BindingSources
{
public:
    // `tempo` may be null, and then the tempo source is looked up in the clip's value maps like
    // the rest. compile_clip passes one when it binds the instances' tempos.
    ClipSources(ClipCompileContext& context, TempoContext* tempo) : context_(context), tempo_(tempo) {}

    // Returns a normalised value, as compile_patch put it in the map, or nothing when the clip
    // holds no such source; the binding helpers must handle the empty case.
    std::optional<ExprId> source_value(const Source& source) override
    {
        // This test has to come before the map lookup: the map's tempo entry is made from the
        // tempo the clip is played at, while a timeline hands on its own, so reading the map would
        // modulate a child by the wrong tempo.
        if (tempo_ != nullptr && source.as_context() != nullptr)
            return tempo_->normalized(context_.builder);
        auto found = context_.modulation_values.find(source);
        if (found == context_.modulation_values.end())
            return std::nullopt;
        return found->second;
    }

    std::optional<ExprId> depth_factor(const document::InputPath& target,
                                       const ModulationSource& modulation) override
    {
        return mapping_depth(context_, target, modulation);
    }

private:
    // Borrowed, so the object must not outlive the context; compile_binding makes one on its stack
    // for each binding.
    ClipCompileContext& context_;
    TempoContext* tempo_;
};

// Called before `base_kind` is read through the optional, which is needed for integer and decimal
// targets; a bool target takes its base without looking at the kind.
void check_base_kind(const ValueBinding& binding)
{
    base::check(binding.base_kind.has_value(),
                "a base the source expressions resolved is a source the clip holds");
}

// The default is taken as stored, without clamping to the input's range. compile_patch appends one
// per parameter, so its place in `parameter_defaults` is the parameter's place in the function.
Scalar input_default(const document::clip::inputs::InputSettings& settings)
{
    using Settings = document::clip::inputs::InputSettings;
    if (const auto* flag = std::get_if<Settings::Bool>(&settings.value))
        return Scalar::boolean(flag->default_value);
    if (const auto* integer = std::get_if<Settings::Integer>(&settings.value))
        return Scalar::i32(integer->default_value);
    return Scalar::f32(std::get<Settings::Decimal>(settings.value).default_value);
}

// The smallest f32 not below `seconds`; NaN and the infinities stay.
float round_up_to_f32(double seconds)
{
    // The cast rounds to the nearest f32, which can fall below the double: 0.7 becomes about
    // 0.69999999, while 0.1 becomes about 0.1000000015 and is already high enough.
    const float near = static_cast<float>(seconds);
    // The tests for NaN and infinity are needed because NaN fails the comparison, and nextafter
    // would turn minus infinity into the lowest finite f32.
    if (std::isnan(seconds) || std::isinf(near) || static_cast<double>(near) >= seconds)
        return near;
    // One step up is enough, since the nearest f32 was the neighbour just below: 0.7 ends as about
    // 0.70000005.
    return std::nextafter(near, std::numeric_limits<float>::infinity());
}

// Sorting by id makes the order of emitted expressions, and the instance a failure names,
// independent of the container's own order. The pointers lead into `clip.instances`, so the clip
// must stay unchanged while the list is in use.
std::vector<std::pair<document::InstanceId, const document::clip::ClipInstance*>>
sorted_instances(const document::clip::Clip& clip)
{
    std::vector<std::pair<document::InstanceId, const document::clip::ClipInstance*>> instances;
    instances.reserve(clip.instances.size());
    for (const auto& [id, instance] : clip.instances)
        instances.emplace_back(id, &instance);
    std::sort(instances.begin(), instances.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return instances;
}

// Step 7: each child's inputs bound, its outputs listed and its call record made.
base::Result<void, document::DocumentIssue> bind_instances(ClipCompileContext& context)
{
    // Arguments and outputs of all instances go into two flat lists, and each call record keeps
    // its positions in them. If the first instance has two inputs and the second one, their
    // argument positions are 0, 1 and 2.
    for (const auto& [id, instance] : sorted_instances(context.clip))
    {
        auto child_entry = context.document.clips.find(instance->clip);
        if (child_entry == context.document.clips.end())
            return base::fail(document::DocumentIssue{document::DocumentIssue::DanglingInstanceRef{id}});
        const document::clip::Clip& child = child_entry->second;
        InstanceCall call;
        for (const document::ClipInputId& input : child.inputs.order)
        {
            // Taken before the push below, so it is the index the binding is about to get; a
            // failed binding leaves the whole compile, so no position is left without its value.
            call.argument_positions.push_back(context.instance_bindings.size());
            const document::clip::inputs::Input& record = at(child.inputs.records, input);
            const ValueBinding binding =
                bind_instance_input(context.clip, id, *instance, input, record.io_spec());
            // The null tempo makes a child's input that is connected to the tempo read the one
            // this clip is played at, not the one a timeline hands on.
            BindingResult value =
                compile_binding(context, document::InputPath{document::InputPath::InstanceInput{id, input}},
                                binding, nullptr);
            if (!value.ok())
                return base::fail(std::move(value).error());
            context.instance_bindings.push_back({id, input, *value});
        }
        for (const document::ChannelId& channel : child.mixer.outputs)
        {
            call.output_positions.push_back(context.instance_outputs.size());
            // A clip's output goes by the text of its mixer channel's id, so the channel id is
            // turned into an output id before the child is asked for the type.
            const document::OutputId output = document::OutputId::checked(channel.to_string());
            std::optional<document::clip::core::OutputType> type = child.output_type(output);
            base::check(type.has_value(), "a child's output has a type");
            context.instance_outputs.push_back({id, output, type->type});
        }
        // The head and the function come from tables that are filled as clips are compiled, so a
        // child has to be compiled before the clips that hold an instance of it.
        const HeadEntry& head = at(context.head_table, instance->clip);
        call.head = head.head;
        call.plays_nothing = head.plays_nothing;
        call.function = at(context.clip_functions, instance->clip);
        call.instance = id;
        context.instances.emplace(id, std::move(call));
    }
    return {};
}

} // namespace

ClipCompileContext::ClipCompileContext(tarnel::hir::HirBuilder builder, const document::Document& document,
                                       const HeadTable& head_table, HeadEntry own_head,
                                       const std::unordered_map<document::ClipId, FunctionId>& clip_functions,
                                       SharedCompileState& shared,
                                       const document::asset::AssetRegistry& assets,
                                       ParamRegistry& param_registry, const document::clip::Clip& clip,
                                       document::ClipId clip_id, ExprId body_dist, ExprId trigger_key,
                                       ExprId instance_key, ExprId tempo, bool fixed_parameters)
    : builder(std::move(builder)), document(document), head_table(head_table), own_head(std::move(own_head)),
      clip_functions(clip_functions), shared(shared), assets(assets), param_registry(param_registry),
      clip(clip), clip_id(clip_id), body_dist(body_dist), trigger_key(trigger_key),
      instance_key(instance_key), tempo(tempo), fixed_parameters(fixed_parameters)
{
}

// Fills three maps: `input_values` with the raw parameters, `modulation_values` with normalised
// values, and `base_values` with values clamped to the source's range. Must run before the
// bindings, which look their sources up there, and before clip_position, which reads the raw
// parameters.
void compile_patch(ClipCompileContext& context)
{
    HirBuilder& builder = context.builder;
    const document::clip::Clip& clip = context.clip;
    // The connections are scanned first so that clamps and tempo values are emitted just for
    // sources some target uses. A source with no entry in `base_values` is reported by
    // compile_binding as dangling.
    std::unordered_set<Source> bases;
    std::unordered_set<Source> modulations;
    for (const auto& [target, entry] : clip.connections.modulations)
    {
        if (entry.base)
            bases.insert(*entry.base);
        for (const ModulationSource& source : entry.sources)
            modulations.insert(source.source);
    }

    for (const document::ClipInputId& id : clip.inputs.order)
    {
        const document::clip::inputs::Input& input = at(clip.inputs.records, id);
        // Parameters are added in the order of the clip's inputs. Callers pass arguments by
        // position and the defaults are listed by position, so this loop must keep to that order.
        const ExprId value = builder.add_param(input_parameter_type(input.settings),
                                               name_or_prefixed_id(input.name, "input_", id.uuid));
        // Kept unclamped: a head function is called with the inputs as this clip received them.
        context.input_values.emplace(id, value);
        context.parameter_defaults.push_back(input_default(input.settings));
        context.modulation_values.emplace(Source::input(id), normalize_input(builder, input.settings, value));
        if (!bases.contains(Source::input(id)))
            continue;
        using Settings = document::clip::inputs::InputSettings;
        // A bool input has no range and stays as it is. For numbers the bounds are put in order
        // first, so an input with min 10 and max 2 is clamped to 2..10.
        ExprId clamped = value;
        if (const auto* decimal = std::get_if<Settings::Decimal>(&input.settings.value))
            clamped = bind_clamped(builder, value, std::min(decimal->min, decimal->max),
                                   std::max(decimal->min, decimal->max));
        else if (const auto* integer = std::get_if<Settings::Integer>(&input.settings.value))
            clamped = clamp_integer(
                builder, value,
                IntegerRange{std::min(integer->min, integer->max), std::max(integer->min, integer->max)});
        context.base_values.emplace(Source::input(id), clamped);
    }
    // Set once the inputs are bound and before the modulators are compiled, because an LFO below
    // asks for clip_position, which stops the program while this is false.
    context.patch_bound = true;

    // Both tempo values come from the tempo the clip is played at, whatever its core; the tempo a
    // timeline hands to its instances is worked out later in compile_clip.
    const Source tempo = Source::context(document::clip::context::ContextKind::tempo);
    if (modulations.contains(tempo))
        context.modulation_values.emplace(
            tempo, normalize_range(builder, context.tempo, min_tempo, max_tempo, false));
    if (bases.contains(tempo))
        context.base_values.emplace(tempo, bind_clamped(builder, context.tempo, min_tempo, max_tempo));

    for (const document::ModulatorId& id : clip.modulators.order)
    {
        const document::clip::modulation::Modulator& modulator = at(clip.modulators.modulators, id);
        std::string name = name_or_prefixed_id(modulator.name, "modulator_", id.uuid);
        ExprId value;
        // A random modulator depends on its seed and the two keys and needs no position, so a clip
        // whose modulators are all random binds no position here.
        if (const auto* random = std::get_if<document::clip::modulation::RandomModulator>(&modulator.content))
            value = compile_random(builder, random->seed, random->bipolar, context.trigger_key,
                                   context.instance_key, std::move(name));
        else
        {
            const auto& lfo = std::get<document::clip::modulation::LfoModulator>(modulator.content);
            // The first LFO emits the position expressions and later ones get the same expression
            // back.
            const ExprId position = clip_position(context);
            ExprId rate;
            if (context.fixed_parameters)
                rate = literal(builder, lfo.frequency);
            else
            {
                // The registry gives the same key the same id from build to build. The code refers
                // to that id, and the frequency travels beside it in `live_parameters`, so the
                // number itself is not part of the function.
                const ModulatorParamKey key{context.clip_id, id,
                                            document::ModulatorParamId::checked("frequency")};
                const ParamId param = context.param_registry.modulator(key);
                context.rate_parameters.insert_or_assign(key, param);
                context.live_parameters.emplace_back(param, Scalar::f32(lfo.frequency));
                rate = builder.push_expr(tarnel::hir::Param{param});
            }
            value = compile_lfo_shape(builder, compile_lfo_phase(builder, position, rate), lfo.bipolar,
                                      std::move(name));
        }
        // The modulator's output serves unchanged as modulation and as base; unlike an input, it
        // is neither normalised nor clamped here.
        context.modulation_values.emplace(Source::modulator(id), value);
        if (bases.contains(Source::modulator(id)))
            context.base_values.emplace(Source::modulator(id), value);
    }
}

// Lists the raw input parameters in the clip's input order, so an index into the result is an
// input's position, which is how a head function names the inputs it takes.
std::vector<ExprId> collect_own_head_inputs(const ClipCompileContext& context)
{
    base::check(context.patch_bound,
                "the own head duration routes the clip's inputs, which compile_patch binds first");
    std::vector<ExprId> inputs;
    inputs.reserve(context.clip.inputs.order.size());
    for (const document::ClipInputId& id : context.clip.inputs.order)
        inputs.push_back(at(context.input_values, id));
    return inputs;
}

// Emits the clip's position on the first call and hands the kept expression to later ones. It is
// made from the distance in the body and the clip's own head duration in samples, which is found
// in one of three ways: zero, a fixed number of seconds, or a call of the head function.
ExprId clip_position(ClipCompileContext& context)
{
    if (context.position)
        return *context.position;
    // Collected before the kind of head is known, so calling this ahead of compile_patch stops for
    // a zero or fixed head too, not just for one that needs the inputs.
    const std::vector<ExprId> inputs = collect_own_head_inputs(context);
    HirBuilder& builder = context.builder;
    const Ty f32s = stream_ty(PrimitiveType::f32);
    ExprId duration;
    const auto& head = context.own_head.head.value;
    if (std::holds_alternative<HeadDuration::Zero>(head))
        duration = literal(builder, 0.0f);
    else if (const auto* fixed = std::get_if<HeadDuration::Fixed>(&head))
    {
        // Rounded up so that the head is not cut short by the change to f32. The product with the
        // sample rate is in samples: 0.5 seconds at 48000 Hz gives 24000.
        const ExprId seconds = literal(builder, round_up_to_f32(fixed->seconds));
        const ExprId rate = builder.push_expr(tarnel::hir::SampleRate{});
        const ExprId block =
            bind_apply(builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f32, Timing::uniform),
                       {seconds, rate}, "own_head_dur_block", uniform_ty(PrimitiveType::f32));
        // The product has one value per block, while the position takes a stream, so it is widened
        // here.
        duration = builder.push_expr(tarnel::hir::ToStream{block});
    }
    else
    {
        // The head function is given the body distance with its sign turned.
        const ExprId negated =
            bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Negate{port(PrimitiveType::f32)}),
                       {context.body_dist}, "own_neg_distance", f32s);
        // The first four arguments are fixed in this order and the inputs the head function uses
        // follow. With function inputs 2 and 0, argument 4 is the clip's third input and argument
        // 5 its first.
        std::vector<ExprId> args{negated, context.trigger_key, context.instance_key, context.tempo};
        for (std::uint64_t position : *context.own_head.head.function_inputs())
        {
            base::check(position < inputs.size(), "a head function's input lies within the clip's inputs");
            args.push_back(inputs[position]);
        }
        const ExprId call = builder.push_expr(tarnel::hir::Call{
            std::move(args), std::nullopt, {}, *context.own_head.head.function(), std::nullopt});
        const ExprId seconds = builder.let_named_in_body(f32s, call, "own_head_seconds");
        const ExprId rate = builder.push_expr(tarnel::hir::SampleRate{});
        // The seconds are a stream and the sample rate is uniform, so the signature is spelled out
        // with a different timing for each operand instead of using element_wise, which gives both
        // the same.
        duration = builder.push_expr(
            tarnel::hir::Apply{{seconds, rate},
                               tarnel::ops::Operator(tarnel::ops::Mul{tarnel::ops::ElementWiseSignature{
                                   {port(PrimitiveType::f32), port(PrimitiveType::f32, Timing::uniform)},
                                   port(PrimitiveType::f32)}}),
                               tarnel::hir::StateKey(0)});
    }
    const ExprId own_head = builder.let_named_in_body(f32s, duration, "own_head_dur");
    // Stored in the context before returning; without this each LFO would emit its own head call
    // and position.
    context.position = bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Position{}),
                                  {context.body_dist, own_head}, "position", stream_ty(PrimitiveType::f64));
    return *context.position;
}

// Turns one target's binding into an expression: the connected base if there is one, else the
// stored value, brought into the target's range and then handed with the modulations to the helper
// for the target's kind. Fails when the base source has no value in this clip.
BindingResult compile_binding(ClipCompileContext& context, const document::InputPath& target,
                              const ValueBinding& binding, TempoContext* tempo)
{
    HirBuilder& builder = context.builder;
    ClipSources sources(context, tempo);
    const std::optional<IntegerRange> integer_range = range_as<IntegerRange>(binding.range);
    const std::optional<DecimalRange> decimal_range = range_as<DecimalRange>(binding.range);
    if (binding.base)
    {
        ExprId base;
        // The same choice as in ClipSources: for an instance's tempo, a base that is the tempo
        // means the one handed on, clamped.
        if (tempo != nullptr && binding.base->as_context() != nullptr)
            base = tempo->clamped(builder);
        else
        {
            auto found = context.base_values.find(*binding.base);
            if (found == context.base_values.end())
                return base::fail(
                    document::DocumentIssue{document::DocumentIssue::DanglingSource{*binding.base}});
            base = found->second;
        }
        switch (binding.target_kind)
        {
        case ValueKind::bool_:
            return bind_bool(builder, sources, binding.modulations, base);
        case ValueKind::integer:
            check_base_kind(binding);
            // An integer base is clamped as an integer. Another base stays decimal and is clamped
            // to the range widened to decimals, and the mode tells bind_integer which of the two
            // it received.
            if (*binding.base_kind == ValueKind::integer)
                return bind_integer(
                    builder, sources, target, binding,
                    {IntegerValue::Mode::integer_value, 0, clamp_integer(builder, base, integer_range)});
            return bind_integer(builder, sources, target, binding,
                                {IntegerValue::Mode::decimal_value, 0,
                                 clamp_decimal(builder, base, as_decimal(integer_range))});
        case ValueKind::decimal:
            check_base_kind(binding);
            // The cast must come before the clamp, which works on f32 bounds.
            if (*binding.base_kind == ValueKind::integer)
                base = bind_cast(builder, base, PrimitiveType::f32, "integer_widened");
            return bind_decimal(builder, sources, target, binding.modulations,
                                clamp_decimal(builder, base, decimal_range), true);
        }
    }
    if (const bool* flag = binding.stored.as_bool())
        return bind_bool(builder, sources, binding.modulations, literal(builder, *flag));
    // A stored integer is clamped now and passed on as a plain number; the expression beside it is
    // left empty, as the literal mode has none.
    if (const std::int32_t* integer = binding.stored.as_integer())
        return bind_integer(builder, sources, target, binding,
                            {IntegerValue::Mode::literal, clamp_stored(*integer, integer_range), ExprId()});
    const float decimal = clamp_stored(*binding.stored.as_decimal(), decimal_range);
    // The last argument is true for a connected base, whose value is not known here, and for a
    // stored value when it is not zero after clamping: a stored -1 in the range 0..1 becomes 0 and
    // passes false.
    return bind_decimal(builder, sources, target, binding.modulations, literal(builder, decimal),
                        decimal != 0.0f);
}

// Gives the factor a modulation is multiplied by, or nothing when that factor is a constant 1 and
// the multiplication can be dropped. A live depth gets a parameter even at 1, since its value may
// change without a new compile.
std::optional<ExprId> mapping_depth(ClipCompileContext& context, const document::InputPath& target,
                                    const ModulationSource& modulation)
{
    const auto* number = std::get_if<ModulationMapping::Number>(&modulation.mapping.value);
    if (number == nullptr)
        base::fatal_stop(
            "internal error: entered unreachable code: a bool mapping on a numeric target reached the build");
    if (context.fixed_parameters)
    {
        if (number->depth == 1.0f)
            return std::nullopt;
        return literal(context.builder, number->depth);
    }
    // The target, the clip and the source together name the depth, so one source modulating two
    // targets has two separate parameters.
    const DepthParamKey key{target, context.clip_id, modulation.source};
    const ParamId param = context.param_registry.depth(key);
    context.live_parameters.emplace_back(param, Scalar::f32(number->depth));
    context.depth_parameters.insert_or_assign(key, param);
    return context.builder.param_stream(param);
}

// Does for a device parameter what mapping_depth does for other targets, but with the depth first
// converted by the device into the units of its operand. A parameter that has no such operand
// stops the program.
std::optional<ExprId> device_param_depth(ClipCompileContext& context,
                                         const document::clip::mixer::device::Device& device,
                                         const document::DeviceParamId& key,
                                         const document::InputPath& target,
                                         const ModulationSource& modulation)
{
    const auto* number = std::get_if<ModulationMapping::Number>(&modulation.mapping.value);
    if (number == nullptr)
        base::fatal_stop(
            "internal error: entered unreachable code: a bool mapping on a numeric target reached the build");
    std::optional<ParamId> param;
    const DepthParamKey depth_key{target, context.clip_id, modulation.source};
    if (!context.fixed_parameters)
        param = context.param_registry.depth(depth_key);
    const std::optional<float> scaled = device.scale_depth(key, number->depth);
    if (!scaled)
        base::fatal_stopf("device param `%s` has no F32 operand to sum a depth onto",
                          key.to_string().c_str());
    if (!param)
    {
        // Tested after scaling: a depth of 0.5 that the device scales to 1 needs no factor, while
        // a depth of 1 that scales to something else does.
        if (*scaled == 1.0f)
            return std::nullopt;
        return literal(context.builder, *scaled);
    }
    // The live value is the scaled depth, so whoever updates this parameter later must apply the
    // same scaling.
    context.live_parameters.emplace_back(*param, Scalar::f32(*scaled));
    context.depth_parameters.insert_or_assign(depth_key, *param);
    return context.builder.param_stream(*param);
}

// The returned function holds the clip by reference and must not be called after the clip is gone.
std::function<std::optional<ValueKind>(const Source&)> source_kind_resolver(const document::clip::Clip& clip)
{
    return [&clip](const Source& source) { return source.value_kind(clip); };
}

// Takes the context by value because it uses it up: the builder and the lists are moved into the
// result. The steps depend on one another in the order written, and the first issue found ends the
// compile with no function.
base::Result<CompiledClip, document::DocumentIssue> compile_clip(ClipCompileContext context)
{
    HirBuilder& builder = context.builder;
    const document::clip::Clip& clip = context.clip;
    const document::clip::mixer::Mixer& mixer = clip.mixer;
    for (const document::ChannelId& id : mixer.channels)
    {
        const document::clip::mixer::MixerChannel* channel = mixer.channel(id);
        base::check(channel != nullptr, no_entry);
        if (channel->type_error())
            return base::fail(document::DocumentIssue{document::DocumentIssue::ChannelType{id}});
        // A send left behind by a removed channel, bypassed or not, is the sending channel's dangling source.
        for (const document::clip::mixer::Step& step : channel->steps)
            if (const document::ChannelId* target = step.kind.as_send(); target && !mixer.channel(*target))
                return base::fail(
                    document::DocumentIssue{document::DocumentIssue::DanglingChannelSource{id}});
    }
    // A failed analysis names a channel with a dangling source; a successful one lists channels
    // whose input types do not match. One issue can be returned, so the first of the list stands
    // for the rest.
    const auto analysed = clip.analyse_mixer(context.document.clips, context.assets);
    if (!analysed)
        return base::fail(document::DocumentIssue{
            document::DocumentIssue::DanglingChannelSource{analysed.error().channel}});
    if (!analysed->empty())
        return base::fail(document::DocumentIssue{
            document::DocumentIssue::ChannelInputTypeMismatch{analysed->front().channel}});

    // Runs ahead of the bindings below, which find their sources in the maps it fills.
    compile_patch(context);
    if (auto bound = bind_instances(context); !bound.ok())
        return base::fail(std::move(bound).error());

    std::unordered_map<document::CoreInputId, ExprId> core_inputs;
    for (const document::CoreInputId& id : clip.core.core_input_ids())
    {
        std::optional<document::clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(id);
        base::check(declaration.has_value(), "a core input the core declares has its declaration");
        // Bound with no tempo context: a timeline's own tempo is made from its "bpm" input, so it
        // does not exist yet.
        BindingResult value =
            compile_binding(context, document::InputPath{document::InputPath::CoreInput{id}},
                            bind_core_input(clip, id, *declaration), nullptr);
        if (!value.ok())
            return base::fail(std::move(value).error());
        core_inputs.emplace(id, *value);
    }

    // A timeline keeps its own tempo; every other core hands on the one it is played at.
    ExprId clip_tempo = context.tempo;
    // Clamped to the same limits as the tempo a clip is played at, so a child gets a tempo in that
    // range even when "bpm" is modulated beyond it.
    if (std::holds_alternative<document::clip::core::timeline::Timeline>(clip.core.value()))
        clip_tempo = bind_clamped(builder, at(core_inputs, document::CoreInputId::checked("bpm")), min_tempo,
                                  max_tempo);
    TempoContext tempo(clip_tempo);
    std::unordered_map<document::InstanceId, ExprId> instance_tempos;
    for (const auto& [id, instance] : sorted_instances(clip))
    {
        // Here the tempo context is passed, so an instance whose tempo follows its parent's gets
        // the timeline's own tempo if the parent is a timeline.
        BindingResult value = compile_binding(context,
                                              document::InputPath{document::InputPath::InstanceContext{
                                                  id, document::clip::context::ContextKind::tempo}},
                                              bind_instance_tempo(clip, id, *instance), &tempo);
        if (!value.ok())
            return base::fail(std::move(value).error());
        instance_tempos.emplace(id, *value);
    }

    std::vector<ExprId> call_arguments;
    // Copied in the order bind_instances appended them; the positions in the call records index
    // this list, so it must be neither sorted nor filtered.
    call_arguments.reserve(context.instance_bindings.size());
    for (const InstanceInputBinding& binding : context.instance_bindings)
        call_arguments.push_back(binding.value);
    std::vector<document::data_type::ChannelType> output_types;
    output_types.reserve(context.instance_outputs.size());
    for (const InstanceOutput& output : context.instance_outputs)
        output_types.push_back(output.type);
    // The core itself still gets the tempo the clip is played at as its last value; the one handed
    // on reaches it through `instance_tempos`.
    const CompiledCore core = core::compile_core(
        clip.core, builder,
        CoreCompileContext{context.own_head.head, std::move(call_arguments), std::move(output_types),
                           collect_own_head_inputs(context), std::move(instance_tempos), core_inputs,
                           context.instances, context.assets, context.clip_id, context.body_dist,
                           context.trigger_key, context.instance_key, context.tempo},
        context.shared);
    // The outputs are matched by position, so a core that gave one value for two instance outputs
    // would leave the mixer's sources shifted or absent.
    if (core.instance_outputs.size() != context.instance_outputs.size())
        base::fatal_stopf("assertion failed: a core gives one value per instance output of its clip "
                          "(left: %zu, right: %zu)",
                          core.instance_outputs.size(), context.instance_outputs.size());

    base::Result<MixerResult, document::DocumentIssue> mixed = compile_mixer(context, core);
    if (!mixed.ok())
        return base::fail(std::move(mixed).error());

    // Needs the mixer's outputs as well as the core's stage, so it follows compile_mixer.
    const ExprId stage = compile_tail_gates(context, core.stage, mixed->outputs);
    compile_playing_states(builder, stage);
    // The order of the function's results: the tail, the stage, then the mixer's outputs, so
    // output n is result n + 2. Code that reads a call's results relies on these places.
    std::vector<ExprId> results{core.tail, stage};
    results.insert(results.end(), mixed->outputs.begin(), mixed->outputs.end());

    CompiledClip compiled;
    compiled.record.core = core.summary;
    compiled.record.device_params = std::move(mixed->device_params);
    compiled.record.depth_parameters = std::move(context.depth_parameters);
    compiled.record.rate_parameters = std::move(context.rate_parameters);
    // Finishing consumes the builder, so every expression has to be emitted before this line.
    compiled.function = std::move(builder).finish(std::move(results));
    compiled.parameter_defaults = std::move(context.parameter_defaults);
    compiled.live_parameters = std::move(context.live_parameters);
    return compiled;
}

} // namespace corvane::build
