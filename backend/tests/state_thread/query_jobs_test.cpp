// The handle's three query paths with a running state thread: a job for most queries, the import listing on
// the asking thread, and the peaks read there after a job has resolved the asset's path; each refusal logged
// once, by the side that answers.

#include "backend/src/state_thread/query_jobs.h"

#include "backend/src/state_thread/state_thread.h"
#include "backend/src/vessik/handle.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/workspace_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace state_thread_query_jobs_test
{

namespace fs = std::filesystem;
namespace answer = backend::protocol::answer;
namespace request = backend::protocol::request;
namespace action = request::project_query;
namespace scope = request::query_scope;
using answer::QueryAnswer;
using answer::QueryError;
using answer::QueryResult;
using backend::vessik::Vessik;
using backend::vessik::VessikHandle;
using backend_test::LoggedRecord;
using backend_test::RunningVessik;
using namespace document_edit_fixture;
using workspace_support::project_id;

VessikHandle handle_of(RunningVessik& running)
{
    return VessikHandle{running.job_sender(), running.run([](Vessik& vessik) { return vessik.peak_cache; })};
}

// A saved project whose kick asset's file holds 48000 frames of 0.5, as its import says, opened as project 1.
void open_project_with_kick(RunningVessik& running, const fs::path& home)
{
    workspace_support::write_project(home, edit_document());
    fs::create_directories(home / "assets" / "assets");
    backend_test::write_float_wav(home / "assets" / "assets" / "kick.wav", {std::vector<float>(48000, 0.5f)});
    const bool opened = running.run(
        [&](Vessik& vessik)
        {
            // The back end's own follower is let go: the check it would start finds that this file is not the
            // one the document imported, and refuses its peaks from then on.
            {
                brenloc::store::Subscription follower = std::move(vessik.workspace_subscription);
            }
            return backend::workspace::mutate_workspace_store(
                       vessik.workspace,
                       {backend::workspace::WorkspaceRequest::OpenProject{home, project_id(1)}},
                       backend::settings::Settings{})
                .ok();
        });
    ASSERT_TRUE(opened);
}

request::Query peaks_query(backend::protocol::ProjectId project, cd::AssetId asset, std::uint32_t channel = 0)
{
    return request::Query{scope::Project{project, action::AudioPeaks{asset, 0, 1000, 2, false, channel}}};
}

// The "Refused query" lines as target and error, in order.
std::vector<std::pair<std::string, std::string>> refusals_logged(const backend_test::RecordingSink& log)
{
    std::vector<std::pair<std::string, std::string>> lines;
    for (const LoggedRecord& record : log.records())
        if (record.message == "Refused query")
        {
            EXPECT_EQ(record.level, base::log::Level::warn);
            EXPECT_EQ(record.fields.size(), 1u);
            lines.emplace_back(record.target, record.fields.empty() ? "" : record.fields[0].second);
        }
    return lines;
}

TEST(QueryJobs, EachPathAnswersAndLogsItsRefusalOnce)
{
    RunningVessik running;
    VessikHandle handle = handle_of(running);
    backend_test::TempDir root;
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);
    open_project_with_kick(running, root.path() / "home");
    const std::string unknown = QueryError{QueryError::UnknownProject{}}.message();
    const struct
    {
        const char* name;
        request::Query query;
        QueryError expected;
        const char* logged_by;
    } cases[] = {
        {"a job",
         {scope::Project{project_id(2), action::Revision{}}},
         {QueryError::UnknownProject{}},
         "vessik"},
        {"the peaks' path job",
         peaks_query(project_id(2), ids::kick_asset),
         {QueryError::UnknownProject{}},
         "vessik::state_thread"},
        {"the peaks' read",
         peaks_query(project_id(1), ids::kick_asset, 1),
         {QueryError::AssetChannelOutOfRange{root.path() / "home" / "assets" / "assets" / "kick.wav", 1, 1}},
         "vessik::state_thread"},
        {"the import listing",
         {scope::Asset{"music/a.wav", request::AssetQuery{request::asset_query::AudioImport{}}}},
         {QueryError::RelativeAssetPath{"music/a.wav"}},
         "vessik::state_thread"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const std::size_t before = refusals_logged(log).size();
        QueryResult result = handle.query(row.query)();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), row.expected) << result.error().message();
        const auto lines = refusals_logged(log);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.back(), (std::pair<std::string, std::string>{row.logged_by, row.expected.message()}));
    }

    QueryResult revision = handle.query({scope::Project{project_id(1), action::Revision{}}})();
    ASSERT_TRUE(revision.ok()) << revision.error().message();
    EXPECT_TRUE(std::holds_alternative<QueryAnswer::Revision>(revision->value));
}

TEST(QueryJobs, AnImportListingIsAnsweredWhileTheStateThreadIsBusy)
{
    // Declared before the state thread, which writes it once released: it must outlive the thread's join.
    std::atomic<bool> long_job_ended = false;
    RunningVessik running;
    VessikHandle handle = handle_of(running);
    backend_test::TempDir folder;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    (void)running.job_sender().send(backend::vessik::Job(
        [released, &long_job_ended](Vessik&)
        {
            // Bounded, so that a listing sent to the state thread fails the test instead of hanging it.
            (void)released.wait_for(std::chrono::seconds(10));
            long_job_ended = true;
        }));

    QueryResult listing = handle.query({scope::Asset{folder.path(), request::AssetQuery{}}})();

    EXPECT_FALSE(long_job_ended);
    release.set_value();
    ASSERT_TRUE(listing.ok()) << listing.error().message();
    EXPECT_TRUE(std::holds_alternative<answer::AudioImportTarget::Folder>(
        std::get<QueryAnswer::AudioImport>(listing->value).import.value));
}

TEST(QueryJobs, PeaksAreReadAfterTheWorkspaceReadEndsAndLaterFromTheCache)
{
    RunningVessik running;
    VessikHandle handle = handle_of(running);
    backend_test::TempDir root;
    backend_test::RecordingSink quiet;
    const backend_test::ScopedSink installed(quiet);
    open_project_with_kick(running, root.path() / "home");
    const std::vector<answer::PeakRange> expected = {{0.5f, 0.5f}, {0.5f, 0.5f}};

    answer::QueryAnswerFunction peaks = handle.query(peaks_query(project_id(1), ids::kick_asset));
    // Queued behind the path job: it holds the state thread while the file is read on this thread, and
    // first changes the Workspace store, which the store refuses (stopping the program) while any read of it
    // is still held.
    std::promise<void> probed;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    (void)running.job_sender().send(backend::vessik::Job(
        [&probed, released](Vessik& vessik)
        {
            (void)vessik.workspace.mutate(
                [](backend::workspace::Workspace&) -> backend::workspace::WorkspaceOutcome
                { return std::optional<backend::workspace::WorkspaceChanges>{}; });
            probed.set_value();
            (void)released.wait_for(std::chrono::seconds(10));
        }));
    probed.get_future().wait();
    QueryResult read = peaks();
    release.set_value();
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(std::get<QueryAnswer::AudioPeaks>(read->value).peaks, expected);

    fs::remove(root.path() / "home" / "assets" / "assets" / "kick.wav");
    QueryResult cached = handle.query(peaks_query(project_id(1), ids::kick_asset))();
    ASSERT_TRUE(cached.ok()) << cached.error().message();
    EXPECT_EQ(std::get<QueryAnswer::AudioPeaks>(cached->value).peaks, expected);
}

} // namespace state_thread_query_jobs_test
