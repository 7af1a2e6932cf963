#pragma once
// A channel that a window's page made, as the commands keep it: the reply channel of one request, or the
// channel that receives a project's process updates. Held behind the back end's reply-channel interface, so
// that tests stand in their own. Any thread.

#include "backend/src/protocol/answer/query_task.h"
#include "bridge/src/platform/app.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace bridge::commands
{

using PageChannel = backend::protocol::answer::ReplyChannel;

namespace text
{
inline constexpr std::string_view channel_gone = "the window's channel no longer reaches its page";
} // namespace text

// The window layer's channel.
class LayerChannel final : public PageChannel
{
public:
    explicit LayerChannel(platform::Channel channel) : channel_(std::move(channel)) {}

    base::Result<void> send(std::string message) override
    {
        if (!channel_.send(std::move(message)))
            return base::fail_message(std::string(text::channel_gone));
        return {};
    }

private:
    platform::Channel channel_;
};

// Turns a page's channel reference into a channel bound to the window labelled `window_label`; the error
// says why the reference is refused.
using OpenChannel = std::function<base::Result<std::shared_ptr<PageChannel>>(std::string_view reference,
                                                                             std::string_view window_label)>;

// Opens channels through the window layer of `app`.
inline OpenChannel layer_channels(platform::AppHandle app)
{
    return [app = std::move(app)](std::string_view reference,
                                  std::string_view window_label) -> base::Result<std::shared_ptr<PageChannel>>
    {
        auto channel = platform::Channel::open(app, reference, window_label);
        if (!channel)
            return base::fail(std::move(channel).error());
        return std::shared_ptr<PageChannel>(std::make_shared<LayerChannel>(std::move(*channel)));
    };
}

} // namespace bridge::commands
