/*
 * Sends process snapshots through send_process_updates, and through the sender built by
 * make_process_sender, to recording channels registered per project. The channels keep the texts
 * they were given, which are compared with what write_process_update yields for the same snapshot
 * and instant. A recording log sink stands beside them in the direct tests, so that a silent false
 * can be told from one that is also logged.
 */
#include "bridge/src/process_updates/send_process_updates.h"

#include "backend/tests/support/log_sinks.h"
#include "bridge/src/process_updates/process_update_text.h"
#include "bridge/tests/support/recording_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace process_updates_send_process_updates_test
{

namespace pc = backend::process_conflation;
using backend::protocol::ProjectId;
using bridge::commands::ProcessChannels;
using bridge::process_updates::send_process_updates;
using bridge_test::RecordingChannel;
using Messages = std::vector<std::string>;

const ProjectId project = ProjectId::new_v4();
const ProjectId other_project = ProjectId::new_v4();
const pc::WallInstant now{std::chrono::hours(2)};

// Each call draws new random clip ids, so two snapshots differ even with the same sequence. A test
// that needs the expected text must keep the snapshot it sent and pass that same object to
// text_of.
pc::ProcessSnapshot snapshot(std::uint32_t sequence)
{
    return pc::ProcessSnapshot{
        sequence,
        {pc::ProcessEvent{
            3, corvane::document::ClipId::new_v4(), {}, pc::ProcessEventKind::instance_started}},
        {pc::SnapshotReading{
            pc::ReadingAddress{
                3, corvane::document::ClipId::new_v4(), {}, pc::ReadingKind::loop_count, {}, {}, {}, 0},
            pc::reading::LoopCount{4}}}};
}

// Uses the same now as the sends, since the writer takes the instant as an input. EXPECT_TRUE
// rather than ASSERT_TRUE, because a fatal assertion cannot be used in a function that returns a
// value.
std::string text_of(const pc::ProcessSnapshot& sent)
{
    std::string text;
    EXPECT_TRUE(bridge::process_updates::write_process_update(text, sent, now).ok());
    return text;
}

TEST(SendProcessUpdates, DeliversEachSnapshotAsOneTextToTheProjectsChannel)
{
    // The sink is declared before the ScopedSink that refers to it, so it is destroyed after it.
    backend_test::RecordingSink sink;
    backend_test::ScopedSink installed(sink);
    ProcessChannels channels;
    auto channel = std::make_shared<RecordingChannel>();
    auto others = std::make_shared<RecordingChannel>();
    // Both projects register under the same label, \"window\", so only the project id can keep the
    // updates from reaching the other channel.
    channels.insert(project, "window", channel);
    channels.insert(other_project, "window", others);
    std::string buffer;

    const pc::ProcessSnapshot first = snapshot(1);
    const pc::ProcessSnapshot second = snapshot(2);
    EXPECT_TRUE(send_process_updates(&channels, buffer, project, first, now));
    EXPECT_TRUE(send_process_updates(&channels, buffer, project, second, now));

    EXPECT_EQ(channel->messages(), (Messages{text_of(first), text_of(second)}));
    EXPECT_TRUE(others->messages().empty());
    EXPECT_TRUE(sink.records().empty());
}

TEST(SendProcessUpdates, WhatIsNotDeliveredIsReportedSoAndOnlyARefusedSendIsLogged)
{
    struct Case
    {
        const char* name;
        bool managed;
        bool subscribed;
        bool refuses;
        std::vector<backend_test::LoggedRecord> logged;
    };
    // All three cases return false. Having no registry or no subscriber logs nothing; a channel
    // that refuses gives one warning, whose error field carries the channel's own message.
    const Case cases[] = {
        {"no registry", false, false, false, {}},
        {"no channel for the project", true, false, false, {}},
        {"the window is gone",
         true,
         true,
         true,
         {{base::log::Level::warn,
           "bridge::process_updates",
           "Failed to send process updates",
           {{"error", "the window's channel no longer reaches its page"}}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend_test::RecordingSink sink;
        backend_test::ScopedSink installed(sink);
        ProcessChannels channels;
        auto channel = std::make_shared<RecordingChannel>();
        auto others = std::make_shared<RecordingChannel>();
        channels.insert(other_project, "window", others);
        if (c.subscribed)
            channels.insert(project, "window", channel);
        if (c.refuses)
            channel->refuse("the window's channel no longer reaches its page");
        std::string buffer;

        EXPECT_FALSE(
            send_process_updates(c.managed ? &channels : nullptr, buffer, project, snapshot(1), now));
        EXPECT_TRUE(channel->messages().empty());
        EXPECT_TRUE(others->messages().empty());
        EXPECT_EQ(sink.records(), c.logged);
    }
}

TEST(MakeProcessSender, FindsTheRegistryAmongTheManagedStateAtEachSend)
{
    auto shared = std::make_shared<bridge::platform::AppShared>();
    backend::process_conflation::ProcessSender sender =
        bridge::process_updates::make_process_sender(bridge::platform::AppHandle(shared));
    // The sender is made before any registry is managed, and its first send fails. The same sender
    // succeeds once the registry is there, so it must not hold on to the result of an earlier
    // lookup.
    EXPECT_FALSE(sender(project, snapshot(1)));

    auto channel = std::make_shared<RecordingChannel>();
    ProcessChannels channels;
    channels.insert(project, "window", channel);
    // The registry moves into the managed state, while the test's shared_ptr still reaches the
    // channel to read its messages.
    ASSERT_TRUE(shared->states.manage(std::move(channels)).ok());
    EXPECT_TRUE(sender(project, snapshot(2)));
    ASSERT_EQ(channel->messages().size(), 1u);
    // Only the start of the text is compared, because a random clip id is part of the snapshot.
    EXPECT_TRUE(channel->messages()[0].starts_with(R"({"sequence":2,"events":[{"voice":3,)"));
}

} // namespace process_updates_send_process_updates_test
