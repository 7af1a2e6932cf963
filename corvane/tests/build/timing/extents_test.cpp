// Clip extents by core kind, over hand-made instance timings, and the range arithmetic they share.

#include "corvane/src/build/timing/extents.h"

#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/document_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace build_timing_extents_test
{

using namespace corvane::build::timing;
using namespace corvane::document;
using clip::core::AnyClipCore;
using clip::core::timeline::Beats;
using corvane_test::id_with;

constexpr double inf = std::numeric_limits<double>::infinity();
// Bodies, item starts and notes are given in ticks, so the cases write them as multiples of this.
// Ranges in beats hold plain beats instead: a body of `4 * beat` is expected as 4.0.
constexpr std::int64_t beat = Beats::ticks_per_beat;

// The cases measure `parent`; `child` is what its instances play, and it also serves as the clip
// an unknown timing is charged to.
const ClipId parent = id_with<ClipId>(0x10, 1);
const ClipId child = id_with<ClipId>(0x10, 2);
const ClipInputId switch_input = id_with<ClipInputId>(0x20, 1);
const ClipInputId amount = id_with<ClipInputId>(0x20, 2);
const AssetId asset = id_with<AssetId>(0x30, 1);

InstanceId instance(std::uint64_t n)
{
    return id_with<InstanceId>(0x40, n);
}

TimeRange secs(double min, double max)
{
    return TimeRange{Domain{Domain::Seconds{}}, min, max};
}

// The key is made from the bpm itself, so two calls with the same bpm give equal tempos, and
// ranges built apart in beats of that bpm compare equal.
Tempo tempo(double bpm)
{
    return Tempo{ValueKey{ValueKey::Constant{bpm}}, bpm, bpm};
}

TimeRange in_beats(double bpm, double min, double max)
{
    return TimeRange{Domain{Domain::Beats{tempo(bpm)}}, min, max};
}

// Each of the three points is certain here, with its minimum equal to its maximum; `extent` is for
// those that vary.
Extent seconds_extent(double head, double tail_start, double tail_end)
{
    return Extent{secs(head, head), secs(tail_start, tail_start), secs(tail_end, tail_end)};
}

Extent extent(TimeRange head, TimeRange tail_start, TimeRange tail_end)
{
    return Extent{head, tail_start, tail_end};
}

// The list of key pairs is empty, so an extent in beats has to be given in a tempo the parent
// already knows, such as its clock's.
ClipTiming::Instance timed(Extent extent)
{
    return InstanceTiming{{}, std::move(extent), 0};
}

// An instance the build could not time for an issue of the clip it plays.
ClipTiming::Instance unknown_child()
{
    return UnknownExtent{DocumentIssue{DocumentIssue::DependencyCycle{}}, child};
}

// The options are the core's own list, kept apart from the clip's instances. A case has to add the
// same ids with add_instances as well.
AnyClipCore choice_core(std::vector<InstanceId> options, bool random)
{
    using clip::core::choice::ChoiceMode;
    return AnyClipCore(
        clip::core::choice::ChoiceCore{std::move(options), random ? ChoiceMode{ChoiceMode::Random{3}}
                                                                  : ChoiceMode{ChoiceMode::Selection{}}});
}

// Without a body the loop has no child at all, which differs from a child whose timing is unknown.
// Only the counting mode takes `count` into account.
AnyClipCore loop_core(std::optional<InstanceId> body, bool counting)
{
    return AnyClipCore(clip::core::loop::LoopCore{body, counting ? clip::core::loop::LoopMode::count
                                                                 : clip::core::loop::LoopMode::forever});
}

// All items share one lane, which has to be inserted before anything is placed on it. Starts may
// be negative, which puts an item ahead of the timeline's start. Placing is checked, so a refused
// item fails the test instead of going missing from the expected extent.
AnyClipCore timeline_core(std::int64_t body, const std::vector<std::pair<InstanceId, std::int64_t>>& items)
{
    clip::core::timeline::Timeline line = *clip::core::timeline::Timeline::create(Beats{body});
    const LaneId lane = id_with<LaneId>(0x50, 1);
    line.insert_lane(0, lane, clip::core::timeline::Lane{});
    for (const auto& [item, start] : items)
        EXPECT_TRUE(line.place_item(lane, item, Beats{start}).ok());
    return AnyClipCore(std::move(line));
}

// The counter gives each note an id of its own; with a repeated id, emplace would drop the later
// note without a word.
AnyClipCore notes_core(std::int64_t body, const std::vector<std::pair<std::int64_t, std::int64_t>>& notes)
{
    std::unordered_map<clip::core::notes::NoteId, clip::core::notes::Note> map;
    std::uint64_t n = 0;
    for (const auto& [start, length] : notes)
        map.emplace(id_with<clip::core::notes::NoteId>(0x60, ++n),
                    clip::core::notes::Note{Beats{start}, Beats{length}, 60.0f, 1.0f});
    return AnyClipCore(*clip::core::notes::NotesCore::create(Beats{body}, std::move(map)));
}

// Core inputs are addressed by text, so the id has to be spelled exactly as the core declares it.
InputPath core_path(const std::string& id)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(id)}};
}

// A stack has one switch per layer, and the instance id after the colon says whose it is. `weight`
// does the same for the options of a choice.
std::string enabled(InstanceId layer)
{
    return "enabled:" + layer.to_string();
}

std::string weight(InstanceId option)
{
    return "weight:" + option.to_string();
}

struct ExtentCase
{
    const char* name;
    // The parent's core and anything else it needs; a child clip exists for instances to play.
    std::function<void(corvane_test::DocumentFixture&)> build;
    // Values of the parent's inputs in place of the root's defaults.
    std::vector<std::pair<ClipInputId, ResolvedValue>> inputs;
    // Written by hand in place of the timings a walk would produce, so a case can hold a child
    // that is unknown or whose lengths are inexact.
    InstanceTimings instances;
    // The tempo that beats are counted in, or the reason it is unknown. Cases left with an empty
    // clock have cores that do not measure in beats.
    ClipTiming::Clock clock;
    ExtentOrUnknown expected;
};

// A bool input at its default is reached always or never, so this third state has to be put in by
// hand.
ResolvedValue sometimes()
{
    return ResolvedValue{ResolvedValue::Flag{Reach::sometimes}};
}

// The key is the one the parent's own `amount` has at the root, so only the bounds differ from the
// default context.
ResolvedValue number(double min, double max)
{
    return ResolvedValue{ResolvedValue::Number{{ValueKey{ValueKey::RootInput{parent, amount}}, min, max}}};
}

// The parent with the two inputs its bindings may read: a bool switch and a decimal amount.
void with_inputs(corvane_test::DocumentFixture& f, AnyClipCore core)
{
    // By default the switch is on and the amount is 0. The parent is made here, so instances,
    // bases and core values for it have to come after this call.
    f.clip(child, corvane_test::stack_core())
        .clip(parent, std::move(core))
        .input(parent, switch_input, corvane_test::bool_input(true))
        .input(parent, amount, corvane_test::decimal_input(0.0f, -100.0f, 100.0f));
}

// Every instance plays the same child; only the timings written in the case tell them apart.
void add_instances(corvane_test::DocumentFixture& f, std::vector<InstanceId> ids)
{
    for (const InstanceId& id : ids)
        f.instance(parent, id, child);
}

std::vector<ExtentCase> extent_cases()
{
    // Most of the numbers in the choice cases come from these two: heads 0 and 0.25, tail starts 1
    // and 2, tail ends 1.5 and 2.
    const Extent one = seconds_extent(0.0, 1.0, 1.5);
    const Extent two = seconds_extent(0.25, 2.0, 2.0);
    const DocumentIssue dangling{DocumentIssue::DanglingSource{Source::input(id_with<ClipInputId>(0x20, 9))}};
    return {
        {"an audio clip in seconds of its asset's rate",
         [](auto& f) {
             // Positions count from the start frame 22050 at 44100 frames a second: the head is
             // 22050 / 44100 = 0.5 s, the tail starts (66150 - 22050) / 44100 = 1.0 s in and ends
             // (88200 - 22050) / 44100 = 1.5 s in.
             f.asset(asset, 100000, 44100)
                 .clip(parent, corvane_test::audio_core(asset, 0, 22050, 66150, 88200));
         },
         {},
         {},
         {},
         seconds_extent(0.5, 1.0, 1.5)},
        {"an audio clip of an unregistered asset",
         [](auto& f) { f.clip(parent, corvane_test::audio_core(asset, 0, 0, 10, 10)); },
         {},
         {},
         {},
         UnknownExtent{DocumentIssue{DocumentIssue::MissingAsset{asset}}, parent}},
        {"an audio clip of an asset of rate 0",
         [](auto& f) { f.asset(asset, 100, 0).clip(parent, corvane_test::audio_core(asset, 0, 0, 10, 10)); },
         {},
         {},
         {},
         UnknownExtent{DocumentIssue{DocumentIssue::MissingAsset{asset}}, parent}},
        {"an audio clip of an unordered range",
         [](auto& f)
         { f.asset(asset, 100, 48000).clip(parent, corvane_test::audio_core(asset, 0, 20, 10, 30)); },
         {},
         {},
         {},
         UnknownExtent{DocumentIssue{DocumentIssue::ClipRangePastAssetEnd{asset}}, parent}},
        {"a stack without layers",
         [](auto& f) { with_inputs(f, corvane_test::stack_core()); },
         {},
         {},
         {},
         zero_extent()},
        {"a stack of an always and a sometimes layer",
         [](auto& f)
         {
             // The second layer may be absent, so the minimums are those of the first alone (0, 1,
             // 1.5), while the maximums take the longer layer (0.5, 3, 4).
             with_inputs(f, corvane_test::stack_core());
             add_instances(f, {instance(1), instance(2)});
             f.base(parent, core_path(enabled(instance(2))), Source::input(switch_input));
         },
         {{switch_input, sometimes()}},
         {{instance(1), timed(one)}, {instance(2), timed(seconds_extent(0.5, 3.0, 4.0))}},
         {},
         extent(secs(0.0, 0.5), secs(1.0, 3.0), secs(1.5, 4.0))},
        {"a never layer is not read, unknown or not",
         [](auto& f)
         {
             // A layer switched off is skipped before its timing is looked at, so an unknown child
             // does not make the whole stack unknown.
             with_inputs(f, corvane_test::stack_core());
             add_instances(f, {instance(1)});
             f.core_value(parent, enabled(instance(1)), ScalarValue::boolean(false));
         },
         {},
         {{instance(1), unknown_child()}},
         {},
         zero_extent()},
        {"a stack layer whose switch dangles",
         [=](auto& f)
         {
             // The id is not among the parent's inputs, so whether the layer plays cannot be told.
             // The issue is the parent's own, and its known child does not help.
             with_inputs(f, corvane_test::stack_core());
             add_instances(f, {instance(1)});
             f.base(parent, core_path(enabled(instance(1))), Source::input(id_with<ClipInputId>(0x20, 9)));
         },
         {},
         {{instance(1), timed(one)}},
         {},
         UnknownExtent{dangling, parent}},
        {"an unknown stack layer, charged to the clip its entry names",
         [](auto& f)
         {
             // The layer is on by default, so its unknown timing becomes the stack's, still
             // charged to the child and not to the parent.
             with_inputs(f, corvane_test::stack_core());
             add_instances(f, {instance(1)});
         },
         {},
         {{instance(1), unknown_child()}},
         {},
         UnknownExtent{DocumentIssue{DocumentIssue::DependencyCycle{}}, child}},
        {"a sequence skipping a leading empty stage",
         [](auto& f)
         {
             // The first stage takes no time, so the head is the second stage's 0.25. The third
             // starts 1.0 s in, and its head of 0.75 falls after the sequence's start and adds
             // nothing. The tail starts at 1 + 2 = 3 and ends at the later of 1.5 and 1 + 2 = 3.
             with_inputs(f, corvane_test::sequence_core());
             add_instances(f, {instance(1), instance(2), instance(3)});
         },
         {},
         {{instance(1), timed(seconds_extent(0.0, 0.0, 0.0))},
          {instance(2), timed(seconds_extent(0.25, 1.0, 1.5))},
          {instance(3), timed(seconds_extent(0.75, 2.0, 2.0))}},
         {},
         seconds_extent(0.25, 3.0, 3.0)},
        {"a sequence of empty stages",
         [](auto& f)
         {
             with_inputs(f, corvane_test::sequence_core());
             add_instances(f, {instance(1)});
         },
         {},
         {{instance(1), timed(seconds_extent(0.0, 0.0, 0.0))}},
         {},
         zero_extent()},
        {"a random choice that may pick nothing, an option of weight 0 ignored",
         [](auto& f)
         {
             // Both bound weights run from 0 to 1 and may be 0 together, leaving nothing to pick,
             // so each minimum is 0. The maximums are the larger of the two options: 0.25, 2 and
             // 2. The third option can never be picked, so its unknown timing is not read.
             with_inputs(f, choice_core({instance(1), instance(2), instance(3)}, true));
             add_instances(f, {instance(1), instance(2), instance(3)});
             f.base(parent, core_path(weight(instance(1))), Source::input(amount))
                 .base(parent, core_path(weight(instance(2))), Source::input(amount))
                 .core_value(parent, weight(instance(3)), ScalarValue::decimal(0.0f));
         },
         {{amount, number(0.0, 1.0)}},
         {{instance(1), timed(one)}, {instance(2), timed(two)}, {instance(3), unknown_child()}},
         {},
         extent(secs(0.0, 0.25), secs(0.0, 2.0), secs(0.0, 2.0))},
        {"a random choice that always picks",
         [](auto& f)
         {
             // The weights stay at their defaults, so something is picked each time and 0 is not
             // mixed in: the tail starts between 1 and 2 and ends between 1.5 and 2.
             with_inputs(f, choice_core({instance(1), instance(2)}, true));
             add_instances(f, {instance(1), instance(2)});
         },
         {},
         {{instance(1), timed(one)}, {instance(2), timed(two)}},
         {},
         extent(secs(0.0, 0.25), secs(1.0, 2.0), secs(1.5, 2.0))},
        {"a selection range picks the options it spans",
         [](auto& f)
         {
             // Selections count from 0, so 1 to 9 covers the second and third options, with 9 held
             // to the last. The first is out of reach and may stay unknown.
             with_inputs(f, choice_core({instance(1), instance(2), instance(3)}, false));
             add_instances(f, {instance(1), instance(2), instance(3)});
             f.base(parent, core_path("selection"), Source::input(amount));
         },
         {{amount, number(1.0, 9.0)}},
         {{instance(1), unknown_child()}, {instance(2), timed(one)}, {instance(3), timed(two)}},
         {},
         extent(secs(0.0, 0.25), secs(1.0, 2.0), secs(1.5, 2.0))},
        {"a selection below the first option picks the first",
         [](auto& f)
         {
             // The whole range of -3 to -1 is held to index 0, so the result is exactly the first
             // option, with no spread from the second.
             with_inputs(f, choice_core({instance(1), instance(2)}, false));
             add_instances(f, {instance(1), instance(2)});
             f.base(parent, core_path("selection"), Source::input(amount));
         },
         {{amount, number(-3.0, -1.0)}},
         {{instance(1), timed(one)}, {instance(2), timed(two)}},
         {},
         one},
        {"a choice without options",
         [](auto& f) { with_inputs(f, choice_core({}, false)); },
         {},
         {},
         {},
         zero_extent()},
        {"a loop without a child",
         [](auto& f) { with_inputs(f, loop_core(std::nullopt, true)); },
         {},
         {},
         {},
         zero_extent()},
        {"a loop counted 0 never reads its child",
         [](auto& f)
         {
             // The count is settled before the child is looked at, so an unknown child does no
             // harm here.
             with_inputs(f, loop_core(instance(1), true));
             add_instances(f, {instance(1)});
             f.core_value(parent, "count", ScalarValue::integer(0));
         },
         {},
         {{instance(1), unknown_child()}},
         {},
         zero_extent()},
        {"a loop counted 2 to 3 times",
         [](auto& f)
         {
             // With n passes the head stays 0.5, the tail starts at n * 1.0 and ends at (n - 1) *
             // 1.0 + 1.25, since only the last pass's tail sticks out: 2.25 for 2 passes and 3.25
             // for 3.
             with_inputs(f, loop_core(instance(1), true));
             add_instances(f, {instance(1)});
             f.base(parent, core_path("count"), Source::input(amount));
         },
         {{amount, number(2.0, 3.0)}},
         {{instance(1), timed(seconds_extent(0.5, 1.0, 1.25))}},
         {},
         extent(secs(0.5, 0.5), secs(2.0, 3.0), secs(2.25, 3.25))},
        {"a loop whose condition is sometimes true",
         [](auto& f)
         {
             // When the condition holds, two passes give 0.5, 2 and 2.25; when it does not, the
             // loop is empty. Each range therefore runs from 0 up to that value.
             with_inputs(f, loop_core(instance(1), true));
             add_instances(f, {instance(1)});
             f.base(parent, core_path("condition"), Source::input(switch_input))
                 .core_value(parent, "count", ScalarValue::integer(2));
         },
         {{switch_input, sometimes()}},
         {{instance(1), timed(seconds_extent(0.5, 1.0, 1.25))}},
         {},
         extent(secs(0.0, 0.5), secs(0.0, 2.0), secs(0.0, 2.25))},
        {"a loop forever",
         [](auto& f)
         {
             // The head is still that of the first pass, but an endless loop has no last one, so
             // both tail points lie at infinity.
             with_inputs(f, loop_core(instance(1), false));
             add_instances(f, {instance(1)});
         },
         {},
         {{instance(1), timed(seconds_extent(0.5, 1.0, 1.25))}},
         {},
         extent(secs(0.5, 0.5), secs(inf, inf), secs(inf, inf))},
        {"a loop forever over a zero-length body",
         [](auto& f)
         {
             // A pass that moves time on by 0 never gets further however often it repeats, so the
             // result is a single pass and not an infinite tail.
             with_inputs(f, loop_core(instance(1), false));
             add_instances(f, {instance(1)});
         },
         {},
         {{instance(1), timed(seconds_extent(0.5, 0.0, 0.75))}},
         {},
         seconds_extent(0.5, 0.0, 0.75)},
        {"a loop whose condition is never true",
         [](auto& f)
         {
             // A false condition empties even an endless loop, and the unknown child is not read.
             with_inputs(f, loop_core(instance(1), false));
             add_instances(f, {instance(1)});
             f.core_value(parent, "condition", ScalarValue::boolean(false));
         },
         {},
         {{instance(1), unknown_child()}},
         {},
         zero_extent()},
        {"notes in beats of the clock, a note before the start and one past the body",
         [](auto& f) {
             // The note at -1 gives a head of 1 beat. The one from beat 3 to beat 5 moves the tail
             // end to 5 but leaves the tail start at the body's 4. The note of negative length
             // changes nothing.
             with_inputs(f, notes_core(4 * beat, {{-beat, beat}, {3 * beat, 2 * beat}, {beat, -beat}}));
         },
         {},
         {},
         tempo(90.0),
         extent(in_beats(90.0, 1.0, 1.0), in_beats(90.0, 4.0, 4.0), in_beats(90.0, 5.0, 5.0))},
        {"notes under an unknown clock",
         [](auto& f) { with_inputs(f, notes_core(4 * beat, {})); },
         {},
         {},
         UnknownExtent{DocumentIssue{DocumentIssue::DependencyCycle{}}, child},
         UnknownExtent{DocumentIssue{DocumentIssue::DependencyCycle{}}, child}},
        {"a timeline without items",
         [](auto& f) { with_inputs(f, timeline_core(2 * beat, {})); },
         {},
         {},
         tempo(120.0),
         extent(secs(0.0, 0.0), in_beats(120.0, 2.0, 2.0), in_beats(120.0, 2.0, 2.0))},
        {"a timeline with items before and after its start",
         [](auto& f)
         {
             // The tail start is the body's 4 beats alone: the second item's own tail starts at 3
             // + 2 = 5 beats and does not push it out.
             with_inputs(f, timeline_core(4 * beat, {{instance(1), -beat}, {instance(2), 3 * beat}}));
             add_instances(f, {instance(1), instance(2)});
         },
         {},
         // 1 beat is 0.5 s at 120 bpm: item 1 leads by 1 s and ends at 1 s, which turns the tail end into
         // seconds; item 2 ends 6 beats (3 s) in and adds no head.
         {{instance(1), timed(seconds_extent(0.5, 1.0, 1.5))},
          {instance(2),
           timed(extent(in_beats(120.0, 0.5, 0.5), in_beats(120.0, 2.0, 2.0), in_beats(120.0, 3.0, 3.0)))}},
         tempo(120.0),
         extent(secs(1.0, 1.0), in_beats(120.0, 4.0, 4.0), secs(3.0, 3.0))},
        {"an unknown timeline item, charged to the clip its entry names",
         [](auto& f)
         {
             // The clock is known here, so the unknown result can come only from the item.
             with_inputs(f, timeline_core(beat, {{instance(1), 0}}));
             add_instances(f, {instance(1)});
         },
         {},
         {{instance(1), unknown_child()}},
         tempo(120.0),
         UnknownExtent{DocumentIssue{DocumentIssue::DependencyCycle{}}, child}},
    };
}

TEST(ClipOwnExtent, ByCoreKind)
{
    for (const ExtentCase& c : extent_cases())
    {
        SCOPED_TRACE(c.name);
        corvane_test::DocumentFixture f;
        c.build(f);
        const Document document = f.document();
        const clip::Clip& clip = *document.clip(parent);
        InputContext context = root_input_context(parent, clip, 120.0f);
        // The context already holds both inputs at their defaults, so the value has to be assigned
        // over them; a plain insert would keep the default.
        for (const auto& [input, value] : c.inputs)
            context.inputs.insert_or_assign(input, value);
        corvane::build::LeftOutMap left_out;
        TimingContext walk(document, left_out);
        // The last argument is the list of binding issues, left empty so that the core and the
        // instances alone decide the result.
        EXPECT_EQ(clip_own_extent(walk, parent, clip, context, c.instances, c.clock, {}), c.expected);
    }
}

TEST(ClipOwnExtent, BindingIssuesComeFirst)
{
    corvane_test::DocumentFixture f;
    with_inputs(f, loop_core(instance(1), true));
    add_instances(f, {instance(1)});
    const Document document = f.document();
    const clip::Clip& clip = *document.clip(parent);
    const DocumentIssue issue{DocumentIssue::DependencyCycle{}};
    corvane::build::LeftOutMap left_out;
    TimingContext walk(document, left_out);
    const InstanceTimings instances{{instance(1), timed(seconds_extent(0.0, 1.0, 1.0))}};
    // The loop could be timed as it stands, with its child known and its count at the default. The
    // issue handed in for `count` still wins, and it is charged to the parent that owns the
    // binding.
    const BindingIssues issues{{core_path("count"), issue}};
    EXPECT_EQ(
        clip_own_extent(walk, parent, clip, root_input_context(parent, clip, 120.0f), instances, {}, issues),
        ExtentOrUnknown(UnknownExtent{issue, parent}));
}

TEST(RangeArithmetic, CombinesInOneDomain)
{
    // Beats of two tempi meet in seconds; a tempo-free side takes the other's domain.
    EXPECT_EQ(range_sum(in_beats(120.0, 2.0, 2.0), in_beats(60.0, 1.0, 1.0)), secs(2.0, 2.0));
    // Zero seconds is the same length at any tempo, so the sum can stay in beats instead of
    // turning both sides into seconds.
    EXPECT_EQ(range_sum(secs(0.0, 0.0), in_beats(60.0, 1.0, 2.0)), in_beats(60.0, 1.0, 2.0));
    EXPECT_EQ(range_difference(secs(3.0, 5.0), secs(1.0, 1.0)), secs(2.0, 4.0));
    // A NaN bound gives way to the number on the other side, whichever side it is on: 1 is kept
    // from the left and 2 from the right. Plain comparisons with NaN are false, so the result
    // would otherwise hang on the order of the arguments.
    EXPECT_EQ(upper_envelope(secs(1.0, std::nan("")), secs(std::nan(""), 2.0)), secs(1.0, 2.0));
    // The hull takes the lower minimum and the higher maximum, so it covers either range: 1 to 3
    // and 2 to 4 give 1 to 4.
    EXPECT_EQ(hull(secs(1.0, 3.0), secs(2.0, 4.0)), secs(1.0, 4.0));
    EXPECT_EQ(hull(secs(std::nan(""), 3.0), secs(2.0, std::nan(""))), secs(2.0, 3.0));
}

TEST(RangeArithmetic, RepeatAndNothing)
{
    const Extent body = seconds_extent(0.5, 1.0, 1.25);
    // One pass has to give back the body exactly as it was.
    EXPECT_EQ(repeat_extent(body, 1.0, 1.0), body);
    EXPECT_EQ(repeat_extent(body, 2.0, 3.0), extent(secs(0.5, 0.5), secs(2.0, 3.0), secs(2.25, 3.25)));
    EXPECT_EQ(repeat_extent(body, inf, inf), extent(secs(0.5, 0.5), secs(inf, inf), secs(inf, inf)));
    // Here 0 passes of length 0 meet an infinite count, and 0 * inf is NaN in floating point. A
    // body without length has to come back as it is, its end still at 0.5 even for the lowest
    // count.
    EXPECT_EQ(repeat_extent(seconds_extent(0.0, 0.0, 0.5), 0.0, inf), seconds_extent(0.0, 0.0, 0.5));
    // Each range is stretched just far enough to take in 0: 1 to 2 becomes 0 to 2, -1 to -0.5
    // becomes -1 to 0, and the point 0.5 becomes 0 to 0.5.
    EXPECT_EQ(extent_or_nothing(extent(secs(1.0, 2.0), secs(-1.0, -0.5), secs(0.5, 0.5))),
              extent(secs(0.0, 2.0), secs(-1.0, 0.0), secs(0.0, 0.5)));
    // A range in beats keeps its tempo; a tempo-free one in beats takes seconds from the zero beside it.
    EXPECT_EQ(extent_or_nothing(extent(in_beats(90.0, 1.0, 2.0), in_beats(90.0, 0.0, 0.0), secs(1.0, 1.0))),
              extent(in_beats(90.0, 0.0, 2.0), secs(0.0, 0.0), secs(0.0, 1.0)));
}

} // namespace build_timing_extents_test
