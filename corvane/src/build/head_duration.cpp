// Head functions: the driver's state behind the context, the function under construction with its caches,
// its sources and bindings, and the calls of children's head functions.

#include "corvane/src/build/head_duration.h"

#include "base/src/stop.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/function_ids.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/build/map_lookup.h"
#include "corvane/src/build/modulators.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

namespace corvane::build
{

namespace
{

using document::Source;
using document::ValueKind;
using document::clip::modulation::ModulationMapping;
using document::clip::modulation::ModulationSource;
using namespace nodes;

} // namespace

// Everything one head function gathers while it is built: the HIR builder, the parameters, and
// caches that keep a value from being emitted twice. HeadFunction owns it through a pointer, so
// moving a HeadFunction leaves this object, and references into it, where they are.
struct HeadFunction::Impl
{
    // The forms of one source. The raw node exists as soon as the entry does; the other two are
    // derived from it when first asked for and stay empty until then.
    struct SourceValues
    {
        ExprId raw;
        std::optional<ExprId> base;
        std::optional<ExprId> normalized;
    };

    Impl(HeadDurationState& state)
        : state(state), builder(head_function_name(state.clip.name), std::vector<Ty>{f32s})
    {
        // The order of these calls fixes the parameter positions. head_function_for_instance lists
        // its arguments in the same order, position, trigger key, instance key, tempo, so a change
        // here needs the same change there.
        pos = builder.add_param(f32s, "pos");
        trigger_key = builder.add_param(stream_ty(PrimitiveType::i64), "trigger_key");
        instance_key = builder.add_param(stream_ty(PrimitiveType::i64), "instance_key");
        tempo = builder.add_param(f32s, "tempo");
    }

    // Held by reference: the state must outlive the function, since building reads the clip
    // through it and finish writes the result into it.
    HeadDurationState& state;
    HirBuilder builder;
    // One entry per input parameter, in parameter order. With clip inputs A, B, C, reading C and
    // then A gives {2, 0}; a caller uses this list to line up its arguments.
    std::vector<std::uint64_t> inputs;
    // "pos" as an f64 stream, for the LFO replicas.
    std::optional<ExprId> position;
    std::unordered_map<Source, SourceValues> sources;
    ExprId pos;
    ExprId trigger_key;
    ExprId instance_key;
    ExprId tempo;
    std::unordered_map<document::CoreInputId, ExprId> core_inputs;
    // Keyed by instance as well as input, because two instances of one clip can bind the same
    // input differently.
    std::map<std::pair<document::InstanceId, document::ClipInputId>, ExprId> instance_inputs;
    std::unordered_map<document::InstanceId, ExprId> instance_tempos;
    // The tempo the clip plays its children at, with its clamped and normalised values made on first need.
    std::optional<TempoContext> parent_tempo;
    // The node parent_tempo was built from, kept so that parent can return it again. The two are
    // set together.
    std::optional<ExprId> parent_value;

    HeadResult source_values(const Source& source);
    HeadResult parent(HeadFunction& function);
    HeadResult instance_tempo(HeadFunction& function, const document::InstanceId& id,
                              const document::clip::ClipInstance& instance);
    HeadResult instance_input(HeadFunction& function, const document::InstanceId& id,
                              const document::clip::ClipInstance& instance, const document::clip::Clip& child,
                              const document::ClipInputId& input);
};

namespace
{

// Sources read through the head function, the tempo through the tempo context when there is one; depths are
// literals.
class HeadSources final : public BindingSources
{
public:
    HeadSources(HeadFunction& function, TempoContext* tempo) : function_(function), tempo_(tempo) {}

    std::optional<ExprId> source_value(const Source& source) override
    {
        // A tempo context stands in for the function's own tempo parameter. Under a timeline core
        // this makes a child's tempo follow the timeline's bpm instead of the tempo the clip
        // itself is played at.
        if (tempo_ != nullptr && source.as_context() != nullptr)
            return tempo_->normalized(function_.builder());
        // The missing source is dropped here, because the interface has room only for an empty
        // value. The binding step reports it in its own error, from which passed_up takes it back.
        HeadResult value = function_.source_normalized(source);
        if (!value.ok())
            return std::nullopt;
        return *value;
    }

    std::optional<ExprId> depth_factor(const document::InputPath&,
                                       const ModulationSource& modulation) override
    {
        const auto* number = std::get_if<ModulationMapping::Number>(&modulation.mapping.value);
        if (number == nullptr)
            base::fatal_stop("internal error: entered unreachable code: a bool mapping on a numeric target "
                             "reached the build");
        // Multiplying by 1 changes nothing, so a full depth gets no literal.
        if (number->depth == 1.0f)
            return std::nullopt;
        return literal(function_.builder(), number->depth);
    }

private:
    HeadFunction& function_;
    TempoContext* tempo_;
};

// The binding steps fail only for a source without a value, which the head function reports as missing.
HeadResult passed_up(const BindingResult& result)
{
    // std::get throws on any other alternative, so a binding step that gains a new kind of failure
    // needs a case here.
    if (result.ok())
        return *result;
    return base::fail(std::get<document::DocumentIssue::DanglingSource>(result.error().value).source);
}

} // namespace

std::string head_function_name(const std::optional<std::string>& clip_name)
{
    if (std::optional<std::string> name = snake_name(clip_name))
        return *name + "_head_duration";
    return "head_duration";
}

// The clip, document, head table and assets are kept as references and must outlive this state.
// The build:: prefix is needed because the member head_function_id hides the free function of that
// name.
HeadDurationState::HeadDurationState(const document::clip::Clip& clip, const document::ClipId& clip_id,
                                     const document::Document& document, const HeadTable& heads,
                                     const document::asset::AssetRegistry& assets)
    : clip(clip), document(document), heads(heads), head_function_id(build::head_function_id(clip_id)),
      assets_(assets)
{
}

// Defined here because the header only forward-declares HirFunction, which the unique_ptr must see
// whole to delete.
HeadDurationState::~HeadDurationState() = default;

const HeadEntry& HeadDurationState::child_entry(const document::InstanceId& instance) const
{
    // Goes from the instance to the clip it plays, then to that clip's head. The child's entry
    // therefore has to be in the table before the parent's head is worked out.
    return at(heads, at(clip.instances, instance).clip);
}

HeadDuration HeadDurationState::child_head(const document::InstanceId& instance)
{
    return child_entry(instance).head;
}

bool HeadDurationState::child_plays_nothing(const document::InstanceId& instance)
{
    return child_entry(instance).plays_nothing;
}

ValueRangeResult HeadDurationState::core_input_range(const document::CoreInputId& id)
{
    // Without the prefix the name would find this member function instead of the free one.
    return build::core_input_range(clip, id);
}

FlagState HeadDurationState::core_input_flag(const document::CoreInputId& id)
{
    return build::core_input_flag(clip, id);
}

HeadFunction HeadDurationState::new_head_function()
{
    // Starting a function changes nothing in the state; only finish does. If several are finished,
    // the last one is the one left pending.
    return HeadFunction(*this);
}

// This and the special members below are defined where Impl is a complete type, as the unique_ptr
// needs in order to destroy it.
HeadFunction::HeadFunction(HeadDurationState& state) : impl_(std::make_unique<Impl>(state)) {}
HeadFunction::HeadFunction(HeadFunction&&) noexcept = default;
HeadFunction& HeadFunction::operator=(HeadFunction&&) noexcept = default;
HeadFunction::~HeadFunction() = default;

HirBuilder& HeadFunction::builder()
{
    return impl_->builder;
}
ExprId HeadFunction::pos() const
{
    return impl_->pos;
}
ExprId HeadFunction::trigger_key() const
{
    return impl_->trigger_key;
}
ExprId HeadFunction::instance_key() const
{
    return impl_->instance_key;
}
ExprId HeadFunction::tempo() const
{
    return impl_->tempo;
}
const std::vector<std::uint64_t>& HeadFunction::inputs() const
{
    return impl_->inputs;
}

// Gives the raw node of a source, making it on the first read. That first read can have a lasting
// effect: for an input it adds a parameter to the function, so the order of reads decides the
// signature. A source the clip does not hold fails before anything is added or cached.
HeadResult HeadFunction::Impl::source_values(const Source& source)
{
    // Without this lookup a second read of an input would add a second parameter and list its
    // position twice.
    if (auto found = sources.find(source); found != sources.end())
        return found->second.raw;
    const document::clip::Clip& clip = state.clip;
    ExprId raw;
    if (const document::ClipInputId* id = source.as_input())
    {
        const document::clip::inputs::Input* input = clip.input_entry(*id);
        if (input == nullptr)
            return base::fail(source);
        // The parameter is recorded by its place in the input order, because a calling clip finds
        // the input through the same order on its child.
        const auto& order = clip.inputs.order;
        const auto listed = std::find(order.begin(), order.end(), *id);
        base::check(listed != order.end(), "a clip input is in the clip's input order");
        raw = builder.add_param(input_parameter_type(input->settings),
                                name_or_prefixed_id(input->name, "input_", id->uuid));
        // Must stay paired with the add_param above, so that entry n of the list describes the nth
        // input parameter.
        inputs.push_back(static_cast<std::uint64_t>(listed - order.begin()));
    }
    else if (const document::ModulatorId* id = source.as_modulator())
    {
        const document::clip::modulation::Modulator* modulator = clip.modulators.modulator(*id);
        if (modulator == nullptr)
            return base::fail(source);
        // The random replica is built from the seed and the two key parameters and takes no
        // position, whereas an LFO takes the position and no keys.
        if (const auto* random =
                std::get_if<document::clip::modulation::RandomModulator>(&modulator->content))
            raw = compile_random(builder, random->seed, random->bipolar, trigger_key, instance_key,
                                 "random_replica");
        else
        {
            // Anything that is not random is taken to be an LFO; std::get throws if a further kind
            // of modulator appears.
            const auto& lfo = std::get<document::clip::modulation::LfoModulator>(modulator->content);
            // The cast is made for the first LFO and shared by later ones, so a function without
            // LFOs carries none.
            if (!position)
                position = bind_cast(builder, pos, PrimitiveType::f64, "position");
            raw = compile_lfo_shape(builder,
                                    compile_lfo_phase(builder, *position, literal(builder, lfo.frequency)),
                                    lfo.bipolar, "lfo_replica");
        }
    }
    else
        raw = tempo;
    // What is neither an input nor a modulator is the tempo context, read from the parameter. The
    // entry starts without its clamped and normalised forms, which source_base and
    // source_normalized fill in.
    sources.emplace(source, SourceValues{raw, std::nullopt, std::nullopt});
    return raw;
}

HeadResult HeadFunction::source_node(const Source& source)
{
    return impl_->source_values(source);
}

HeadResult HeadFunction::source_base(const Source& source)
{
    // Run first because it creates the cache entry: once it succeeds, the lookup below cannot miss
    // and the input record used further down is known to exist.
    HeadResult raw = impl_->source_values(source);
    if (!raw.ok())
        return raw;
    Impl::SourceValues& values = impl_->sources.at(source);
    if (values.base)
        return *values.base;
    HirBuilder& builder = impl_->builder;
    ExprId base = *raw;
    using Settings = document::clip::inputs::InputSettings;
    if (const document::ClipInputId* id = source.as_input())
    {
        const Settings& settings = impl_->state.clip.input_entry(*id)->settings;
        // The bounds may be stored in either order, so they are sorted first: min 10 and max 2
        // clamp to 2..10. Inputs of other kinds and modulators pass through unclamped.
        if (const auto* decimal = std::get_if<Settings::Decimal>(&settings.value))
            base = bind_clamped(builder, base, std::min(decimal->min, decimal->max),
                                std::max(decimal->min, decimal->max));
        else if (const auto* integer = std::get_if<Settings::Integer>(&settings.value))
            base = clamp_integer(
                builder, base,
                IntegerRange{std::min(integer->min, integer->max), std::max(integer->min, integer->max)});
    }
    else if (source.as_context() != nullptr)
        base = bind_clamped(builder, base, min_tempo, max_tempo);
    // Stored even when no clamp was needed, in which case it is the raw node itself.
    values.base = base;
    return base;
}

HeadResult HeadFunction::source_normalized(const Source& source)
{
    HeadResult raw = impl_->source_values(source);
    if (!raw.ok())
        return raw;
    Impl::SourceValues& values = impl_->sources.at(source);
    if (values.normalized)
        return *values.normalized;
    HirBuilder& builder = impl_->builder;
    // Starts from the raw node, not from the clamped one of source_base, so the two forms do not
    // depend on which is asked for first. A modulator's replica is used as it is.
    ExprId normalized = *raw;
    if (const document::ClipInputId* id = source.as_input())
        normalized = normalize_input(builder, impl_->state.clip.input_entry(*id)->settings, normalized);
    else if (source.as_context() != nullptr)
        normalized = normalize_range(builder, normalized, min_tempo, max_tempo, false);
    values.normalized = normalized;
    return normalized;
}

// Binds a core input by the clip's own rules and remembers the node by id. Asking for an id the
// core does not declare is a programming error and stops the build, while a binding to a missing
// source comes back as a failure.
HeadResult HeadFunction::core_input(const document::CoreInputId& id)
{
    if (auto found = impl_->core_inputs.find(id); found != impl_->core_inputs.end())
        return found->second;
    const document::clip::Clip& clip = impl_->state.clip;
    std::optional<document::clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(id);
    if (!declaration)
        base::fatal_stopf("core requested input %s, which it doesn't declare", id.to_string().c_str());
    // No tempo context is passed, so a tempo source reads the function's own parameter. It could
    // not be otherwise: for a timeline, parent makes the context from the bpm input read through
    // this very method.
    HeadResult value = head_compile_binding(*this, document::InputPath{document::InputPath::CoreInput{id}},
                                            bind_core_input(clip, id, *declaration), nullptr);
    // A failure is not remembered, so asking again tries the binding again.
    if (value.ok())
        impl_->core_inputs.emplace(id, *value);
    return value;
}

// Ends the construction and uses up the object: after the move impl_ is null, so neither the
// accessors nor the source methods may be called again. The local pointer keeps the pieces alive
// until the return value is made.
HeadDuration HeadFunction::finish(ExprId result, bool bounded, double bound) &&
{
    std::unique_ptr<Impl> impl = std::move(impl_);
    HeadDurationState& state = impl->state;
    // Replaces any function still pending, so the caller has to take that one out first if it
    // wants to keep it.
    state.pending_function =
        std::make_unique<tarnel::hir::HirFunction>(std::move(impl->builder).finish({result}));
    // The input positions move into the result in parameter order, which is what callers of the
    // function rely on. Without a bound, the bound argument is ignored.
    if (bounded)
        return HeadDuration{HeadDuration::Bounded{bound, std::move(impl->inputs), state.head_function_id}};
    return HeadDuration{HeadDuration::Unbounded{std::move(impl->inputs), state.head_function_id}};
}

HeadResult head_bind_bool(HeadFunction& function, std::span<const ModulationSource> modulations, ExprId base,
                          TempoContext* tempo)
{
    // Needed only while the binding step runs; the nodes it leads to stay in the function's
    // builder and caches.
    HeadSources sources(function, tempo);
    return passed_up(bind_bool(function.builder(), sources, modulations, base));
}

HeadResult head_bind_decimal(HeadFunction& function, const document::InputPath& target,
                             std::span<const ModulationSource> modulations, ExprId base, bool base_included,
                             TempoContext* tempo)
{
    HeadSources sources(function, tempo);
    return passed_up(bind_decimal(function.builder(), sources, target, modulations, base, base_included));
}

HeadResult head_bind_integer(HeadFunction& function, const document::InputPath& target,
                             const ValueBinding& binding, const IntegerValue& value, TempoContext* tempo)
{
    HeadSources sources(function, tempo);
    return passed_up(bind_integer(function.builder(), sources, target, binding, value));
}

// Compiles a binding in two stages. The base comes either from a source, read and converted at
// play time, or from the stored value, clamped now and emitted as a literal. The kind of the
// target, or of the stored value, then picks the step that adds the modulations.
HeadResult head_compile_binding(HeadFunction& function, const document::InputPath& target,
                                const ValueBinding& binding, TempoContext* tempo)
{
    HirBuilder& builder = function.builder();
    const std::optional<IntegerRange> integer_range = range_as<IntegerRange>(binding.range);
    const std::optional<DecimalRange> decimal_range = range_as<DecimalRange>(binding.range);
    if (binding.base)
    {
        ExprId base;
        // With a context, a tempo base is its clamped value. source_base would clamp the
        // function's own tempo parameter, which differs from the context under a timeline.
        if (tempo != nullptr && binding.base->as_context() != nullptr)
            base = tempo->clamped(builder);
        else
        {
            HeadResult read = function.source_base(*binding.base);
            if (!read.ok())
                return read;
            base = *read;
        }
        switch (binding.target_kind)
        {
        case ValueKind::bool_:
            return head_bind_bool(function, binding.modulations, base, tempo);
        case ValueKind::integer:
            base::check(binding.base_kind.has_value(),
                        "a base the source expressions resolved is a source the clip holds");
            // An integer base stays an integer and is clamped as one. The 0 fills the literal
            // slot, which this mode leaves unused.
            if (*binding.base_kind == ValueKind::integer)
                return head_bind_integer(
                    function, target, binding,
                    {IntegerValue::Mode::integer_value, 0, clamp_integer(builder, base, integer_range)},
                    tempo);
            // A decimal base is clamped while still decimal, against the integer range widened to
            // decimals: in a range of 1..8, a base of 9.6 becomes 8.0. The integer step receives
            // it marked as decimal.
            return head_bind_integer(function, target, binding,
                                     {IntegerValue::Mode::decimal_value, 0,
                                      clamp_decimal(builder, base, as_decimal(integer_range))},
                                     tempo);
        case ValueKind::decimal:
            base::check(binding.base_kind.has_value(),
                        "a base the source expressions resolved is a source the clip holds");
            // Widened before the clamp, because the decimal range and the modulations work on F32
            // values.
            if (*binding.base_kind == ValueKind::integer)
                base = bind_cast(builder, base, PrimitiveType::f32, "integer_widened");
            // A source's value is not known during the build, so the base is marked as included
            // even if it may turn out to be 0.
            return head_bind_decimal(function, target, binding.modulations,
                                     clamp_decimal(builder, base, decimal_range), true, tempo);
        }
    }
    if (const bool* flag = binding.stored.as_bool())
        return head_bind_bool(function, binding.modulations, literal(builder, *flag), tempo);
    // Clamped during the build, so no clamp node is emitted: 12 in a range of 1..8 is passed on as
    // 8. The empty ExprId fills the node slot, which literal mode leaves unused.
    if (const std::int32_t* integer = binding.stored.as_integer())
        return head_bind_integer(
            function, target, binding,
            {IntegerValue::Mode::literal, clamp_stored(*integer, integer_range), ExprId()}, tempo);
    // The clamp comes before the test against zero. A stored 0 in a range of 1..4 becomes 1 and
    // counts as a base, while in a range of 0..1 it stays 0 and is passed as not included.
    const float decimal = clamp_stored(*binding.stored.as_decimal(), decimal_range);
    return head_bind_decimal(function, target, binding.modulations, literal(builder, decimal),
                             decimal != 0.0f, tempo);
}

// Makes the tempo context for the children once per function. If the timeline's bpm cannot be
// bound, both members stay empty and the failure goes up to the caller.
HeadResult HeadFunction::Impl::parent(HeadFunction& function)
{
    if (parent_tempo)
        return *parent_value;
    ExprId value = tempo;
    // A timeline plays its children at its own tempo; every other core at the one it is played at.
    if (std::holds_alternative<document::clip::core::timeline::Timeline>(state.clip.core.value()))
    {
        HeadResult bpm = function.core_input(document::CoreInputId::checked("bpm"));
        if (!bpm.ok())
            return bpm;
        // The bound bpm is held to the same limits as a played tempo. For other cores the
        // parameter is handed on unclamped, and the context clamps it when a binding asks.
        value = bind_clamped(builder, *bpm, min_tempo, max_tempo);
    }
    parent_value = value;
    parent_tempo.emplace(value);
    return value;
}

HeadResult HeadFunction::Impl::instance_tempo(HeadFunction& function, const document::InstanceId& id,
                                              const document::clip::ClipInstance& instance)
{
    if (auto found = instance_tempos.find(id); found != instance_tempos.end())
        return found->second;
    // Has to succeed before the binding below, which dereferences parent_tempo.
    if (HeadResult made = parent(function); !made.ok())
        return made;
    // Unlike core and instance inputs, this binding gets the context, so a tempo source in it
    // means the tempo this clip plays its children at.
    HeadResult value = head_compile_binding(function,
                                            document::InputPath{document::InputPath::InstanceContext{
                                                id, document::clip::context::ContextKind::tempo}},
                                            bind_instance_tempo(state.clip, id, instance), &*parent_tempo);
    if (value.ok())
        instance_tempos.emplace(id, *value);
    return value;
}

HeadResult HeadFunction::Impl::instance_input(HeadFunction& function, const document::InstanceId& id,
                                              const document::clip::ClipInstance& instance,
                                              const document::clip::Clip& child,
                                              const document::ClipInputId& input)
{
    const auto key = std::make_pair(id, input);
    if (auto found = instance_inputs.find(key); found != instance_inputs.end())
        return found->second;
    // The child declares the input and so gives its specification, while the value bound to it
    // comes from the sources of this clip.
    const document::clip::inputs::Input* record = child.input_entry(input);
    if (record == nullptr)
        base::fatal_stopf("instance %s input %s has no definition on its child clip", id.to_string().c_str(),
                          input.to_string().c_str());
    // Without a context, an instance input bound to the tempo reads the tempo this clip is played
    // at, even under a timeline.
    HeadResult value = head_compile_binding(
        function, document::InputPath{document::InputPath::InstanceInput{id, input}},
        bind_instance_input(state.clip, id, instance, input, record->io_spec()), nullptr);
    if (value.ok())
        instance_inputs.emplace(key, *value);
    return value;
}

// Chooses by the child's head. A zero or fixed head becomes a literal at once, adding no
// parameters to this function; otherwise the child's head function is called. The position handed
// in goes straight to the child's "pos", so it must already count samples from the child's body
// start.
HeadResult head_function_for_instance(HeadFunction& function, const document::InstanceId& instance,
                                      ExprId position)
{
    HeadFunction::Impl& impl = *function.impl_;
    const document::clip::Clip& clip = impl.state.clip;
    auto held = clip.instances.find(instance);
    if (held == clip.instances.end())
        base::fatal_stopf("head function requested instance %s, which the clip doesn't contain",
                          instance.to_string().c_str());
    const document::clip::ClipInstance& record = held->second;
    const HeadDuration& head = at(impl.state.heads, record.clip).head;
    HirBuilder& builder = impl.builder;
    if (std::holds_alternative<HeadDuration::Zero>(head.value))
        return literal(builder, 0.0f);
    if (const auto* fixed = std::get_if<HeadDuration::Fixed>(&head.value))
        return literal(builder, core::seconds_to_f32(fixed->seconds));

    auto child_entry = impl.state.document.clips.find(record.clip);
    if (child_entry == impl.state.document.clips.end())
        base::fatal_stopf("instance %s references clip %s, absent from document",
                          instance.to_string().c_str(), record.clip.to_string().c_str());
    const document::clip::Clip& child = child_entry->second;
    // The arguments follow the parameter order set up in the Impl constructor. The trigger key is
    // passed on unchanged.
    std::vector<ExprId> args{position, impl.trigger_key};
    // The child gets a key made from this function's key and the instance, not the parent's key
    // itself.
    args.push_back(
        core::instance_key_nodes(builder, builder.body_stmts(), impl.instance_key, instance, "child"));
    HeadResult tempo = impl.instance_tempo(function, instance, record);
    if (!tempo.ok())
        return tempo;
    args.push_back(*tempo);
    const std::vector<document::ClipInputId>& order = child.inputs.order;
    // Zero and fixed heads have returned by now, so the list of inputs is there. If the child's
    // inputs are A, B, C and its function read C and then A, the list is {2, 0}, and the values of
    // C and A follow the tempo in that order.
    for (std::uint64_t position_in_child : *head.function_inputs())
    {
        // The positions were recorded against the child's input order; one past its end means the
        // two no longer agree, and the build stops.
        if (position_in_child >= order.size())
            base::fatal_stopf("index out of bounds: the len is %zu but the index is %llu", order.size(),
                              static_cast<unsigned long long>(position_in_child));
        const document::ClipInputId& input = order[position_in_child];
        // A failure here names a source missing from this clip, not from the child.
        HeadResult value = impl.instance_input(function, instance, record, child, input);
        if (!value.ok())
            return value;
        args.push_back(*value);
    }
    const ExprId call = builder.push_expr(
        tarnel::hir::Call{std::move(args), std::nullopt, {}, *head.function(), std::nullopt});
    // The call is not cached, unlike the tempo and input values it uses, because the same instance
    // may be asked for again at another position.
    return builder.let_named_in_body(f32s, call, "child_head_seconds");
}

} // namespace corvane::build
