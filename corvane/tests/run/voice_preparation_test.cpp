// Voice tables, prepared triggers, preview note-ons and voice param types, from live builds of compiled test
// clips.

#include "corvane/src/run/voice_preparation.h"

#include "corvane/tests/run/live_build_support.h"
#include "wobrix/src/core/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>
#include <vector>

namespace corvane::run
{
namespace run_voice_preparation_test
{

using testing::ClipShape;
using testing::named_clip;
using testing::TestCompiler;
using testing::TestOutput;
using P = tarnel::data_type::PrimitiveType;
using Scalar = tarnel::data_type::Scalar;

const ClipId lead = named_clip("lead");     // voice params f32, i32; one state slot
const ClipId chords = named_clip("chords"); // events after its two leading outputs: the stand-in plays it
const ClipId wide = named_clip("wide");     // one voice param of width 2
const ClipId absent = named_clip("absent"); // in no build

// Describes a test clip with one f32 latch, which is the single processor state the trigger and
// note-on tests count. An empty `outputs` leaves the default outputs of ClipShape in place instead
// of making a clip without outputs.
ClipShape shape(std::vector<testing::TestParam> params, std::vector<TestOutput> outputs = {})
{
    ClipShape made;
    made.voice_params = std::move(params);
    made.latches = {P::f32};
    if (!outputs.empty())
        made.outputs = std::move(outputs);
    return made;
}

constexpr TestOutput f32s = TestOutput::f32_stream;
constexpr TestOutput i32u = TestOutput::i32_uniform;
constexpr TestOutput events = TestOutput::note_events;

// Builds the clips most tests share; `absent` is left out on purpose to stand for an unknown clip.
// The program id matters only to tests that look for it in a prepared trigger or command.
LiveBuild three_clips(std::uint64_t program_id = 7)
{
    return TestCompiler().compile({{lead, shape({{P::f32}, {P::i32}})},
                                   {chords, shape({{P::f32}}, {f32s, i32u, events})},
                                   {wide, shape({{P::f32, 2}})}},
                                  program_id);
}

TEST(BodyLengthFrames, RoundsUpAndSaturates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        double seconds;
        std::uint32_t rate;
        std::uint64_t frames;
    };
    // A partial frame counts as a whole one: 1.00001 s at 48 kHz is 48,000.48 frames and gives
    // 48,001. NaN and anything below zero give 0, and infinity gives the largest count. At the
    // top, doubles lie 2,048 apart, so the last row is 2^64 - 2,048 and still converts exactly,
    // while 2^64 itself has to be caught before the conversion, which would be undefined for it.
    const Case cases[] = {
        {1.5, 48'000, 72'000},
        {1.00001, 48'000, 48'001},
        {0.0, 48'000, 0},
        {-0.0, 48'000, 0},
        {-1.0, 48'000, 0},
        {nan, 48'000, 0},
        {infinity, 48'000, most},
        {-infinity, 48'000, 0},
        // 2^64 frames exactly, and the largest double below it.
        {18446744073709551616.0, 1, most},
        {18446744073709549568.0, 1, 18446744073709549568ull},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(body_length_frames(c.seconds, c.rate), c.frames);
    }
}

TEST(RuntimeVoiceState, TablesByPipeline)
{
    LiveBuild build = three_clips();
    // "lead" and a second id share one function, so they share its pipeline.
    const ClipId lead_twin = named_clip("lead twin");
    build.clip_functions.emplace(lead_twin, build.clip_functions.at(lead));
    // Four clips have defaults, but only two table entries can follow: the two leads fall together
    // on one pipeline, and `absent` has no pipeline to be filed under.
    build.voice_param_defaults = {{lead, {Scalar::f32(0.5f), Scalar::i32(3)}},
                                  {lead_twin, {Scalar::f32(0.25f), Scalar::i32(4)}},
                                  {wide, {Scalar::f32(1.0f)}},
                                  {absent, {Scalar::f32(2.0f)}}};
    using build::HeadDuration;
    // Each entry but the first is left out for a different reason: `chords` is listed as having no
    // body, `wide` has only a bounded length, and `absent` has no pipeline. What remains is
    // 1.00001 s for `lead`, or 48,001 frames.
    build.clip_timings = {{lead, HeadDuration{HeadDuration::Fixed{1.00001}}},
                          {chords, HeadDuration{HeadDuration::Fixed{1.5}}},
                          {wide, HeadDuration{HeadDuration::Bounded{2.0, {}, tarnel::hir::FunctionId(9)}}},
                          {absent, HeadDuration{HeadDuration::Fixed{1.0}}}};
    build.clips_without_body = {chords};
    auto source = std::make_shared<const wobrix::core::AudioBuffer>(1, 4);
    build.stream_sources = {source};
    build.tempo = 96.5f;

    VoiceTables tables = runtime_voice_state(build, 48'000);

    // A later clip of the map on the same pipeline wins.
    const ClipId* last_of_lead = nullptr;
    // Which of the two leads comes last depends on the map's iteration order, so the test walks
    // the same map to find the winner instead of assuming one.
    for (const auto& [clip, defaults] : build.voice_param_defaults)
        if (clip == lead || clip == lead_twin)
            last_of_lead = &clip;
    const std::uint64_t lead_pipeline = build.clip_pipeline(lead)->value;
    const std::uint64_t wide_pipeline = build.clip_pipeline(wide)->value;
    EXPECT_EQ(tables.default_params.size(), 2u);
    EXPECT_EQ(tables.default_params.at(lead_pipeline), build.voice_param_defaults.at(*last_of_lead));
    EXPECT_EQ(tables.default_params.at(wide_pipeline), (std::vector<Scalar>{Scalar::f32(1.0f)}));

    // Only a known length of a clip with a pipeline and a body counts, rounded up.
    EXPECT_EQ(tables.body_lengths.size(), 1u);
    EXPECT_EQ(tables.body_lengths.at(lead_pipeline), 48'001u);

    EXPECT_EQ(tables.stream_sources, build.stream_sources);
    // The three owners are the local, the build's list and the tables' list: the tables hold a
    // reference of their own and the build keeps its.
    EXPECT_EQ(source.use_count(), 3);
    EXPECT_EQ(tables.tempo, 96.5f);
    // Keys of their own, the second map's first one more than the first map's.
    EXPECT_EQ(tables.body_lengths.hash_function().k0, tables.default_params.hash_function().k0 + 1);
}

TEST(LiveBuildPorts, UsesStandInByOutputLayout)
{
    struct Case
    {
        std::string name;
        std::vector<TestOutput> outputs;
        bool stand_in;
    };
    const std::vector<Case> cases{
        {"TwoOutputs", {f32s, i32u}, false},
        {"AtomThird", {f32s, i32u, f32s, events}, false},
        {"ExactlyThree", {f32s, i32u, events}, true},
        {"StructuredTail", {f32s, i32u, events, events, events}, true},
        {"MixedTail", {f32s, i32u, events, f32s}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LiveBuild build = TestCompiler().compile({{lead, shape({}, c.outputs)}});
        // Stops here if the clip did not compile, since the answers below would then say nothing
        // about the layout.
        ASSERT_TRUE(build.program);
        EXPECT_EQ(build.uses_stand_in(lead), c.stand_in);
        // A clip the build does not know gives a plain false, not an error.
        EXPECT_FALSE(build.uses_stand_in(absent));
    }
}

// An unknown clip and an index past the params are told apart: `none` for the first,
// `out_of_range` for the second. The flag of an atom type marks a width above one, as with `wide`
// and its width of 2.
TEST(LiveBuildPorts, VoiceParamTypes)
{
    LiveBuild build = three_clips();
    using Kind = VoiceParamType::Kind;
    EXPECT_EQ(build.voice_param_type(absent, 0), VoiceParamType{Kind::none});
    EXPECT_EQ(build.voice_param_type(lead, 0), VoiceParamType::atom(false, P::f32));
    EXPECT_EQ(build.voice_param_type(lead, 1), VoiceParamType::atom(false, P::i32));
    EXPECT_EQ(build.voice_param_type(wide, 0), VoiceParamType::atom(true, P::f32));
    EXPECT_EQ(build.voice_param_type(lead, 2), VoiceParamType{Kind::out_of_range});
    // An index this close to the top checks the range test against wrapping: adding an offset of 3
    // before comparing would turn it into 0, which looks valid.
    EXPECT_EQ(build.voice_param_type(lead, std::numeric_limits<std::uint64_t>::max() - 2),
              VoiceParamType{Kind::out_of_range});
}

TEST(PreparedTrigger, RefusalsInCheckOrder)
{
    LiveBuild build = three_clips();
    struct Case
    {
        std::string name;
        ClipId clip;
        std::vector<ParamOverride> overrides;
        TriggerError error;
    };
    // `lead` has params 0 and 1, so index 2 is the first one past them. For `wide` the f32 matches
    // the element type and only the width of 2 makes it a type error. The index 5 given for
    // `chords` would be out of range too, had its overrides been looked at.
    const std::vector<Case> cases{
        // The stand-in is asked first, so its overrides are never looked at.
        {"StandIn", chords, {{5, Scalar::f32(1.0f)}}, TriggerError::uses_stand_in},
        {"UnknownClip", absent, {}, TriggerError::no_pipeline},
        {"IndexPastTheParams", lead, {{2, Scalar::f32(1.0f)}}, TriggerError::param_out_of_range},
        {"IntegerOnAFloatParam", lead, {{0, Scalar::i32(1)}}, TriggerError::param_type},
        {"WideParam", wide, {{0, Scalar::f32(1.0f)}}, TriggerError::param_type},
        // Overrides are checked in order: the first bad one decides.
        {"TypeBeforeRange", lead, {{1, Scalar::f32(1.0f)}, {9, Scalar::f32(1.0f)}}, TriggerError::param_type},
        {"RangeBeforeType",
         lead,
         {{9, Scalar::f32(1.0f)}, {1, Scalar::f32(1.0f)}},
         TriggerError::param_out_of_range},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto prepared = PreparedTrigger::prepare(build, c.clip, 11, c.overrides);
        ASSERT_FALSE(prepared.ok());
        EXPECT_EQ(prepared.error(), c.error);
    }
}

TEST(PreparedTrigger, HoldsAFreshStateForTheClipsPipeline)
{
    LiveBuild build = three_clips(/*program_id=*/42);
    // Param 1 is deliberately listed before param 0; the checks at the end expect the overrides in
    // the order given, not sorted by index.
    std::vector<ParamOverride> overrides{{1, Scalar::i32(-2)}, {0, Scalar::f32(0.5f)}};
    auto prepared = PreparedTrigger::prepare(build, lead, 0xfeed, overrides);
    ASSERT_TRUE(prepared.ok());
    // Checked before the state is read below, since reading an empty optional is undefined.
    ASSERT_TRUE(prepared->run_state.has_value());
    EXPECT_EQ(prepared->run_state->processor_states.size(), 1u); // the clip's one Latch
    EXPECT_NE(prepared->failure_reserve, nullptr);
    EXPECT_EQ(prepared->program_id, 42u);
    EXPECT_EQ(prepared->clip, lead);
    EXPECT_EQ(prepared->pipeline, build.clip_pipeline(lead)->value);
    EXPECT_EQ(prepared->trigger_key, 0xfeedu);
    ASSERT_EQ(prepared->overrides.size(), 2u);
    EXPECT_EQ(prepared->overrides[0].index, 1u);
    EXPECT_EQ(prepared->overrides[1].value, Scalar::f32(0.5f));
}

TEST(NoteOnCommand, StandInVoiceOrNothing)
{
    LiveBuild build = three_clips(/*program_id=*/5);

    // The stand-in plays "chords" although it has a pipeline.
    std::optional<VoiceCommand> stand_in = note_on_command(build, chords, 1, 60, 64.5f, 0.75f);
    ASSERT_TRUE(stand_in);
    // The pointer is null when the variant holds another command, hence the fatal check before it
    // is used. It points into `stand_in`, which has to outlive it.
    const auto* stand_in_note = std::get_if<voice_commands::StandInNoteOn>(&stand_in->variant());
    ASSERT_NE(stand_in_note, nullptr);
    EXPECT_EQ(stand_in_note->note_id, 60u);
    EXPECT_EQ(stand_in_note->pitch, 64.5f);
    EXPECT_EQ(stand_in_note->velocity, 0.75f);

    // An unknown clip gives an empty optional, where PreparedTrigger reports `no_pipeline` for the
    // same clip.
    EXPECT_FALSE(note_on_command(build, absent, 1, 60, 64.5f, 0.75f));

    // Trigger key 99, note id 61, pitch 70, velocity 0.5 and program id 5 all differ, so two
    // arguments swapped on the way into the command would fail a check.
    std::optional<VoiceCommand> voice = note_on_command(build, lead, 99, 61, 70.0f, 0.5f);
    ASSERT_TRUE(voice);
    const auto* note = std::get_if<voice_commands::NoteOn>(&voice->variant());
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->run_state.processor_states.size(), 1u);
    EXPECT_EQ(note->pipeline, build.clip_pipeline(lead)->value);
    EXPECT_EQ(note->trigger_key, 99u);
    EXPECT_EQ(note->note_id, 61u);
    EXPECT_EQ(note->pitch, 70.0f);
    EXPECT_EQ(note->velocity, 0.5f);
    EXPECT_EQ(note->program_id, 5u);
    EXPECT_NE(note->error_box, nullptr);
    EXPECT_NE(note->failure_reserve, nullptr);
}

} // namespace run_voice_preparation_test
} // namespace corvane::run
