#include "bridge/src/windows/window_events.h"

#include "backend/src/vessik/handle.h"
#include "backend/tests/workspace/workspace_support.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/tests/support/recording_channel.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

namespace window_window_events_test
{

using backend::vessik::JobMessage;
using bridge::platform::Window;
using bridge_window_tests::run_until;
using workspace_support::project_id;

using bridge_window_tests::WindowTest;

TEST_F(WindowTest, RegisteredWindowEventsCloseTheProjectAndDropTheSubscriptionsOfADestroyedWindow)
{
    auto [sender, receiver] = backend::state_thread::make_channel<JobMessage>();
    auto marker = sender;
    ASSERT_TRUE(app_->manage(backend::vessik::VessikHandle{std::move(sender), nullptr}).ok());
    ASSERT_TRUE(app_->manage(bridge::commands::ProcessChannels()).ok());
    bridge::windows::register_window_events(*app_);
    // The jobs queued up to now: each stop message sent here ends a count.
    const auto jobs_queued = [&]
    {
        static_cast<void>(marker.send(std::nullopt));
        int jobs = 0;
        for (std::optional<JobMessage> message = receiver.receive(); message && message->has_value();
             message = receiver.receive())
            ++jobs;
        return jobs;
    };

    Window settings = open("settings");
    Window project = open(project_id(1).to_string());
    project.present();
    ASSERT_TRUE(run_until([&] { return project.is_focused(); }));
    // Gaining the focus queued a recheck each time, however often the focus passed as the windows mapped.
    EXPECT_GE(jobs_queued(), 1);

    auto& channels = *app_->state<bridge::commands::ProcessChannels>();
    channels.insert(project_id(1), project.label(), std::make_shared<bridge_test::RecordingChannel>());
    channels.insert(project_id(2), settings.label(), std::make_shared<bridge_test::RecordingChannel>());
    project.destroy();
    ASSERT_TRUE(run_until([&] { return !project.alive(); }));
    EXPECT_EQ(channels.find(project_id(1)), nullptr);
    EXPECT_EQ(jobs_queued(), 1);
    // Another window's subscription goes with that window, and closes no project.
    EXPECT_NE(channels.find(project_id(2)), nullptr);
    settings.destroy();
    ASSERT_TRUE(run_until([&] { return !settings.alive(); }));
    EXPECT_EQ(channels.find(project_id(2)), nullptr);
    EXPECT_EQ(jobs_queued(), 0);
}

} // namespace window_window_events_test
