// The engine's store apply on a scripted host: the requests as scenario rows (state, run id, the exact
// change lists in order), reports of earlier runs, the pending rate, device and buffer changes while
// inactive, stream failures, the load-failure changes of edits, moves and retries, and the automatic
// activation through the store.

#include "backend/src/audio_engine/audio_engine.h"

#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/support/temp_dir.h"
#include "corvane/tests/run/wav_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace audio_engine_audio_engine_sync_test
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
using backend::audio_engine::AudioEngineChange;
using backend::audio_engine::AudioEngineChanges;
using backend::audio_engine::AudioEngineError;
using backend::audio_engine::AudioEngineOutcome;
using backend::audio_engine::AudioEngineRequest;
using backend::audio_engine::LoopRunId;
using backend::audio_engine::OpenProjects;
using backend::protocol::ProjectId;
using backend::protocol::answer::OutputDeviceError;
using backend::protocol::answer::OutputDeviceRemedy;
using backend::settings::OutputDevice;
using backend::workspace::project::ProjectLocation;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using corvane::document::ClipId;
using corvane::run::AssetLoadFailure;
using corvane::run::LoadFailureKind;
using parvo::output::AudioStreamError;
using Level = base::log::Level;
using Change = AudioEngineChange;
using Request = AudioEngineRequest;

// A build of the silent clip has no asset to load, so its activations report an empty failure
// list. A build of tone plays the test project's asset, which fails to load unless a saved folder
// holds the file.
const ClipId tone = named_clip("tone");
const ClipId silent = named_clip("silent");
// The expectations below count on the scripted host running the speakers and turning the
// headphones down as not connected, so choosing the headphones is how a test gets a device
// refusal.
const OutputDevice speakers{"alsa:speakers", "Speakers"};
const OutputDevice headphones{"alsa:headphones", "Headphones"};

// Without a project and a rate this is the report of an inactive engine. An error can go with
// either form: a refused device leaves the project playing on the previous one and still says why.
Change active(std::optional<ProjectId> project, std::optional<std::uint32_t> rate,
              std::optional<OutputDeviceError> error = std::nullopt)
{
    return Change{Change::ActiveProjectChanged{project, rate, std::move(error)}};
}
// The default empty list is itself a report: it says that the project has no load failures, unlike
// leaving the change out.
Change failures(ProjectId project, std::vector<AssetLoadFailure> list = {})
{
    return Change{Change::LoadFailuresChanged{project, std::move(list)}};
}
Change ended(std::uint32_t id)
{
    return Change{Change::VoiceEnded{id}};
}
Change pending(std::optional<std::uint32_t> rate)
{
    return Change{Change::PendingSampleRateChanged{rate}};
}
// What an activation on the fake speakers at their default rate reports.
AudioEngineChanges playing(ProjectId project, std::uint32_t rate = 48000)
{
    return {active(project, rate), failures(project)};
}

// The two projects open, each over the test project with a build of one silent clip.
struct Projects
{
    // Both projects share this source and build, so a switch from one to the other differs in the
    // project id alone. The build is handed over by address and therefore has to live as long as
    // the projects in the map.
    TestProject source;
    TestBuild build = make_build({ClipPlan{silent}});
    OpenProjects open;

    Projects()
    {
        open.emplace(project_id, project_with(source, &build));
        open.emplace(other_project, project_with(source, &build));
    }
};

// A request made when it is sent, from the run id then current (0 while inactive).
using MakeRequest = std::function<Request(LoopRunId current)>;

// For requests that carry no run id; the current one is ignored.
MakeRequest plain(Request request)
{
    return [request](LoopRunId) { return request; };
}
// The run id is filled in when the step is sent. A table row is written before its run exists, so
// it can't name the number itself.
MakeRequest voice_started(std::uint32_t voice)
{
    return [voice](LoopRunId run) { return Request{Request::VoiceStarted{run, silent, voice, false}}; };
}
MakeRequest voice_ended(std::uint32_t voice)
{
    return [voice](LoopRunId run) { return Request{Request::VoiceEnded{run, voice}}; };
}
MakeRequest stream_failed(AudioStreamError error)
{
    return [error](LoopRunId run) { return Request{Request::StreamFailed{error, run}}; };
}
MakeRequest device_changed()
{
    return [](LoopRunId run) { return Request{Request::DeviceChanged{run}}; };
}

// None while inactive; the first run is numbered 0.
std::optional<LoopRunId> run_of(backend::audio_engine::AudioEngine& engine)
{
    // The optional keeps "inactive" apart from run 0, which is a real run. Comparisons that must
    // see that difference use this function rather than current_run.
    return engine.state.active() ? std::optional(engine.state.active()->run_id) : std::nullopt;
}
LoopRunId current_run(backend::audio_engine::AudioEngine& engine)
{
    // Gives 0 both for an inactive engine and for the first run. That will do for filling in a
    // request, and for checking that a run stayed the same where the test looks at the state as
    // well.
    return run_of(engine).value_or(0);
}

// What a step does to the run, checked apart from the changes it reports: a restart can report the
// same project at the same rate, and then the run id alone shows that it happened.
enum class RunAfter
{
    started, // a new run plays
    kept,    // the same run plays, or the engine stays inactive
    stopped, // nothing plays any more
};

struct Step
{
    MakeRequest request;
    // Expected: the refusal, else the changes (none: unchanged).
    std::optional<AudioEngineError> error;
    // An empty optional and an empty list are different outcomes. The first is a request that
    // changed nothing; the second appears in the retry, move and edit tests, where the request was
    // handled but had nothing new to report.
    std::optional<AudioEngineChanges> changes;
    std::optional<ProjectId> playing_after;
    RunAfter run;
};

// Leaves the error empty, so the step must succeed and its changes are compared.
Step step(MakeRequest request, std::optional<AudioEngineChanges> changes, std::optional<ProjectId> after,
          RunAfter run)
{
    return Step{std::move(request), std::nullopt, std::move(changes), after, run};
}

// Used for the failure message only. It gives the number of changes, not their content, and keeps
// "unchanged" apart from "0 changes" because the two compare unequal.
std::string change_list_text(const std::optional<AudioEngineChanges>& changes)
{
    if (!changes)
        return "unchanged";
    return std::to_string(changes->size()) + " changes";
}

// Runs the steps in order on a fresh engine; a step's trace is its index.
void run_steps(Engine& engine, OpenProjects& projects, const std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        const Step& s = steps[i];
        // Read before the request is sent, since a restart replaces the run id. The same value
        // fills in the request, so a report made by a step always comes from the run then playing.
        const std::optional<LoopRunId> before = run_of(*engine);
        const AudioEngineOutcome outcome = engine->sync(s.request(before.value_or(0)), projects);
        if (s.error)
        {
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error(), *s.error);
        }
        else
        {
            ASSERT_TRUE(outcome.ok()) << outcome.error().message();
            // Compares the whole list, order included: a voice's end has to come before the report
            // of the project that takes over.
            EXPECT_EQ(outcome.value(), s.changes)
                << change_list_text(outcome.value()) << " against " << change_list_text(s.changes);
        }
        const auto* playing_now = engine->state.active();
        EXPECT_EQ(playing_now ? std::optional(playing_now->project) : std::nullopt, s.playing_after);
        switch (s.run)
        {
        case RunAfter::started:
            // The null check stops the test before the pointer is used on the next lines.
            ASSERT_NE(playing_now, nullptr);
            // A number never equals an empty optional, so a first run numbered 0 still counts as
            // new when the engine was inactive before.
            EXPECT_NE(playing_now->run_id, before);
            // The id in the engine's state must be the one the runtime gave out last. If one
            // request started two runs and kept the first, this would fail.
            EXPECT_EQ(playing_now->run_id, engine->runtime->next_run_number() - 1);
            break;
        case RunAfter::kept:
            // Compares the optionals, so a step that leaves an inactive engine inactive passes as
            // well.
            EXPECT_EQ(run_of(*engine), before);
            break;
        case RunAfter::stopped:
            EXPECT_EQ(playing_now, nullptr);
            // The state alone could say inactive while the loop still ran, so the runtime is asked
            // too.
            EXPECT_FALSE(engine->runtime->audio_loop().is_running());
            break;
        }
    }
}

TEST(AudioEngineSync, FollowsEachRequestThroughTheStateTable)
{
    const AudioStreamError gone{AudioStreamError::DeviceGone{}};
    const AudioStreamError reconfigured{AudioStreamError::DeviceConfigChanged{}};
    // The remedy follows from what was refused: a chosen device that is absent offers the system
    // default, while a buffer size that can't be used, below, offers the device's own size.
    const OutputDeviceError not_connected{"The audio output device \u201cHeadphones\u201d isn't connected",
                                          OutputDeviceRemedy::use_system_default_device};
    const OutputDeviceError no_buffer{
        "The system's default audio output device can't run with a buffer size of 4096 samples",
        OutputDeviceRemedy::use_device_buffer_size};
    // These shorthands build requests that don't depend on the run. The ones that do, such as
    // voice_started, stand at file scope and are shared with the later tests.
    const auto activate = [](ProjectId id) { return plain(Request{Request::ActivateProject{id}}); };
    const auto closed = [](ProjectId id) { return plain(Request{Request::ProjectClosed{id}}); };
    const auto device = [](std::optional<OutputDevice> d)
    { return plain(Request{Request::SetOutputDevice{d}}); };
    const auto buffer = [](std::optional<std::uint32_t> size)
    { return plain(Request{Request::SetBufferSize{size}}); };
    const auto rate = [](std::uint32_t r) { return plain(Request{Request::SetDeviceSampleRate{r}}); };
    const RunAfter started = RunAfter::started, kept = RunAfter::kept, stopped = RunAfter::stopped;
    const std::optional<AudioEngineChanges> unchanged;
    const std::optional<ProjectId> none;
    using Changes = AudioEngineChanges;

    struct Row
    {
        std::string name;
        std::optional<OutputDevice> device;
        std::vector<Step> steps;
    };
    // Every row starts from a fresh engine, and its steps build on each other. In the switching
    // row voices 9 and 4 start in that order, and the switch reports the ends of 4 and 9, then the
    // new project, then its failures. In the device row the same id under another name still
    // restarts the run. In the buffer row 0 restarts it after 512, and having no size after 0
    // changes nothing, so those two count as the same choice.
    const std::vector<Row> rows = {
        {"activating the playing project again changes nothing",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(activate(project_id), unchanged, project_id, kept)}},
        {"switching projects ends the known voices in ascending order",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(voice_started(9), Changes{Change{Change::VoiceStarted{9, silent, false}}}, project_id, kept),
          step(voice_started(4), Changes{Change{Change::VoiceStarted{4, silent, false}}}, project_id, kept),
          step(activate(other_project),
               Changes{ended(4), ended(9), active(other_project, 48000), failures(other_project)},
               other_project, started)}},
        {"closing the active project leaves the engine inactive without an error",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(voice_started(2), Changes{Change{Change::VoiceStarted{2, silent, false}}}, project_id, kept),
          step(closed(other_project), unchanged, project_id, kept),
          step(closed(project_id), Changes{ended(2), active(none, std::nullopt)}, none, stopped),
          step(closed(project_id), unchanged, none, kept)}},
        {"a voice ends once, and only a known one",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(voice_started(3), Changes{Change{Change::VoiceStarted{3, silent, false}}}, project_id, kept),
          step(voice_ended(5), unchanged, project_id, kept),
          step(voice_ended(3), Changes{ended(3)}, project_id, kept),
          step(voice_ended(3), unchanged, project_id, kept)}},
        {"a new device or buffer size restarts the run, the same one does not",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(device(std::nullopt), unchanged, project_id, kept),
          step(device(speakers), playing(project_id), project_id, started),
          step(device(speakers), unchanged, project_id, kept),
          step(device(OutputDevice{"alsa:speakers", "Front speakers"}), playing(project_id), project_id,
               started),
          step(buffer(512), playing(project_id), project_id, started),
          step(buffer(512), unchanged, project_id, kept),
          step(buffer(0), playing(project_id), project_id, started),
          step(buffer(std::nullopt), unchanged, project_id, kept)}},
        {"a rate the loop already runs at changes nothing, another restarts at it",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(rate(48000), unchanged, project_id, kept),
          step(rate(44100), playing(project_id, 44100), project_id, started),
          step(rate(44100), unchanged, project_id, kept)}},
        {"a device change or reconfigured stream of the current run restarts it",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(voice_started(1), Changes{Change{Change::VoiceStarted{1, silent, false}}}, project_id, kept),
          step(device_changed(), Changes{ended(1), active(project_id, 48000), failures(project_id)},
               project_id, started),
          step(stream_failed(reconfigured), playing(project_id), project_id, started)}},
        {"a stream failure of the current run stops it with the error",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(stream_failed(gone),
               Changes{
                   active(none, std::nullopt,
                          OutputDeviceError{"The audio output device is no longer available", std::nullopt})},
               none, stopped)}},
        {"a failed activation reports the error; choosing the default device clears it",
         headphones,
         {step(activate(project_id), Changes{active(none, std::nullopt, not_connected)}, none, kept),
          step(device(std::nullopt), Changes{active(none, std::nullopt)}, none, kept),
          step(activate(project_id), playing(project_id), project_id, started)}},
        // The engine keeps the last value that worked: choosing it again changes nothing.
        {"a refused device plays on the last one and tells why",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(voice_started(6), Changes{Change{Change::VoiceStarted{6, silent, false}}}, project_id, kept),
          step(device(headphones),
               Changes{ended(6), active(project_id, 48000, not_connected), failures(project_id)}, project_id,
               started),
          step(device(std::nullopt), unchanged, project_id, kept),
          step(device(speakers), playing(project_id), project_id, started)}},
        {"a refused buffer size plays on the last one and tells why",
         std::nullopt,
         {step(activate(project_id), playing(project_id), project_id, started),
          step(buffer(4096), Changes{active(project_id, 48000, no_buffer), failures(project_id)}, project_id,
               started),
          step(buffer(std::nullopt), unchanged, project_id, kept),
          step(buffer(512), playing(project_id), project_id, started)}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // New for each row, so run numbers, voices and a standing error from one row can't reach
        // the next.
        Projects projects;
        Engine engine(row.device);
        run_steps(engine, projects.open, row.steps);
    }
}

TEST(AudioEngineSync, ARequestNamingAProjectThatIsNotOpenIsRefused)
{
    const corvane::document::AssetId asset = corvane_test::asset_id(1);
    struct Case
    {
        std::string name;
        bool activate_first;
        Request request;
    };
    // The first three rows name a project that isn't open while the engine is inactive. The last
    // three name no project at all: the refusal comes from restarting the one that plays.
    const std::vector<Case> cases = {
        {"activate", false, Request{Request::ActivateProject{other_project}}},
        {"relocated", false, Request{Request::ProjectRelocated{other_project}}},
        {"retry an asset", false, Request{Request::RetryAssetLoad{other_project, asset}}},
        // The playing project is looked up for the restart.
        {"new rate, the playing project closed", true, Request{Request::SetDeviceSampleRate{44100}}},
        {"new device, the playing project closed", true, Request{Request::SetOutputDevice{speakers}}},
        {"new buffer size, the playing project closed", true, Request{Request::SetBufferSize{256}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Projects projects;
        Engine engine;
        if (c.activate_first)
        {
            // Has to come before the erase below, because a project that isn't open can't be
            // activated. Afterwards the engine plays a project that the map no longer holds.
            ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{other_project}}, projects.open).ok());
        }
        projects.open.erase(other_project);
        const LoopRunId run = current_run(*engine);
        const AudioEngineOutcome outcome = engine->sync(c.request, projects.open);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), AudioEngineError{AudioEngineError::ProjectNotFound{other_project}});
        // A refusal must leave the engine as it was. In the last three rows the old run keeps
        // playing, although the setting could not be applied through a restart.
        EXPECT_EQ(current_run(*engine), run);
    }
}

TEST(AudioEngineSync, AnUpdateOfAProjectThatIsNotOpenIsLoggedAndChangesNothing)
{
    // The sink has to be in place before the request, because the log line is the only trace the
    // request leaves.
    RecordingSink sink;
    ScopedSink scoped(sink);
    Projects projects;
    Engine engine;
    projects.open.erase(project_id);
    const AudioEngineOutcome outcome =
        engine->sync(Request{Request::ProjectUpdated{project_id}}, projects.open);
    // An update differs from the requests in the test above: a project that isn't open gives an ok
    // outcome without changes, and the problem goes to the log as an error.
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value(), std::nullopt);
    EXPECT_EQ(lines(sink, Level::error), std::vector<std::string>{"AudioEngine build sync failed: project " +
                                                                  project_text + " not found"});
}

TEST(AudioEngineSync, ReportsOfAnEarlierRunChangeNothingInAnyState)
{
    // Each maker is later called with the number of the earlier run. Had the engine accepted it,
    // the report would start or end a voice, stop the stream or restart the run.
    const std::vector<std::pair<std::string, MakeRequest>> reports = {
        {"voice started", voice_started(7)},
        {"voice ended", voice_ended(7)},
        {"device gone", stream_failed(AudioStreamError{AudioStreamError::DeviceGone{}})},
        {"reconfigured", stream_failed(AudioStreamError{AudioStreamError::DeviceConfigChanged{}})},
        {"another stream error", stream_failed(AudioStreamError{AudioStreamError::Other{"boom"}})},
        {"device changed", device_changed()},
    };
    // Where a run plays, it knows a voice 7 of its own, so a stale end would find it.
    const std::vector<std::string> states = {"never active", "closed", "active after a restart"};
    for (const std::string& state : states)
        for (const auto& [name, report] : reports)
        {
            SCOPED_TRACE(state + ", " + name);
            Projects projects;
            Engine engine;
            // Stays 0 for the engine that was never active, so that report carries the number a
            // first run would have while no run exists.
            LoopRunId earlier = 0;
            if (state != "never active")
            {
                ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{project_id}}, projects.open).ok());
                earlier = current_run(*engine);
                // Closing leaves no run at all, while the new buffer size restarts the project
                // under another run id. Either way the number in earlier is out of date.
                const Request next = state == "closed" ? Request{Request::ProjectClosed{project_id}}
                                                       : Request{Request::SetBufferSize{256}};
                ASSERT_TRUE(engine->sync(next, projects.open).ok());
                // After the restart this makes voice 7 known to the new run. After the close no
                // run is playing, so the same request must succeed without an effect.
                ASSERT_TRUE(engine->sync(voice_started(7)(current_run(*engine)), projects.open).ok());
            }
            const LoopRunId run = current_run(*engine);
            const auto voices = engine->voices;
            // A restart would open another stream on the host, so an equal count afterwards shows
            // that none was opened, even for a moment.
            const std::size_t streams = engine.host().streams().size();

            const AudioEngineOutcome outcome = engine->sync(report(earlier), projects.open);
            ASSERT_TRUE(outcome.ok());
            // No value at all, rather than an empty list: the engine reports that nothing changed.
            EXPECT_EQ(outcome.value(), std::nullopt);
            EXPECT_EQ(current_run(*engine), run);
            EXPECT_EQ(engine->voices, voices);
            EXPECT_EQ(engine->device_error, std::nullopt);
            EXPECT_EQ(engine.host().streams().size(), streams);
        }
}

TEST(AudioEngineSync, ARestartForANewDeviceConfigurationIsLoggedOnlyForTheCurrentRun)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    Projects projects;
    Engine engine;
    const std::string restarting =
        "The output device's configuration changed; restarting the audio loop to follow it";
    ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{project_id}}, projects.open).ok());
    const LoopRunId first = current_run(*engine);
    // No run with this number has started yet, so the report doesn't match the current run and
    // must leave no line in the log.
    ASSERT_TRUE(engine->sync(device_changed()(first + 1), projects.open).ok());
    EXPECT_EQ(count(lines(sink, Level::info), restarting), 0u);
    // This one matches, so the run restarts and the line appears once. Since first is then out of
    // date, the next report asks for the current run again.
    ASSERT_TRUE(engine->sync(device_changed()(first), projects.open).ok());
    EXPECT_EQ(count(lines(sink, Level::info), restarting), 1u);
    ASSERT_TRUE(engine
                    ->sync(stream_failed(AudioStreamError{AudioStreamError::DeviceConfigChanged{}})(
                               current_run(*engine)),
                           projects.open)
                    .ok());
    // A stream that fails because its configuration changed takes the same path as a device change
    // and logs the same line, which raises the count from one to two.
    EXPECT_EQ(count(lines(sink, Level::info), restarting), 2u);
}

TEST(AudioEngineSync, AStreamFailureOfTheCurrentRunEndsEveryVoiceAndSetsTheRemedyByTheChosenDevice)
{
    struct Case
    {
        std::string name;
        std::optional<OutputDevice> device;
        AudioStreamError error;
        OutputDeviceError expected;
    };
    // The same message is expected with and without a chosen device; only the remedy differs.
    // Falling back to the system default is offered when a device was chosen, since without a
    // choice the default is already in use.
    const std::string gone_text = "The audio output device is no longer available";
    const std::vector<Case> cases = {
        {"gone, default device", std::nullopt, {AudioStreamError::DeviceGone{}}, {gone_text, std::nullopt}},
        {"gone, chosen device",
         speakers,
         {AudioStreamError::DeviceGone{}},
         {gone_text, OutputDeviceRemedy::use_system_default_device}},
        {"other, default device",
         std::nullopt,
         {AudioStreamError::Other{"xrun storm"}},
         {"xrun storm", std::nullopt}},
        {"other, chosen device",
         speakers,
         {AudioStreamError::Other{"xrun storm"}},
         {"xrun storm", OutputDeviceRemedy::use_system_default_device}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An unsaved project playing an asset has a load failure to clear.
        const TestProject source;
        // Built from tone rather than from the silent clip of Projects, so that the activation
        // tries to load an asset and fails.
        const TestBuild build = make_build({source.clip(tone)});
        OpenProjects projects;
        projects.emplace(project_id, project_with(source, &build));
        Engine engine(c.device);
        ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{project_id}}, projects).ok());
        // Makes sure that there is something to clear; otherwise the empty list checked after the
        // failure would prove nothing.
        ASSERT_FALSE(engine->load_failures.empty());
        // Started out of order, so the expected ends of 2, 6 and 11 show that they are sorted by
        // number and not by when they started.
        for (std::uint32_t voice : {6u, 2u, 11u})
            ASSERT_TRUE(engine->sync(voice_started(voice)(current_run(*engine)), projects).ok());

        const AudioEngineOutcome outcome =
            engine->sync(Request{Request::StreamFailed{c.error, current_run(*engine)}}, projects);
        ASSERT_TRUE(outcome.ok());
        // The ends come first and the inactive report with the error last. There is no separate
        // change for the load failures, although the engine clears them: the report that no
        // project is active is all that a listener gets.
        EXPECT_EQ(outcome.value(), (AudioEngineChanges{ended(2), ended(6), ended(11),
                                                       active(std::nullopt, std::nullopt, c.expected)}));
        EXPECT_EQ(engine->state.active(), nullptr);
        EXPECT_EQ(engine->device_error, c.expected);
        EXPECT_TRUE(engine->voices.empty());
        EXPECT_TRUE(engine->load_failures.empty());
        // Everything that belonged to the run goes with it. A build or folder left behind here
        // would describe a project that no longer plays.
        EXPECT_EQ(engine->handed_build, std::nullopt);
        EXPECT_EQ(engine->project_folder, std::nullopt);
        // The host must see the stream released, not merely dropped from the engine's state.
        EXPECT_TRUE(engine.host().streams().back()->is_released());
    }
}

TEST(AudioEngineSync, ARateRequestedWhileInactiveIsUsedByTheNextActivationAndThenCleared)
{
    Projects projects;
    Engine engine;
    // The first request stores 44100 and reports it, and the second finds the same value waiting
    // and changes nothing. The activation then runs at 44100 and reports the cleared pending rate
    // last, after the project and its failures.
    std::vector<Step> steps = {
        step(plain(Request{Request::SetDeviceSampleRate{44100}}), AudioEngineChanges{pending(44100)},
             std::nullopt, RunAfter::kept),
        step(plain(Request{Request::SetDeviceSampleRate{44100}}), std::nullopt, std::nullopt, RunAfter::kept),
        step(plain(Request{Request::ActivateProject{project_id}}),
             AudioEngineChanges{active(project_id, 44100), failures(project_id), pending(std::nullopt)},
             project_id, RunAfter::started),
    };
    run_steps(engine, projects.open, steps);
    EXPECT_EQ(engine->pending_sample_rate, std::nullopt);
    // Looks at the stream that was opened, since the change list shows only what the engine says
    // about the rate.
    EXPECT_EQ(engine.host().streams().back()->config().sample_rate, 44100u);

    // Taken once: the next activation runs at the device's own rate.
    run_steps(engine, projects.open,
              {step(plain(Request{Request::ProjectClosed{project_id}}),
                    AudioEngineChanges{active(std::nullopt, std::nullopt)}, std::nullopt, RunAfter::stopped),
               step(plain(Request{Request::ActivateProject{project_id}}), playing(project_id), project_id,
                    RunAfter::started)});
    // With no pending rate left, the second activation is back at 48000. Had the 44100 been kept,
    // it would show here.
    EXPECT_EQ(engine.host().streams().back()->config().sample_rate, 48000u);
}

TEST(AudioEngineSync, ANewDeviceOrBufferSizeWhileInactiveOnlyClearsAStandingError)
{
    // An error without a remedy, left standing while nothing plays, as a stream failure on the
    // default device would leave it.
    const OutputDeviceError standing{"xrun storm", std::nullopt};
    struct Case
    {
        std::string name;
        Request request;
        bool with_error;
        std::optional<AudioEngineChanges> expected;
    };
    const AudioEngineChanges cleared{active(std::nullopt, std::nullopt)};
    // The last two rows ask for what a new engine already has, no chosen device and no chosen
    // size. An equal value is no change, so even a standing error stays.
    const std::vector<Case> cases = {
        {"device, no error", Request{Request::SetOutputDevice{speakers}}, false, std::nullopt},
        {"device, an error", Request{Request::SetOutputDevice{speakers}}, true, cleared},
        {"buffer size, no error", Request{Request::SetBufferSize{256}}, false, std::nullopt},
        {"buffer size, an error", Request{Request::SetBufferSize{256}}, true, cleared},
        {"the same buffer size, an error", Request{Request::SetBufferSize{std::nullopt}}, true, std::nullopt},
        {"the same device, an error", Request{Request::SetOutputDevice{std::nullopt}}, true, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Projects projects;
        Engine engine;
        if (c.with_error)
            engine->device_error = standing;
        const AudioEngineOutcome outcome = engine->sync(c.request, projects.open);
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value(), c.expected);
        // True for just the two rows that repeat the current value under an error. For "device, no
        // error" it is false, and the error is expected to be empty, as it was before.
        const bool same = c.expected == std::nullopt && c.with_error;
        EXPECT_EQ(engine->device_error, same ? std::optional(standing) : std::nullopt);
        EXPECT_EQ(engine->state.active(), nullptr);
        // A choice made while inactive must not open the device; that waits for an activation.
        EXPECT_TRUE(engine.host().streams().empty());
    }
    // The new values are kept for the next activation.
    Projects projects;
    // A separate engine, so the size it uses can come only from the request below.
    Engine engine;
    ASSERT_TRUE(engine->sync(Request{Request::SetBufferSize{256}}, projects.open).ok());
    ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{project_id}}, projects.open).ok());
    // The size chosen before any run reaches the stream that the activation opens.
    EXPECT_EQ(engine.host().streams().back()->config().buffer_frames, 256u);
}

// A saved project playing asset 1 from a folder on disk that does not hold it yet.
struct SavedProject
{
    // The members are initialized in the order they are declared, and build is made from a clip of
    // source, so source has to stay above it.
    backend_test::TempDir folder;
    TestProject source;
    TestBuild build = make_build({source.clip(tone)});
    OpenProjects open;

    SavedProject()
    {
        open.emplace(project_id,
                     project_with(source, &build, 1, ProjectLocation{ProjectLocation::Saved{folder.path()}}));
        open.emplace(other_project, project_with(source, &build));
    }
    // Kept out of the constructor, so a test can decide when the asset appears: after a first
    // failed load, or before the engine starts.
    void write_asset() const
    {
        const std::vector<std::byte> bytes = corvane_test::wav_file({source.samples}, source.rate);
        // The length is passed along with the bytes. Without it the string would end at the first
        // zero byte, and WAV data is full of them.
        backend_test::put_file(folder.path() / "assets" / "1.wav",
                               std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
};

TEST(AudioEngineSync, ARetryLoadsAgainOnlyForAnAssetThatFailed)
{
    SavedProject saved;
    Engine engine;
    const auto outcome = engine->sync(Request{Request::ActivateProject{project_id}}, saved.open);
    ASSERT_TRUE(outcome.ok());
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(engine->load_failures.size(), 1u);
    const AssetLoadFailure missing = engine->load_failures[0];
    EXPECT_EQ(missing.cause.kind, LoadFailureKind::missing);
    EXPECT_EQ(outcome.value(),
              (AudioEngineChanges{active(project_id, 48000), failures(project_id, {missing})}));

    const corvane::document::AssetId asset = corvane_test::asset_id(1);
    const corvane::document::AssetId other_asset = corvane_test::asset_id(2);
    // Returns what the engine reported together with how many generations the runtime used up
    // meanwhile. The second number shows whether the build was handed over again, which an empty
    // change list can't tell.
    const auto retry = [&](ProjectId project, corvane::document::AssetId id)
    {
        const std::uint64_t generation = engine->runtime->next_generation();
        const AudioEngineOutcome retried =
            engine->sync(Request{Request::RetryAssetLoad{project, id}}, saved.open);
        EXPECT_TRUE(retried.ok());
        return std::pair(retried.ok() ? retried.value() : std::nullopt,
                         engine->runtime->next_generation() - generation);
    };
    // Still missing: handed over again, the same failures.
    EXPECT_EQ(retry(project_id, asset), std::pair(std::optional(AudioEngineChanges{}), std::uint64_t{1}));
    // From here on the file could be read, so the next two retries would clear the failure if they
    // led to a load. They don't: asset 2 never failed, and the other project isn't playing.
    saved.write_asset();
    EXPECT_EQ(retry(project_id, other_asset),
              std::pair(std::optional(AudioEngineChanges{}), std::uint64_t{0}));
    EXPECT_EQ(retry(other_project, asset), std::pair(std::optional(AudioEngineChanges{}), std::uint64_t{0}));
    // The right project and the right asset: one more generation, the load succeeds, and the now
    // empty failure list is reported because it differs from the last one.
    EXPECT_EQ(retry(project_id, asset),
              std::pair(std::optional(AudioEngineChanges{failures(project_id)}), std::uint64_t{1}));
    EXPECT_TRUE(engine->load_failures.empty());
}

TEST(AudioEngineSync, AMoveOrAnEditReportsTheLoadFailuresOnlyWhenTheyChanged)
{
    SavedProject saved;
    saved.write_asset();
    Engine engine;
    // Unsaved first, so the asset cannot be read.
    saved.open.at(project_id).location = ProjectLocation{ProjectLocation::Unsaved{}};
    ASSERT_TRUE(engine->sync(Request{Request::ActivateProject{project_id}}, saved.open).ok());
    ASSERT_EQ(engine->load_failures.size(), 1u);
    // Kept whole, so the last move can be checked to bring back this same failure and not just
    // any.
    const AssetLoadFailure no_file_system = engine->load_failures[0];

    // A refused request gives no value, which differs from the empty list most calls expect, so it
    // also fails the comparison at the call.
    const auto sync = [&](Request request)
    {
        const AudioEngineOutcome outcome = engine->sync(request, saved.open);
        EXPECT_TRUE(outcome.ok());
        return outcome.ok() ? outcome.value() : std::nullopt;
    };
    const Request relocated{Request::ProjectRelocated{project_id}};
    const Request updated{Request::ProjectUpdated{project_id}};
    // The location has not changed yet, so the failure is the same as before and there is nothing
    // to report.
    EXPECT_EQ(sync(relocated), AudioEngineChanges{});
    saved.open.at(project_id).location = ProjectLocation{ProjectLocation::Saved{saved.folder.path()}};
    // With a folder the asset can be read. The failures go from one to none, which is reported
    // once; the same request again reports nothing.
    EXPECT_EQ(sync(relocated), AudioEngineChanges{failures(project_id)});
    EXPECT_EQ(sync(relocated), AudioEngineChanges{});

    // A rebuild with the same failures (none) reports an empty list; one that loses the folder reports them.
    saved.open.at(project_id).build.generation = 2;
    EXPECT_EQ(sync(updated), AudioEngineChanges{});
    saved.open.at(project_id).location = ProjectLocation{ProjectLocation::Unsaved{}};
    // Without the folder the asset can't be read again, so the list goes from empty back to the
    // failure seen at first.
    EXPECT_EQ(sync(relocated), AudioEngineChanges{failures(project_id, {no_file_system})});
    // A project that does not play is not followed.
    EXPECT_EQ(sync(Request{Request::ProjectUpdated{other_project}}), AudioEngineChanges{});
    EXPECT_EQ(sync(Request{Request::ProjectRelocated{other_project}}), AudioEngineChanges{});
}

using backend::audio_engine::AudioEngineStore;
using backend::workspace::Workspace;
using backend::workspace::WorkspaceChange;

TEST(AudioEngineAutoActivate, OnlyAProjectInsertedWhileNothingPlaysIsActivated)
{
    using backend::workspace::project::ProjectChange;
    // All five name the same project, so what decides is the kind of change and not the project it
    // is about.
    const std::vector<std::pair<std::string, WorkspaceChange>> changes = {
        {"inserted", WorkspaceChange{WorkspaceChange::ProjectInserted{project_id}}},
        {"removed", WorkspaceChange{WorkspaceChange::ProjectRemoved{project_id}}},
        {"project", WorkspaceChange{WorkspaceChange::Project{
                        project_id, ProjectChange{ProjectChange::DirtyChanged{true}}}}},
        {"focus", WorkspaceChange{WorkspaceChange::FocusChanged{project_id}}},
        {"reopened", WorkspaceChange{WorkspaceChange::ProjectReopened{project_id}}},
    };
    // Ten combinations, of which one activates: an insertion while nothing plays.
    for (const bool playing_other : {false, true})
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE(name + (playing_other ? ", the other project playing" : ", inactive"));
            Projects projects;
            Workspace workspace;
            // Both projects go into the workspace in every case, so a change that must not
            // activate can't pass merely because its project is missing.
            for (auto& [id, project] : projects.open)
                workspace.insert_project(id, std::move(project));
            Engine engine;
            // The store takes over the engine, and from here on its state is read through the
            // store.
            AudioEngineStore store = backend::audio_engine::make_audio_engine_store(engine.take());
            // Done before the subscription below, so the changes of this activation aren't
            // recorded in told.
            if (playing_other)
            {
                ASSERT_TRUE(backend::audio_engine::mutate_audio_engine_store(
                                store, Request{Request::ActivateProject{other_project}}, workspace.projects())
                                .ok());
            }
            std::vector<std::optional<AudioEngineChanges>> told;
            const auto subscription =
                store.subscribe([&](const backend::audio_engine::AudioEngine&,
                                    const std::optional<AudioEngineChanges>& c) { told.push_back(c); });

            backend::audio_engine::auto_activate(store, workspace, change);
            const bool activates = name == "inserted" && !playing_other;
            // Kept in a variable because playing_now points into the engine it gives access to.
            const auto after = store.read();
            const auto* playing_now = after->state.active();
            // Both sides are booleans, so this demands that exactly one holds: either the engine
            // is inactive, or something was expected to play. For an insertion while inactive the
            // left side is false and the right side true.
            ASSERT_NE(playing_now == nullptr, playing_other || activates);
            if (playing_now != nullptr)
            {
                EXPECT_EQ(playing_now->project, activates ? project_id : other_project);
            }
            // Subscribers hear of the activation once, with the same changes that a direct request
            // gives. For the other combinations they must not be called at all, not even with an
            // empty value.
            EXPECT_EQ(told, activates ? std::vector<std::optional<AudioEngineChanges>>{playing(project_id)}
                                      : std::vector<std::optional<AudioEngineChanges>>{});
        }
}

TEST(AudioEngineAutoActivate, AFailedActivationIsLoggedAndLeavesTheEngineInactive)
{
    struct Case
    {
        std::string name;
        std::optional<OutputDevice> device;
        bool in_workspace;
        std::string warning;
        std::optional<OutputDeviceError> error;
    };
    // Two ways to fail. A device that can't run is an outcome with changes, and its error stays in
    // the engine's state. A project that can't be found is a refusal, so no device error is set
    // and the warning carries the refusal's text.
    const std::vector<Case> cases = {
        {"the device cannot run", headphones, true, "Failed to start AudioEngine for project " + project_text,
         OutputDeviceError{"The audio output device \u201cHeadphones\u201d isn't connected",
                           OutputDeviceRemedy::use_system_default_device}},
        {"the project is not in the workspace", std::nullopt, false,
         "Failed to auto-activate audio engine: Project not found: " + project_text, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        Projects projects;
        Workspace workspace;
        // In the second case the workspace stays empty, while the change still announces the
        // project as inserted.
        if (c.in_workspace)
            workspace.insert_project(project_id, std::move(projects.open.at(project_id)));
        Engine engine(c.device);
        AudioEngineStore store = backend::audio_engine::make_audio_engine_store(engine.take());
        backend::audio_engine::auto_activate(store, workspace,
                                             WorkspaceChange{WorkspaceChange::ProjectInserted{project_id}});
        EXPECT_EQ(store.read()->state.active(), nullptr);
        // The error can be read from the store afterwards, so it isn't lost in the log; for the
        // missing project it must be empty.
        EXPECT_EQ(store.read()->device_error, c.error);
        const std::vector<std::string> warnings = lines(sink, Level::warn);
        EXPECT_EQ(count(warnings, c.warning), 1u);
        // Together with the count above, this means that the expected line is the only warning:
        // one failure isn't logged at two levels of the call.
        EXPECT_EQ(warnings.size(), 1u);
    }
}

} // namespace audio_engine_audio_engine_sync_test
