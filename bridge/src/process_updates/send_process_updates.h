#pragma once
// The back end's process-snapshot sender: each snapshot of the playing project goes to the channel that the
// project's window subscribed, as one compact text. State thread; the channel registry's lock is held only
// to look the channel up, and the text is handed to the channel after it is let go.

#include "backend/src/process_conflation/process_conflation.h"
#include "backend/src/protocol/project_id.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/platform/app.h"

#include <string>

namespace bridge::process_updates
{

// Whether the update was delivered: the project's channel took the text. Without a registry (`channels`
// null) or a channel for the project, nothing is sent. A text the writer refuses or a channel that refuses
// it (its window is gone) logs "Failed to send process updates". `buffer` keeps the last text, so that the
// next one reuses its capacity; `now` is the one clock reading the snapshot's positions count from.
bool send_process_updates(const commands::ProcessChannels* channels, std::string& buffer,
                          const backend::protocol::ProjectId& project,
                          backend::process_conflation::ProcessSnapshot snapshot,
                          backend::process_conflation::WallInstant now);

// The sender the shell installs in the back end: reads the clock once per snapshot and looks the registry
// up among the application's managed state at every send, so that it may be managed after the back end
// starts.
backend::process_conflation::ProcessSender make_process_sender(platform::AppHandle app);

} // namespace bridge::process_updates
