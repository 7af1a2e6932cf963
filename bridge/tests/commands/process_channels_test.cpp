#include "bridge/src/commands/process_channels.h"

#include "bridge/tests/support/recording_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace commands_process_channels_test
{

using bridge::commands::ProcessChannels;
using bridge_test::RecordingChannel;
using Messages = std::vector<std::string>;

TEST(ProcessChannels, SendsToTheLatestChannelOfEachProjectAndReleasesTheReplacedOne)
{
    ProcessChannels channels;
    const auto project = backend::protocol::ProjectId::new_v4();
    const auto other = backend::protocol::ProjectId::new_v4();
    auto first = std::make_shared<RecordingChannel>();
    auto second = std::make_shared<RecordingChannel>();
    auto others = std::make_shared<RecordingChannel>();
    const std::weak_ptr<RecordingChannel> first_held = first;

    channels.insert(project, "a", first);
    channels.insert(other, "b", others);
    ASSERT_TRUE(channels.send(project, "1").ok());
    channels.insert(project, "c", second);
    first.reset();
    EXPECT_TRUE(first_held.expired());
    ASSERT_TRUE(channels.send(project, "2").ok());
    ASSERT_TRUE(channels.send(other, "3").ok());

    EXPECT_EQ(second->messages(), Messages{"2"});
    EXPECT_EQ(others->messages(), Messages{"3"});
    EXPECT_EQ(channels.find(project), second);
}

TEST(ProcessChannels, RefusesASendWithoutAChannelOrThatTheChannelRefuses)
{
    ProcessChannels channels;
    const auto project = backend::protocol::ProjectId::new_v4();
    auto channel = std::make_shared<RecordingChannel>();
    const std::weak_ptr<RecordingChannel> held = channel;

    auto unsubscribed = channels.send(project, "1");
    ASSERT_FALSE(unsubscribed.ok());
    EXPECT_EQ(unsubscribed.error().message, bridge::commands::text::no_process_channel);

    channels.insert(project, "a", channel);
    channel->refuse("gone");
    auto refused = channels.send(project, "2");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "gone");

    channel.reset();
    channels.remove(project);
    EXPECT_TRUE(held.expired());
    EXPECT_EQ(channels.find(project), nullptr);
    channels.remove(project);
}

TEST(ProcessChannels, AWindowsEndReleasesEveryChannelItSubscribedAndOnlyThose)
{
    ProcessChannels channels;
    const auto first = backend::protocol::ProjectId::new_v4();
    const auto second = backend::protocol::ProjectId::new_v4();
    const auto third = backend::protocol::ProjectId::new_v4();
    auto kept = std::make_shared<RecordingChannel>();
    std::vector<std::weak_ptr<RecordingChannel>> released;
    for (const auto& project : {first, second})
    {
        auto channel = std::make_shared<RecordingChannel>();
        released.push_back(channel);
        channels.insert(project, "settings", std::move(channel));
    }
    channels.insert(third, "settings-2", kept);
    // A project subscribed again from another window leaves the first window's hold.
    channels.insert(second, "settings-2", kept);

    channels.remove_window("settings");
    EXPECT_EQ(channels.find(first), nullptr);
    EXPECT_EQ(channels.find(second), kept);
    EXPECT_EQ(channels.find(third), kept);
    for (const auto& channel : released)
        EXPECT_TRUE(channel.expired());

    channels.remove_window("settings-2");
    EXPECT_EQ(channels.find(second), nullptr);
    EXPECT_EQ(channels.find(third), nullptr);
    channels.remove_window("unknown");
}

TEST(ProcessChannels, KeepsItsEntriesWhenMovedBeforeSharing)
{
    ProcessChannels channels;
    const auto project = backend::protocol::ProjectId::new_v4();
    auto channel = std::make_shared<RecordingChannel>();
    channels.insert(project, "a", channel);

    ProcessChannels moved(std::move(channels));
    ASSERT_TRUE(moved.send(project, "1").ok());
    EXPECT_EQ(channel->messages(), Messages{"1"});
}

} // namespace commands_process_channels_test
