// The head pass per core kind: plays-nothing answers and head durations.

#include "corvane/src/build/core/core_heads.h"

#include "base/src/stop.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/build/node_ops.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <variant>

namespace corvane::build::core
{

namespace
{

namespace model = document::clip::core;
using build::FlagState;
using build::HeadDuration;
using build::HeadDurationContext;
using build::HeadFunction;
using namespace build::nodes;

// Held as a double so that dividing ticks by it keeps fractions of a beat.
constexpr double ticks_per_beat = static_cast<double>(model::timeline::Beats::ticks_per_beat);
// These limits clamp constant tempos, tempo nodes and tempo ranges alike. They have to agree, or a
// bound could fall below the value it covers. The lower one also keeps every tempo division away
// from zero.
constexpr float min_tempo = 20.0f;
constexpr float max_tempo = 999.0f;

// True for heads computed by a function, as opposed to the Zero and Fixed constants.
bool is_function(const HeadDuration& head)
{
    return head.function().has_value();
}

// The child's head when it is a function: this clip's function calls it and keeps its bound.
HeadDurationResult first_child_head(HeadDurationContext& context, const InstanceId& child)
{
    // A constant head is passed on as it is, before any head function is created.
    HeadDuration head = context.child_head(child);
    if (!is_function(head))
        return head;
    // The child is evaluated at this function's own position, unshifted, because it starts
    // together with this clip.
    HeadFunction function = context.new_head_function();
    build::HeadResult seconds = build::head_function_for_instance(function, child, function.pos());
    if (!seconds.ok())
        return base::fail(std::move(seconds).error());
    // The value is the child's own, so its bound holds here too. Without a bound the flag is false
    // and 0.0 merely fills the argument.
    if (const auto* bounded = std::get_if<HeadDuration::Bounded>(&head.value))
        return std::move(function).finish(*seconds, true, bounded->bound);
    return std::move(function).finish(*seconds, false, 0.0);
}

// The head function as the shared head maximum builds it.
class HeadMaxAdapter final : public HeadMaxFunction
{
public:
    // The adapter takes over the head function, which lives here until finish moves it out.
    explicit HeadMaxAdapter(HeadFunction function) : function_(std::move(function)) {}
    tarnel::hir::HirBuilder& builder() override { return function_.builder(); }
    ExprId position() const override { return function_.pos(); }
    base::Result<ExprId, Source> head_for_instance(const InstanceId& child, ExprId position) override
    {
        return build::head_function_for_instance(function_, child, position);
    }
    HeadDuration finish(ExprId value, bool bounded, double bound) override
    {
        // Moves the function away, so this has to be the last call on the adapter.
        return std::move(function_).finish(value, bounded, bound);
    }

private:
    HeadFunction function_;
};

HeadDurationResult head_max(HeadDurationContext& context, const std::vector<InstanceId>& children)
{
    // Both lambdas hold the context by reference. The second is a factory, which leaves the
    // creation of the head function to the shared code.
    return head_max_node([&context](const InstanceId& child) { return context.child_head(child); },
                         [&context]() -> std::unique_ptr<HeadMaxFunction>
                         { return std::make_unique<HeadMaxAdapter>(context.new_head_function()); },
                         children);
}

HeadDurationResult audio_head(const model::audio::AudioCore& core, HeadDurationContext& context)
{
    // Tested before the asset lookup, so a clip without a head never needs its registry entry
    // here.
    if (core.range.body_start == core.range.head_start)
        return HeadDuration{HeadDuration::Zero{}};
    const document::asset::AssetEntry* entry = context.assets().get(core.asset_id);
    const auto* meta =
        entry == nullptr ? nullptr : std::get_if<document::asset::AudioAssetMeta>(&entry->kind);
    // The pointer is null both for a missing entry and for an asset that is not audio. Either one
    // stops the build here, ahead of the dereference below.
    if (meta == nullptr)
        base::fatal_stop("the build omits a clip whose asset isn't in the registry");
    // Samples over sample rate gives seconds: a head of 24000 samples at 48000 per second lasts
    // 0.5.
    return HeadDuration{
        HeadDuration::Fixed{static_cast<double>(core.range.body_start - core.range.head_start) /
                            static_cast<double>(meta->sample_rate)}};
}

// Stages that play nothing are skipped, so the head belongs to the first stage that may be heard.
// Without such a stage, or without stages at all, the head is Zero.
HeadDurationResult sequence_head(const model::sequence::SequenceCore& core, HeadDurationContext& context)
{
    for (const InstanceId& stage : core.stages)
        if (!context.child_plays_nothing(stage))
            return first_child_head(context, stage);
    return HeadDuration{HeadDuration::Zero{}};
}

HeadDurationResult loop_head(const model::loop::LoopCore& core, HeadDurationContext& context)
{
    if (!core.child)
        return HeadDuration{HeadDuration::Zero{}};
    return first_child_head(context, *core.child);
}

// The f32 value of a constant core input; none when it varies.
std::optional<float> constant_f32(HeadFunction& function, ExprId value)
{
    return single_literal<float>(function.builder(), value);
}

// The head is a fixed number of beats, so its seconds depend on the tempo alone: a Fixed value for
// a constant tempo, otherwise a bounded function that divides by the tempo input.
HeadDurationResult notes_head(const model::notes::NotesCore& core, HeadDurationContext& context)
{
    const NotesBounds bounds = notes_bounds(core);
    const double beats = static_cast<double>(bounds.body_start) / ticks_per_beat -
                         static_cast<double>(bounds.head_start) / ticks_per_beat;
    if (beats <= 0.0)
        return HeadDuration{HeadDuration::Zero{}};
    HeadFunction function = context.new_head_function();
    const CoreInputId bpm_id = CoreInputId::checked("bpm");
    build::HeadResult bpm = function.core_input(bpm_id);
    if (!bpm.ok())
        return base::fail(std::move(bpm).error());
    // The head's length in seconds at a tempo of 1, to be divided by the real tempo. Two beats
    // give 120, which is 1 second at 120 bpm.
    const float head_at_one_bpm = static_cast<float>(beats * 60.0);
    // Divides in f32, as the Div node below does for a varying tempo, and widens only the result.
    if (std::optional<float> constant = constant_f32(function, *bpm))
        return HeadDuration{HeadDuration::Fixed{
            static_cast<double>(head_at_one_bpm / std::clamp(*constant, min_tempo, max_tempo))}};
    HirBuilder& builder = function.builder();
    const Ty f32s = stream_ty(PrimitiveType::f32);
    const ExprId c = literal(builder, head_at_one_bpm);
    const ExprId low = literal(builder, min_tempo);
    const ExprId high = literal(builder, max_tempo);
    const ExprId clamped = bind_apply(builder, element_wise<tarnel::ops::Clamp>(3, PrimitiveType::f32),
                                      {*bpm, low, high}, "bpm_clamped", f32s);
    const ExprId seconds = bind_apply(builder, element_wise<tarnel::ops::Div>(2, PrimitiveType::f32),
                                      {c, clamped}, "head_seconds", f32s);
    // The slowest tempo gives the longest head, so the bound divides by the low end of the range.
    // Two beats give a bound of 2 seconds if the tempo never drops below 60, and 6 seconds if its
    // range is unknown.
    const build::ValueRangeResult range = context.core_input_range(bpm_id);
    const double lowest =
        range.known ? std::clamp(range.lo, double(min_tempo), double(max_tempo)) : min_tempo;
    return std::move(function).finish(seconds, true, static_cast<double>(head_at_one_bpm) / lowest);
}

// One placed item with its child head, asked for once and reused in every pass below. The start is
// in ticks and is negative for an item placed before the body start.
struct TimelineRecord
{
    InstanceId instance;
    std::int64_t start = 0;
    HeadDuration head;
};

// A constant child head's seconds, a bounded one's bound, else 0.
double head_seconds_or_bound(const HeadDuration& head)
{
    // Zero and Unbounded both come out as 0, so a caller has to deal with Unbounded heads before
    // it relies on this number.
    if (const auto* fixed = std::get_if<HeadDuration::Fixed>(&head.value))
        return fixed->seconds;
    if (const auto* bounded = std::get_if<HeadDuration::Bounded>(&head.value))
        return bounded->bound;
    return 0.0;
}

// Each item needs a lead: its child's head minus its start in seconds. The timeline's head is the
// largest lead, never below zero. At 120 bpm, an item one beat after the body start with a 2
// second head needs 1.5 seconds. The result is a constant where possible and a function otherwise.
HeadDurationResult timeline_head(const model::timeline::Timeline& core, HeadDurationContext& context)
{
    std::vector<TimelineRecord> records;
    for (const model::timeline::PlacedItem& item : core.placed_order())
        records.push_back({item.instance, item.position.ticks, context.child_head(item.instance)});
    // Such an item has a lead of zero or less. A Zero head before the body start does not qualify,
    // since its early start is itself a lead.
    const auto silent_at_or_after = [](const TimelineRecord& record)
    { return std::holds_alternative<HeadDuration::Zero>(record.head.value) && record.start >= 0; };
    // Also true for a timeline without items.
    if (std::all_of(records.begin(), records.end(), silent_at_or_after))
        return HeadDuration{HeadDuration::Zero{}};

    // Needed even when the result turns out constant, because the tempo input is read through it.
    HeadFunction function = context.new_head_function();
    const CoreInputId bpm_id = CoreInputId::checked("bpm");
    build::HeadResult bpm = function.core_input(bpm_id);
    if (!bpm.ok())
        return base::fail(std::move(bpm).error());
    std::optional<float> constant = constant_f32(function, *bpm);
    if (constant)
        constant = std::clamp(*constant, min_tempo, max_tempo);
    const bool child_function = std::any_of(records.begin(), records.end(),
                                            [](const TimelineRecord& r) { return is_function(r.head); });
    const bool moved_start =
        std::any_of(records.begin(), records.end(), [](const TimelineRecord& r) { return r.start != 0; });
    // A constant is possible when no child head is a function and the tempo is either constant or
    // irrelevant, which it is when every item starts at 0.
    if (!child_function && !(moved_start && !constant))
    {
        double head = 0.0;
        for (const TimelineRecord& record : records)
        {
            const double c = head_seconds_or_bound(record.head);
            // Without a constant tempo every start is 0 here, so the lead is just the child's
            // head. At 120 bpm, a start one beat early adds 0.5 seconds to it.
            const double lead =
                constant ? c - static_cast<double>(record.start) / ticks_per_beat * 60.0 / *constant : c;
            head = std::max(head, lead);
        }
        // A head of no length is reported as Zero and not as Fixed, because callers test for the
        // Zero alternative.
        if (head > 0.0)
            return HeadDuration{HeadDuration::Fixed{head}};
        return HeadDuration{HeadDuration::Zero{}};
    }

    HirBuilder& builder = function.builder();
    const Ty f32s = stream_ty(PrimitiveType::f32);
    const Ty f64s = stream_ty(PrimitiveType::f64);
    const ExprId low = literal(builder, min_tempo);
    const ExprId high = literal(builder, max_tempo);
    const ExprId clamped = bind_apply(builder, element_wise<tarnel::ops::Clamp>(3, PrimitiveType::f32),
                                      {*bpm, low, high}, "bpm_clamped", f32s);
    const ExprId rate = builder.push_expr(tarnel::hir::SampleRate{});
    // Starts and leads are computed in f64 and narrowed to f32 only at the end of each step.
    const ExprId clamped_f64 = bind_cast(builder, clamped, PrimitiveType::f64, "bpm_clamped_f64");
    // 1 + 2^-21: lifts a lead enough that its rounding to f32 never falls below it.
    const ExprId raise = literal(builder, 1.0000004768371582);
    // The zero candidate keeps the maximum from going negative and guarantees it at least one
    // input.
    std::vector<ExprId> candidates{literal(builder, 0.0f)};
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const TimelineRecord& record = records[i];
        if (silent_at_or_after(record))
            continue;
        // At start 0 the lead equals the child's head at any tempo, so no shift, subtraction or
        // raise is needed.
        if (record.start == 0)
        {
            build::HeadResult head =
                build::head_function_for_instance(function, record.instance, function.pos());
            if (!head.ok())
                return base::fail(std::move(head).error());
            candidates.push_back(*head);
            continue;
        }
        // Numbered by record and not by candidate, so the names stay distinct when items are
        // skipped.
        const std::string p = "p" + std::to_string(i);
        // Seconds at a tempo of 1, divided by the clamped tempo next. Negative for items before
        // the body start.
        const ExprId start_seconds =
            literal(builder, static_cast<double>(record.start) / ticks_per_beat * 60.0);
        const ExprId seconds_f64 = bind_apply(builder, element_wise<tarnel::ops::Div>(2, PrimitiveType::f64),
                                              {start_seconds, clamped_f64}, p + "_seconds_f64", f64s);
        const ExprId seconds = bind_cast(builder, seconds_f64, PrimitiveType::f32, p + "_seconds");
        ExprId position = function.pos();
        // Only a head function reads the position, so constant heads skip the conversion to
        // samples.
        if (is_function(record.head))
        {
            const ExprId samples =
                bind_apply(builder,
                           tarnel::ops::Operator(tarnel::ops::Mul{tarnel::ops::ElementWiseSignature{
                               {port(PrimitiveType::f32), port(PrimitiveType::f32, Timing::uniform)},
                               port(PrimitiveType::f32)}}),
                           {seconds, rate}, p + "_samples", f32s);
            // Shifts the position into the item's own time. With a start of 24000 samples,
            // position 30000 becomes 6000 for the child; a negative start moves it forward
            // instead.
            position = bind_apply(builder, element_wise<tarnel::ops::Sub>(2, PrimitiveType::f32),
                                  {function.pos(), samples}, p + "_pos", f32s);
        }
        build::HeadResult head = build::head_function_for_instance(function, record.instance, position);
        if (!head.ok())
            return base::fail(std::move(head).error());
        const ExprId head_f64 = bind_cast(builder, *head, PrimitiveType::f64, p + "_head_f64");
        const ExprId lead_f64 = bind_apply(builder, element_wise<tarnel::ops::Sub>(2, PrimitiveType::f64),
                                           {head_f64, seconds_f64}, p + "_lead_f64", f64s);
        // A negative lead is pushed further down by the factor, which changes nothing because the
        // zero candidate beats it.
        const ExprId raised = bind_apply(builder, element_wise<tarnel::ops::Mul>(2, PrimitiveType::f64),
                                         {lead_f64, raise}, p + "_lead_raised", f64s);
        candidates.push_back(bind_cast(builder, raised, PrimitiveType::f32, p + "_lead"));
    }
    // Read before the call below moves the vector away: argument evaluation order is not fixed, so
    // size() inside the call could see an emptied vector.
    const std::size_t count = candidates.size();
    const ExprId largest = bind_apply(builder, element_wise<tarnel::ops::Max>(count, PrimitiveType::f32),
                                      std::move(candidates), "head_max", f32s);

    // One unbounded child makes the whole maximum unbounded. Returning here also keeps such heads
    // out of the bound below, where they would count as 0.
    if (std::any_of(records.begin(), records.end(),
                    [](const TimelineRecord& r)
                    { return std::holds_alternative<HeadDuration::Unbounded>(r.head.value); }))
        return std::move(function).finish(largest, false, 0.0);
    const build::ValueRangeResult range = context.core_input_range(bpm_id);
    const double slowest =
        range.known ? std::clamp(range.lo, double(min_tempo), double(max_tempo)) : min_tempo;
    const double fastest =
        range.known ? std::clamp(range.hi, double(min_tempo), double(max_tempo)) : max_tempo;
    // Starts at zero to match the zero candidate of the maximum.
    double bound = 0.0;
    for (const TimelineRecord& record : records)
    {
        // The tempo that makes the lead largest: the slowest before the body start, the fastest after.
        const double tempo = record.start < 0 ? slowest : fastest;
        // With tempos from 60 to 120 and a child head of 2 seconds, a start one beat late gives 2
        // - 0.5 = 1.5, and one beat early gives 2 + 1 = 3.
        bound = std::max(bound, head_seconds_or_bound(record.head) -
                                    static_cast<double>(record.start) / ticks_per_beat * 60.0 / tempo);
    }
    return std::move(function).finish(largest, true, bound);
}

// A layer is ignored only when its input is known to be false; any other state counts as possibly
// playing. A stack without layers plays nothing.
bool stack_plays_nothing(const model::stack::StackCore& core, HeadDurationContext& context)
{
    for (const InstanceId& layer : core.layers)
    {
        if (context.core_input_flag(model::stack::StackCore::layer_input_id(layer)) == FlagState::false_)
            continue;
        if (!context.child_plays_nothing(layer))
            return false;
    }
    return true;
}

// A range end raised to 0, truncated (saturating) and lowered to the last option.
std::size_t option_index(double value, std::size_t options)
{
    // NaN is handled apart because it has no order, and it selects option 0.
    const double raised = std::isnan(value) ? 0.0 : std::max(value, 0.0);
    // Converting a double of 2^64 or more to a 64-bit integer is undefined, so such values
    // saturate first.
    const std::uint64_t whole = raised >= 18446744073709551616.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                 : static_cast<std::uint64_t>(raised);
    // Needs at least one option, or the subtraction wraps. With three options, -1 gives 0, 1.9
    // gives 1 and 7 gives 2.
    return static_cast<std::size_t>(std::min<std::uint64_t>(whole, options - 1));
}

// Looks only at the options the pick could reach and answers true when none of them plays. An
// unknown weight or selection range rules nothing out.
bool choice_plays_nothing(const model::choice::ChoiceCore& core, HeadDurationContext& context)
{
    if (core.mode.is_random())
    {
        for (const InstanceId& option : core.options)
        {
            const build::ValueRangeResult weight =
                context.core_input_range(model::choice::ChoiceCore::weight_input_id(option));
            // A weight that never rises above zero keeps the option from being picked, so its
            // child is not asked.
            if (weight.known && weight.hi <= 0.0)
                continue;
            if (!context.child_plays_nothing(option))
                return false;
        }
        return true;
    }
    // Has to come before the index arithmetic below, which subtracts one from the number of
    // options.
    if (core.options.empty())
        return true;
    std::size_t first = 0;
    std::size_t last = core.options.size() - 1;
    const build::ValueRangeResult selection = context.core_input_range(CoreInputId::checked("selection"));
    if (selection.known)
    {
        // Both ends are clamped like a single selection: among five options, a range of 1.2 to 2.7
        // checks options 1 and 2.
        first = option_index(selection.lo, core.options.size());
        last = option_index(selection.hi, core.options.size());
    }
    for (std::size_t index = first; index <= last; ++index)
        if (!context.child_plays_nothing(core.options[index]))
            return false;
    return true;
}

// True only when silence is certain: no child, a silent child, a condition known to be false, or a
// count that stays below one.
bool loop_plays_nothing(const model::loop::LoopCore& core, HeadDurationContext& context)
{
    if (!core.child || context.child_plays_nothing(*core.child))
        return true;
    if (context.core_input_flag(CoreInputId::checked("condition")) == FlagState::false_)
        return true;
    if (core.mode == model::loop::LoopMode::count)
    {
        const build::ValueRangeResult count = context.core_input_range(CoreInputId::checked("count"));
        // A highest count of 0.9 allows no full pass, while an unknown range has to be taken as
        // playing.
        return count.known && count.hi < 1.0;
    }
    return false;
}

} // namespace

bool all_items_pass(const model::timeline::Timeline& timeline, HeadDurationContext& context)
{
    // A body with length takes up time even when all its items are silent, so it does not pass.
    if (timeline.body_length().ticks != 0)
        return false;
    for (const model::timeline::PlacedItem& item : timeline.placed_order())
        if (item.position.ticks != 0 || !context.child_plays_nothing(item.instance))
            return false;
    return true;
}

NotesBounds notes_bounds(const model::notes::NotesCore& core)
{
    NotesBounds bounds;
    bounds.body_length = core.body_length().ticks;
    // The tail never ends before the body does, even when all notes stop earlier.
    bounds.tail_end = bounds.body_length;
    for (const auto& [id, note] : core.notes())
    {
        // Notes can only move the head start earlier and the tail end later. With a body of 4
        // beats, a note at 3 lasting 2 moves the tail end to 5. A negative note length counts as
        // 0.
        bounds.head_start = std::min(bounds.head_start, note.start_beats.ticks);
        bounds.tail_end = std::max(bounds.tail_end, note.start_beats.ticks +
                                                        std::max<std::int64_t>(note.length_beats.ticks, 0));
    }
    // Catches a negative body length, which would break the order that users of these bounds rely
    // on.
    base::check(bounds.head_start <= 0 && 0 <= bounds.body_length && bounds.body_length <= bounds.tail_end,
                "the head ends at zero and the tail starts at a body length of at least zero");
    return bounds;
}

// A true answer is a firm one: wherever a flag or range is unknown, the helpers assume that the
// core may play. Containers ask the context about their children, so the answer is built up from
// below.
bool plays_nothing(const model::AnyClipCore& core, HeadDurationContext& context)
{
    const model::AnyClipCore::Value& value = core.value();
    if (const auto* audio = std::get_if<model::audio::AudioCore>(&value))
        return audio->range.head_start == audio->range.tail_end;
    if (const auto* stack = std::get_if<model::stack::StackCore>(&value))
        return stack_plays_nothing(*stack, context);
    if (const auto* sequence = std::get_if<model::sequence::SequenceCore>(&value))
        return std::all_of(sequence->stages.begin(), sequence->stages.end(),
                           [&context](const InstanceId& stage)
                           { return context.child_plays_nothing(stage); });
    if (const auto* choice = std::get_if<model::choice::ChoiceCore>(&value))
        return choice_plays_nothing(*choice, context);
    if (const auto* loop = std::get_if<model::loop::LoopCore>(&value))
        return loop_plays_nothing(*loop, context);
    // An empty core with a body length still lasts for that length, so both conditions are needed.
    if (const auto* notes = std::get_if<model::notes::NotesCore>(&value))
        return notes->notes().empty() && notes->body_length().ticks == 0;
    return all_items_pass(std::get<model::timeline::Timeline>(value), context);
}

// Chooses the head rule by kind: audio measures its own range, a sequence or loop follows one
// child, stacks and choices take a maximum over children, and notes and timelines work from beats
// and tempo. Errors from building a head function are passed up as the result.
HeadDurationResult head_duration(const model::AnyClipCore& core, HeadDurationContext& context)
{
    const model::AnyClipCore::Value& value = core.value();
    if (const auto* audio = std::get_if<model::audio::AudioCore>(&value))
        return audio_head(*audio, context);
    if (const auto* stack = std::get_if<model::stack::StackCore>(&value))
        return head_max(context, stack->layers);
    if (const auto* sequence = std::get_if<model::sequence::SequenceCore>(&value))
        return sequence_head(*sequence, context);
    // All options are handed over, even those a weight or selection would rule out, so the head
    // does not depend on the pick.
    if (const auto* choice = std::get_if<model::choice::ChoiceCore>(&value))
        return head_max(context, choice->options);
    if (const auto* loop = std::get_if<model::loop::LoopCore>(&value))
        return loop_head(*loop, context);
    if (const auto* notes = std::get_if<model::notes::NotesCore>(&value))
        return notes_head(*notes, context);
    return timeline_head(std::get<model::timeline::Timeline>(value), context);
}

} // namespace corvane::build::core
