// The output-device watcher against a running state thread and the real engine on the scripted host, with a
// watch interval of milliseconds.

#include "backend/src/vessik/device_watcher.h"

#include "backend/src/audio_engine/audio_engine_store.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace vessik_device_watcher_test
{

using namespace backend::audio_engine;
using audio_engine_support::Engine;
using audio_engine_support::project_id;
using audio_engine_support::project_text;
using audio_engine_support::project_with;
using backend::state_thread::make_channel;
using backend::vessik::device_watch_loop;
using backend::vessik::follow_device_job;
using backend::vessik::JobMessage;
using backend::vessik::spawn_device_watcher;
using backend::vessik::Vessik;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using base::log::Level;

constexpr std::chrono::milliseconds interval{2};

// Polls `done` until it holds or ten seconds pass; whether it holds.
bool eventually(const std::function<bool()>& done)
{
    // The steady clock keeps a change of the system time from stretching or cutting the wait.
    // `done` is tested before the deadline, so it is asked at least once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::size_t count_lines(const RecordingSink& sink, Level level, const std::string& message)
{
    std::size_t found = 0;
    for (const backend_test::LoggedRecord& record : sink.records())
        if (record.level == level && record.target == "vessik::audio_engine" && record.message == message)
            ++found;
    return found;
}

const std::string restarting =
    "The output device's configuration changed; restarting the audio loop to follow it";

// A running back end whose engine plays the test project on the scripted host (or plays nothing), told
// restarts counted, and a watcher loop whose jobs pass through a counting relay to the state thread.
class Watching : public testing::Test
{
protected:
    explicit Watching(std::uint32_t buffer_size = 0) : engine(std::nullopt, buffer_size) {}
    // A failed ASSERT can leave a test early with both threads running. Destroying a joinable
    // std::thread ends the process, so they are joined here, while the members they use still
    // exist.
    ~Watching() override { stop_watcher(); }

    // Starts the test project on the engine, opens it in the back end and hands the engine to its store.
    void play()
    {
        // Activated on the test's own thread first; from hand_over() on, the playing engine lives
        // in the back end's store.
        ASSERT_EQ(engine->activate(project_id, project_with(source, &build), std::nullopt),
                  ActivateOutcome::started);
        hand_over(true);
    }
    // Moves the engine into the back end's store and subscribes the counters, all through
    // vessik.run. `engine.take()` is evaluated on the caller's thread, as the lambda is built. The
    // `engine` member stays usable for its scripted host.
    void hand_over(bool open_project)
    {
        vessik.run(
            [this, open_project, taken = engine.take()](Vessik& v) mutable
            {
                // A restart needs the project in the workspace; without it the restart is refused
                // with "Project not found", as the last part of the follow-job test shows.
                if (open_project)
                    (void)v.workspace.mutate(
                        [&](backend::workspace::Workspace& workspace)
                        {
                            workspace.insert_project(project_id, project_with(source, &build));
                            return backend::workspace::WorkspaceOutcome(
                                std::optional<backend::workspace::WorkspaceChanges>());
                        });
                (void)v.audio_engine.mutate(
                    [&](AudioEngine& kept)
                    {
                        kept = std::move(taken);
                        return AudioEngineOutcome(std::optional<AudioEngineChanges>());
                    });
                // Subscribed after the engine is in place, so the hand-over is not counted and
                // `told` starts from 0. The back end keeps the subscription, since dropping it
                // would end the notifications.
                v.kept_objects.push_back(
                    std::make_shared<brenloc::store::Subscription>(v.audio_engine.subscribe(
                        [this](const AudioEngine&, const std::optional<AudioEngineChanges>& changes)
                        {
                            if (!changes)
                                return;
                            ++told;
                            for (const AudioEngineChange& change : *changes)
                                if (std::holds_alternative<AudioEngineChange::ActiveProjectChanged>(
                                        change.value))
                                    ++active_project_told;
                        })));
            });
    }
    // Gives 0 when nothing plays. The read goes through vessik.run, so it does not race the state
    // thread.
    LoopRunId run_id()
    {
        return vessik.run(
            [](Vessik& v)
            {
                const auto engine_read = v.audio_engine.read();
                return engine_read->state.active() ? engine_read->state.active()->run_id : LoopRunId{0};
            });
    }

    // Puts a relay between the watcher and the state thread: the watcher sends into a channel of
    // its own, and the relay passes each job on and counts it. Each end of that channel is moved
    // into the thread that uses it, so it goes when that thread is done with it.
    void start_watcher()
    {
        auto [relay_sender, relay_receiver] = make_channel<JobMessage>();
        relay = std::thread(
            [this, receiver = std::move(relay_receiver)]() mutable
            {
                while (std::optional<JobMessage> job = receiver.receive())
                {
                    // `closing` is looked at after a job has come in, so the relay ends at the
                    // watcher's next poll rather than at once.
                    if (closing)
                        return; // the job and the channel go here, as when the state thread stops
                    (void)vessik.job_sender().send(std::move(*job));
                    // Counted after the send, so a job that a test sees counted has already been
                    // handed on.
                    ++jobs;
                }
            });
        watcher = std::thread([this, sender = std::move(relay_sender)]() mutable
                              { device_watch_loop(std::move(sender), engine.host(), interval); });
    }
    // Waits until `n` more jobs went through.
    void let_jobs_through(std::size_t n)
    {
        // Counts from the present value: called at 7 with `n` 10, it waits for 17. This keeps it
        // usable after the watcher was started again, as `jobs` is not reset.
        const std::size_t until = jobs + n;
        ASSERT_TRUE(eventually([&] { return jobs >= until; }));
    }
    void stop_watcher()
    {
        if (!relay.joinable())
            return;
        // The relay takes one more job, drops it together with its receiver and returns; with the
        // channel gone the watcher's loop ends too, so both joins come back.
        closing = true;
        relay.join();
        watcher.join();
    }

    // Members are destroyed in reverse order, so the project and the build, whose address goes
    // into project_with, outlive `engine` and `vessik`.
    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build(
        {audio_runtime::testing::ClipPlan{audio_runtime::testing::named_clip("silent")}});
    std::atomic<std::size_t> jobs{0};
    std::atomic<std::size_t> told{0};
    std::atomic<std::size_t> active_project_told{0};
    std::atomic<bool> closing{false};
    Engine engine;
    backend_test::RunningVessik vessik;
    // After the back end's construction, which logs its own line.
    RecordingSink sink;
    ScopedSink scoped{sink};
    std::thread relay;
    std::thread watcher;
};

TEST_F(Watching, WithNothingPlayingEachPollIsOneJobAndChangesNothing)
{
    hand_over(false);
    const auto started = std::chrono::steady_clock::now();
    start_watcher();
    let_jobs_through(20);
    stop_watcher();
    // Dividing durations gives a whole number: 50 ms over 2 ms allows 25 jobs, and the one added
    // covers a first poll made without waiting. The clock starts before the watcher and is read
    // after it has ended, so the bound cannot come out too tight.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Two jobs per poll would pass this bound; polls never come faster than the interval.
    EXPECT_LE(jobs.load(), static_cast<std::size_t>(elapsed / interval) + 1);
    EXPECT_EQ(told.load(), 0u);
    EXPECT_EQ(run_id(), 0u);
    EXPECT_TRUE(sink.records().empty());
}

TEST_F(Watching, ARateMoveRestartsTheLoopOnceAtTheNewRate)
{
    play();
    const LoopRunId first = run_id();
    // The device's rate changes while the stream goes on at the old one, and nothing in the test
    // announces it; a poll has to find it.
    engine.host().edit_script([](parvo::host::FakeHostScript& script)
                              { script.devices[0].default_config->sample_rate = 44100; });
    start_watcher();
    ASSERT_TRUE(eventually([&] { return active_project_told >= 1; }));
    // Ten more jobs after the restart give a second one the chance to happen; the counts of 1
    // below then mean once, and not merely once so far.
    let_jobs_through(10);
    stop_watcher();

    EXPECT_EQ(active_project_told.load(), 1u);
    EXPECT_NE(run_id(), first);
    EXPECT_EQ(
        vessik.run([](Vessik& v) { return v.audio_engine.read()->runtime->audio_loop().sample_rate(); }),
        std::optional<std::uint32_t>(44100));
    EXPECT_EQ(
        count_lines(sink, Level::info, "The output device moved to 44100 Hz without the driver saying so"),
        1u);
    EXPECT_EQ(count_lines(sink, Level::info, restarting), 1u);
}

TEST_F(Watching, AnUnchangedOrUnreadableDeviceChangesNothing)
{
    struct Case
    {
        std::string name;
        std::function<void(parvo::host::FakeHostScript&)> edit;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](parvo::host::FakeHostScript&) {}},
        {"unreadable configuration",
         [](parvo::host::FakeHostScript& s) { s.devices[0].default_config.reset(); }},
    };
    play();
    const LoopRunId first = run_id();
    // The activation's own lines.
    const std::vector<backend_test::LoggedRecord> logged = sink.records();
    // The edits add up on one host, so the unchanged row has to come first.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.host().edit_script(c.edit);
        start_watcher();
        let_jobs_through(10);
        stop_watcher();
        // Left true, it would make the next round's relay quit on its first job, and
        // let_jobs_through would time out.
        closing = false;
        EXPECT_EQ(told.load(), 0u);
        EXPECT_EQ(run_id(), first);
        EXPECT_EQ(sink.records(), logged);
    }
}

class WatchingAFixedBuffer : public Watching
{
protected:
    WatchingAFixedBuffer() : Watching(256) {}
};

TEST_F(WatchingAFixedBuffer, AMovedBufferRestartsTheLoopOnce)
{
    // The stream reports 512 frames where 256 were asked; the restarted stream reports what was asked.
    engine.host().script().devices[0].reported_buffer_size = 512;
    play();
    const LoopRunId first = run_id();
    // Changed once the first stream plays, so that run keeps 512 against the 256 asked for, while
    // the restarted one opens at 256. Left at 512, the restarted stream would differ again and the
    // count of 1 could not be relied on.
    engine.host().edit_script([](parvo::host::FakeHostScript& script)
                              { script.devices[0].reported_buffer_size = 256; });
    start_watcher();
    ASSERT_TRUE(eventually([&] { return active_project_told >= 1; }));
    let_jobs_through(10);
    stop_watcher();

    EXPECT_EQ(active_project_told.load(), 1u);
    EXPECT_NE(run_id(), first);
    EXPECT_EQ(
        count_lines(sink, Level::info, "The output stream's buffer size moved without the driver saying so"),
        1u);
    EXPECT_EQ(count_lines(sink, Level::info, restarting), 1u);
}

// No watcher runs here: the jobs are sent by hand, so the test decides which run each one names.
// Calling run_id() after a send relies on the job having been carried out before the read.
TEST_F(Watching, AFollowJobRestartsOnlyTheCurrentRun)
{
    play();
    const LoopRunId first = run_id();

    (void)vessik.job_sender().send(follow_device_job(first));
    const LoopRunId second = run_id();
    EXPECT_NE(second, first);
    EXPECT_EQ(active_project_told.load(), 1u);

    // A report that crossed that restart.
    (void)vessik.job_sender().send(follow_device_job(first));
    // `first` no longer names the active run, so the job restarts nothing and no subscriber is
    // told; otherwise one device change could restart the loop twice.
    EXPECT_EQ(run_id(), second);
    EXPECT_EQ(active_project_told.load(), 1u);
    EXPECT_EQ(told.load(), 1u);

    // The playing project closed under the engine, the back end's own workspace follower let go so that the
    // engine does not hear of it: the restart is refused and logged.
    vessik.run(
        [](Vessik& v)
        {
            {
                // Moved into a local of an inner block, so that it is destroyed before the project
                // is closed.
                brenloc::store::Subscription follower = std::move(v.workspace_subscription);
            }
            ASSERT_TRUE(backend::workspace::mutate_workspace_store(
                            v.workspace, {backend::workspace::WorkspaceRequest::CloseProject{project_id}}, {})
                            .ok());
        });
    (void)vessik.job_sender().send(follow_device_job(second));
    EXPECT_EQ(run_id(), second);
    const std::vector<backend_test::LoggedRecord> warnings = [&]
    {
        std::vector<backend_test::LoggedRecord> out;
        for (const auto& record : sink.records())
            if (record.level == Level::warn)
                out.push_back(record);
        return out;
    }();
    EXPECT_EQ(warnings,
              (std::vector<backend_test::LoggedRecord>{{Level::warn,
                                                        "vessik::audio_engine",
                                                        "Failed to follow the output device",
                                                        {{"error", "Project not found: " + project_text}}}}));
}

TEST(DeviceWatchLoop, StoppingTheStateThreadEndsTheLoop)
{
    parvo::host::FakeHost host(parvo::host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt});
    std::atomic<bool> ended{false};
    // In an optional, so that the back end can be destroyed while the loop's thread still runs.
    std::optional<backend_test::RunningVessik> running(std::in_place);
    std::thread thread(
        [&, sender = running->job_sender()]() mutable
        {
            device_watch_loop(std::move(sender), host, interval);
            ended = true;
        });
    std::this_thread::sleep_for(interval * 10);
    EXPECT_FALSE(ended.load());
    running.reset();
    // Taken after the reset returns, so the time the back end needs to shut down is not charged to
    // the loop.
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(eventually([&] { return ended.load(); }));
    // Joined before `host` and `ended`, which the thread uses by reference, go out of scope.
    thread.join();
    // One interval, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
}

// The names of this process's threads.
std::vector<std::string> thread_names()
{
    std::vector<std::string> names;
    // On Linux each thread has a directory here, with its name in `comm`. A thread that ends
    // between the listing and the read gives an empty name, which does not match the one looked
    // for.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

TEST(DeviceWatcherSpawn, TheThreadPollsUnderItsNameAndEndsWithTheChannelSharingTheHost)
{
    // The watchers of back ends that earlier tests built end at their next poll.
    const auto watchers = []
    {
        const std::vector<std::string> names = thread_names();
        return std::count(names.begin(), names.end(), "device-watch");
    };
    // Waits for zero first, so that the count of 1 below is this test's own thread.
    ASSERT_TRUE(eventually([&] { return watchers() == 0; }));
    auto host = std::make_shared<parvo::host::FakeHost>(
        parvo::host::FakeHostScript{{parvo_test::speakers()}, 0, std::nullopt});
    std::optional<backend::vessik::JobReceiver> receiver;
    {
        auto [sender, job_receiver] = make_channel<JobMessage>();
        receiver.emplace(std::move(job_receiver));
        ASSERT_TRUE(spawn_device_watcher(sender, host, interval));
    }
    std::optional<JobMessage> poll = receiver->receive();
    ASSERT_TRUE(poll && *poll);
    EXPECT_EQ(watchers(), 1);
    EXPECT_GE(host.use_count(), 2);

    // The poll released unanswered and the channel gone: the thread ends and lets go of the host.
    poll.reset();
    receiver.reset();
    EXPECT_TRUE(eventually([&] { return host.use_count() == 1; }));
}

TEST(DeviceWatcherSpawn, AThreadThatCannotStartIsLoggedAndLeavesNoWatcher)
{
    RecordingSink sink;
    ScopedSink scoped(sink);
    auto [sender, receiver] = make_channel<JobMessage>();
    auto host = std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{});
    // The last argument takes the place of pthread_create. It returns the error number, as
    // pthread_create does, and starts nothing, so no thread is left to hold the host.
    const bool started = spawn_device_watcher(sender, host, interval,
                                              [](pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
                                              { return EAGAIN; });
    EXPECT_FALSE(started);
    EXPECT_EQ(host.use_count(), 1);
    EXPECT_EQ(sink.records(),
              (std::vector<backend_test::LoggedRecord>{
                  {Level::warn,
                   "vessik::audio_engine",
                   "Could not start watching the output device: " + std::system_category().message(EAGAIN),
                   {}}}));
}

} // namespace vessik_device_watcher_test
