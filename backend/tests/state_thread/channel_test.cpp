/*
 * Checks how a channel ends from either side: queued messages still arrive after the last sender
 * has gone, and a message sent once the receiver has gone returns to the caller.
 */
#include "backend/src/state_thread/channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace state_thread_channel_test
{

using backend::state_thread::make_channel;

TEST(Channel, ReceiverGetsQueuedMessagesInOrderThenSeesTheLastSenderGo)
{
    auto [sender, receiver] = make_channel<int>();
    std::optional<backend::state_thread::Sender<int>> copy(sender);
    (void)sender.send(1);
    (void)copy->send(2);
    // One sender of two goes, so the channel stays open and 3 is still accepted.
    copy.reset();
    (void)sender.send(3);
    {
        auto last = std::move(sender);
    }
    EXPECT_EQ(receiver.receive(), 1);
    EXPECT_EQ(receiver.receive(), 2);
    EXPECT_EQ(receiver.receive(), 3);
    EXPECT_EQ(receiver.receive(), std::nullopt);
}

TEST(Channel, SenderGetsItsMessageBackOnceTheReceiverIsGoneWhichReleasedWhatWasQueued)
{
    auto [sender, receiver] = make_channel<std::shared_ptr<int>>();
    auto queued = std::make_shared<int>(1);
    std::weak_ptr<int> watch_queued = queued;
    (void)sender.send(std::move(queued));
    {
        auto gone = std::move(receiver);
    }
    // The queue held the only owner, so its release shows here.
    EXPECT_TRUE(watch_queued.expired());

    auto late = std::make_shared<int>(2);
    std::weak_ptr<int> watch_late = late;
    std::optional<std::shared_ptr<int>> back = sender.send(std::move(late));
    ASSERT_TRUE(back.has_value());
    // The very same object comes back, and `back` is then its only owner.
    EXPECT_EQ(back->get(), watch_late.lock().get());
    back.reset();
    EXPECT_TRUE(watch_late.expired());
}

} // namespace state_thread_channel_test
