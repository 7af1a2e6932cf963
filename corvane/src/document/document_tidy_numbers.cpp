// Numbers that are not finite brought into their declared ranges after a read, so that every project that
// opens can be saved. Control thread.

#include "corvane/src/document/document_tidy_steps.h"

#include "base/src/log.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/validation_walks.h"
#include "corvane/src/document/storage/tidy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace corvane::document
{

namespace
{

// Two walks over a clip's numbers share one test for what must change: a float that is infinite or
// NaN. holds_number_to_repair only looks, and tidy_clips uses it to note clips while each is at
// hand; bring_numbers_into_range then has repair_clip change the noted clips in place. The change
// is a separate step because declared ranges are looked up through the whole clip map, which is
// complete only once tidy_clips has ended. Both walks must visit the same places: a number that
// only repair_clip knew about would never make its clip a candidate.
constexpr float largest = std::numeric_limits<float>::max();
// The parameter setter's range and its answer to a number that is not finite.
constexpr float lowest_lfo_hertz = 0.01f;
// With these three, an LFO frequency of plus infinity becomes 20, minus infinity 0.01 and NaN 1.
constexpr float highest_lfo_hertz = 20.0f;
constexpr float lfo_hertz_fallback = 1.0f;

struct Range
{
    // The open ends are the largest finite floats rather than infinities, so a repaired value is
    // finite even where nothing bounds it.
    float lo = -largest;
    float hi = largest;
    // For NaN.
    float fallback = 0.0f;
};

// True when the value had to change.
bool repair(float& value, const Range& range) noexcept
{
    // A finite value stays as it is even outside the range: an LFO frequency of 50 remains 50.
    if (std::isfinite(value))
        return false;
    // NaN has to be asked about first: it compares false with 0, so the sign test alone would send
    // it to the lower end.
    value = std::isnan(value) ? range.fallback : (value > 0 ? range.hi : range.lo);
    return true;
}

// Whether `value` is a decimal that is not finite: only those need their declared range looked up.
bool needs_repair(const ScalarValue& value) noexcept
{
    const float* decimal = value.as_decimal();
    return decimal != nullptr && !std::isfinite(*decimal);
}

bool repair(ScalarValue& value, const Range& range) noexcept
{
    const float* decimal = value.as_decimal();
    if (decimal == nullptr)
        return false;
    // The decimal is reached through a pointer to const, so a copy is repaired and stored back as
    // a new decimal.
    float repaired = *decimal;
    if (!repair(repaired, range))
        return false;
    value = ScalarValue::decimal(repaired);
    return true;
}

// A number declaration's [smaller, larger] with its default; the widest range otherwise.
Range value_range(const std::optional<clip::io::CoreInputSpec>& declaration)
{
    Range range;
    const auto* number = declaration ? std::get_if<clip::io::NumberInput>(&declaration->value) : nullptr;
    if (number == nullptr)
        return range;
    std::optional<float> min = number->min();
    std::optional<float> max = number->max();
    // The two ends may be declared in either order: a min of 10 and a max of -5 give lo -5 and hi
    // 10. With only one declared, the other end stays at the largest float of its sign.
    if (min && max)
        std::tie(range.lo, range.hi) = std::minmax(*min, *max);
    else if (min)
        range.lo = *min;
    else if (max)
        range.hi = *max;
    range.fallback = number->default_value();
    return range;
}

// Finds the range of a modulation's depth, which depends on what the modulation drives: a device
// parameter's depth bound, or the depth interval of the number input behind a core input, instance
// input or instance context. When a lookup on the way finds nothing, the widest range is the
// answer. No branch sets the fallback, so a NaN depth becomes 0.
Range depth_range(const clip::ClipMap& clips, const clip::Clip& clip, const InputPath& target)
{
    Range range;
    std::optional<StoredValueTarget> value_target;
    if (const auto* param = std::get_if<InputPath::DeviceParam>(&target.value))
    {
        const clip::mixer::MixerChannel* channel = clip.mixer.channel(param->path.channel);
        if (channel == nullptr)
            return range;
        // The step must match by id and also be a device; a step of another kind has no parameter
        // to ask, and the range stays at its widest.
        for (const clip::mixer::Step& step : channel->steps)
            if (step.id == param->path.step && step.kind.as_device() != nullptr)
                if (auto descriptor = step.kind.as_device()->param_descriptor(param->path.param))
                    if (auto bound = descriptor->quantity.depth_bound())
                    {
                        range.lo = bound->range.lower;
                        range.hi = bound->range.upper;
                    }
        return range;
    }
    if (const auto* core = std::get_if<InputPath::CoreInput>(&target.value))
        value_target = StoredValueTarget{StoredValueTarget::Core{core->input}};
    else if (const auto* input = std::get_if<InputPath::InstanceInput>(&target.value))
        value_target = StoredValueTarget{StoredValueTarget::Instance{input->instance, input->input}};
    else if (const auto* context = std::get_if<InputPath::InstanceContext>(&target.value))
        value_target =
            StoredValueTarget{StoredValueTarget::InstanceContext{context->instance, context->context}};
    // Still empty for a modulator parameter, which has no counterpart among the stored value
    // targets.
    if (!value_target)
        return range;
    std::optional<clip::io::CoreInputSpec> declaration = clip::value_target_spec(clips, clip, *value_target);
    const auto* number = declaration ? std::get_if<clip::io::NumberInput>(&declaration->value) : nullptr;
    if (number == nullptr)
        return range;
    if (auto bound = number->depth_interval())
        std::tie(range.lo, range.hi) = *bound;
    return range;
}

// The kinds of number a clip had repaired, in the order the warning names them.
enum Kind : std::size_t
{
    // These values index both the flags of repair_clip and kind_labels, and kind_count, being
    // last, sizes the two arrays.
    core_input_values,
    instance_input_values,
    instance_context_values,
    modulation_depths,
    note_pitches,
    note_velocities,
    modulator_parameters,
    kind_count,
};
// A new kind needs its label at the same position. One label too few would still compile and leave
// a null pointer at the end, from which no std::string can be built.
constexpr std::array<const char*, kind_count> kind_labels = {
    "core input values", "instance input values", "instance context values", "modulation depths",
    "note pitches",      "note velocities",       "modulator parameters",
};

// Repairs one clip and returns a flag for each kind that changed. `clip` is itself an element of
// `clips`, so lookups see it half repaired; that is harmless to the loops because only values
// change, not keys. The flags gather with |=, which evaluates its right side even when the flag is
// already set, so the second bad number of a kind is repaired too.
std::array<bool, kind_count> repair_clip(const clip::ClipMap& clips, clip::Clip& clip)
{
    std::array<bool, kind_count> repaired{};
    for (auto& [id, value] : clip.core_input_values)
        if (needs_repair(value))
            repaired[core_input_values] |=
                repair(value, value_range(clip::value_target_spec(
                                  clips, clip, StoredValueTarget{StoredValueTarget::Core{id}})));
    for (auto& [instance_id, instance] : clip.instances)
    {
        for (auto& [input, value] : instance.input_values)
            if (needs_repair(value))
                repaired[instance_input_values] |= repair(
                    value,
                    value_range(clip::value_target_spec(
                        clips, clip, StoredValueTarget{StoredValueTarget::Instance{instance_id, input}})));
        for (auto& [context, value] : instance.context_values)
            if (needs_repair(value))
                repaired[instance_context_values] |= repair(
                    value, value_range(clip::value_target_spec(
                               clips, clip,
                               StoredValueTarget{StoredValueTarget::InstanceContext{instance_id, context}})));
    }
    // One modulation can have several sources, each with a depth of its own, all held to the range
    // of the shared target. Mappings other than Number are passed over.
    for (auto& [target, modulation] : clip.connections.modulations)
        for (clip::modulation::ModulationSource& source : modulation.sources)
            if (auto* number =
                    std::get_if<clip::modulation::ModulationMapping::Number>(&source.mapping.value))
                if (!std::isfinite(number->depth))
                    repaired[modulation_depths] |= repair(number->depth, depth_range(clips, clip, target));
    if (auto* notes = std::get_if<clip::core::notes::NotesCore>(&clip.core.value()))
        for (auto& [id, note] : notes->notes())
        {
            // Notes have no declared range here: an infinite pitch becomes the largest float of
            // its sign, and NaN becomes 0.
            repaired[note_pitches] |= repair(note.pitch, Range{});
            repaired[note_velocities] |= repair(note.velocity, Range{});
        }
    for (auto& [id, modulator] : clip.modulators.modulators)
        if (auto* lfo = std::get_if<clip::modulation::LfoModulator>(&modulator.content))
            repaired[modulator_parameters] |=
                repair(lfo->frequency, Range{lowest_lfo_hertz, highest_lfo_hertz, lfo_hertz_fallback});
    return repaired;
}

} // namespace

// Stops at the first number found, and unlike repair_clip looks up no declaration, so it can run
// before the other clips are read.
bool holds_number_to_repair(const clip::Clip& clip)
{
    auto any_value = [](const auto& values)
    {
        return std::any_of(values.begin(), values.end(),
                           [](const auto& entry) { return needs_repair(entry.second); });
    };
    if (any_value(clip.core_input_values))
        return true;
    for (const auto& [id, instance] : clip.instances)
        if (any_value(instance.input_values) || any_value(instance.context_values))
            return true;
    for (const auto& [target, modulation] : clip.connections.modulations)
        for (const clip::modulation::ModulationSource& source : modulation.sources)
            if (const auto* number =
                    std::get_if<clip::modulation::ModulationMapping::Number>(&source.mapping.value))
                if (!std::isfinite(number->depth))
                    return true;
    if (const auto* notes = std::get_if<clip::core::notes::NotesCore>(&clip.core.value()))
        for (const auto& [id, note] : notes->notes())
            if (!std::isfinite(note.pitch) || !std::isfinite(note.velocity))
                return true;
    for (const auto& [id, modulator] : clip.modulators.modulators)
        if (const auto* lfo = std::get_if<clip::modulation::LfoModulator>(&modulator.content))
            if (!std::isfinite(lfo->frequency))
                return true;
    return false;
}

void bring_numbers_into_range(clip::ClipMap& clips, const std::vector<ClipId>& candidates)
{
    for (const ClipId& id : candidates)
    {
        // `at` throws for an id the map lacks, so a candidate must still be in `clips` when this
        // runs.
        std::array<bool, kind_count> repaired = repair_clip(clips, clips.at(id));
        std::string named;
        for (std::size_t kind = 0; kind < kind_count; ++kind)
            if (repaired[kind])
                named += (named.empty() ? "" : ", ") + std::string(kind_labels[kind]);
        // A candidate can come through unchanged: if its only bad number was a depth on a
        // modulation that drop_dangling_modulations has since removed, nothing is left to name.
        if (!named.empty())
            base::log::warn(storage::tidy_log_target, "Brought numbers that aren't finite into their ranges",
                            {{"clip", id.to_string()}, {"fields", named}});
    }
}

} // namespace corvane::document
