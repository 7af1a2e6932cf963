#include "bridge/src/commands/process_channels.h"

namespace bridge::commands
{

ProcessChannels::ProcessChannels(ProcessChannels&& other) noexcept
{
    std::lock_guard lock(other.mutex_);
    channels_ = std::move(other.channels_);
}

void ProcessChannels::insert(const backend::protocol::ProjectId& project, std::string window_label,
                             std::shared_ptr<PageChannel> channel)
{
    // The replaced channel leaves the map under the lock and is released after it, with `channel`.
    std::lock_guard lock(mutex_);
    Entry& entry = channels_[project];
    entry.window_label = std::move(window_label);
    entry.channel.swap(channel);
}

void ProcessChannels::remove(const backend::protocol::ProjectId& project)
{
    std::shared_ptr<PageChannel> released;
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(project);
    if (found == channels_.end())
        return;
    released = std::move(found->second.channel);
    channels_.erase(found);
}

void ProcessChannels::remove_window(std::string_view window_label)
{
    std::vector<std::shared_ptr<PageChannel>> released;
    std::lock_guard lock(mutex_);
    std::erase_if(channels_,
                  [&](auto& entry)
                  {
                      if (entry.second.window_label != window_label)
                          return false;
                      released.push_back(std::move(entry.second.channel));
                      return true;
                  });
}

std::shared_ptr<PageChannel> ProcessChannels::find(const backend::protocol::ProjectId& project) const
{
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(project);
    return found == channels_.end() ? nullptr : found->second.channel;
}

base::Result<void> ProcessChannels::send(const backend::protocol::ProjectId& project, std::string json) const
{
    const std::shared_ptr<PageChannel> channel = find(project);
    if (channel == nullptr)
        return base::fail_message(std::string(text::no_process_channel));
    return channel->send(std::move(json));
}

} // namespace bridge::commands
