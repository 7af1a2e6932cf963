#pragma once
// Which channel receives each project's process updates: the one a window subscribed last, kept with that
// window's label so that the window's end releases it (a channel holds the application). Managed state
// shared by the subscribe command (main thread), the process-update sender (state thread) and the window
// events (main thread); every operation holds the lock only to change or copy one entry, and a channel is
// released and sent on outside it.

#include "backend/src/protocol/project_id.h"
#include "bridge/src/commands/page_channel.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace bridge::commands
{

namespace text
{
inline constexpr std::string_view no_process_channel = "no window receives this project's process updates";
} // namespace text

class ProcessChannels
{
public:
    ProcessChannels() = default;
    // Moves the entries, for registering the value as managed state before any other thread sees it.
    ProcessChannels(ProcessChannels&& other) noexcept;
    ProcessChannels& operator=(ProcessChannels&&) = delete;

    // Puts `channel`, made by the window labelled `window_label`, under `project`, releasing the channel it
    // replaces.
    void insert(const backend::protocol::ProjectId& project, std::string window_label,
                std::shared_ptr<PageChannel> channel);
    // Releases the project's channel, if any.
    void remove(const backend::protocol::ProjectId& project);
    // Releases every channel the window labelled `window_label` subscribed.
    void remove_window(std::string_view window_label);
    // The project's channel, or null.
    std::shared_ptr<PageChannel> find(const backend::protocol::ProjectId& project) const;
    // Sends the JSON text to the project's channel: refused when none is subscribed or the channel refuses.
    [[nodiscard]] base::Result<void> send(const backend::protocol::ProjectId& project,
                                          std::string json) const;

private:
    struct Entry
    {
        std::string window_label;
        std::shared_ptr<PageChannel> channel;
    };

    mutable std::mutex mutex_;
    std::map<backend::protocol::ProjectId, Entry> channels_;
};

} // namespace bridge::commands
