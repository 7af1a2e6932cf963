// Bindings evaluated over ranges: sources, bases, mappings by the sign of their depth, integer rounding and
// the keys that tell one quantity from another.

#include "corvane/src/build/timing/binding_ranges.h"

#include "base/src/stop.h"
#include "corvane/src/document/clip/clip.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane::build::timing
{

namespace
{

using document::Source;
using document::ValueKind;
using document::clip::modulation::ModulationMapping;
using document::clip::modulation::ModulationSource;

// The f32 just above 1.0, widened.
constexpr double random_high = 1.0000001192092896;

struct Interval
{
    double lo = 0.0;
    double hi = 0.0;
};

double clamp_to(double x, double min, double max)
{
    if (min > x)
        return min;
    if (x > max)
        return max;
    return x;
}

// The fixed range of a modulator of the patch; none when the patch lacks it.
std::optional<Interval> modulator_range(const document::clip::Clip& clip, const document::ModulatorId& id)
{
    const document::clip::modulation::Modulator* modulator = clip.modulators.modulator(id);
    if (modulator == nullptr)
        return std::nullopt;
    if (const auto* lfo = std::get_if<document::clip::modulation::LfoModulator>(&modulator->content))
        return Interval{lfo->bipolar ? -1.0 : 0.0, 1.0};
    const auto& random = std::get<document::clip::modulation::RandomModulator>(modulator->content);
    return Interval{random.bipolar ? -1.0 : 0.0, random_high};
}

// The target's present bounds as f64; integer bounds pass through f32.
struct Bounds
{
    std::optional<double> min;
    std::optional<double> max;

    bool any() const noexcept { return min || max; }
    double clamp(double x) const
    {
        if (min && *min > x)
            return *min;
        if (max && x > *max)
            return *max;
        return x;
    }
};

Bounds bounds_of(const build::ValueRange& range)
{
    Bounds bounds;
    if (const auto* integer = std::get_if<IntegerRange>(&range))
    {
        if (integer->min)
            bounds.min = static_cast<double>(static_cast<float>(*integer->min));
        if (integer->max)
            bounds.max = static_cast<double>(static_cast<float>(*integer->max));
    }
    else if (const auto* decimal = std::get_if<DecimalRange>(&range))
    {
        if (decimal->min)
            bounds.min = static_cast<double>(*decimal->min);
        if (decimal->max)
            bounds.max = static_cast<double>(*decimal->max);
    }
    return bounds;
}

Reach both(Reach s, Reach v)
{
    if (s == Reach::never || v == Reach::never)
        return Reach::never;
    if (s == Reach::always)
        return v;
    return Reach::sometimes;
}

// The first source the clip does not hold, base first; a binding without one cannot be unresolved.
document::DocumentIssue unresolved(const document::clip::Clip& clip, const ValueBinding& binding)
{
    if (binding.base && !holds_source(clip, *binding.base))
        return document::DocumentIssue{document::DocumentIssue::DanglingSource{*binding.base}};
    for (const ModulationSource& modulation : binding.modulations)
        if (!holds_source(clip, modulation.source))
            return document::DocumentIssue{document::DocumentIssue::DanglingSource{modulation.source}};
    base::fatal_stop("a binding the build can compile resolves unless a source dangles");
}

std::optional<Reach> resolve_flag(const InputValues& inputs, const ValueBinding& binding)
{
    std::optional<Reach> s;
    auto flag_of = [&](const Source& source) -> std::optional<Reach>
    {
        const document::ClipInputId* input = source.as_input();
        if (input == nullptr)
            return std::nullopt;
        auto value = inputs.find(*input);
        if (value == inputs.end())
            return std::nullopt;
        const auto* flag = std::get_if<ResolvedValue::Flag>(&value->second.value);
        if (flag == nullptr)
            return std::nullopt;
        return flag->reach;
    };
    if (!binding.base)
    {
        const bool* constant = binding.stored.as_bool();
        if (constant == nullptr)
            return std::nullopt;
        s = *constant ? Reach::always : Reach::never;
    }
    else
    {
        s = flag_of(*binding.base);
        if (!s)
            return std::nullopt;
    }
    for (const ModulationSource& modulation : binding.modulations)
    {
        std::optional<Reach> v = flag_of(modulation.source);
        if (!v)
            return std::nullopt;
        s = s ? both(*s, *v) : *v;
    }
    return s;
}

std::optional<ResolvedValue> resolve_number(const document::ClipId& clip_id, const document::clip::Clip& clip,
                                            const InputValues& inputs, const ResolvedValue& tempo,
                                            const ValueBinding& binding, const document::InputPath& path,
                                            std::uint32_t& serial)
{
    const Bounds bounds = bounds_of(binding.range);
    Interval value;
    if (!binding.base)
    {
        if (const float* decimal = binding.stored.as_decimal())
        {
            value.lo = *decimal;
            if (std::holds_alternative<DecimalRange>(binding.range))
                value.lo = bounds.clamp(value.lo);
        }
        else if (const std::int32_t* integer = binding.stored.as_integer())
        {
            std::int32_t whole = *integer;
            if (const auto* range = std::get_if<IntegerRange>(&binding.range))
            {
                if (range->min && *range->min > whole)
                    whole = *range->min;
                else if (range->max && whole > *range->max)
                    whole = *range->max;
            }
            value.lo = whole;
        }
        else
            return std::nullopt;
        value.hi = value.lo;
    }
    else
    {
        if (const document::ModulatorId* modulator = binding.base->as_modulator())
        {
            std::optional<Interval> fixed = modulator_range(clip, *modulator);
            if (!fixed)
                return std::nullopt;
            value = *fixed;
        }
        else
        {
            std::optional<SourceRange> source = source_range(inputs, tempo, clip, *binding.base);
            if (!source)
                return std::nullopt;
            value = {source->lo, source->hi};
        }
        if (bounds.any())
            value = {bounds.clamp(value.lo), bounds.clamp(value.hi)};
    }

    for (const ModulationSource& modulation : binding.modulations)
    {
        Interval source;
        if (const document::ModulatorId* modulator = modulation.source.as_modulator())
        {
            std::optional<Interval> fixed = modulator_range(clip, *modulator);
            if (!fixed)
                return std::nullopt;
            source = *fixed;
        }
        else
        {
            std::optional<SourceRange> range = source_range(inputs, tempo, clip, modulation.source);
            if (!range)
                return std::nullopt;
            source = {range->normalized_lo, range->normalized_hi};
        }
        const auto* number = std::get_if<ModulationMapping::Number>(&modulation.mapping.value);
        if (number == nullptr)
            base::fatal_stop("internal error: entered unreachable code: a bool mapping on a numeric target "
                             "reached the build");
        const double depth = number->depth;
        if (depth >= 0.0)
            value = {value.lo + depth * source.lo, value.hi + depth * source.hi};
        else
            value = {value.lo + depth * source.hi, value.hi + depth * source.lo};
    }

    if (binding.target_kind == ValueKind::integer)
    {
        value = {std::round(value.lo), std::round(value.hi)};
        if (bounds.any())
            value = {bounds.clamp(value.lo), bounds.clamp(value.hi)};
    }

    auto key_of = [&]() -> ValueKey
    {
        auto varying = [&] { return ValueKey{ValueKey::Varying{path, clip_id, serial++}}; };
        if (!binding.modulations.empty())
            return varying();
        if (!binding.base)
            return ValueKey{ValueKey::Constant{value.lo}};
        if (binding.base->as_modulator() == nullptr)
        {
            const ResolvedValue* candidate = &tempo;
            if (const document::ClipInputId* input = binding.base->as_input())
            {
                auto found = inputs.find(*input);
                candidate = found == inputs.end() ? nullptr : &found->second;
            }
            const auto* number = candidate ? std::get_if<ResolvedValue::Number>(&candidate->value) : nullptr;
            if (number != nullptr && binding.base->value_kind(clip) == binding.target_kind &&
                number->range.min == value.lo && number->range.max == value.hi)
                return number->range.key;
        }
        return varying();
    };
    ValueKey key = key_of();
    return ResolvedValue{ResolvedValue::Number{{std::move(key), value.lo, value.hi}}};
}

} // namespace

bool holds_source(const document::clip::Clip& clip, const Source& source)
{
    if (const document::ClipInputId* input = source.as_input())
        return clip.inputs.records.contains(*input);
    if (const document::ModulatorId* modulator = source.as_modulator())
        return clip.modulators.modulator(*modulator) != nullptr;
    return true;
}

std::optional<SourceRange> source_range(const InputValues& inputs, const ResolvedValue& tempo,
                                        const document::clip::Clip& clip, const Source& source)
{
    if (source.as_modulator() != nullptr)
        return std::nullopt;
    if (const document::ClipInputId* input = source.as_input())
    {
        auto value = inputs.find(*input);
        if (value == inputs.end())
            return std::nullopt;
        const auto* number = std::get_if<ResolvedValue::Number>(&value->second.value);
        const document::clip::inputs::Input* record = clip.input_entry(*input);
        if (number == nullptr || record == nullptr)
            return std::nullopt;
        using Settings = document::clip::inputs::InputSettings;
        double first = 0.0;
        double second = 0.0;
        bool bipolar = false;
        if (const auto* integer = std::get_if<Settings::Integer>(&record->settings.value))
        {
            first = integer->min;
            second = integer->max;
            bipolar = integer->bipolar;
        }
        else if (const auto* decimal = std::get_if<Settings::Decimal>(&record->settings.value))
        {
            first = decimal->min;
            second = decimal->max;
            bipolar = decimal->bipolar;
        }
        else
            return std::nullopt;
        const double mn = std::min(first, second);
        const double mx = std::max(first, second);
        SourceRange range{clamp_to(number->range.min, mn, mx), clamp_to(number->range.max, mn, mx), 0.0, 0.0};
        const double span = mx - mn;
        if (span != 0.0)
        {
            auto normalise = [&](double raw)
            { return bipolar ? 2.0 * (raw - mn) / span - 1.0 : (raw - mn) / span; };
            range.normalized_lo = normalise(range.lo);
            range.normalized_hi = normalise(range.hi);
        }
        return range;
    }
    const auto* number = std::get_if<ResolvedValue::Number>(&tempo.value);
    if (number == nullptr)
        return std::nullopt;
    const double lo = clamp_to(number->range.min, min_tempo, max_tempo);
    const double hi = clamp_to(number->range.max, min_tempo, max_tempo);
    return SourceRange{lo, hi, (lo - 20.0) / 979.0, (hi - 20.0) / 979.0};
}

ResolvedOrIssue resolve_binding_range(const document::ClipId& clip_id, const document::clip::Clip& clip,
                                      const InputValues& inputs, const ResolvedValue& tempo,
                                      const ValueBinding& binding, const document::InputPath& path,
                                      std::uint32_t& serial)
{
    if (binding.target_kind == ValueKind::bool_)
    {
        if (std::optional<Reach> reach = resolve_flag(inputs, binding))
            return ResolvedValue{ResolvedValue::Flag{*reach}};
        return base::fail(unresolved(clip, binding));
    }
    if (std::optional<ResolvedValue> number =
            resolve_number(clip_id, clip, inputs, tempo, binding, path, serial))
        return std::move(*number);
    return base::fail(unresolved(clip, binding));
}

namespace
{

// The recorded issue, or the binding of a core input the core must declare.
base::Result<ValueBinding, document::DocumentIssue> core_binding(const document::clip::Clip& clip,
                                                                 const document::CoreInputId& input,
                                                                 const BindingIssues& issues)
{
    if (auto issue = issues.find(document::InputPath{document::InputPath::CoreInput{input}});
        issue != issues.end())
        return base::fail(issue->second);
    std::optional<document::clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(input);
    if (!declaration)
        base::fatal_stop("the core declares " + input.to_string());
    return bind_core_input(clip, input, *declaration);
}

} // namespace

ResolvedOrIssue resolve_core_input(const document::ClipId& clip_id, const document::clip::Clip& clip,
                                   const InputContext& context, const document::CoreInputId& input,
                                   const BindingIssues& issues, std::uint32_t& serial)
{
    base::Result<ValueBinding, document::DocumentIssue> binding = core_binding(clip, input, issues);
    if (!binding.ok())
        return base::fail(std::move(binding).error());
    return resolve_binding_range(clip_id, clip, context.inputs, context.tempo, *binding,
                                 document::InputPath{document::InputPath::CoreInput{input}}, serial);
}

base::Result<Reach, document::DocumentIssue> resolve_core_flag(const document::clip::Clip& clip,
                                                               const InputValues& inputs,
                                                               const document::CoreInputId& input,
                                                               const BindingIssues& issues)
{
    base::Result<ValueBinding, document::DocumentIssue> binding = core_binding(clip, input, issues);
    if (!binding.ok())
        return base::fail(std::move(binding).error());
    if (binding->target_kind == ValueKind::bool_)
        if (std::optional<Reach> reach = resolve_flag(inputs, *binding))
            return *reach;
    return base::fail(unresolved(clip, *binding));
}

} // namespace corvane::build::timing
