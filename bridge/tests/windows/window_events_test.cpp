#include "bridge/src/windows/window_events.h"

#include "backend/src/vessik/handle.h"
#include "backend/src/vessik/vessik.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/stop_pattern.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/tests/support/recording_channel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace windows_window_events_test
{

using backend::protocol::ProjectId;
using backend::vessik::Job;
using backend::vessik::Vessik;
using backend::vessik::VessikHandle;
using bridge::commands::ProcessChannels;
using bridge::platform::AppHandle;
using bridge::platform::AppShared;
using bridge::platform::WindowEvent;
using bridge::windows::on_window_event;
using bridge::windows::WindowJobs;
using workspace_support::project_id;

const WindowEvent destroyed{WindowEvent::Kind::destroyed, false};
const WindowEvent focus_gained{WindowEvent::Kind::focus_changed, true};
const WindowEvent focus_lost{WindowEvent::Kind::focus_changed, false};

// An application without a display, its managed state registered as set-up registers it, over a back end on
// its state thread.
class WindowEvents : public testing::Test
{
protected:
    WindowEvents()
    {
        EXPECT_TRUE(shared->states.manage(VessikHandle{vessik.job_sender(), nullptr}).ok());
        EXPECT_TRUE(shared->states.manage(ProcessChannels()).ok());
    }

    // Jobs that record, when they run, which project they were made for.
    WindowJobs recording_jobs()
    {
        const auto job = [this](std::string kind)
        {
            return [this, kind](ProjectId project)
            {
                return Job([this, kind, project](Vessik&)
                           { ran.push_back(kind + " " + std::to_string(project.uuid.bytes()[0])); });
            };
        };
        return {job("close"), job("focus")};
    }

    // What the jobs sent so far recorded: a job queued after them has run once this returns.
    std::vector<std::string> jobs_run()
    {
        vessik.run([](Vessik&) {});
        return ran;
    }

    ProcessChannels& channels() { return *app.state<ProcessChannels>(); }

    backend_test::RunningVessik vessik;
    std::shared_ptr<AppShared> shared = std::make_shared<AppShared>();
    AppHandle app{shared};
    // Written by the state thread, read by the test once a later job has run.
    std::vector<std::string> ran;
};

TEST_F(WindowEvents, ProjectWindowsCloseTheirProjectOrRecheckItAndEveryWindowDropsItsSubscriptions)
{
    const std::string hyphenated = project_id(1).to_string();
    std::string simple = hyphenated;
    std::erase(simple, '-');
    std::string upper = hyphenated;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case
    {
        std::string name;
        std::string label;
        // The window that subscribed project 1's updates, if any.
        std::optional<std::string> subscriber;
        std::vector<WindowEvent> events;
        std::vector<std::string> jobs;
        // Whether project 1 keeps its process-update channel.
        bool keeps_channel;
    };
    const Case cases[] = {
        {"destroyed with a channel", hyphenated, hyphenated, {destroyed}, {"close 1"}, false},
        {"destroyed without a channel", hyphenated, std::nullopt, {destroyed}, {"close 1"}, false},
        {"subscribed from another window", hyphenated, "settings", {destroyed}, {"close 1"}, false},
        {"focus gained twice",
         hyphenated,
         hyphenated,
         {focus_gained, focus_gained},
         {"focus 1", "focus 1"},
         true},
        {"focus lost", hyphenated, hyphenated, {focus_lost}, {}, true},
        {"32 digits", simple, hyphenated, {destroyed}, {"close 1"}, false},
        {"braced", "{" + hyphenated + "}", hyphenated, {focus_gained}, {"focus 1"}, true},
        {"urn", "urn:uuid:" + hyphenated, hyphenated, {destroyed}, {"close 1"}, false},
        {"upper case", upper, hyphenated, {destroyed}, {"close 1"}, false},
        {"not a project window", "settings", hyphenated, {destroyed, focus_gained}, {}, true},
        {"another window that subscribed", "settings", "settings", {destroyed}, {}, false},
        {"another window that subscribed, focused", "settings", "settings", {focus_gained}, {}, true},
        {"a uuid with more after it", hyphenated + "0", hyphenated, {destroyed}, {}, true},
        {"subscribed by a uuid with more after it",
         hyphenated + "0",
         hyphenated + "0",
         {destroyed},
         {},
         false},
    };
    // Another project's channel, which no event here concerns.
    auto other = std::make_shared<bridge_test::RecordingChannel>();
    channels().insert(project_id(2), project_id(2).to_string(), other);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ran.clear();
        std::weak_ptr<bridge_test::RecordingChannel> released;
        if (c.subscriber)
        {
            auto channel = std::make_shared<bridge_test::RecordingChannel>();
            released = channel;
            channels().insert(project_id(1), *c.subscriber, std::move(channel));
        }
        for (const WindowEvent& event : c.events)
            on_window_event(app, c.label, event, recording_jobs());
        EXPECT_EQ(jobs_run(), c.jobs);
        const bool kept = c.subscriber && c.keeps_channel;
        EXPECT_EQ(channels().find(project_id(1)) != nullptr, kept);
        // A removed channel is released, not kept alive elsewhere.
        EXPECT_EQ(released.expired(), !kept);
        EXPECT_EQ(channels().find(project_id(2)), other);
        channels().remove(project_id(1));
    }
}

TEST_F(WindowEvents, TheStoreEventsJobsCloseTheProjectAndRecordItsFocus)
{
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed(sink);
    for (const ProjectId& id : {project_id(1), project_id(2)})
        vessik.run(
            [id](Vessik& v)
            {
                auto added = backend::workspace::mutate_workspace_store(
                    v.workspace, {backend::workspace::WorkspaceRequest::NewProject{id}}, *v.settings.read());
                ASSERT_TRUE(added.ok());
            });
    // The first project inserted has the focus; the second gains it with its window.
    on_window_event(app, project_id(2).to_string(), focus_gained);
    EXPECT_EQ(vessik.run([](Vessik& v) { return v.workspace.read()->focus(); }), project_id(2));
    on_window_event(app, project_id(1).to_string(), destroyed);
    EXPECT_EQ(vessik.run([](Vessik& v) { return v.workspace.read()->find(project_id(1)) != nullptr; }),
              false);
    // The focus job's check of the project's files runs on a thread of its own: it ends before the back end.
    while (vessik.run(
        [](Vessik& v)
        {
            std::lock_guard lock(v.running_asset_file_checks->mutex);
            return !v.running_asset_file_checks->again.empty();
        }))
        std::this_thread::yield();
}

TEST(WindowEventsAfterTheStateThread, ReleaseTheirJobsSilently)
{
    auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    {
        auto stopped = std::move(receiver);
    }
    auto shared = std::make_shared<AppShared>();
    ASSERT_TRUE(shared->states.manage(VessikHandle{std::move(sender), nullptr}).ok());
    ASSERT_TRUE(shared->states.manage(ProcessChannels()).ok());
    shared->states.state<ProcessChannels>()->insert(project_id(1), project_id(1).to_string(),
                                                    std::make_shared<bridge_test::RecordingChannel>());
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed(sink);
    bool ran = false;
    const WindowJobs jobs{[&](ProjectId) { return Job([&](Vessik&) { ran = true; }); },
                          [&](ProjectId) { return Job([&](Vessik&) { ran = true; }); }};
    const AppHandle app(shared);
    on_window_event(app, project_id(1).to_string(), focus_gained, jobs);
    on_window_event(app, project_id(1).to_string(), destroyed, jobs);
    EXPECT_FALSE(ran);
    EXPECT_EQ(shared->states.state<ProcessChannels>()->find(project_id(1)), nullptr);
    EXPECT_TRUE(sink.records().empty());
}

TEST(WindowEventsDeathTest, StopWithoutTheStateSetUpRegisters)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string project = project_id(1).to_string();
    struct Case
    {
        const char* name;
        bool channels;
        bool handle;
        WindowEvent event;
        std::string_view message;
    };
    const Case cases[] = {
        {"no process channels", false, true, destroyed, bridge::windows::text::no_process_channels},
        {"no handle, destroyed", true, false, destroyed, bridge::windows::text::no_vessik_handle},
        {"no handle, focused", true, false, focus_gained, bridge::windows::text::no_vessik_handle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto shared = std::make_shared<AppShared>();
        auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
        if (c.channels)
        {
            ASSERT_TRUE(shared->states.manage(ProcessChannels()).ok());
        }
        if (c.handle)
        {
            ASSERT_TRUE(shared->states.manage(VessikHandle{std::move(sender), nullptr}).ok());
        }
        EXPECT_DEATH(on_window_event(AppHandle(shared), project, c.event),
                     vessik_testing::stop_pattern(c.message));
    }
    GTEST_FLAG_SET(death_test_style, "fast");
}

} // namespace windows_window_events_test
