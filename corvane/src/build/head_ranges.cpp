// What a core input can be during a play, read from the clip alone: the range of a numeric input and the
// state of a boolean one. Conservative: whatever cannot be told is unknown.

#include "base/src/stop.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/build/input_binding.h"
#include "corvane/src/document/clip/clip.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace corvane::build
{

namespace
{

using document::Source;
using document::clip::modulation::ModulationMapping;
using document::clip::modulation::ModulationSource;

// Bounds a core input by interval arithmetic over the same ValueBinding that the emitting steps
// use. core_input_range starts from the stored value or the base's interval and adds each
// modulation's depth times its source interval; core_input_flag follows a boolean through the same
// base and modulations. Either gives up with unknown once a contributor cannot be bounded, while
// an input the core does not declare stops the build.
ValueRangeResult known(double lo, double hi)
{
    return ValueRangeResult{lo, hi, true};
}

// A modulator's values: an LFO's, or a random source's up to the f32 just above 1.
ValueRangeResult modulator_range(const document::clip::Clip& clip, const document::ModulatorId& id)
{
    const document::clip::modulation::Modulator* modulator = clip.modulators.modulator(id);
    // An id the clip does not hold makes the whole input unknown in core_input_range, whether it
    // stands as base or as modulation.
    if (modulator == nullptr)
        return ValueRangeResult::unknown();
    if (const auto* lfo = std::get_if<document::clip::modulation::LfoModulator>(&modulator->content))
        return known(lfo->bipolar ? -1.0 : 0.0, 1.0);
    // std::get throws on any other alternative, so a further modulator kind needs its own branch
    // before this line.
    const auto& random = std::get<document::clip::modulation::RandomModulator>(modulator->content);
    // The bits spell 1 + 2^-23, about 1.00000012, which double holds exactly.
    return known(random.bipolar ? -1.0 : 0.0, static_cast<double>(std::bit_cast<float>(0x3F800001u)));
}

// f32 and i32 bounds widen to double without loss, so later clamps use the exact declared limits.
std::pair<std::optional<double>, std::optional<double>> declared_bounds(const ValueBinding& binding)
{
    if (const auto* decimal = std::get_if<DecimalRange>(&binding.range))
        return {decimal->min, decimal->max};
    if (const auto* integer = std::get_if<IntegerRange>(&binding.range))
        return {integer->min, integer->max};
    return {};
}

// An absent bound leaves its side open, and NaN fails both comparisons and passes through.
double clamp_into(double value, const std::pair<std::optional<double>, std::optional<double>>& bounds)
{
    if (bounds.first && value < *bounds.first)
        value = *bounds.first;
    if (bounds.second && value > *bounds.second)
        value = *bounds.second;
    return value;
}

} // namespace

// Gives two intervals: raw, in the source's own units, for a source used as base, and normalized,
// for one used as modulation.
SourceRanges source_ranges(const document::clip::Clip& clip, const Source& source)
{
    if (source.as_context() != nullptr)
        return {known(min_tempo, max_tempo), known(0.0, 1.0)};
    const document::ClipInputId* id = source.as_input();
    const document::clip::inputs::Input* input = id == nullptr ? nullptr : clip.input_entry(*id);
    // A modulator source has no input id and would end here too, so core_input_range sends
    // modulators to modulator_range first.
    if (input == nullptr)
        return {};
    using Settings = document::clip::inputs::InputSettings;
    // The settings may hold their ends in reverse: a min of 10 and a max of 2 give 2..10, the same
    // ordering normalize_input applies.
    if (const auto* decimal = std::get_if<Settings::Decimal>(&input->settings.value))
        return {known(std::min(decimal->min, decimal->max), std::max(decimal->min, decimal->max)),
                known(decimal->bipolar ? -1.0 : 0.0, 1.0)};
    if (const auto* integer = std::get_if<Settings::Integer>(&input->settings.value))
        return {known(std::min(integer->min, integer->max), std::max(integer->min, integer->max)),
                known(integer->bipolar ? -1.0 : 0.0, 1.0)};
    return {};
}

// Example: a decimal target stored as 4 with a unipolar LFO at depth -3 starts as 4..4; lo becomes
// 4 - 3*1 = 1 and hi 4 - 3*0 = 4, so the result is 1..4.
ValueRangeResult core_input_range(const document::clip::Clip& clip, const document::CoreInputId& id)
{
    std::optional<document::clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(id);
    if (!declaration)
        base::fatal_stopf("core requested input %s, which it doesn't declare", id.to_string().c_str());
    const ValueBinding binding = bind_core_input(clip, id, *declaration);
    if (binding.target_kind == document::ValueKind::bool_)
        return ValueRangeResult::unknown();
    const auto bounds = declared_bounds(binding);

    ValueRangeResult range;
    if (!binding.base)
    {
        // A stored value makes an interval of one point, which modulations alone can widen.
        const document::ScalarValue stored = declaration->clamp_value(binding.stored);
        if (const std::int32_t* integer = stored.as_integer())
            range = known(*integer, *integer);
        else if (const float* decimal = stored.as_decimal())
            range = known(*decimal, *decimal);
        else
            return ValueRangeResult::unknown();
    }
    else
    {
        if (const document::ModulatorId* modulator = binding.base->as_modulator())
            range = modulator_range(clip, *modulator);
        else
        {
            const SourceRanges ranges = source_ranges(clip, *binding.base);
            if (!ranges.raw.known || !ranges.normalized.known)
                return ValueRangeResult::unknown();
            range = ranges.raw;
        }
        if (!range.known)
            return range;
        // The base is clamped before modulations are added: a tempo of 20..999 on a target bounded
        // to 0..100 becomes 20..100. Clamping keeps order, so treating the two ends separately is
        // enough.
        range.lo = clamp_into(range.lo, bounds);
        range.hi = clamp_into(range.hi, bounds);
    }

    for (const ModulationSource& modulation : binding.modulations)
    {
        const auto* number = std::get_if<ModulationMapping::Number>(&modulation.mapping.value);
        if (number == nullptr)
            base::fatal_stop("internal error: entered unreachable code: a bool mapping on a numeric target "
                             "reached the build");
        // Modulations add normalized values, not raw ones: an input over 0..500 contributes its
        // depth times 0..1.
        const document::ModulatorId* modulator = modulation.source.as_modulator();
        const ValueRangeResult source = modulator != nullptr
                                            ? modulator_range(clip, *modulator)
                                            : source_ranges(clip, modulation.source).normalized;
        if (!source.known)
            return ValueRangeResult::unknown();
        const double depth = number->depth;
        // A negative depth swaps which source end moves which bound; without the swap lo could end
        // up above hi.
        if (depth >= 0.0)
        {
            range.lo += depth * source.lo;
            range.hi += depth * source.hi;
        }
        else
        {
            range.lo += depth * source.hi;
            range.hi += depth * source.lo;
        }
    }

    // Rounding comes before the clamp, as in bind_integer: 9.6 under a maximum of 9 becomes 10,
    // then 9. A decimal result stays the plain sum and may lie outside the declared bounds.
    if (binding.target_kind == document::ValueKind::integer)
    {
        range.lo = clamp_into(std::round(range.lo), bounds);
        range.hi = clamp_into(std::round(range.hi), bounds);
    }
    return range;
}

// Mirrors bind_bool, where the target is true while the base and all modulation sources are true.
FlagState core_input_flag(const document::clip::Clip& clip, const document::CoreInputId& id)
{
    std::optional<document::clip::io::CoreInputSpec> declaration = clip.core.core_input_spec(id);
    if (!declaration)
        base::fatal_stopf("core requested input %s, which it doesn't declare", id.to_string().c_str());
    const ValueBinding binding = bind_core_input(clip, id, *declaration);
    if (binding.target_kind != document::ValueKind::bool_)
        return FlagState::unknown;
    const auto held_input = [&clip](const Source& source)
    {
        const document::ClipInputId* input = source.as_input();
        return input != nullptr && clip.input_entry(*input) != nullptr;
    };

    FlagState start;
    if (!binding.base)
    {
        const bool* stored = binding.stored.as_bool();
        if (stored == nullptr)
            return FlagState::unknown;
        start = *stored ? FlagState::true_ : FlagState::false_;
    }
    else if (held_input(*binding.base))
        start = FlagState::from_inputs;
    else
        return FlagState::unknown;

    // This test comes before the shortcut for false, so even a stored false gives unknown when a
    // source is not an input the clip holds. An empty list passes.
    if (!std::all_of(binding.modulations.begin(), binding.modulations.end(),
                     [&](const ModulationSource& modulation) { return held_input(modulation.source); }))
        return FlagState::unknown;
    // Nothing joined by "and" can turn a false start true. A stored true with one input source
    // depends on that input and gives from_inputs.
    if (binding.modulations.empty() || start == FlagState::false_)
        return start;
    return FlagState::from_inputs;
}

} // namespace corvane::build
