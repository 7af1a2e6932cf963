#include "bridge/src/commands/process_channels.h"

namespace bridge::commands
{

ProcessChannels::ProcessChannels(ProcessChannels&& other) noexcept
{
    std::lock_guard lock(other.mutex_);
    channels_ = std::move(other.channels_);
}

void ProcessChannels::insert(const backend::workspace::ProjectId& project,
                             std::shared_ptr<PageChannel> channel)
{
    // The replaced channel leaves the map under the lock and is released after it, with `channel`.
    std::lock_guard lock(mutex_);
    channels_[project].swap(channel);
}

void ProcessChannels::remove(const backend::workspace::ProjectId& project)
{
    std::shared_ptr<PageChannel> released;
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(project);
    if (found == channels_.end())
        return;
    released = std::move(found->second);
    channels_.erase(found);
}

std::shared_ptr<PageChannel> ProcessChannels::find(const backend::workspace::ProjectId& project) const
{
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(project);
    return found == channels_.end() ? nullptr : found->second;
}

base::Result<void> ProcessChannels::send(const backend::workspace::ProjectId& project, std::string json) const
{
    const std::shared_ptr<PageChannel> channel = find(project);
    if (channel == nullptr)
        return base::fail_message(std::string(text::no_process_channel));
    return channel->send(std::move(json));
}

} // namespace bridge::commands
