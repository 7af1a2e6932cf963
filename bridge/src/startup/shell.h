#pragma once
// The program's set-up as the event loop starts: the shell's command, window-event and service handlers on
// the application, then the back end started with the shell's store listeners. Main thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/startup/initial_state.h"

namespace bridge::startup
{

// The four listeners over the application's windows: project windows and their events, engine changes,
// recents and settings, each sent to the pages.
StoreListeners shell_store_listeners(platform::App& app);

void set_up_shell(platform::App& app);

} // namespace bridge::startup
