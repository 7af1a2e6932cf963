// The audio engine on a scripted host whose stream the test pumps by hand: activation and the device errors
// the user sees, the rate texts, handing builds over (no build, refusals, compile failures, load failures),
// following edits and folder moves, and preview notes.

#include "backend/src/audio_engine/audio_engine.h"

#include "backend/tests/audio_engine/engine_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace audio_engine_audio_engine_test
{

using audio_engine_support::count;
using audio_engine_support::Engine;
using audio_engine_support::lines;
using audio_engine_support::other_project;
using audio_engine_support::project_id;
using audio_engine_support::project_text;
using audio_engine_support::project_with;
using audio_runtime::testing::ClipPlan;
using audio_runtime::testing::make_build;
using audio_runtime::testing::named_clip;
using audio_runtime::testing::TestBuild;
using audio_runtime::testing::TestProject;
using backend::audio_engine::ActivateOutcome;
using backend::audio_engine::AudioEngine;
using backend::audio_engine::EngineState;
using backend::audio_engine::HandedBuild;
using backend::audio_engine::ParameterValues;
using backend::protocol::ProjectId;
using backend::protocol::answer::OutputDeviceError;
using backend::protocol::answer::OutputDeviceRemedy;
using backend::settings::OutputDevice;
using backend::workspace::project::Project;
using backend::workspace::project::ProjectLocation;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using corvane::document::ClipId;
using corvane::run::AtomValue;
using Level = base::log::Level;

// The preview-note test gives these two ids other roles: there tone is the id missing from the
// document, and silent names an audio clip rather than a notes clip.
const ClipId tone = named_clip("tone");
const ClipId silent = named_clip("silent");

// Throughout these tests the arrow on Engine reaches the AudioEngine under test, while the dot
// reaches the test helpers: host(), pump() and fill_ring().
TEST(AudioEngine, CreationTakesTheSettingsDeviceAndBufferSizeAndIsInactive)
{
    const OutputDevice device{"alsa:speakers", "Speakers"};
    Engine with(device, 1024);
    EXPECT_EQ(with->state.active(), nullptr);
    EXPECT_EQ(with->output_device, device);
    EXPECT_EQ(with->buffer_size, 1024u);
    Engine without;
    EXPECT_EQ(without->output_device, std::nullopt);
    EXPECT_EQ(without->buffer_size, std::nullopt);
}

// Runs the whole life of one activation per row: start, the same project again, a release under
// the wrong id, the real release, and a release with nothing left to release.
TEST(AudioEngine, ActivationStartsTheLoopOnTheChosenOrDefaultDeviceAndHandsTheBuildOver)
{
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    struct Case
    {
        std::string name;
        std::optional<OutputDevice> device;
        std::uint32_t buffer_size;
        std::optional<std::uint32_t> rate;
        parvo::host::OutputConfig config;
    };
    // A buffer size of 0 leaves the size unset in the host's config, and an unset rate comes out
    // as 48000 here. The second row passes 512 and 44100 through unchanged.
    const std::vector<Case> cases = {
        {"default device and rate", std::nullopt, 0, std::nullopt, {2, 48000, std::nullopt}},
        {"chosen device, a rate and a buffer size",
         OutputDevice{"alsa:speakers", "Speakers"},
         512,
         44100,
         {2, 44100, 512}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        Engine engine(c.device, c.buffer_size);
        // A stale error is planted so that the later nullopt check shows a successful activation
        // clearing it, rather than finding it empty from the start.
        engine->device_error = OutputDeviceError{"old", std::nullopt};
        const Project project =
            project_with(source, &build, 3, ProjectLocation{ProjectLocation::Saved{"/projects/song"}});

        ASSERT_EQ(engine->activate(project_id, project, c.rate), ActivateOutcome::started);
        const EngineState::Active* active = engine->state.active();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->project, project_id);
        // next_run_number() is the number the next run will get, so the run just started holds the
        // one before it.
        EXPECT_EQ(active->run_id, engine->runtime->next_run_number() - 1);
        EXPECT_EQ(engine->device_error, std::nullopt);
        ASSERT_TRUE(engine->project_folder.has_value());
        EXPECT_EQ(engine->project_folder->path, "/projects/song");
        EXPECT_NE(engine->project_folder->resolver, nullptr);
        ASSERT_TRUE(engine->handed_build.has_value());
        EXPECT_EQ(engine->handed_build->generation, 3u);
        // An empty map means the build was handed over with no pending writes. It is not the same
        // as nullopt, which marks a build that failed to compile.
        EXPECT_EQ(engine->handed_build->values, ParameterValues{});
        // One request means the stream was opened at the first attempt, with no trial
        // configuration before it.
        ASSERT_EQ(engine.host().build_requests().size(), 1u);
        EXPECT_EQ(engine.host().build_requests().back(), c.config);
        // The whole list of info lines is compared, so an extra line or a swapped order fails as
        // well as a missing one.
        EXPECT_EQ(lines(sink, Level::info),
                  (std::vector<std::string>{"Activating AudioEngine for project " + project_text,
                                            "AudioEngine activated for project " + project_text}));

        // The same project again changes nothing; a release stops the stream and forgets the build.
        EXPECT_EQ(engine->activate(project_id, project, c.rate), ActivateOutcome::already_active);
        // Still one stream: asking for the project that already plays must not reopen the device,
        // which would interrupt the sound.
        EXPECT_EQ(engine.host().streams().size(), 1u);
        // A release names its project, so one for a project that isn't playing returns false and
        // leaves the active one alone. The successful release on the next line depends on that.
        EXPECT_FALSE(engine->release(other_project));
        EXPECT_TRUE(engine->release(project_id));
        EXPECT_EQ(engine->state.active(), nullptr);
        EXPECT_EQ(engine->handed_build, std::nullopt);
        EXPECT_EQ(engine->project_folder, std::nullopt);
        EXPECT_TRUE(engine.host().streams().back()->is_released());
        EXPECT_FALSE(engine->release(project_id));
    }
}

// activate() answers already_active for the playing project, so a new rate can only take effect
// through reactivate(), which replaces the stream.
TEST(AudioEngine, ReactivatingRestartsTheLoopAtTheAskedRate)
{
    Engine engine;
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    const Project project = project_with(source, &build);
    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    const std::uint64_t first_run = engine->state.active()->run_id;

    ASSERT_EQ(engine->reactivate(project_id, project, 44100), ActivateOutcome::started);
    ASSERT_NE(engine->state.active(), nullptr);
    // The restarted loop gets a run id of its own, so something that remembered the first id can
    // tell that its run is over.
    EXPECT_NE(engine->state.active()->run_id, first_run);
    ASSERT_EQ(engine.host().streams().size(), 2u);
    // The host keeps released streams in its list: front() is the stream of the first activation
    // and back() the one that replaced it.
    EXPECT_TRUE(engine.host().streams().front()->is_released());
    EXPECT_EQ(engine.host().streams().back()->config().sample_rate, 44100u);
    // The new loop starts with nothing to play, so reactivating has to hand the build over again
    // and record it.
    EXPECT_TRUE(engine->handed_build.has_value());
}

// project_with() makes an unsaved project when given no location. A folder is therefore no
// precondition for starting; it only matters for reading assets.
TEST(AudioEngine, AnUnsavedProjectPlaysWithoutAFolder)
{
    Engine engine;
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    ASSERT_EQ(engine->activate(project_id, project_with(source, &build), std::nullopt),
              ActivateOutcome::started);
    EXPECT_EQ(engine->project_folder, std::nullopt);
}

// The remedy follows from what failed. A bad buffer size offers the device's own size on either
// device. A bad rate offers nothing. Other failures offer the system default device, but only when
// a device was chosen, since a failing default has nothing to fall back to.
TEST(AudioEngine, ADeviceThatCannotRunLeavesTheEngineInactiveWithTheErrorAndItsRemedy)
{
    const OutputDevice speakers{"alsa:speakers", "Speakers"};
    const std::string chosen = "The audio output device \u201cSpeakers\u201d";
    const std::string system = "The system's default audio output device";
    const parvo::host::PlatformError refused(parvo::host::PlatformErrorKind::other, "busy");
    // The expected text is taken from the loop's own error, because the engine passes such errors
    // on unchanged and writes its own sentence only for a missing chosen device, a rate or a
    // buffer size.
    const std::string refused_text =
        parvo::output::AudioLoopError{parvo::output::AudioLoopError::BuildStreamFailed{refused}}.text();

    struct Case
    {
        std::string name;
        std::optional<OutputDevice> device;
        std::uint32_t buffer_size;
        std::optional<std::uint32_t> rate;
        bool build_fails;
        bool no_default;
        OutputDeviceError error;
    };
    // The rate appears in the message in kilohertz, so 22050 reads as 22.05 kHz, while the buffer
    // size stays a plain count of samples. The device's name is quoted when it was chosen;
    // otherwise the message speaks of the system's default.
    const std::vector<Case> cases = {
        {"chosen device not connected",
         OutputDevice{"alsa:headphones", "Headphones"},
         0,
         std::nullopt,
         false,
         false,
         {"The audio output device \u201cHeadphones\u201d isn't connected",
          OutputDeviceRemedy::use_system_default_device}},
        {"no default device",
         std::nullopt,
         0,
         std::nullopt,
         false,
         true,
         {parvo::output::AudioLoopError{parvo::output::AudioLoopError::NoOutputDevice{}}.text(),
          std::nullopt}},
        {"chosen device, unsupported rate",
         speakers,
         0,
         96000,
         false,
         false,
         {chosen + " can't run at 96 kHz", std::nullopt}},
        {"default device, unsupported rate",
         std::nullopt,
         0,
         22050,
         false,
         false,
         {system + " can't run at 22.05 kHz", std::nullopt}},
        {"chosen device, unsupported buffer size",
         speakers,
         8192,
         std::nullopt,
         false,
         false,
         {chosen + " can't run with a buffer size of 8192 samples",
          OutputDeviceRemedy::use_device_buffer_size}},
        {"default device, unsupported buffer size",
         std::nullopt,
         16,
         std::nullopt,
         false,
         false,
         {system + " can't run with a buffer size of 16 samples",
          OutputDeviceRemedy::use_device_buffer_size}},
        {"chosen device, other error",
         speakers,
         0,
         std::nullopt,
         true,
         false,
         {refused_text, OutputDeviceRemedy::use_system_default_device}},
        {"default device, other error",
         std::nullopt,
         0,
         std::nullopt,
         true,
         false,
         {refused_text, std::nullopt}},
    };
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        Engine engine(c.device, c.buffer_size);
        // The script is altered after the engine exists but before activate(), which is when the
        // device is opened. The first scripted device is both the speakers and the default, so
        // this one failure serves both of the last two rows.
        if (c.build_fails)
            engine.host().script().devices[0].build_failure = refused;
        if (c.no_default)
            engine.host().script().default_device = std::nullopt;
        const Project project = project_with(source, &build);

        EXPECT_EQ(engine->activate(project_id, project, c.rate), ActivateOutcome::failed);
        EXPECT_EQ(engine->state.active(), nullptr);
        EXPECT_EQ(engine->handed_build, std::nullopt);
        EXPECT_EQ(engine->device_error, c.error);
        const std::vector<LoggedRecord> records = sink.records();
        // Other warnings may be logged in the same attempt, so the record is found by its first
        // word and its full message is compared afterwards.
        const auto warning = std::find_if(
            records.begin(), records.end(),
            [](const LoggedRecord& r) { return r.level == Level::warn && r.message.starts_with("Failed"); });
        ASSERT_NE(warning, records.end());
        EXPECT_EQ(warning->message, "Failed to start AudioEngine for project " + project_text);
        ASSERT_EQ(warning->fields.size(), 1u);
        EXPECT_EQ(warning->fields[0].first, "error");
        // The cause differs from row to row, so the log field only has to be non-empty; the exact
        // wording is checked on device_error above.
        EXPECT_FALSE(warning->fields[0].second.empty());
    }
}

// An id that can't be matched to this host gives the user the same message and remedy as an
// unplugged device. The reason goes only to the log, where it helps to explain a bad settings
// value.
TEST(AudioEngine, AnIdThatNamesNoDeviceHereFailsAsNotConnectedWithItsName)
{
    struct Case
    {
        std::string id;
        std::string reason;
    };
    // The rows fail at successive steps of reading the id: finding the colon, matching the host
    // before it, and needing a name after it. So "alsa:" passes the first two and fails on the
    // third.
    const std::vector<Case> cases = {
        {"speakers", "it has no colon between a host and a device name"},
        {"jack:speakers", "its host is not this system's ALSA host"},
        {"alsa:", "its device name is empty"},
    };
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        RecordingSink sink;
        ScopedSink scoped(sink);
        Engine engine(OutputDevice{c.id, "Speakers"});
        EXPECT_EQ(engine->activate(project_id, project_with(source, &build), std::nullopt),
                  ActivateOutcome::failed);
        EXPECT_EQ(engine->device_error,
                  (OutputDeviceError{"The audio output device \u201cSpeakers\u201d isn't connected",
                                     OutputDeviceRemedy::use_system_default_device}));
        EXPECT_EQ(count(lines(sink, Level::warn),
                        "Output device id `" + c.id + "` names no device here: " + c.reason),
                  1u);
        // The id is turned down before the host is asked for a stream, and the engine doesn't
        // quietly use the default device instead.
        EXPECT_TRUE(engine.host().build_requests().empty());
    }
}

// ALSA names contain colons themselves. Splitting at the first gives the host "alsa" and the
// device "hw:CARD=Two,DEV=0"; splitting at the last would leave "CARD=Two,DEV=0", which matches no
// device.
TEST(AudioEngine, ADeviceNameKeepsTheColonsAfterTheFirst)
{
    Engine engine(OutputDevice{"alsa:hw:CARD=Two,DEV=0", "Two"});
    // The host lists its devices without the "alsa:" prefix, so the scripted id is only the part
    // after the first colon.
    engine.host().script().devices[0].id = "hw:CARD=Two,DEV=0";
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    EXPECT_EQ(engine->activate(project_id, project_with(source, &build), std::nullopt),
              ActivateOutcome::started);
}

TEST(AudioEngine, RatesAreWrittenInKilohertzAsTheShortestDecimal)
{
    const std::vector<std::pair<std::uint32_t, std::string>> cases = {
        {48000, "48"},     {96000, "96"},     {44100, "44.1"}, {22050, "22.05"},
        {11025, "11.025"}, {44101, "44.101"}, {1, "0.001"},    {0, "0"},
    };
    for (const auto& [rate, text] : cases)
        EXPECT_EQ(backend::audio_engine::kilohertz_text(rate), text) << rate;
}

TEST(AudioEngine, WithoutABuildNothingIsHandedOver)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Engine engine;
    const TestProject source;
    // A missing build doesn't stop the activation: the loop starts and can take a build later.
    ASSERT_EQ(engine->activate(project_id, project_with(source, nullptr), std::nullopt),
              ActivateOutcome::started);
    EXPECT_EQ(engine->handed_build, std::nullopt);

    // A handed build is planted so that run_build() has something to clear. Left in place, it
    // would claim that the loop holds a build the project no longer has.
    engine->handed_build = HandedBuild{0, ParameterValues{}};
    EXPECT_FALSE(engine->run_build(project_with(source, nullptr)));
    EXPECT_EQ(engine->handed_build, std::nullopt);
    // One error comes from the activation and one from the direct run_build() call.
    EXPECT_EQ(count(lines(sink, Level::error), "The active project has no build to run"), 2u);
}

// handed_build records what the loop is believed to hold. After a refusal it must be emptied,
// because the next sync_project() then finds nothing handed and sends the whole build again.
TEST(AudioEngine, ABuildTheLoopRefusesIsForgottenWithTheWarning)
{
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    struct Case
    {
        std::string name;
        bool stop; // else fill the ring
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"loop not running", true, "The audio loop isn't running, so it didn't take the build"},
        {"full ring", false,
         "The audio loop's command queue is full, so it didn't take the build; the next build sync sends it "
         "again"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        Engine engine;
        const Project project = project_with(source, &build);
        ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
        ASSERT_TRUE(engine->handed_build.has_value());
        if (c.stop)
            engine->runtime->stop();
        else
            engine.fill_ring();
        EXPECT_FALSE(engine->run_build(project));
        EXPECT_EQ(engine->handed_build, std::nullopt);
        EXPECT_EQ(count(lines(sink, Level::warn), c.warning), 1u);
    }
}

// Values of nullopt under a generation mean that this very build failed. The mark keeps each later
// sync from compiling the same broken build again and logging the same error.
TEST(AudioEngine, ABuildThatFailsToCompileIsNotTriedAgainUntilTheGenerationChanges)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Engine engine;
    const TestProject source;
    const TestBuild broken = make_build({ClipPlan{silent}}, {}, true);
    const std::string failed = "The build failed to compile; the audio loop keeps whatever it was playing";

    Project project = project_with(source, &broken, 5);
    // The activation still reports started, since the loop itself runs; only the build was turned
    // down.
    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    ASSERT_TRUE(engine->handed_build.has_value());
    EXPECT_EQ(engine->handed_build->generation, 5u);
    EXPECT_EQ(engine->handed_build->values, std::nullopt);
    const std::vector<LoggedRecord> records = sink.records();
    const auto error = std::find_if(records.begin(), records.end(),
                                    [&](const LoggedRecord& r) { return r.message == failed; });
    ASSERT_NE(error, records.end());
    EXPECT_EQ(error->level, Level::error);
    ASSERT_EQ(error->fields.size(), 1u);
    EXPECT_EQ(error->fields[0].first, "error");
    // Only the start of the compiler's message is checked, so the rest of its wording may change
    // without breaking this test.
    EXPECT_TRUE(error->fields[0].second.starts_with("Function")) << error->fields[0].second;

    // A value edit leaves the generation at 5, and new values can't mend a build that doesn't
    // compile. The sync does nothing and the error count stays at 1.
    project.build.pending_writes.insert_or_assign(1, AtomValue::f32(0.5f));
    EXPECT_FALSE(engine->sync_project(project_id, project));
    EXPECT_EQ(count(lines(sink, Level::error), failed), 1u);

    // A new generation may be a mended build, so it is tried once more. It fails again here, which
    // raises the count to 2 and moves the mark to generation 6.
    project.build.generation = 6;
    EXPECT_FALSE(engine->sync_project(project_id, project));
    EXPECT_EQ(count(lines(sink, Level::error), failed), 2u);
    EXPECT_EQ(engine->handed_build->generation, 6u);
}

TEST(AudioEngine, TheSameLoadFailuresAgainAreLoggedOnce)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Engine engine;
    const TestProject source;
    const TestBuild build = make_build({source.clip(tone)});
    // An unsaved project has no folder to read its asset from.
    const Project project = project_with(source, &build);
    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    ASSERT_EQ(engine->load_failures.size(), 1u);
    EXPECT_EQ(engine->load_failures[0].cause.kind, corvane::run::LoadFailureKind::no_file_system);

    // Handing the same build over again meets the same failure. It is compared with the failures
    // already held, so the list keeps one entry and no second warning is logged.
    EXPECT_FALSE(engine->run_build(project));
    EXPECT_EQ(engine->load_failures.size(), 1u);
    std::vector<LoggedRecord> failures;
    for (const LoggedRecord& record : sink.records())
        if (record.message == "audio contents failed to load")
            failures.push_back(record);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, Level::warn);
    // The log writes the cause as NoFileSystem, although the enumerator is spelt no_file_system.
    EXPECT_EQ(failures[0].fields, (std::vector<std::pair<std::string, std::string>>{
                                      {"path", engine->load_failures[0].path}, {"cause", "NoFileSystem"}}));

    // Releasing forgets them, so the next activation reports them again.
    ASSERT_TRUE(engine->release(project_id));
    EXPECT_TRUE(engine->load_failures.empty());
}

// Works out which writes a sync must send by comparing the values the loop was handed with the
// project's current ones. Keys only the loop knows are ignored, because a value can be overwritten
// but not taken back.
TEST(AudioEngine, TheValuesToSendAreThoseMissingOrChanged)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Writes = std::vector<std::pair<std::uint64_t, AtomValue>>;
    struct Case
    {
        std::string name;
        ParameterValues handed;
        ParameterValues current;
        Writes expected;
    };
    const AtomValue a = AtomValue::f32(0.7f);
    const AtomValue b = AtomValue::f32(0.3f);
    // Values of one type compare as numbers, so -0.0 equals 0.0 and isn't sent, while a NaN never
    // equals itself and is sent each time. A different type counts as a change even for the same
    // number. In the key-order row, keys 1 and 3 differ and 2 doesn't, giving 1 then 3 although 3
    // was listed first.
    const std::vector<Case> cases = {
        {"nothing", {}, {}, {}},
        {"the same", {{1, a}, {2, b}}, {{1, a}, {2, b}}, {}},
        {"missing", {{1, a}}, {{1, a}, {2, b}}, {{2, b}}},
        {"changed, in key order", {{1, b}, {2, a}, {3, a}}, {{3, b}, {1, a}, {2, a}}, {{1, a}, {3, b}}},
        {"a NaN again", {{1, AtomValue::f32(nan)}}, {{1, AtomValue::f32(nan)}}, {{1, AtomValue::f32(nan)}}},
        {"a double NaN again",
         {{1, AtomValue::f64(nan)}},
         {{1, AtomValue::f64(nan)}},
         {{1, AtomValue::f64(nan)}}},
        {"another type, same number",
         {{1, AtomValue::f32(1.0f)}},
         {{1, AtomValue::f64(1.0)}},
         {{1, AtomValue::f64(1.0)}}},
        {"int to bool",
         {{1, AtomValue::i32(1)}},
         {{1, AtomValue::boolean(true)}},
         {{1, AtomValue::boolean(true)}}},
        {"a negative zero", {{1, AtomValue::f32(0.0f)}}, {{1, AtomValue::f32(-0.0f)}}, {}},
        {"an integer changed", {{1, AtomValue::i64(4)}}, {{1, AtomValue::i64(5)}}, {{1, AtomValue::i64(5)}}},
        {"a handed key the project lacks", {{1, a}, {9, b}}, {{1, a}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Writes writes;
        for (const auto& write : backend::audio_engine::changed_parameter_values(c.handed, c.current))
            writes.emplace_back(write.parameter_id, write.value);
        // Compared by bits, so that the NaN rows compare.
        EXPECT_EQ(writes, c.expected);
    }
}

// A sync has three outcomes: hand over the whole build, send only the changed values, or do
// nothing. The rows plant what was handed earlier and compare it with a project at generation 4.
TEST(AudioEngine, SyncingHandsANewBuildOverWholeAndValueEditsAsOneBatch)
{
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent, std::nullopt, {1, 2}}}, {{1, 0.25f}, {2, 0.5f}});
    const AtomValue a = AtomValue::f32(0.7f);
    const AtomValue b = AtomValue::f32(0.3f);

    struct Case
    {
        std::string name;
        std::optional<HandedBuild> handed;
        ParameterValues pending;
        bool whole_build;
        std::size_t batches;
        ParameterValues held_after; // when no whole build
    };
    // Nothing handed, or anything from generation 3, calls for the whole build, even if that older
    // build had failed. At generation 4 a failed build is left alone, and one with values gets
    // only the differences.
    const std::vector<Case> cases = {
        {"nothing handed", std::nullopt, {{1, a}}, true, 0, {}},
        {"failed build of this generation", HandedBuild{4, std::nullopt}, {{1, a}}, false, 0, {}},
        {"failed build of an older generation", HandedBuild{3, std::nullopt}, {}, true, 0, {}},
        {"values of an older generation", HandedBuild{3, ParameterValues{}}, {{1, a}}, true, 0, {}},
        {"no change", HandedBuild{4, ParameterValues{{1, a}}}, {{1, a}}, false, 0, {{1, a}}},
        {"one changed of two",
         HandedBuild{4, ParameterValues{{1, a}, {2, a}}},
         {{1, a}, {2, b}},
         false,
         1,
         {{1, a}, {2, b}}},
        {"a new key", HandedBuild{4, ParameterValues{{1, a}}}, {{1, a}, {2, b}}, false, 1, {{1, a}, {2, b}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine engine;
        Project project = project_with(source, &build, 4);
        ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
        engine.pump();
        // The first pump takes the activation's commands out of the ring, so the number that
        // fill_ring() then fits in is its full capacity. The second pump empties it again for the
        // sync under test.
        const std::size_t capacity = engine.fill_ring();
        engine.pump();

        // This replaces the record the activation made, so the row alone decides what the engine
        // believes the loop holds.
        engine->handed_build = c.handed;
        project.build.pending_writes = c.pending;
        const std::uint64_t generation = engine->runtime->next_generation();
        EXPECT_FALSE(engine->sync_project(project_id, project));
        // The runtime's own generation counter goes up by one for each whole build it takes and
        // stays put for parameter writes, which tells the two outcomes apart. It is separate from
        // the project's generation, fixed at 4 here.
        EXPECT_EQ(engine->runtime->next_generation() - generation, c.whole_build ? 1u : 0u);
        ASSERT_TRUE(engine->handed_build.has_value());
        EXPECT_EQ(engine->handed_build->generation, 4u);
        if (c.whole_build)
        {
            // The project's pending writes travel with a whole build, so they become the held
            // values at once and need no batch afterwards.
            EXPECT_EQ(engine->handed_build->values, c.pending);
            continue;
        }
        // The row with nothing handed expects a whole build and has already left the loop, so
        // c.handed holds a value here. A new row without one must keep to that, or this
        // dereference is undefined behaviour.
        if (c.handed->values)
        {
            EXPECT_EQ(engine->handed_build->values, c.held_after);
        }
        else
        {
            EXPECT_EQ(engine->handed_build->values, std::nullopt);
        }
        // The writes of one sync go to the loop as one command.
        EXPECT_EQ(capacity - engine.fill_ring(), c.batches);
    }
}

TEST(AudioEngine, SyncingOnlyFollowsThePlayingProjectWithABuild)
{
    Engine engine;
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    Project project = project_with(source, &build, 1);
    // Before an activation there is no loop to follow the edits, so the sync is ignored even
    // though the project has a build.
    EXPECT_FALSE(engine->sync_project(project_id, project));
    EXPECT_EQ(engine->handed_build, std::nullopt);

    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    const std::uint64_t generation = engine->runtime->next_generation();
    project.build.generation = 2;
    // Generation 2 is newer than what was handed over, so only the project id stands between this
    // call and a new hand-over.
    EXPECT_FALSE(engine->sync_project(other_project, project));
    EXPECT_FALSE(engine->sync_folder(other_project, project));
    // Now the id matches and the generation is still newer, but there is no build to send. The
    // unchanged counter below covers all three calls.
    project.build.build.reset();
    EXPECT_FALSE(engine->sync_project(project_id, project));
    EXPECT_EQ(engine->runtime->next_generation(), generation);
}

TEST(AudioEngine, ParameterWritesTheLoopRefusesForgetTheHandedBuild)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Engine engine;
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent, std::nullopt, {1}}}, {{1, 0.25f}});
    Project project = project_with(source, &build);
    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    // With the ring full, the write made by the next sync has no room and is refused.
    engine.fill_ring();
    project.build.pending_writes.insert_or_assign(1, AtomValue::f32(0.5f));
    EXPECT_FALSE(engine->sync_project(project_id, project));
    // Keeping the old record would leave it at odds with the loop. Forgetting it makes the next
    // sync send the whole build with its pending values, so the 0.5 still arrives.
    EXPECT_EQ(engine->handed_build, std::nullopt);
    EXPECT_EQ(count(lines(sink, Level::warn), "The audio loop's command queue is full, so it didn't take the "
                                              "parameter writes; the next build sync sends it again"),
              1u);
}

// Assets are read through a resolver tied to the project's folder. When the folder really changes,
// the resolver is replaced and the build handed over again, so that its contents load from the new
// place.
TEST(AudioEngine, AFolderMoveIsComparedByComponents)
{
    using Location = ProjectLocation;
    struct Case
    {
        std::string name;
        Location before;
        Location after;
        bool handed_again;
    };
    // Only the folder counts, not the kind of location: Saved at /songs/a and CopyOf at /songs//a
    // have the same path components, so nothing is resent. Gaining or losing a folder counts as a
    // move.
    const std::vector<Case> cases = {
        {"both unsaved", Location{Location::Unsaved{}}, Location{Location::Unsaved{}}, false},
        {"same folder spelt with a doubled separator", Location{Location::Saved{"/songs/a"}},
         Location{Location::CopyOf{"/songs//a"}}, false},
        {"saved to a new folder", Location{Location::Unsaved{}}, Location{Location::Saved{"/songs/b"}}, true},
        {"moved", Location{Location::Saved{"/songs/a"}}, Location{Location::Saved{"/songs/b"}}, true},
        {"folder gone", Location{Location::Saved{"/songs/a"}}, Location{Location::Unsaved{}}, true},
    };
    const TestProject source;
    const TestBuild build = make_build({ClipPlan{silent}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine engine;
        Project project = project_with(source, &build, 0, c.before);
        ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
        const auto resolver = engine->project_folder ? engine->project_folder->resolver : nullptr;
        const std::uint64_t generation = engine->runtime->next_generation();
        project.location = c.after;
        engine->sync_folder(project_id, project);
        EXPECT_EQ(engine->runtime->next_generation() - generation, c.handed_again ? 1u : 0u);
        const std::filesystem::path* folder = project.location.folder();
        if (!c.handed_again)
        {
            // With no real move the engine must keep the very same resolver, or still have none if
            // both locations are unsaved.
            EXPECT_EQ(engine->project_folder ? engine->project_folder->resolver : nullptr, resolver);
            continue;
        }
        // folder() is null for an unsaved location, so when the folder is gone the engine has to
        // drop its own as well.
        ASSERT_EQ(engine->project_folder.has_value(), folder != nullptr);
        if (folder != nullptr)
        {
            EXPECT_EQ(engine->project_folder->path, *folder);
            EXPECT_NE(engine->project_folder->resolver, resolver);
        }
    }
}

// The checks run in a fixed order: engine active, project present, clip in the document, clip of
// the notes kind. Each call below passes the earlier checks and fails the next one. Past them the
// answer is a plain bool saying whether the loop took the note.
TEST(AudioEngine, APreviewNoteIsRefusedInOrderAndElseSentToTheLoop)
{
    namespace core = corvane::document::clip::core;
    using backend::audio_engine::AudioEngineError;
    const TestProject source;
    const ClipId notes = named_clip("notes");
    const ClipId unbuilt = named_clip("unbuilt");
    const TestBuild build = make_build({ClipPlan{notes, std::nullopt, {}, 2}});
    Project project = project_with(source, &build);
    // Both notes clips go into the document, but only the first is in the build, which separates a
    // clip that is unknown from one that merely can't sound yet.
    for (const ClipId& id : {notes, unbuilt})
        project.document.clips.emplace(
            id, corvane::document::clip::Clip::create(
                    "Notes", core::AnyClipCore(*core::notes::NotesCore::create(core::timeline::Beats{0}))));
    project.document.clips.emplace(
        silent, corvane::document::clip::Clip::create(
                    "Audio", core::AnyClipCore(core::audio::AudioCore{
                                 corvane::document::AssetId{}, {}, {core::audio::LoadMode::InMemory{}}})));

    Engine engine;
    // The project and clip are valid here, so being inactive is the only possible cause of the
    // error.
    EXPECT_EQ(engine->preview_note_on(&project, notes, 1, 60.0f, 1.0f).error(),
              AudioEngineError{AudioEngineError::NotActive{}});
    ASSERT_EQ(engine->activate(project_id, project, std::nullopt), ActivateOutcome::started);
    // A null project means the caller couldn't find the active one. The error still names it,
    // because the engine takes the id from its own active state.
    EXPECT_EQ(engine->preview_note_on(nullptr, notes, 1, 60.0f, 1.0f).error(),
              AudioEngineError{AudioEngineError::ProjectNotFound{project_id}});
    EXPECT_EQ(engine->preview_note_on(&project, tone, 1, 60.0f, 1.0f).error(),
              AudioEngineError{AudioEngineError::ClipNotFound{tone}});
    EXPECT_EQ(engine->preview_note_on(&project, silent, 1, 60.0f, 1.0f).error(),
              AudioEngineError{AudioEngineError::NotANotesClip{silent}});

    // A notes clip outside the build has nothing to play the note on.
    EXPECT_FALSE(engine->preview_note_on(&project, unbuilt, 1, 60.0f, 1.0f).value());
    EXPECT_TRUE(engine->preview_note_on(&project, notes, 1, 60.0f, 1.0f).value());
    engine.fill_ring();
    // A full ring isn't an error for a preview note: the call gives false and the note is dropped,
    // unlike a build, which a later sync sends again.
    EXPECT_FALSE(engine->preview_note_on(&project, notes, 2, 62.0f, 1.0f).value());
}

// 64 draws make 2016 pairs. For ids spread evenly over 64 bits the chance of a repeat is about one
// in 10^16, so a failure points to the generator and not to bad luck.
TEST(AudioEngine, VoiceIdsAreDrawnFreshly)
{
    std::vector<std::uint64_t> drawn;
    for (int i = 0; i < 64; ++i)
        drawn.push_back(backend::audio_engine::random_voice_id());
    // Sorting puts equal ids next to each other, which adjacent_find needs in order to see every
    // duplicate.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end());
}

} // namespace audio_engine_audio_engine_test
