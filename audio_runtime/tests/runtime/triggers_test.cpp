// Triggers and preview note-offs through a runtime over a scripted host, and the stops of taking a build and
// starting a trigger.

#include "audio_runtime/src/runtime/triggers.h"
#include "audio_runtime/tests/runtime/runtime_fixture.h"
#include "audio_runtime/tests/runtime/set_build_support.h"

#include "base/src/log.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <functional>

namespace audio_runtime::testing
{
namespace runtime_triggers_test
{

using corvane::run::AtomValue;
using corvane::run::ParamOverride;
using parvo::loop::SendResult;
using runtime::StartResult;

constexpr std::uint32_t block = 256;

// The build of a silent clip, one with an F32 voice param, and one that plays through the stand-in.
struct Clips
{
    // The default initializers make the ids anew for each `Clips`, from the same names. The
    // project has zero frames and so no asset, since none of the three plans has an audio
    // operator.
    ClipId plain = named_clip("plain");
    ClipId with_param = named_clip("param");
    ClipId stand_in = named_clip("standin");
    TestProject project{48000, 0};

    bool take(runtime::AudioRuntime& runtime) const
    {
        // The temporary build lives until the end of the whole return expression, so it outlasts
        // the `set_build` call that reads it. No clip here plays an asset, so the file system is
        // left null.
        ClipPlan param{with_param};
        param.voice_params = 1;
        ClipPlan stand{stand_in};
        stand.stand_in = true;
        return runtime
            .set_build(make_build({ClipPlan{plain}, param, stand}).get(), {}, project.document(), nullptr)
            .ok();
    }
};

TEST(Triggers, StartAnswersWithTheRefusalOrTheSend)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    runtime::AudioRuntime& runtime = fixture.runtime();
    const Clips clips;
    // No build has been taken yet. The override would not fit this clip either, as it has no voice
    // params, but the missing pipeline is what gets reported.
    EXPECT_EQ(start_trigger(runtime, clips.plain, 1, {{0, AtomValue::f32(1.0f)}}), StartResult::no_pipeline);
    ASSERT_TRUE(clips.take(runtime));

    struct Case
    {
        const char* name;
        ClipId clip;
        std::vector<ParamOverride> overrides;
        StartResult want;
    };
    // The first four cases are refused and the last two are sent. The refused ones must put
    // nothing in the ring, which the count after the loop confirms: 512 slots less one batch and
    // two sends leaves 509.
    const Case cases[] = {
        {"a clip outside the build", named_clip("other"), {}, StartResult::no_pipeline},
        {"a stand-in clip", clips.stand_in, {}, StartResult::uses_stand_in},
        {"an override past the params",
         clips.plain,
         {{0, AtomValue::f32(1.0f)}},
         StartResult::param_out_of_range},
        {"an override of another type", clips.with_param, {{0, AtomValue::i32(1)}}, StartResult::param_type},
        {"a fitting override", clips.with_param, {{0, AtomValue::f32(0.5f)}}, StartResult::sent},
        {"no override", clips.plain, {}, StartResult::sent},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(start_trigger(runtime, c.clip, 7, c.overrides), c.want);
    }
    // The build's batch and the two sends took three slots of the ring.
    EXPECT_EQ(fixture.fill_ring(), 509u);
    // The ring is now full, so a trigger that was sent a moment ago with the same override is
    // turned away.
    EXPECT_EQ(static_cast<int>(start_trigger(runtime, clips.with_param, 7, {{0, AtomValue::f32(0.5f)}})), 8);

    // A lost device stops the loop but leaves the build.
    fixture.host().streams().back()->inject_error(
        parvo::host::PlatformError(parvo::host::PlatformErrorKind::device_not_available, "unplugged"));
    // The error has to be seen before the next trigger, or the loop might still be taking
    // commands.
    ASSERT_TRUE(fixture.wait_for_updates(1));
    // With the build still in place, the answer below cannot come from a missing pipeline.
    ASSERT_TRUE(runtime.current_build());
    EXPECT_EQ(static_cast<int>(start_trigger(runtime, clips.plain, 7, {})), 7);
}

// Sends are counted by the room they leave: `fill_ring` returns how many commands still fitted,
// and `pump` empties the ring again. A full 512 therefore means that nothing was sent since the
// last pump.
TEST(Triggers, APreviewNoteOffReachesTheStandInAndTheClipsPipeline)
{
    RuntimeFixture fixture(block);
    ASSERT_TRUE(fixture.start());
    runtime::AudioRuntime& runtime = fixture.runtime();
    const Clips clips;
    // Without a build nothing is sent.
    EXPECT_FALSE(runtime.preview_note_off(clips.plain, 3));
    EXPECT_EQ(fixture.fill_ring(), 512u);
    fixture.pump(block);

    ASSERT_TRUE(clips.take(runtime));
    // Takes the build's own batch out of the ring, which would otherwise be counted with the first
    // case's sends.
    fixture.pump(block);
    struct Case
    {
        const char* name;
        ClipId clip;
        std::size_t sends;
    };
    for (const Case& c : {Case{"a clip outside the build: the stand-in only", named_clip("other"), 1},
                          Case{"a clip of the build: the stand-in and its pipeline", clips.plain, 2}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(runtime.preview_note_off(c.clip, 3));
        // One send leaves room for 511 commands, two leave 510.
        EXPECT_EQ(fixture.fill_ring(), 512u - c.sends);
        fixture.pump(block);
    }
    // With room for one command, the second send is refused though the first went out.
    ASSERT_EQ(fixture.fill_ring(), 512u);
    fixture.pump(block);
    // 511 commands in an empty ring of 512 leave exactly one slot.
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ(
            runtime.audio_loop().send(corvane::run::VoiceCommand(corvane::run::voice_commands::StopAll{})),
            SendResult::sent);
    EXPECT_FALSE(runtime.preview_note_off(clips.plain, 3));
    // No room is left, so the first send stays in the ring although the call as a whole returned
    // false.
    EXPECT_EQ(fixture.fill_ring(), 0u);
}

// Keeps the loop's start lines off the dying child's output, which must begin with the stop.
class QuietSink final : public base::log::Sink
{
public:
    // No level is enabled, and `write` drops whatever reaches it anyway.
    bool enabled(base::log::Level, std::string_view) const override { return false; }
    void write(const base::log::Record&) override {}
};

TEST(TriggersDeathTest, BrokenGuaranteesStop)
{
    // In this style the child runs the test binary afresh up to the death statement instead of
    // carrying on from a bare fork, which matters in a process that has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        std::function<void(RuntimeFixture&)> act;
        const char* message;
    };
    const Clips clips;
    // The first two cases stop while a build is being taken and need a started runtime. The third
    // hands over an empty prepared trigger directly, with neither a start nor a build. What
    // `start` and `take` return is ignored, since the stop's message is what is checked.
    const Case cases[] = {
        {"a stream at rate 0", 0,
         [&](RuntimeFixture& f)
         {
             f.start();
             clips.take(f.runtime());
         },
         "the audio loop runs at a positive rate"},
        {"a block size of 0", 48000,
         [&](RuntimeFixture& f)
         {
             f.start();
             f.runtime().stream_frames(std::nullopt, 0);
             clips.take(f.runtime());
         },
         "buffer size must be nonzero"},
        {"a trigger without its run state", 48000,
         [](RuntimeFixture& f)
         { runtime::send_prepared_trigger(f.runtime(), corvane::run::PreparedTrigger{}); },
         "a prepared trigger holds its state until it starts a voice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement runs in the child, so the parent keeps its own sink. The sink is set
        // before the fixture exists, so that the start lines already go to it, and it is static so
        // that it outlives the fixture and any logging while that is torn down.
        EXPECT_DEATH(
            {
                static QuietSink quiet;
                base::log::set_sink(&quiet);
                RuntimeFixture fixture(block, c.rate);
                c.act(fixture);
            },
            vessik_testing::stop_pattern(c.message));
    }
}

} // namespace runtime_triggers_test
} // namespace audio_runtime::testing
