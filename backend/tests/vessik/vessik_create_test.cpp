// Building the back end on a running state thread, end to end on the scripted host with a configuration
// folder of the test's own: the back end's own subscribers come first in every store, a damaged settings file
// is kept and reported, the machine's processor count only sizes the audio loads, and the release order.

#include "backend/src/vessik/vessik.h"

#include "backend/src/vessik/handle.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/config_folder.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vessik_vessik_create_test
{

namespace fs = std::filesystem;
namespace answer = backend::protocol::answer;
namespace request = backend::protocol::request;
namespace scope = request::query_scope;
using backend::settings::SettingsMutation;
using backend::state_thread::StartArguments;
using backend::vessik::JobSender;
using backend::vessik::SpawnedStateThread;
using backend::vessik::Vessik;
using backend_test::file_bytes;
using backend_test::run_job;
using backend_test::ScopedConfigFolder;
using workspace_support::project_id;

// Records its own release under `name`.
class Marker
{
public:
    Marker(std::shared_ptr<std::vector<std::string>> events, std::string name)
        : events_(std::move(events)), name_(std::move(name))
    {
    }
    // A copy would push the same line a second time when it died, so a marker is held by shared
    // pointer and its release is recorded once.
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;
    ~Marker() { events_->push_back(name_ + " released"); }

private:
    std::shared_ptr<std::vector<std::string>> events_;
    std::string name_;
};

// `query` hands back a callable, and calling that yields the answer. A refused query fails the
// test and gives a default view, so a caller's comparison still runs without reading a value that
// is not there.
answer::SettingsView settings_answer(SpawnedStateThread& spawned)
{
    answer::QueryResult answered = spawned.handle.query(request::Query{scope::Settings{}})();
    EXPECT_TRUE(answered.ok());
    if (!answered.ok())
        return {};
    return std::get<answer::QueryAnswer::Settings>(answered->value).settings;
}

// Runs on the state thread, from a job or from the release of a kept object. The assertion leaves
// only this helper, so a refused change marks the test as failed and the caller carries on.
void set_buffer_size(Vessik& vessik, std::uint32_t size)
{
    ASSERT_TRUE(
        vessik.mutate(request::mutation_scope::Settings{{SettingsMutation::SetBufferSize{size}}}).ok());
}

// Proves order through side effects: each listener notes what the back end's own subscriber had
// already done when the listener was told. The same event list then shows the order in which the
// stop lets things go.
TEST(VessikCreate, EveryStoreTellsTheBackEndsOwnSubscriberFirstAndTheStopReleasesInOrder)
{
    const ScopedConfigFolder config;
    backend_test::TempDir root;
    const fs::path home = root.path() / "home";
    workspace_support::write_project(home, workspace_support::small_document("followed"));
    // Touched on the state thread, read here after a job or the join.
    auto events = std::make_shared<std::vector<std::string>>();

    StartArguments arguments = backend_test::test_start_arguments();
    // The closure owns the marker, so the release is recorded when the last copy of the sender is
    // destroyed.
    arguments.process_update_sender = [marker = std::make_shared<Marker>(events, "process-update sender")](
                                          const backend::protocol::ProjectId&,
                                          backend::process_conflation::ProcessSnapshot) { return false; };
    // An optional, so that the test can stop the back end in the middle with `reset()` and look at
    // what is left.
    std::optional<SpawnedStateThread> spawned(backend::vessik::spawn_state_thread(std::move(arguments)));

    // The shell's first job: a listener on each store, kept by the back end.
    const std::vector<std::uint64_t> ids = run_job(
        spawned->handle.job_sender,
        [&, settings_file = config.app_folder() / "settings.json",
         recents_file = config.app_folder() / "recents.json"](Vessik& vessik)
        {
            // The listeners outlive this job and capture by value. Capturing `vessik` itself that
            // way would copy the object it refers to, so they take this pointer instead.
            Vessik* back_end = &vessik;
            brenloc::store::Subscription workspace = vessik.workspace.subscribe(
                [=](const backend::workspace::Workspace&,
                    const std::optional<backend::workspace::WorkspaceChanges>& changes)
                {
                    // A call without a change list is not recorded, so the list holds one entry
                    // for each call that brought changes.
                    if (!changes)
                        return;
                    // The path is compared in canonical form, because that is how the recents list
                    // keeps it.
                    const bool recent =
                        back_end->recents.read()->paths == std::vector<fs::path>{fs::canonical(home)};
                    // The checks' table has its own mutex, which must be held while looking for
                    // the project in `again`.
                    std::lock_guard lock(back_end->running_asset_file_checks->mutex);
                    const bool checking = back_end->running_asset_file_checks->again.contains(project_id(1));
                    events->push_back(std::string("workspace told") + (recent ? ", recents added" : "") +
                                      (checking ? ", check started" : ""));
                });
            brenloc::store::Subscription settings = vessik.settings.subscribe(
                [=](const backend::settings::Settings& value, bool)
                {
                    // The suffix appears only if the bytes on disk already equal the text of the
                    // new value at this moment, which means that the file was written before this
                    // listener was told.
                    events->push_back(std::string("settings told") +
                                      (file_bytes(settings_file) == backend::settings::settings_text(value)
                                           ? ", file written"
                                           : ""));
                });
            brenloc::store::Subscription recents = vessik.recents.subscribe(
                [=](const backend::recents::Recents& value, bool)
                {
                    events->push_back(std::string("recents told") +
                                      (file_bytes(recents_file) == backend::recents::recents_text(value)
                                           ? ", file written"
                                           : ""));
                });
            // This listener does nothing. It is there for its id, which shows whether anyone
            // subscribed to the engine store before it.
            brenloc::store::Subscription engine = vessik.audio_engine.subscribe(
                [=](const backend::audio_engine::AudioEngine&,
                    const std::optional<backend::audio_engine::AudioEngineChanges>&) {});
            // The ids are taken before the loop below moves the subscriptions into the back end's
            // kept objects.
            const std::vector<std::uint64_t> ids = {workspace.id(), settings.id(), recents.id(), engine.id()};
            for (brenloc::store::Subscription* kept : {&workspace, &settings, &recents, &engine})
                vessik.kept_objects.push_back(
                    std::make_shared<brenloc::store::Subscription>(std::move(*kept)));
            // Released after the listeners: a settings change then still reaches the back end's own
            // subscriber, and no listener.
            struct Probe
            {
                Vessik* back_end;
                std::shared_ptr<std::vector<std::string>> events;
                fs::path settings_file;
                // Runs while the back end is letting go of its kept objects. The size 1024 is used
                // nowhere else in this test, so finding it in the file shows that this late change
                // was written and not the earlier 256.
                ~Probe()
                {
                    set_buffer_size(*back_end, 1024);
                    events->push_back(std::string("kept objects released") +
                                      (file_bytes(settings_file).find("1024") != std::string::npos
                                           ? ", settings still written"
                                           : ""));
                }
            };
            // Built in place with `new`, because a temporary probe that was copied or moved would
            // run its destructor here and record a release too early.
            vessik.kept_objects.push_back(std::shared_ptr<Probe>(new Probe{back_end, events, settings_file}));
            return ids;
        });
    // Ids count up from 0 in each store. A 1 means that one subscriber, the back end's own, was
    // there before the listener; the engine store had none, so its listener gets 0.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 1, 1, 0}));

    // Opening a saved project adds it to the recent projects and starts its check, both before the
    // listener hears of the project.
    run_job(spawned->handle.job_sender,
            [&](Vessik& vessik)
            {
                const auto settings = vessik.settings.read();
                ASSERT_TRUE(backend::workspace::mutate_workspace_store(
                                vessik.workspace,
                                {backend::workspace::WorkspaceRequest::OpenProject{home, project_id(1)}},
                                *settings)
                                .ok());
            });
    run_job(spawned->handle.job_sender, [](Vessik& vessik) { set_buffer_size(vessik, 256); });
    // The recents line comes first because the back end adds the folder while it handles the
    // workspace change. That nested change reaches the recents listener before the workspace store
    // gets to its second subscriber.
    EXPECT_EQ(*events, (std::vector<std::string>{"recents told, file written",
                                                 "workspace told, recents added, check started",
                                                 "settings told, file written"}));
    // Cleared so that the comparison after the stop sees only what the stop itself records.
    events->clear();

    // The check ends before the stop, so that it holds no share of what the back end releases.
    std::weak_ptr<backend::asset_file_checks::RunningChecks> running_checks;
    // Each turn asks in a new job, so the state thread stays free between turns for other work. An
    // empty `again` is taken as the end of the check.
    while (run_job(spawned->handle.job_sender,
                   [&](Vessik& vessik)
                   {
                       running_checks = vessik.running_asset_file_checks;
                       std::lock_guard lock(vessik.running_asset_file_checks->mutex);
                       return !vessik.running_asset_file_checks->again.empty();
                   }))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Watched through a weak pointer, and the handle's own share is dropped on the next line.
    // Otherwise that share alone could keep the cache alive and the check at the end would say
    // nothing about the back end.
    const std::weak_ptr<backend::peaks::PeakCacheRegistry> peak_cache = spawned->handle.peak_cache;
    spawned->handle.peak_cache.reset();

    // Stops the state thread and joins it, after which the events can be read here without a lock.
    spawned.reset();
    // No "settings told" line appears although the probe changed a setting, so the listeners were
    // already gone. The sender outlives the kept objects.
    EXPECT_EQ(*events, (std::vector<std::string>{"kept objects released, settings still written",
                                                 "process-update sender released"}));
    EXPECT_TRUE(running_checks.expired());
    EXPECT_TRUE(peak_cache.expired());
}

TEST(VessikCreate, ADamagedSettingsFileIsKeptReportedAndNeverWritten)
{
    const ScopedConfigFolder config;
    const fs::path file = config.app_folder() / "settings.json";
    const std::string damaged = "{\"version\": ";
    backend_test::put_file(file, damaged);
    // The same file is loaded here to get the error to compare with, so the test does not depend
    // on the wording of the parser's message. This happens before the sink is installed and cannot
    // add to the records.
    const auto expected = backend::settings::load_settings(file);
    ASSERT_FALSE(expected.ok());
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);

    SpawnedStateThread spawned = backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
    // Apart from the load error, the view holds the defaults: nothing from the damaged file is
    // used.
    EXPECT_EQ(settings_answer(spawned),
              (answer::SettingsView{{}, std::nullopt, std::nullopt, expected.error().message()}));
    EXPECT_EQ(run_job(spawned.handle.job_sender, [](Vessik& vessik) { return vessik.settings_load_error; }),
              expected.error());

    // Changes apply for the run.
    run_job(spawned.handle.job_sender, [](Vessik& vessik) { set_buffer_size(vessik, 256); });
    // The new size is visible in the answer while the file keeps its damaged bytes, so the user's
    // text is not overwritten by a change made during the run.
    EXPECT_EQ(settings_answer(spawned).buffer_size, std::optional<std::uint32_t>(256));
    EXPECT_EQ(file_bytes(file), damaged);

    // Other levels are left out, since construction also logs at info. One warning in total means
    // that the later settings change added none.
    std::vector<backend_test::LoggedRecord> warnings;
    for (const backend_test::LoggedRecord& record : log.records())
        if (record.level == base::log::Level::warn)
            warnings.push_back(record);
    EXPECT_EQ(warnings, (std::vector<backend_test::LoggedRecord>{
                            {base::log::Level::warn, "vessik", expected.error().message(), {}}}));
}

// One processor is left free when there is more than one: 4 give 3 load threads and 2 give 1. A
// single processor would give 0, so the count is held at 1.
TEST(VessikCreate, StartsWithoutExamplesOnAnyProcessorCountAndLoadsOnOneThreadLessThanItHas)
{
    const struct
    {
        unsigned processors;
        std::uint64_t load_threads;
    } cases[] = {{1, 1}, {2, 1}, {4, 3}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.processors);
        const ScopedConfigFolder config;
        backend_test::RecordingSink log;
        const backend_test::ScopedSink installed(log);
        // The second argument replaces the step that builds the back end on the new thread, which
        // lets the row's processor count stand in for the machine's.
        SpawnedStateThread spawned = backend::vessik::spawn_state_thread(
            backend_test::test_start_arguments(),
            [processors = row.processors](StartArguments arguments, JobSender job_sender)
            { return Vessik::create(std::move(arguments), std::move(job_sender), processors); });

        EXPECT_EQ(run_job(spawned.handle.job_sender, [](Vessik& vessik)
                          { return vessik.audio_engine.read()->runtime->contents().max_load_threads(); }),
                  row.load_threads);
        const answer::QueryResult examples = spawned.handle.query(request::Query{scope::Examples{}})();
        ASSERT_FALSE(examples.ok());
        EXPECT_EQ(examples.error(), (answer::QueryError{answer::QueryError::ExampleList{
                                        "Vessik could not find its resources folder"}}));
        ASSERT_FALSE(log.records().empty());
        EXPECT_EQ(log.records().front(),
                  (backend_test::LoggedRecord{base::log::Level::info, "vessik", "Constructing Vessik", {}}));
    }
}

TEST(VessikCreate, TheRuntimesReportsReachTheBackEndsBufferAndOneDrainJob)
{
    const ScopedConfigFolder config;
    SpawnedStateThread spawned = backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
    // The collectors and the buffer's pointer are copied out in a job, so the test thread can use
    // both later without touching the back end.
    const auto [collectors, buffer] =
        run_job(spawned.handle.job_sender,
                [](Vessik& vessik)
                {
                    audio_runtime::runtime::Subscribers& subscribers =
                        vessik.audio_engine.read()->runtime->shared().subscribers;
                    std::lock_guard lock(subscribers.lock);
                    std::vector<audio_runtime::runtime::UpdateSubscriber> registered;
                    for (const auto& [key, collector] : subscribers.callbacks)
                        registered.push_back(collector);
                    return std::pair(registered, vessik.runtime_updates);
                });
    ASSERT_EQ(collectors.size(), 1u);

    // The state thread held, as the report thread the collector is called on a batch.
    std::promise<void> resume;
    (void)spawned.handle.job_sender.send(
        backend::vessik::Job([held = resume.get_future()](Vessik&) mutable { held.wait(); }));
    collectors[0](7, {audio_runtime::runtime::VoiceEnded{3}});
    {
        // The lock lives only in this block. It must be free again before the state thread
        // resumes, because draining needs the same buffer.
        std::lock_guard lock(buffer->lock);
        ASSERT_TRUE(buffer->content.has_value());
        EXPECT_EQ(buffer->content->requests.size(), 1u);
    }
    resume.set_value();
    // Jobs run in the order they were sent, so when this empty one returns, the drain job queued
    // by the collector has run too.
    run_job(spawned.handle.job_sender, [](Vessik&) {});
    std::lock_guard lock(buffer->lock);
    EXPECT_FALSE(buffer->content.has_value());
}

// The threadsafe style runs the test program afresh for the dying statement instead of only
// forking, which matters in a program that also starts threads. The fast style is put back for the
// tests that follow.
class VessikCreateDeathTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(VessikCreateDeathTest, StopsWithoutAConfigurationFolder)
{
    // A null pointer means that the variable is unset. "config" and "home" are set but relative,
    // and count as no folder at all.
    const struct
    {
        const char* name;
        const char* xdg_config_home;
        const char* home;
    } cases[] = {{"neither set", nullptr, nullptr}, {"neither absolute", "config", "home"}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const auto build = [&]
        {
            // The environment is changed inside the statement that dies, so the changes stay in
            // the child process and do not reach other tests.
            for (const auto& [name, value] :
                 {std::pair{"XDG_CONFIG_HOME", row.xdg_config_home}, std::pair{"HOME", row.home}})
                if (value == nullptr)
                    ::unsetenv(name);
                else
                    ::setenv(name, value, 1);
            auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
            (void)Vessik::create(backend_test::test_start_arguments(), std::move(sender));
        };
        EXPECT_DEATH(build(),
                     vessik_testing::stop_pattern("Neither XDG_CONFIG_HOME nor HOME names an absolute "
                                                  "folder for the application's settings"));
    }
}

} // namespace vessik_vessik_create_test
