// The head pass per core kind: a plays-nothing table over every kind; audio, notes, sequence, loop, stack and
// timeline heads, constant ones folded at build time and varying ones as head functions run on the machine;
// and the build leaving out, silencing and defining head functions through compile_document.

#include "corvane/src/build/build.h"
#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/function_ids.h"
#include "corvane/src/build/head_duration.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/build/support/clip_context.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "corvane/tests/build/support/head_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace build_core_core_heads_test
{

using namespace corvane::document;
using clip::core::AnyClipCore;
using clip::core::timeline::Beats;
using corvane::build::HeadDuration;
using corvane::build::HeadDurationState;
using corvane::build::HeadEntry;
using corvane::build::HeadTable;
using corvane_test::ChildReport;
using corvane_test::ClipRunSetting;
using corvane_test::DocumentFixture;
using corvane_test::id_with;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;

// Starts and body lengths below are in ticks, so a multiple of this constant reads as beats: -beat
// / 2 is half a beat before the body.
constexpr std::int64_t beat = Beats::ticks_per_beat;
const ClipId parent = id_with<ClipId>(0xa, 0xa);
const ClipId silent = id_with<ClipId>(0x5, 1);
const ClipId playing = id_with<ClipId>(0x5, 2);
const ClipInputId speed = id_with<ClipInputId>(0x51, 1);
const AssetId asset = id_with<AssetId>(0xa55e7, 1);
// The child table's function-backed head names this id and run_head defines the fake child
// function under it. The two must agree, or the parent's head function would call a function its
// module doesn't have.
const tarnel::hir::FunctionId child_function(77);

InstanceId instance(std::uint64_t n)
{
    return id_with<InstanceId>(0x1157, n);
}
ModulatorId modulator(std::uint64_t n)
{
    return id_with<ModulatorId>(0x30d, n);
}
// Builds the path by which a binding or a modulation reaches one of the core's own inputs, such as
// "bpm" or "selection". `checked` takes the id as text, so the spelling has to match the one used
// for a stored value.
InputPath core(const std::string& id)
{
    return InputPath{InputPath::CoreInput{CoreInputId::checked(id)}};
}

// Two children: one that plays nothing and one that plays.
HeadTable child_table(HeadDuration playing_head = HeadDuration{})
{
    // The flag beside the head says that the clip plays nothing. It is kept apart from the head
    // because a clip without a head may still play, as `playing` does with the default argument.
    return HeadTable{{silent, HeadEntry{HeadDuration{}, true}},
                     {playing, HeadEntry{std::move(playing_head), false}}};
}

// A notes core with a body of `body` ticks and one note, a beat long, at each start. A negative
// start puts a note before the body, which is what gives the core a head.
AnyClipCore notes(std::int64_t body, std::vector<std::int64_t> starts)
{
    // Ids count up from 1, so two equal starts still give two notes instead of one replacing the
    // other in the map.
    std::unordered_map<clip::core::notes::NoteId, clip::core::notes::Note> map;
    std::uint64_t n = 0;
    for (std::int64_t start : starts)
        map.emplace(id_with<clip::core::notes::NoteId>(0x70, ++n),
                    clip::core::notes::Note{Beats{start}, Beats{beat}, 60.0f, 1.0f});
    // The result is dereferenced unchecked, so callers have to pass a body and starts that
    // `create` accepts.
    return AnyClipCore(*clip::core::notes::NotesCore::create(Beats{body}, std::move(map)));
}

// A timeline of `body` ticks with its items on one lane.
AnyClipCore timeline(std::int64_t body, const std::vector<std::pair<InstanceId, std::int64_t>>& items)
{
    clip::core::timeline::Timeline line = *clip::core::timeline::Timeline::create(Beats{body});
    const LaneId lane = id_with<LaneId>(0x1a, 1);
    line.insert_lane(0, lane, clip::core::timeline::Lane{});
    // A refused placement is reported here, since otherwise the case would go on with an item
    // missing and fail later for a less obvious reason.
    for (const auto& [item, start] : items)
        EXPECT_TRUE(line.place_item(lane, item, Beats{start}).ok());
    return AnyClipCore(std::move(line));
}

// The order of `options` matters to a selection, which picks by index from 0, while a random
// choice weighs each option by a "weight:" input named after its instance.
AnyClipCore choice(std::vector<InstanceId> options, bool random)
{
    using clip::core::choice::ChoiceMode;
    return AnyClipCore(
        clip::core::choice::ChoiceCore{std::move(options), random ? ChoiceMode{ChoiceMode::Random{3}}
                                                                  : ChoiceMode{ChoiceMode::Selection{}}});
}

// A counting loop is judged by its "count" input and a loop that runs forever by its "condition",
// so a case has to store the input that belongs to its mode.
AnyClipCore loop(std::optional<InstanceId> child, bool counting)
{
    return AnyClipCore(clip::core::loop::LoopCore{child, counting ? clip::core::loop::LoopMode::count
                                                                  : clip::core::loop::LoopMode::forever});
}

// The parent with its core, the two children, its "speed" input, an LFO (1) and the given instances.
DocumentFixture parent_with(AnyClipCore parent_core,
                            const std::vector<std::pair<InstanceId, ClipId>>& instances)
{
    DocumentFixture f;
    // Both children are made with the same empty core. What tells them apart in the tests that
    // call the head pass directly is the table from child_table, not their content here.
    f.clip(silent, corvane_test::stack_core()).clip(playing, corvane_test::stack_core());
    // "speed" stands at 120 and ranges from 20 to 200. Those ends matter when it drives the bpm:
    // the lowest tempo gives the longest head and so sets the bound.
    f.clip(parent, std::move(parent_core))
        .input(parent, speed, corvane_test::decimal_input(120.0f, 20.0f, 200.0f))
        .modulator(parent, modulator(1), corvane_test::lfo(1.0f, false))
        .asset(asset, 96000, 44100);
    // Choice, loop and timeline cores already name their instances, so the ids given here must be
    // the same ones. The stack and sequence cores are made without members and depend on this list
    // for them.
    for (const auto& [id, clip] : instances)
        f.instance(parent, id, clip);
    return f;
}

// Checks plays_nothing on each core kind, mostly in pairs that differ in one detail and flip the
// answer. The answer has to hold for whatever the inputs may do at run time, so a value that
// merely might let a child play already makes it false.
TEST(CorePlaysNothing, EveryKind)
{
    // A layer's switch is a core input named after its instance, so this id reaches the first
    // layer only.
    const std::string layer1 = "enabled:" + instance(1).to_string();
    struct SilenceCase
    {
        // The fixture is built by a function so that each document is made inside its own traced
        // loop pass, and a failure while building it is reported under that case's name.
        const char* name;
        std::function<DocumentFixture()> fixture;
        bool expected;
    };
    const auto on = [](std::uint64_t n, ClipId child) { return std::make_pair(instance(n), child); };
    const std::vector<SilenceCase> cases = {
        {"audio with an empty range",
         [] { return parent_with(corvane_test::audio_core(asset, 5, 5, 5, 5), {}); }, true},
        {"audio with frames", [] { return parent_with(corvane_test::audio_core(asset, 0, 5, 5, 9), {}); },
         false},
        {"an empty stack", [] { return parent_with(corvane_test::stack_core(), {}); }, true},
        {"a stack of silent layers",
         [&] {
             return parent_with(corvane_test::stack_core(), {on(1, silent), on(2, silent)});
         },
         true},
        {"a stack with a playing layer",
         [&] {
             // One playing layer is enough, whatever the other layers do.
             return parent_with(corvane_test::stack_core(), {on(1, silent), on(2, playing)});
         },
         false},
        {"a stack whose playing layer is stored off",
         [&]
         {
             // The child itself would play. Its stored switch is false and nothing drives it, so
             // it can't be heard.
             return parent_with(corvane_test::stack_core(), {on(1, playing)})
                 .core_value(parent, layer1, ScalarValue::boolean(false));
         },
         true},
        {"a layer stored off stays off under an input",
         [&]
         {
             // Here the input is only a modulation on top of the stored value, and a modulation
             // doesn't turn a stored false into a possible true. The next case makes the input the
             // base instead.
             return parent_with(corvane_test::stack_core(), {on(1, playing)})
                 .core_value(parent, layer1, ScalarValue::boolean(false))
                 .modulation(parent, core(layer1), Source::input(speed), std::nullopt);
         },
         true},
        {"a layer bound to a clip input may play",
         [&]
         {
             // With the input as its base the switch no longer follows the stored false, so it may
             // be on at run time and the layer has to count as playing.
             return parent_with(corvane_test::stack_core(), {on(1, playing)})
                 .core_value(parent, layer1, ScalarValue::boolean(false))
                 .base(parent, core(layer1), Source::input(speed));
         },
         false},
        {"an empty sequence", [] { return parent_with(corvane_test::sequence_core(), {}); }, true},
        {"a sequence of silent stages",
         [&] {
             return parent_with(corvane_test::sequence_core(), {on(1, silent), on(2, silent)});
         },
         true},
        {"a sequence with a playing stage",
         [&] {
             return parent_with(corvane_test::sequence_core(), {on(1, silent), on(2, playing)});
         },
         false},
        {"a choice without options", [] { return parent_with(choice({}, false), {}); }, true},
        {"a selection that reaches only silent options",
         [&]
         {
             // Stored 0 with a modulation amount of 1 reaches indices 0 and 1, both silent. The
             // playing option sits at index 2 and can't be selected.
             return parent_with(choice({instance(1), instance(2), instance(3)}, false),
                                {on(1, silent), on(2, silent), on(3, playing)})
                 .core_value(parent, "selection", ScalarValue::integer(0))
                 .modulation(parent, core("selection"), Source::modulator(modulator(1)), 1.0f);
         },
         true},
        {"a selection that reaches a playing option",
         [&]
         {
             // An amount of 2 stretches the reach from 0 to index 2, where the playing option is.
             // Nothing else differs from the case before.
             return parent_with(choice({instance(1), instance(2), instance(3)}, false),
                                {on(1, silent), on(2, silent), on(3, playing)})
                 .core_value(parent, "selection", ScalarValue::integer(0))
                 .modulation(parent, core("selection"), Source::modulator(modulator(1)), 2.0f);
         },
         false},
        {"a selection without a known range",
         [&]
         {
             // The parent has no input with this id, so there is no range to narrow the selection
             // by. All options then count as reachable, among them the playing one at index 1.
             return parent_with(choice({instance(1), instance(2)}, false), {on(1, silent), on(2, playing)})
                 .base(parent, core("selection"), Source::input(id_with<ClipInputId>(0x51, 99)));
         },
         false},
        {"random weights topping out at 0 skip a playing option",
         [&]
         {
             // The playing option's weight is stored at 0 with nothing to raise it, so it can't be
             // drawn. The other option can be drawn but is silent.
             return parent_with(choice({instance(1), instance(2)}, true), {on(1, playing), on(2, silent)})
                 .core_value(parent, "weight:" + instance(1).to_string(), ScalarValue::decimal(0.0f));
         },
         true},
        {"a random weight that may rise above 0",
         [&]
         {
             // The stored weight is still 0, but the modulation can lift it above 0, and any
             // chance of being drawn is enough.
             const std::string weight = "weight:" + instance(1).to_string();
             return parent_with(choice({instance(1), instance(2)}, true), {on(1, playing), on(2, silent)})
                 .core_value(parent, weight, ScalarValue::decimal(0.0f))
                 .modulation(parent, core(weight), Source::modulator(modulator(1)), 1.0f);
         },
         false},
        {"a loop without a child", [] { return parent_with(loop(std::nullopt, false), {}); }, true},
        {"a loop of a silent child", [&] { return parent_with(loop(instance(1), false), {on(1, silent)}); },
         true},
        {"a loop forever", [&] { return parent_with(loop(instance(1), false), {on(1, playing)}); }, false},
        {"a loop whose condition is stored false",
         [&]
         {
             // The stored condition is false and nothing drives it, so the loop never starts its
             // child, although the child would play.
             return parent_with(loop(instance(1), false), {on(1, playing)})
                 .core_value(parent, "condition", ScalarValue::boolean(false));
         },
         true},
        {"a loop whose count can only be 0",
         [&]
         {
             // With a count fixed at 0 the child isn't played even once.
             return parent_with(loop(instance(1), true), {on(1, playing)})
                 .core_value(parent, "count", ScalarValue::integer(0));
         },
         true},
        {"a loop whose count may reach 1",
         [&]
         {
             // The modulation can raise the stored 0 to 1, which is one pass of a playing child.
             return parent_with(loop(instance(1), true), {on(1, playing)})
                 .core_value(parent, "count", ScalarValue::integer(0))
                 .modulation(parent, core("count"), Source::modulator(modulator(1)), 1.0f);
         },
         false},
        {"notes without notes or body", [] { return parent_with(notes(0, {}), {}); }, true},
        {"notes with a body", [] { return parent_with(notes(beat, {}), {}); }, false},
        {"notes with a note", [] { return parent_with(notes(0, {0}), {}); }, false},
        {"an empty timeline", [] { return parent_with(timeline(0, {}), {}); }, true},
        {"a timeline of silent items at 0",
         [&] {
             // The body is 0 ticks long and the silent item adds no time after its start at 0, so
             // nothing is left to play.
             return parent_with(timeline(0, {{instance(1), 0}}), {on(1, silent)});
         },
         true},
        {"a timeline with a silent item later",
         [&] {
             // Only the item's start differs from the case before. An item a beat in gives the
             // timeline a stretch of time to run through, so it isn't dropped even though the
             // child is silent.
             return parent_with(timeline(0, {{instance(1), beat}}), {on(1, silent)});
         },
         false},
        {"a timeline with a body", [] { return parent_with(timeline(beat, {}), {}); }, false},
    };
    // Both children have the same default head here, so the differing answers can come only from
    // the plays-nothing flag.
    const HeadTable heads = child_table();
    for (const SilenceCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Document document = test.fixture().document();
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        EXPECT_EQ(corvane::build::core::plays_nothing(document.clips.at(parent).core, state), test.expected);
    }
}

// Runs the head pass on the parent with a fresh state and returns its head. It also checks that
// the state has a function waiting exactly when the head names one, so a constant head can't leave
// a stray function behind.
HeadDuration head_of(const Document& document, const HeadTable& heads)
{
    HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
    const corvane::build::core::HeadDurationResult head =
        corvane::build::core::head_duration(document.clips.at(parent).core, state);
    // EXPECT is used because ASSERT returns without a value and can't stand in a function that
    // returns one. That is also why the last line falls back to a default head after a failure.
    EXPECT_TRUE(head.ok());
    EXPECT_EQ(state.pending_function != nullptr, head.ok() && head->function().has_value());
    return head.ok() ? *head : HeadDuration{};
}

HeadDuration fixed(double seconds)
{
    return HeadDuration{HeadDuration::Fixed{seconds}};
}

// A head that is the same at every moment must come back as a fixed number of seconds, or as no
// head, without a function to evaluate. The cases check the arithmetic, the bpm limits and which
// child's head counts.
TEST(CoreHeadDuration, ConstantHeadsAreFoldedAtBuildTime)
{
    const auto on = [](std::uint64_t n, ClipId child) { return std::make_pair(instance(n), child); };
    struct ConstantCase
    {
        const char* name;
        std::function<DocumentFixture()> fixture;
        // The head the table gives the `playing` child. Cases that don't use that child leave it
        // at the default.
        HeadDuration playing_head;
        HeadDuration expected;
    };
    const std::vector<ConstantCase> cases = {
        {"audio without a head, asset not read",
         []
         {
             // The first two positions are equal, so there is no head to convert to seconds and
             // the asset's sample rate isn't needed. The document lacks that asset, so looking it
             // up would fail the case.
             DocumentFixture f;
             return f.clip(parent, corvane_test::audio_core(id_with<AssetId>(0xdead, 1), 7, 7, 9, 9));
         },
         {},
         {}},
        {"audio, one second at 44.1 kHz",
         [] { return parent_with(corvane_test::audio_core(asset, 0, 44100, 44100, 44100), {}); },
         {},
         fixed(1.0)},
        {"audio at 48 kHz",
         []
         {
             // The head is the same 44100 frames as in the case before, but this asset runs at
             // 48000 frames a second: 44100 / 48000 = 0.91875.
             return parent_with(
                        corvane_test::audio_core(id_with<AssetId>(0xa55e7, 2), 0, 44100, 44100, 44100), {})
                 .asset(id_with<AssetId>(0xa55e7, 2), 96000, 48000);
         },
         {},
         fixed(0.91875)},
        {"notes half a beat early at 120 bpm",
         [] { return parent_with(notes(beat, {-beat / 2}), {}); },
         {},
         fixed(0.25)},
        {"notes at 10 bpm count as 20",
         [] {
             // Half a beat lasts 30 / bpm seconds. A stored 10 is raised to 20, so the head is 30
             // / 20 = 1.5 seconds and not 3.
             return parent_with(notes(beat, {-beat / 2}), {})
                 .core_value(parent, "bpm", ScalarValue::decimal(10));
         },
         {},
         fixed(1.5)},
        {"notes at 5000 bpm count as 999",
         [] {
             // The expected value is divided as float and then widened, because the comparison is
             // exact and a division in double would differ in the last digits.
             return parent_with(notes(beat, {-beat / 2}), {})
                 .core_value(parent, "bpm", ScalarValue::decimal(5000));
         },
         {},
         fixed(double(30.0f / 999.0f))},
        {"notes without a note before the body",
         [] {
             // Both notes start at or after the body's start, so nothing needs to sound early.
             return parent_with(notes(beat, {0, beat}), {});
         },
         {},
         {}},
        {"a sequence takes its first playing stage's head",
         [&] {
             // The silent first stage is skipped, not taken as a head of zero, so the second
             // stage's 0.3 seconds come through.
             return parent_with(corvane_test::sequence_core(), {on(1, silent), on(2, playing)});
         },
         fixed(0.3), fixed(0.3)},
        {"a sequence of silent stages",
         [&] { return parent_with(corvane_test::sequence_core(), {on(1, silent)}); },
         fixed(0.3),
         {}},
        {"a loop without a child", [] { return parent_with(loop(std::nullopt, false), {}); }, {}, {}},
        {"a loop takes its child's head",
         [&] { return parent_with(loop(instance(1), false), {on(1, playing)}); }, fixed(0.4), fixed(0.4)},
        {"a stack takes the longest head",
         [&] {
             // The silent layer adds no head, which leaves 0.4 seconds as the longest.
             return parent_with(corvane_test::stack_core(), {on(1, silent), on(2, playing)});
         },
         fixed(0.4), fixed(0.4)},
        {"a timeline item a beat early at 60 bpm",
         [&]
         {
             // The item's own lead counts even though its child is silent and has no head: one
             // beat at 60 bpm is 1 second.
             return parent_with(timeline(beat, {{instance(1), -beat}}), {on(1, silent)})
                 .core_value(parent, "bpm", ScalarValue::decimal(60));
         },
         {},
         fixed(1.0)},
        {"a timeline item a beat late",
         [&]
         {
             // Starting a beat after the body would make the lead -1 second, and a head can't be
             // shorter than nothing.
             return parent_with(timeline(beat, {{instance(1), beat}}), {on(1, silent)})
                 .core_value(parent, "bpm", ScalarValue::decimal(60));
         },
         {},
         {}},
        {"a timeline item a beat late under a varying bpm",
         [&]
         {
             // The tempo changes how late the item is but never moves it before the body, so there
             // is still no head and no function is made for the varying bpm.
             return parent_with(timeline(beat, {{instance(1), beat}}), {on(1, silent)})
                 .base(parent, core("bpm"), Source::input(speed));
         },
         {},
         {}},
        {"a timeline item at 0 under a varying bpm keeps its child's fixed head",
         [&]
         {
             // An offset of 0 beats is 0 seconds at any tempo, so the varying bpm has no effect
             // and the playing child's 0.6 seconds stay constant.
             return parent_with(timeline(beat, {{instance(1), 0}, {instance(2), 0}}),
                                {on(1, silent), on(2, playing)})
                 .base(parent, core("bpm"), Source::input(speed));
         },
         fixed(0.6), fixed(0.6)},
    };
    for (const ConstantCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Document document = test.fixture().document();
        // HeadDuration compares by kind as well as by value, so a function that happened to return
        // the right seconds would not pass.
        EXPECT_EQ(head_of(document, child_table(test.playing_head)), test.expected);
    }
}

// The parent's head function with the children's fake head functions, run over 32 frames with "speed".
std::vector<float> run_head(HeadDurationState& state, const HeadDuration& head, ChildReport report,
                            float speed_value)
{
    // The module first receives the parent's head function, which needs the state that
    // head_duration has just filled, so `state` and `head` must come from the same call.
    tarnel::hir::HirModule module = corvane_test::head_module(state, head);
    corvane_test::add_fake_child_head(module, child_function, {}, report);
    // Two blocks of 16 frames give the 32 values, and the block edge in the middle would show a
    // position that restarts. A body distance of 100 puts the first frame at position -100. At
    // 1000 frames a second, one frame is a millisecond.
    ClipRunSetting setting;
    setting.block_frames = 16;
    setting.blocks = 2;
    setting.sample_rate = 1000.0f;
    setting.body_dist = 100.0f;
    // The head function takes just the clip inputs it depends on, so "speed" is passed only when
    // the list isn't empty. The dereference needs a head that has a function.
    if (!head.function_inputs()->empty())
        setting.inputs = {Scalar::f32(speed_value)};
    return corvane_test::run_value(module, setting);
}

// One document is run at three input values. The bpm isn't known at build time, so the head
// becomes a function with an upper bound, and the bound and function id stay the same whichever
// value is played.
TEST(CoreHeadDuration, AVaryingNotesBpmGivesAHeadFunction)
{
    const Document document =
        parent_with(notes(beat, {-beat / 2}), {}).base(parent, core("bpm"), Source::input(speed)).document();
    // Notes have no children, so the pass finds all it needs without any child heads.
    const HeadTable heads;
    // 150 lies inside the input's range, 10 lies below it and is taken as 20, and 200 is the upper
    // end. The heads are 0.2, 1.5 and 0.15 seconds.
    for (float bpm : {150.0f, 10.0f, 200.0f})
    {
        SCOPED_TRACE(bpm);
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        const corvane::build::core::HeadDurationResult head =
            corvane::build::core::head_duration(document.clips.at(parent).core, state);
        // ASSERT ends the test here on failure, since the lines below dereference the result.
        ASSERT_TRUE(head.ok());
        // The lowest bpm "speed" reaches is 20.
        EXPECT_EQ(*head, (HeadDuration{HeadDuration::Bounded{
                             30.0 / 20.0, {0}, corvane::build::head_function_id(parent)}}));
        const std::vector<float> seconds = run_head(state, *head, ChildReport::pos, bpm);
        // The tempo holds still during a run, so all 32 frames must give the same head.
        EXPECT_EQ(seconds, std::vector<float>(32, 30.0f / std::clamp(bpm, 20.0f, 200.0f)));
    }
}

// When a child's head is itself a function, the parent's function has to call it with the right
// position and tempo. The fake child returns one of those as its head, so the parent's output
// shows what the child was given.
TEST(CoreHeadDuration, ChildHeadFunctionsAreCalledAtTheirOwnPosition)
{
    const auto on = [](std::uint64_t n, ClipId child) { return std::make_pair(instance(n), child); };
    // The child promises at most 2 seconds and takes no inputs. The bounds expected below are
    // built from that 2.
    const HeadTable heads = child_table(HeadDuration{HeadDuration::Bounded{2.0, {}, child_function}});
    struct FunctionCase
    {
        const char* name;
        DocumentFixture fixture;
        ChildReport report;
        double bound;
        // The head wanted at a frame whose position relative to the parent's body is `pos`,
        // negative before the body starts.
        std::function<float(float pos)> expected;
    };
    const std::vector<FunctionCase> cases = {
        {"a sequence's first playing stage",
         parent_with(corvane_test::sequence_core(), {on(1, silent), on(2, playing)}), ChildReport::pos, 2.0,
         [](float pos) { return pos; }},
        {"a loop's child", parent_with(loop(instance(1), false), {on(1, playing)}), ChildReport::tempo, 2.0,
         [](float) { return 120.0f; }},
        {"a stack's layers", parent_with(corvane_test::stack_core(), {on(1, silent), on(2, playing)}),
         ChildReport::tempo, 2.0, [](float) { return 120.0f; }},
        {"a timeline item two beats early at 120 bpm, at its own position",
         parent_with(timeline(beat, {{instance(1), -2 * beat}}), {on(1, playing)}), ChildReport::pos, 3.0,
         [](float pos)
         {
             // The item starts a second (1000 samples) before the body: the child is evaluated 1000 later.
             const double lead = double(pos + 1000.0f) + 1.0;
             // The child is called at pos + 1000 and its answer is added to the item's 1 second
             // lead: the first frame, at -100, gives 900 + 1 = 901. The comparison is exact, so
             // the factor just above 1 has to be applied here as well. The bound is 1 + 2 = 3.
             return std::max(0.0f, float(lead * 1.0000004768371582));
         }},
        {"a timeline under a varying bpm: a child at 0 and a silent item a beat early",
         parent_with(timeline(beat, {{instance(1), 0}, {instance(2), -beat}}),
                     {on(1, playing), on(2, silent)})
             .base(parent, core("bpm"), Source::input(speed)),
         ChildReport::pos, 3.0,
         [](float)
         {
             // Half a second at the 120 bpm "speed" gives; the slowest it can give, 20, bounds the lead at 3
             // s.
             return float(0.5 * 1.0000004768371582);
         }},
    };
    for (const FunctionCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const Document document = test.fixture.document();
        HeadDurationState state(document.clips.at(parent), parent, document, heads, document.assets);
        const corvane::build::core::HeadDurationResult head =
            corvane::build::core::head_duration(document.clips.at(parent).core, state);
        ASSERT_TRUE(head.ok());
        ASSERT_TRUE(std::holds_alternative<HeadDuration::Bounded>(head->value));
        // The bound is worked out without running the function. In the last case it is the larger
        // of the child's 2 seconds and one beat at 20 bpm, 60 / 20 = 3.
        EXPECT_EQ(std::get<HeadDuration::Bounded>(head->value).bound, test.bound);
        // The head names the parent's own function even where it only passes on a child's, so a
        // caller needs to know just the parent.
        EXPECT_EQ(head->function(), corvane::build::head_function_id(parent));
        std::vector<float> expected;
        // Frame k lies at position k - 100, which follows from the body distance set in run_head,
        // so the two have to change together.
        for (int k = 0; k < 32; ++k)
            expected.push_back(test.expected(float(k) - 100.0f));
        // 120 reaches only the last case, whose bpm is bound to "speed". There the child at 0
        // answers with negative positions, so the silent item's half second is the longer head.
        EXPECT_EQ(run_head(state, *head, test.report, 120.0f), expected);
    }
}

// Goes through compile_document with three clips that end differently: one is left out for a
// broken binding, one is known to play nothing, and one gets a head function because its bpm
// varies.
TEST(CoreHeadDuration, TheBuildLeavesOutSilencesAndDefinesHeads)
{
    const ClipId gone_source = id_with<ClipId>(0xb1, 1);
    const ClipId empty = id_with<ClipId>(0xb1, 2);
    const ClipId varying = id_with<ClipId>(0xb1, 3);
    // No clip in the document declares this input, so binding a bpm to it leaves the source
    // dangling.
    const ClipInputId ghost = id_with<ClipInputId>(0x51, 99);
    const Document document = DocumentFixture()
                                  .clip(gone_source, notes(beat, {-beat}))
                                  .base(gone_source, core("bpm"), Source::input(ghost))
                                  .clip(empty, corvane_test::sequence_core())
                                  .clip(varying, notes(beat, {-beat}))
                                  .input(varying, speed, corvane_test::decimal_input(120.0f, 20.0f, 200.0f))
                                  .base(varying, core("bpm"), Source::input(speed))
                                  .document();
    corvane::build::BuildState state;
    // The broken clip must not fail the build as a whole. It is listed in left_out and the other
    // clips are still compiled.
    const auto build = corvane::build::compile_document(document, state);
    ASSERT_TRUE(build.ok());
    // This has to stop the test, because `at` on the next line would throw if the clip weren't
    // listed.
    ASSERT_TRUE(build->left_out.contains(gone_source));
    const auto* reason =
        std::get_if<corvane::build::LeaveOutReason::Issue>(&build->left_out.at(gone_source).value);
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->issue, (DocumentIssue{DocumentIssue::DanglingSource{Source::input(ghost)}}));
    // An empty sequence is recorded with no head and the plays-nothing flag, which is how a parent
    // learns to skip it. It needs no head function, so none may be declared.
    EXPECT_EQ(state.head_table.at(empty), (HeadEntry{HeadDuration{HeadDuration::Zero{}}, true}));
    EXPECT_FALSE(build->hir.is_declared(corvane::build::head_function_id(empty)));
    EXPECT_TRUE(build->hir.function(corvane::build::clip_function_id(varying)) != nullptr);
    EXPECT_TRUE(build->hir.function(corvane::build::head_function_id(varying)) != nullptr);
    // The id in the build's head table must match the function defined in the module, since the
    // table is where the name to call comes from.
    EXPECT_EQ(build->heads.at(varying).function(), corvane::build::head_function_id(varying));
}

} // namespace build_core_core_heads_test
