// Value shapers, the bindings of a clip's targets and the modulation steps over them.

#include "corvane/src/build/input_binding.h"

#include "base/src/stop.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/validation_walks.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane::build
{

namespace
{

using document::ScalarValue;
using document::ValueKind;
using document::clip::modulation::ModulationSource;
using namespace nodes;

// Forms target values in two stages. The binding functions for core inputs, instance inputs and
// instance tempo read the clip into a ValueBinding and emit nothing; bind_bool, bind_decimal and
// bind_integer then emit the base combined with its modulations, asking a BindingSources for each
// source and depth. The shapers clamp and normalise, folding a single literal where they can
// instead of emitting an operator. A source without a value comes back as a DanglingSource issue
// and does not stop the build.
const Ty i32s = stream_ty(PrimitiveType::i32);

document::DocumentIssue dangling(const document::Source& source)
{
    return document::DocumentIssue{document::DocumentIssue::DanglingSource{source}};
}

// The patch entry's base and modulations of `target`, the stored value and the declaration's kind and range.
ValueBinding binding_of(const document::clip::Clip& clip, const document::InputPath& target,
                        const std::optional<ScalarValue>& stored,
                        const document::clip::io::CoreInputSpec& declaration)
{
    ValueBinding binding;
    if (const auto* number = std::get_if<document::clip::io::NumberInput>(&declaration.value))
    {
        // A stored value is taken as it is, without clamping or a check of its kind;
        // core_input_range, for one, clamps it afterwards.
        binding.stored = stored.value_or(ScalarValue::decimal(number->default_value()));
        binding.target_kind = ValueKind::decimal;
        binding.range = DecimalRange{number->min(), number->max()};
    }
    else if (const auto* integer = std::get_if<document::clip::io::IntegerInput>(&declaration.value))
    {
        binding.stored = stored.value_or(ScalarValue::integer(integer->default_value()));
        binding.target_kind = ValueKind::integer;
        binding.range = IntegerRange{integer->min(), integer->max()};
    }
    else
    {
        // A bool target leaves range at monostate, so range_as finds no bounds of either kind.
        const auto& flag = std::get<document::clip::io::BoolInput>(declaration.value);
        binding.stored = stored.value_or(ScalarValue::boolean(flag.default_value));
        binding.target_kind = ValueKind::bool_;
    }
    // Without an entry there is neither base nor modulation and the stored value alone forms the
    // target. With a base, stored stays filled in but the base takes its place.
    auto entry = clip.connections.modulations.find(target);
    if (entry != clip.connections.modulations.end())
    {
        binding.modulations = entry->second.sources;
        binding.base = entry->second.base;
    }
    if (binding.base)
        binding.base_kind = binding.base->value_kind(clip);
    return binding;
}

// A missing key must stay distinct from a stored value: binding_of replaces it with the declared
// default, and bind_instance_tempo takes it as leave to follow the clip's tempo.
template <class Map, class Key> std::optional<ScalarValue> stored_in(const Map& map, const Key& key)
{
    auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

} // namespace

// Whole numbers beyond 2^24 in magnitude may round: 16777217 becomes 16777216. An absent bound
// stays absent.
std::optional<DecimalRange> as_decimal(const std::optional<IntegerRange>& range)
{
    if (!range)
        return std::nullopt;
    DecimalRange out;
    if (range->min)
        out.min = static_cast<float>(*range->min);
    if (range->max)
        out.max = static_cast<float>(*range->max);
    return out;
}

// Settings that are neither bool nor integer fall through to f32, so a new kind would need its own
// test here.
tarnel::hir::Ty input_parameter_type(const document::clip::inputs::InputSettings& settings)
{
    using Settings = document::clip::inputs::InputSettings;
    if (std::holds_alternative<Settings::Bool>(settings.value))
        return nodes::stream_ty(nodes::PrimitiveType::bool_);
    if (std::holds_alternative<Settings::Integer>(settings.value))
        return nodes::stream_ty(nodes::PrimitiveType::i32);
    return nodes::stream_ty(nodes::PrimitiveType::f32);
}

ExprId bind_clamped(HirBuilder& builder, ExprId value, float min, float max)
{
    if (std::optional<float> x = single_literal<float>(builder, value))
    {
        // Crossed bounds would fold to a wrong constant: with min 5 and max 2 any number gives 2.
        // A value that is not a literal goes to the Clamp operator without this check.
        if (std::isnan(min) || std::isnan(max) || min > max)
            base::fatal_stopf("a folded clamp takes ordered bounds, not %g..=%g", double(min), double(max));
        // NaN is kept by hand, because std::max(min, NaN) returns min and would turn it into an
        // ordinary number. With bounds 0..1, a literal 1.5 folds to 1.
        const float folded = std::isnan(*x) ? *x : std::min(max, std::max(min, *x));
        return literal(builder, folded);
    }
    const ExprId lower = literal(builder, min);
    const ExprId upper = literal(builder, max);
    return bind_apply(builder, element_wise<tarnel::ops::Clamp>(3, PrimitiveType::f32), {value, lower, upper},
                      "clamped", f32s);
}

ExprId clamp_integer(HirBuilder& builder, ExprId value, const std::optional<IntegerRange>& range)
{
    if (!range || (!range->min && !range->max))
        return value;
    // Folding needs no operator: with bounds 0..10 a literal 12 becomes the literal 10. At
    // equality with the maximum both returns give the same number.
    if (std::optional<std::int32_t> x = single_literal<std::int32_t>(builder, value))
    {
        if (range->min && *x < *range->min)
            return literal(builder, *range->min);
        if (range->max && *x >= *range->max)
            return literal(builder, *range->max);
        return literal(builder, *x);
    }
    if (range->min && range->max)
    {
        const ExprId lower = literal(builder, *range->min);
        const ExprId upper = literal(builder, *range->max);
        return bind_apply(builder, element_wise<tarnel::ops::Clamp>(3, PrimitiveType::i32),
                          {value, lower, upper}, "clamped", i32s);
    }
    // A lone minimum is a Max with that bound, since the larger of the two cannot fall below it; a
    // lone maximum is a Min.
    if (range->min)
        return bind_apply(builder, element_wise<tarnel::ops::Max>(2, PrimitiveType::i32),
                          {value, literal(builder, *range->min)}, "clamped", i32s);
    // Just a maximum can be left here, as the other three combinations have returned, so
    // range->max holds a value.
    return bind_apply(builder, element_wise<tarnel::ops::Min>(2, PrimitiveType::i32),
                      {value, literal(builder, *range->max)}, "clamped", i32s);
}

ExprId clamp_decimal(HirBuilder& builder, ExprId value, const std::optional<DecimalRange>& range)
{
    if (!range || (!range->min && !range->max))
        return value;
    // Two bounds share bind_clamped, including its folding and its stop on crossed bounds, so the
    // fold below deals with a single bound.
    if (range->min && range->max)
        return bind_clamped(builder, value, *range->min, *range->max);
    if (std::optional<float> x = single_literal<float>(builder, value))
    {
        // A NaN literal fails both comparisons and is kept, in line with bind_clamped.
        if (range->min && *range->min > *x)
            return literal(builder, *range->min);
        if (range->max && *range->max < *x)
            return literal(builder, *range->max);
        return literal(builder, *x);
    }
    if (range->min)
        return bind_apply(builder, element_wise<tarnel::ops::Max>(2, PrimitiveType::f32),
                          {value, literal(builder, *range->min)}, "clamped", f32s);
    return bind_apply(builder, element_wise<tarnel::ops::Min>(2, PrimitiveType::f32),
                      {value, literal(builder, *range->max)}, "clamped", f32s);
}

ExprId normalize_range(HirBuilder& builder, ExprId value, float min, float max, bool bipolar)
{
    const float span = max - min;
    // An empty range would divide by zero below, so the value is dropped for a constant 0, for
    // bipolar ranges as well.
    if (span == 0.0f)
        return literal(builder, 0.0f);
    // Clamping first is what keeps the result within 0..1 or -1..1 when the value strays outside
    // its range.
    const ExprId clamped = bind_clamped(builder, value, min, max);
    const ExprId scale = literal(builder, (bipolar ? 2.0f : 1.0f) / span);
    const ExprId scaled = bind_apply(builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f32),
                                     {clamped, scale}, "normalized_scaled", f32s);
    // The mapping is value * scale + shift. For a bipolar 0..10, scale is 2/10 = 0.2 and shift is
    // -(0 + 10)/10 = -1, so 0 gives -1, 5 gives 0 and 10 gives 1.
    const float shift = -(bipolar ? 2.0f * min + span : min) / span;
    // The Add is spared when the shift vanishes, as for a unipolar range from 0 or a bipolar one
    // centred on 0, such as -5..5.
    if (shift == 0.0f)
        return scaled;
    return bind_apply(builder, element_wise<tarnel::ops::Add>(2, PrimitiveType::f32),
                      {scaled, literal(builder, shift)}, "normalized_shifted", f32s);
}

ExprId normalize_input(HirBuilder& builder, const document::clip::inputs::InputSettings& input, ExprId value)
{
    using Settings = document::clip::inputs::InputSettings;
    if (std::holds_alternative<Settings::Bool>(input.value))
        return value;
    if (const auto* integer = std::get_if<Settings::Integer>(&input.value))
    {
        // normalize_range emits f32 operators, so the i32 stream is cast first. Ordering the ends
        // keeps the span from going negative and meets the bounds rule of bind_clamped.
        const ExprId widened = bind_cast(builder, value, PrimitiveType::f32, "integer_widened");
        return normalize_range(builder, widened, static_cast<float>(std::min(integer->min, integer->max)),
                               static_cast<float>(std::max(integer->min, integer->max)), integer->bipolar);
    }
    const auto& decimal = std::get<Settings::Decimal>(input.value);
    return normalize_range(builder, value, std::min(decimal.min, decimal.max),
                           std::max(decimal.min, decimal.max), decimal.bipolar);
}

ValueBinding bind_core_input(const document::clip::Clip& clip, const document::CoreInputId& id,
                             const document::clip::io::CoreInputSpec& declaration)
{
    return binding_of(clip, document::InputPath{document::InputPath::CoreInput{id}},
                      stored_in(clip.core_input_values, id), declaration);
}

// The stored value comes from the instance, but base and modulations come from the clip that holds
// it. The path joins instance and input ids, so two instances of one child stay apart.
ValueBinding bind_instance_input(const document::clip::Clip& clip, const document::InstanceId& id,
                                 const document::clip::ClipInstance& instance,
                                 const document::ClipInputId& input,
                                 const document::clip::io::CoreInputSpec& declaration)
{
    return binding_of(clip, document::InputPath{document::InputPath::InstanceInput{id, input}},
                      stored_in(instance.input_values, input), declaration);
}

ValueBinding bind_instance_tempo(const document::clip::Clip& clip, const document::InstanceId& id,
                                 const document::clip::ClipInstance& instance)
{
    const std::optional<ScalarValue> stored =
        stored_in(instance.context_values, document::clip::context::ContextKind::tempo);
    ValueBinding binding = binding_of(clip,
                                      document::InputPath{document::InputPath::InstanceContext{
                                          id, document::clip::context::ContextKind::tempo}},
                                      stored, document::clip::tempo_context_declaration());
    // The test reads the local stored, because binding.stored already holds the default by now.
    // Modulations found for the tempo stay and apply on top of the followed tempo.
    if (!binding.base && !stored)
    {
        binding.base = document::Source::context(document::clip::context::ContextKind::tempo);
        binding.base_kind = binding.base->value_kind(clip);
    }
    return binding;
}

BindingResult bind_bool(HirBuilder& builder, BindingSources& sources,
                        std::span<const ModulationSource> modulations, ExprId base)
{
    if (modulations.empty())
        return base;
    std::vector<ExprId> operands{base};
    for (const ModulationSource& modulation : modulations)
    {
        std::optional<ExprId> value = sources.source_value(modulation.source);
        if (!value)
            return base::fail(dangling(modulation.source));
        operands.push_back(*value);
    }
    // The count is taken before the vector is moved: C++ leaves the order of argument evaluation
    // open, so calling size() inside the call could read an emptied vector.
    const std::size_t count = operands.size();
    return bind_apply(builder, element_wise<tarnel::ops::All>(count, PrimitiveType::bool_),
                      std::move(operands), "bool_all", stream_ty(PrimitiveType::bool_));
}

// Example: base 4, source A with factor 0.5 and source B without a factor give 4 + A * 0.5 + B.
// With base_included false the 4 is left out.
BindingResult bind_decimal(HirBuilder& builder, BindingSources& sources, const document::InputPath& target,
                           std::span<const ModulationSource> modulations, ExprId base, bool base_included)
{
    // Without modulations the base is returned even when base_included is false, so there is a
    // value to give back.
    if (modulations.empty())
        return base;
    std::vector<ExprId> terms;
    if (base_included)
        terms.push_back(base);
    for (const ModulationSource& modulation : modulations)
    {
        std::optional<ExprId> value = sources.source_value(modulation.source);
        if (!value)
            return base::fail(dangling(modulation.source));
        if (std::optional<ExprId> factor = sources.depth_factor(target, modulation))
            terms.push_back(bind_apply(builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f32),
                                       {*value, *factor}, "mod_scaled", f32s));
        else
            terms.push_back(*value);
    }
    // One term remains when the base is left out and there is a single modulation; it needs no
    // Add.
    if (terms.size() == 1)
        return terms.front();
    const std::size_t count = terms.size();
    return bind_apply(builder, element_wise<tarnel::ops::Add>(count, PrimitiveType::f32), std::move(terms),
                      "mod_sum", f32s);
}

// Example: a stored 3 with a source at 0.7 and factor 4 sums to 5.8, rounds to 6, and under a
// maximum of 5 ends as 5.
BindingResult bind_integer(HirBuilder& builder, BindingSources& sources, const document::InputPath& target,
                           const ValueBinding& binding, const IntegerValue& value)
{
    ExprId base;
    bool included = true;
    switch (value.mode)
    {
    case IntegerValue::Mode::literal:
        // With nothing to add, the integer skips the trip through f32, which could not hold each
        // value beyond 2^24 exactly.
        if (binding.modulations.empty())
            return literal(builder, value.literal);
        base = literal(builder, static_cast<float>(value.literal));
        // Adding zero changes nothing, so a zero base is kept out of the sum.
        included = value.literal != 0;
        break;
    case IntegerValue::Mode::integer_value:
        if (binding.modulations.empty())
            return value.value;
        base = bind_cast(builder, value.value, PrimitiveType::f32, "integer_widened");
        break;
    // A decimal base has no early return: even unmodulated it must pass through the rounding, cast
    // and clamp below to become an i32.
    case IntegerValue::Mode::decimal_value:
        base = value.value;
        break;
    }
    BindingResult sum = bind_decimal(builder, sources, target, binding.modulations, base, included);
    if (!sum.ok())
        return sum;
    // The sum is rounded while still f32, so the cast receives a whole number and its own
    // treatment of fractions does not matter.
    const ExprId rounded =
        bind_apply(builder, tarnel::ops::Operator(tarnel::ops::Round{port(PrimitiveType::f32)}), {*sum},
                   "integer_rounded", f32s);
    const ExprId narrowed = bind_cast(builder, rounded, PrimitiveType::i32, "integer_narrowed");
    const auto* range = std::get_if<IntegerRange>(&binding.range);
    return clamp_integer(builder, narrowed, range ? std::optional<IntegerRange>(*range) : std::nullopt);
}

// The first call emits into the builder it is given and later calls return that same expression,
// so one TempoContext belongs with one function's builder. A tempo of 509.5 gives (509.5 - 20) /
// 979 = 0.5.
ExprId TempoContext::normalized(HirBuilder& builder)
{
    if (!normalized_)
        normalized_ = normalize_range(builder, clip_tempo_, min_tempo, max_tempo, false);
    return *normalized_;
}

// Cached apart from normalized, so either may be called first or alone; each starts from the
// unshaped clip tempo.
ExprId TempoContext::clamped(HirBuilder& builder)
{
    if (!clamped_)
        clamped_ = bind_clamped(builder, clip_tempo_, min_tempo, max_tempo);
    return *clamped_;
}

} // namespace corvane::build
