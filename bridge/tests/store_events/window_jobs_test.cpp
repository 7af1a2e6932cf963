// The focus and close jobs run by a real back end on its state thread: the focus recorded in the workspace
// and a check of the asset files asked for on every focus, a project removed on close, and nothing done for a
// project that is gone already.

#include "bridge/src/store_events/window_jobs.h"

#include "backend/src/vessik/vessik.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/workspace/workspace_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace store_events_window_jobs_test
{

using backend::protocol::ProjectId;
using backend::vessik::Vessik;
using backend::workspace::WorkspaceRequest;
using workspace_support::project_id;

std::atomic<int> threads_asked{0};

// Counts the check threads asked for and starts none, so that every check ends at once and the next focus
// asks for a thread of its own.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    threads_asked.fetch_add(1, std::memory_order_relaxed);
    return EAGAIN;
}

class WindowJobs : public testing::Test
{
protected:
    WindowJobs()
    {
        threads_asked = 0;
        for (const ProjectId& id : {first, second})
            vessik.run(
                [id](Vessik& v)
                {
                    auto added = backend::workspace::mutate_workspace_store(
                        v.workspace, {WorkspaceRequest::NewProject{id}}, *v.settings.read());
                    ASSERT_TRUE(added.ok());
                });
        // Each new project's own check, which the back end started, ends before the test asks for one.
        wait_for_checks();
    }

    // Runs the job, then waits until no check thread the back end started of its own runs for the project,
    // so that the next job's check is not folded into it.
    void run(backend::vessik::Job job)
    {
        (void)vessik.job_sender().send(std::move(job));
        wait_for_checks();
    }
    void wait_for_checks()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (vessik.run(
            [](Vessik& v)
            {
                std::lock_guard lock(v.running_asset_file_checks->mutex);
                return !v.running_asset_file_checks->again.empty();
            }))
        {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a check that never ends";
            std::this_thread::yield();
        }
    }
    std::optional<ProjectId> focus()
    {
        return vessik.run([](Vessik& v) { return v.workspace.read()->focus(); });
    }
    std::vector<bool> open()
    {
        return vessik.run(
            [this](Vessik& v)
            {
                const auto workspace = v.workspace.read();
                return std::vector<bool>{workspace->find(first) != nullptr,
                                         workspace->find(second) != nullptr};
            });
    }

    // Written on the state thread while the test thread waits for its job.
    int workspace_changes = 0;
    const ProjectId first = project_id(1);
    const ProjectId second = project_id(2);
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed{sink};
    backend_test::RunningVessik vessik;
};

TEST_F(WindowJobs, EveryFocusRecordsTheProjectAndChecksItsFiles)
{
    ASSERT_EQ(focus(), first);
    const int before = threads_asked;
    run(bridge::store_events::focus_recheck_job(second, &refuse_thread));
    EXPECT_EQ(focus(), second);
    EXPECT_EQ(threads_asked - before, 1);
    // The second focus changes nothing in the workspace, but the files are checked again.
    run(bridge::store_events::focus_recheck_job(second, &refuse_thread));
    EXPECT_EQ(focus(), second);
    EXPECT_EQ(threads_asked - before, 2);
}

TEST_F(WindowJobs, CloseRemovesAnOpenProjectAndLeavesAGoneOneAlone)
{
    vessik.run(
        [this](Vessik& v)
        {
            v.kept_objects.push_back(std::make_shared<brenloc::store::Subscription>(v.workspace.subscribe(
                [this](const auto&, const auto& changes) { workspace_changes += changes.has_value(); })));
        });
    run(bridge::store_events::close_window_project_job(first));
    EXPECT_EQ(open(), (std::vector{false, true}));
    EXPECT_EQ(workspace_changes, 1);
    // The window of a removed project is destroyed after the project went: its close job finds nothing to do,
    // and asks the workspace for nothing, so no refusal is logged.
    const std::size_t lines = sink.records().size();
    run(bridge::store_events::close_window_project_job(first));
    EXPECT_EQ(open(), (std::vector{false, true}));
    EXPECT_EQ(workspace_changes, 1);
    EXPECT_EQ(sink.records().size(), lines);
}

} // namespace store_events_window_jobs_test
