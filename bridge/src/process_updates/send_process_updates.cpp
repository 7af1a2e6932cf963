// Snapshots to the subscribed window's channel.

#include "bridge/src/process_updates/send_process_updates.h"

#include "base/src/log.h"
#include "bridge/src/process_updates/messages.h"
#include "bridge/src/process_updates/process_update_text.h"

#include <memory>
#include <utility>

namespace bridge::process_updates
{

// Carries a snapshot from the process sender to the channel of its project's window.
// make_process_sender builds a callable that owns the app handle and the text buffer; each call
// reads the clock once and passes both to send_process_updates, which finds the channel, writes
// the text and sends it. A missing channel ends the call quietly with false, before any text is
// written, while a failed write or send is also logged.
bool send_process_updates(const commands::ProcessChannels* channels, std::string& buffer,
                          const backend::protocol::ProjectId& project,
                          backend::process_conflation::ProcessSnapshot snapshot,
                          backend::process_conflation::WallInstant now)
{
    if (channels == nullptr)
        return false;
    const std::shared_ptr<commands::PageChannel> channel = channels->find(project);
    if (channel == nullptr)
        return false;
    base::Result<void> written = write_process_update(buffer, std::move(snapshot), now);
    // The send's result replaces the write's, so one check below covers both failures.
    if (written.ok())
        // A copy goes, so that the buffer keeps its capacity for the next snapshot.
        written = channel->send(buffer);
    if (!written.ok())
    {
        base::log::warn(messages::log_target, messages::send_failed, {{"error", written.error().message}});
        return false;
    }
    return true;
}

backend::process_conflation::ProcessSender make_process_sender(platform::AppHandle app)
{
    // The buffer lives in the closure and changes with each call, hence mutable; calls on one
    // sender must not overlap.
    return [app = std::move(app),
            buffer = std::string()](const backend::protocol::ProjectId& project,
                                    backend::process_conflation::ProcessSnapshot snapshot) mutable
    {
        const backend::process_conflation::WallInstant now =
            backend::process_conflation::WallInstant::clock::now();
        return send_process_updates(app.state<commands::ProcessChannels>(), buffer, project,
                                    std::move(snapshot), now);
    };
}

} // namespace bridge::process_updates
