#pragma once
// A page channel that records what it is sent, in order, and can be told to refuse as a channel whose window
// has gone does. Any thread.

#include "bridge/src/commands/page_channel.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bridge_test
{

class RecordingChannel final : public bridge::commands::PageChannel
{
public:
    base::Result<void> send(std::string message) override
    {
        std::lock_guard guard(mutex_);
        if (refusal_)
            return base::fail_message(*refusal_);
        messages_.push_back(std::move(message));
        return {};
    }

    std::vector<std::string> messages() const
    {
        std::lock_guard guard(mutex_);
        return messages_;
    }
    // From now on every send is refused with `error`.
    void refuse(std::string error)
    {
        std::lock_guard guard(mutex_);
        refusal_ = std::move(error);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    std::optional<std::string> refusal_;
};

} // namespace bridge_test
