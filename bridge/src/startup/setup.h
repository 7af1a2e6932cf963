#pragma once
// Set-up, once, when the event loop starts: the back end's state thread started and built, the launch report
// begun, the first job queued, and the managed state through which the shell reaches the back end. Main
// thread; no window, command or window event is served before it returns.

#include "backend/src/vessik/handle.h"
#include "base/src/result.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/startup/initial_state.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace bridge::startup
{

// The application's resources: a "resources" folder beside the program, else /usr/share/<identifier>; an
// error when neither is a folder.
base::Result<std::filesystem::path> resource_folder(std::string_view identifier);

// Spawns the state thread with the system's audio host and the process-update sender over the application's
// windows, and returns once the back end is built.
backend::vessik::SpawnedStateThread start_state_thread(const platform::AppHandle& app,
                                                       std::optional<std::filesystem::path> example_projects);

// Stops the program when the state thread cannot start or the back end's construction fails. The first job
// subscribes `listeners` and shows its messages through `dialogs`.
void setup_app(platform::App& app, StoreListeners listeners, std::shared_ptr<const MessageDialogs> dialogs);

} // namespace bridge::startup
