// Each core kind's own extent and the range arithmetic it is made of.

#include "corvane/src/build/timing/extents.h"

#include "base/src/stop.h"
#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace corvane::build::timing
{

namespace
{

using document::DocumentIssue;
using document::clip::core::timeline::Beats;
namespace core = document::clip::core;

// Held as a double so that the divisions in `notes_extent` keep fractions of a beat.
constexpr double ticks_per_beat = static_cast<double>(Beats::ticks_per_beat);

TimeRange seconds(double min, double max)
{
    return TimeRange{Domain{Domain::Seconds{}}, min, max};
}

// The tempo travels inside the domain, so the bounds are plain beat counts and an uncertain tempo
// does not widen them.
TimeRange beats(const Tempo& tempo, double min, double max)
{
    return TimeRange{Domain{Domain::Beats{tempo}}, min, max};
}

// A side that is not a number yields the other.
double larger(double a, double b)
{
    return std::fmax(a, b);
}
double smaller(double a, double b)
{
    return std::fmin(a, b);
}

// A zero factor keeps the product 0, so a zero-length body repeated forever stays 0.
double times(double x, double y)
{
    // In floating point 0 times infinity is NaN, and a sum made from it would be NaN too.
    return x == 0.0 || y == 0.0 ? 0.0 : x * y;
}

// Applies `combine` to the head, tail start and tail end separately, so each part is aligned to a
// common domain by itself.
Extent fold(const Extent& a, const Extent& b, TimeRange (*combine)(const TimeRange&, const TimeRange&))
{
    return Extent{combine(a.head, b.head), combine(a.tail_start, b.tail_start),
                  combine(a.tail_end, b.tail_end)};
}

UnknownExtent unknown(DocumentIssue issue, const document::ClipId& clip)
{
    return UnknownExtent{std::move(issue), clip};
}

// The clock of a clip with beats of its own: its tempo, or why it is unknown.
const Tempo* clock_tempo(const ClipTiming::Clock& clock, const UnknownExtent*& unknown_clock)
{
    // Past this check exactly one of the two pointers is set, so callers must test `unknown_clock`
    // before they read the tempo.
    base::check(!std::holds_alternative<std::monostate>(clock), "a clip with beats of its own keeps a clock");
    unknown_clock = std::get_if<UnknownExtent>(&clock);
    return std::get_if<Tempo>(&clock);
}

// Turns the frame marks of the range into seconds. The tail start and tail end are both measured
// from the body start, not from the head. At 48000 frames a second, marks 0, 24000, 120000 and
// 144000 give a head of 0.5, a tail start of 2 and a tail end of 2.5.
ExtentOrUnknown audio_extent(const TimingContext& walk, const document::ClipId& clip_id,
                             const core::audio::AudioCore& audio)
{
    const document::asset::AssetEntry* entry = walk.document.assets.get(audio.asset_id);
    const auto* meta =
        entry == nullptr ? nullptr : std::get_if<document::asset::AudioAssetMeta>(&entry->kind);
    // A rate of 0 would be divided by; the build leaves such a clip out for its asset.
    if (meta == nullptr || meta->sample_rate == 0)
        return unknown(DocumentIssue{DocumentIssue::MissingAsset{audio.asset_id}}, clip_id);
    const core::audio::ClipRange& range = audio.range;
    // Unordered frames would underflow; the build leaves such a clip out for its range.
    if (!(0 <= range.head_start && range.head_start <= range.body_start &&
          range.body_start <= range.tail_start && range.tail_start <= range.tail_end))
        return unknown(DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{audio.asset_id}}, clip_id);
    const double rate = meta->sample_rate;
    auto span = [&](std::int64_t from, std::int64_t to)
    {
        // The marks are known to be ordered here, so the unsigned difference cannot wrap.
        const double x =
            static_cast<double>(static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from)) / rate;
        return seconds(x, x);
    };
    return Extent{span(range.head_start, range.body_start), span(range.body_start, range.tail_start),
                  span(range.body_start, range.tail_end)};
}

// The bounds are fixed tick counts, so each range has equal ends.
ExtentOrUnknown notes_extent(const core::notes::NotesCore& notes, const ClipTiming::Clock& clock)
{
    const UnknownExtent* unknown_clock = nullptr;
    const Tempo* tempo = clock_tempo(clock, unknown_clock);
    if (unknown_clock != nullptr)
        return *unknown_clock;
    const build::core::NotesBounds bounds = build::core::notes_bounds(notes);
    // The head starts at or before the body as a signed offset, and the sign is turned to make a
    // length: a start of minus half a beat is a head of 0.5.
    const double head = -static_cast<double>(bounds.head_start) / ticks_per_beat;
    const double length = static_cast<double>(bounds.body_length) / ticks_per_beat;
    const double end = static_cast<double>(bounds.tail_end) / ticks_per_beat;
    return Extent{beats(*tempo, head, head), beats(*tempo, length, length), beats(*tempo, end, end)};
}

// The body length alone sets the tail start. Items can only lengthen the head, by sounding before
// beat 0, and the tail end, by sounding on late.
ExtentOrUnknown timeline_extent(const core::timeline::Timeline& timeline, const InstanceTimings& instances,
                                const ClipTiming::Clock& clock)
{
    const UnknownExtent* unknown_clock = nullptr;
    const Tempo* tempo = clock_tempo(clock, unknown_clock);
    if (unknown_clock != nullptr)
        return *unknown_clock;
    const double length = timeline.body_length().to_beats();
    Extent result{seconds(0.0, 0.0), beats(*tempo, length, length), beats(*tempo, length, length)};
    for (const core::timeline::PlacedItem& item : timeline.placed_order())
    {
        ExtentOrUnknown found = instance_extent(instances, item.instance);
        const auto* child = std::get_if<Extent>(&found);
        // The first unknown child makes the whole extent unknown. Its value is returned as it is,
        // so it still names the clip that caused it.
        if (child == nullptr)
            return found;
        const double p = item.position.to_beats();
        TimeRange head;
        TimeRange tail_end;
        if (p >= 0.0)
        {
            // Only the part of the child's head that reaches back past beat 0 counts. In beats of
            // this tempo, a head of 3 placed at 1 leaves 2, and a head of 1 placed at 2 gives -1,
            // raised to 0.
            head = range_difference(child->head, beats(*tempo, p, p));
            head.min = larger(head.min, 0.0);
            head.max = larger(head.max, 0.0);
            tail_end = range_sum(beats(*tempo, p, p), child->tail_end);
        }
        else
        {
            // An item placed before beat 0 adds its whole offset to the head and loses it from the
            // tail end. At -2, a head of 1 becomes 3 and a tail end of 5 becomes 3. Here it is the
            // tail end that can fall below 0 and needs the floor.
            const double q = -p;
            head = range_sum(child->head, beats(*tempo, q, q));
            tail_end = range_difference(child->tail_end, beats(*tempo, q, q));
            tail_end.min = larger(tail_end.min, 0.0);
            tail_end.max = larger(tail_end.max, 0.0);
        }
        result.head = upper_envelope(result.head, head);
        result.tail_end = upper_envelope(result.tail_end, tail_end);
    }
    return result;
}

// Layers are combined by their upper envelope, so the longest one decides each part of the result.
ExtentOrUnknown stack_extent(const document::ClipId& clip_id, const document::clip::Clip& clip,
                             const core::stack::StackCore& stack, const InputContext& context,
                             const InstanceTimings& instances, const BindingIssues& issues)
{
    Extent result = zero_extent();
    for (const document::InstanceId& layer : stack.layers)
    {
        base::Result<Reach, DocumentIssue> reach =
            resolve_core_flag(clip, context.inputs, core::stack::StackCore::layer_input_id(layer), issues);
        if (!reach.ok())
            return unknown(std::move(reach).error(), clip_id);
        // Skipped before the instance is looked up, so a layer that cannot play does not make the
        // stack unknown even when its own extent is.
        if (*reach == Reach::never)
            continue;
        ExtentOrUnknown found = instance_extent(instances, layer);
        const auto* child = std::get_if<Extent>(&found);
        if (child == nullptr)
            return found;
        // A layer that may or may not play is first widened to include 0. With one certain layer
        // of 4 and a possible one of 6, the second becomes 0..6 and the envelope is 4..6.
        result = fold(result, *reach == Reach::always ? *child : extent_or_nothing(*child), upper_envelope);
    }
    return result;
}

// Each stage is laid at the tail start reached by the stages before it. The head is that of the
// first stage with any length, and the heads of later stages do not enter the result.
ExtentOrUnknown sequence_extent(const core::sequence::SequenceCore& sequence,
                                const InstanceTimings& instances)
{
    std::optional<Extent> result;
    for (const document::InstanceId& stage : sequence.stages)
    {
        ExtentOrUnknown found = instance_extent(instances, stage);
        const auto* child = std::get_if<Extent>(&found);
        if (child == nullptr)
            return found;
        // A stage that is certainly empty must not become the first one, or its zero head would
        // replace that of the stage that really opens the sequence. The upper bounds are tested,
        // so a stage that may have length stays in.
        if (child->head.max == 0.0 && child->tail_start.max == 0.0 && child->tail_end.max == 0.0)
            continue;
        if (!result)
        {
            result = *child;
            continue;
        }
        // The tail end must be updated before the tail start moves on. After a stage with tail
        // start 4 and tail end 5, one with 3 and 6 ends at 4 + 6 = 10, and the tail start becomes
        // 7. In the other order the end would come out as 13.
        result->tail_end = upper_envelope(result->tail_end, range_sum(result->tail_start, child->tail_end));
        result->tail_start = range_sum(result->tail_start, child->tail_start);
    }
    return result ? *result : zero_extent();
}

// The range of a numeric core input, or its issue; `what` names the invariant of a flag.
base::Result<ValueRange, DocumentIssue>
numeric_core_input(TimingContext& walk, const document::ClipId& clip_id, const document::clip::Clip& clip,
                   const InputContext& context, const document::CoreInputId& input,
                   const BindingIssues& issues, const char* what)
{
    // Resolving may draw from `walk.serial`, so the order of these calls decides which serial a
    // new key gets.
    ResolvedOrIssue value = resolve_core_input(clip_id, clip, context, input, issues, walk.serial);
    if (!value.ok())
        return base::fail(std::move(value).error());
    const auto* number = std::get_if<ResolvedValue::Number>(&value->value);
    base::check(number != nullptr, what);
    return number->range;
}

// Negative and NaN bounds become 0, then truncated, saturated and capped at the last option.
std::size_t option_index(double bound, std::size_t options)
{
    std::uint64_t index = 0;
    // Converting a double of 2^64 or more to a 64-bit integer is undefined in C++, so it is caught
    // before the cast.
    if (bound >= 18446744073709551616.0)
        index = std::numeric_limits<std::uint64_t>::max();
    else if (bound > 0.0)
        index = static_cast<std::uint64_t>(bound);
    // `options` must not be 0, or the subtraction wraps. With 3 options, a bound of 1.9 picks
    // index 1 and a bound of 7 picks index 2.
    return static_cast<std::size_t>(std::min<std::uint64_t>(index, options - 1));
}

// Collects the options that can be picked, then spans their extents. Options that cannot be picked
// are not looked up, so an unknown extent among them does no harm, but in random mode a broken
// weight on any option makes the result unknown.
ExtentOrUnknown choice_extent(TimingContext& walk, const document::ClipId& clip_id,
                              const document::clip::Clip& clip, const core::choice::ChoiceCore& choice,
                              const InputContext& context, const InstanceTimings& instances,
                              const BindingIssues& issues)
{
    // Also keeps the option count above 0 for `option_index`.
    if (choice.options.empty())
        return zero_extent();
    std::vector<document::InstanceId> candidates;
    bool may_pick_nothing = false;
    if (choice.mode.is_random())
    {
        // Assumed until one option is sure to have a positive weight. Weights of 0..1 and 0.5..1
        // make both options candidates, and the second clears the flag.
        may_pick_nothing = true;
        for (const document::InstanceId& option : choice.options)
        {
            base::Result<ValueRange, DocumentIssue> weight = numeric_core_input(
                walk, clip_id, clip, context, core::choice::ChoiceCore::weight_input_id(option), issues,
                "a choice's weight is a decimal input");
            if (!weight.ok())
                return unknown(std::move(weight).error(), clip_id);
            if (weight->max > 0.0)
                candidates.push_back(option);
            if (weight->min > 0.0)
                may_pick_nothing = false;
        }
    }
    else
    {
        base::Result<ValueRange, DocumentIssue> selection =
            numeric_core_input(walk, clip_id, clip, context, document::CoreInputId::checked("selection"),
                               issues, "a choice's selection is an integer input");
        if (!selection.ok())
            return unknown(std::move(selection).error(), clip_id);
        // The range of the selection maps to a run of neighbouring options: 1..2.7 among four
        // gives the options at index 1 and 2.
        const std::size_t first = option_index(selection->min, choice.options.size());
        const std::size_t last = option_index(selection->max, choice.options.size());
        for (std::size_t i = first; i <= last; ++i)
            candidates.push_back(choice.options[i]);
    }
    std::optional<Extent> result;
    for (const document::InstanceId& candidate : candidates)
    {
        ExtentOrUnknown found = instance_extent(instances, candidate);
        const auto* child = std::get_if<Extent>(&found);
        if (child == nullptr)
            return found;
        // Only one candidate plays, so the result has to reach from the shortest to the longest.
        // Extents of 2 and 5 give 2..5, where an upper envelope would give 5..5.
        result = result ? fold(*result, *child, hull) : *child;
    }
    // Reached in random mode when no weight can be above 0.
    if (!result)
        return zero_extent();
    return may_pick_nothing ? extent_or_nothing(*result) : *result;
}

// Works out the fewest and the most repetitions, `m` and `c1`, and repeats the child's extent
// between them. A condition that never holds ends the work before the count is read, so a broken
// count does not matter then.
ExtentOrUnknown loop_extent(TimingContext& walk, const document::ClipId& clip_id,
                            const document::clip::Clip& clip, const core::loop::LoopCore& loop,
                            const InputContext& context, const InstanceTimings& instances,
                            const BindingIssues& issues)
{
    if (!loop.child)
        return zero_extent();
    base::Result<Reach, DocumentIssue> condition =
        resolve_core_flag(clip, context.inputs, document::CoreInputId::checked("condition"), issues);
    if (!condition.ok())
        return unknown(std::move(condition).error(), clip_id);
    if (*condition == Reach::never)
        return zero_extent();
    const double forever = std::numeric_limits<double>::infinity();
    // These stay infinite in every mode but `count`.
    double c0 = forever;
    double c1 = forever;
    if (loop.mode == core::loop::LoopMode::count)
    {
        base::Result<ValueRange, DocumentIssue> count =
            numeric_core_input(walk, clip_id, clip, context, document::CoreInputId::checked("count"), issues,
                               "a loop's count is an integer input");
        if (!count.ok())
            return unknown(std::move(count).error(), clip_id);
        c0 = count->min;
        c1 = count->max;
        // Not even one repetition is possible, so the child's extent is not needed.
        if (c1 < 1.0)
            return zero_extent();
    }
    // A condition that is not certain may fail at the start, so the fewest repetitions drop to 0.
    const double m = *condition == Reach::always ? c0 : 0.0;
    ExtentOrUnknown found = instance_extent(instances, *loop.child);
    const auto* child = std::get_if<Extent>(&found);
    if (child == nullptr)
        return found;
    if (m >= 1.0)
        return repeat_extent(*child, m, c1);
    // Either nothing plays or at least one repetition does, so the range starts from 1 and is then
    // widened to include 0. A count of 0..3 over a body of 2 gives 2..6, then 0..6. Passing 0 to
    // `repeat_extent` would place the last repetition one body before the start.
    return extent_or_nothing(repeat_extent(*child, 1.0, c1));
}

} // namespace

TimeRange range_sum(const TimeRange& a, const TimeRange& b)
{
    // The bounds can only be combined once both ranges are in one domain, and the result takes the
    // domain that `align` gives.
    auto [x, y] = TimeRange::align(a, b);
    return TimeRange{x.domain, x.min + y.min, x.max + y.max};
}

TimeRange range_difference(const TimeRange& a, const TimeRange& b)
{
    auto [x, y] = TimeRange::align(a, b);
    // The smallest difference takes the largest value away, so the bounds cross over: 3..5 less
    // 1..2 is 1..4.
    return TimeRange{x.domain, x.min - y.max, x.max - y.min};
}

// The range of the larger of two quantities, for parts that play together: 2..6 and 4..5 give
// 4..6.
TimeRange upper_envelope(const TimeRange& a, const TimeRange& b)
{
    auto [x, y] = TimeRange::align(a, b);
    return TimeRange{x.domain, larger(x.min, y.min), larger(x.max, y.max)};
}

// The range of a quantity that is one or the other, for alternatives: 2..6 and 4..5 give 2..6.
TimeRange hull(const TimeRange& a, const TimeRange& b)
{
    auto [x, y] = TimeRange::align(a, b);
    return TimeRange{x.domain, smaller(x.min, y.min), larger(x.max, y.max)};
}

Extent zero_extent()
{
    return Extent{seconds(0.0, 0.0), seconds(0.0, 0.0), seconds(0.0, 0.0)};
}

// An extent can be unknown in two ways, and both reach the caller alike: the instance was not
// timed at all, or it was timed and its record holds an unknown extent. Every instance asked for
// must have an entry.
ExtentOrUnknown instance_extent(const InstanceTimings& instances, const document::InstanceId& instance)
{
    auto found = instances.find(instance);
    base::check(found != instances.end(), "no entry found for key");
    if (const auto* unknown_entry = std::get_if<UnknownExtent>(&found->second))
        return *unknown_entry;
    return std::get<InstanceTiming>(found->second).extent;
}

// `a` and `b` are the fewest and most repetitions, and both callers pass at least 1.
Extent repeat_extent(const Extent& child, double a, double b)
{
    const TimeRange& body = child.tail_start;
    // The last repetition starts after one body fewer than the count, and the child's tail end is
    // added from there. Four repetitions of a body of 2 with a tail end of 3 give a tail start of
    // 8 and a tail end of 6 + 3 = 9.
    TimeRange further{body.domain, times(body.min, a - 1.0), times(body.max, b - 1.0)};
    return Extent{child.head, TimeRange{body.domain, times(body.min, a), times(body.max, b)},
                  range_sum(further, child.tail_end)};
}

// Widens each part to take in 0, for something that may not play at all: 3..5 becomes 0..5.
Extent extent_or_nothing(const Extent& extent)
{
    auto widen = [](const TimeRange& range)
    {
        auto [x, zero] = TimeRange::align(range, seconds(0.0, 0.0));
        return TimeRange{x.domain, smaller(x.min, zero.min), larger(x.max, zero.max)};
    };
    return Extent{widen(extent.head), widen(extent.tail_start), widen(extent.tail_end)};
}

// Picks the rule for the clip's core kind, with the timeline as the branch left over. The
// instances must be timed before this call, because the rules only look their extents up. Notes
// and timelines also need a clock that is set.
ExtentOrUnknown clip_own_extent(TimingContext& walk, const document::ClipId& clip_id,
                                const document::clip::Clip& clip, const InputContext& context,
                                const InstanceTimings& instances, const ClipTiming::Clock& clock,
                                const BindingIssues& issues)
{
    return std::visit(
        [&](const auto& value) -> ExtentOrUnknown
        {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, core::audio::AudioCore>)
                return audio_extent(walk, clip_id, value);
            else if constexpr (std::is_same_v<T, core::stack::StackCore>)
                return stack_extent(clip_id, clip, value, context, instances, issues);
            else if constexpr (std::is_same_v<T, core::sequence::SequenceCore>)
                return sequence_extent(value, instances);
            else if constexpr (std::is_same_v<T, core::choice::ChoiceCore>)
                return choice_extent(walk, clip_id, clip, value, context, instances, issues);
            else if constexpr (std::is_same_v<T, core::loop::LoopCore>)
                return loop_extent(walk, clip_id, clip, value, context, instances, issues);
            else if constexpr (std::is_same_v<T, core::notes::NotesCore>)
                return notes_extent(value, clock);
            else
                return timeline_extent(value, instances, clock);
        },
        clip.core.value());
}

} // namespace corvane::build::timing
