#pragma once
// The run-event handler: at exit it stops the back end's state thread, so the thread's last log lines are
// written before the log writer is flushed. Main thread.

#include "bridge/src/platform/app.h"

namespace bridge::startup
{

// Takes the state thread out of its managed slot (holding the slot's lock only for that), lets the blocking
// pool finish the answers it awaits, then stops the state thread and waits for it. Nothing happens when
// set-up never registered the slot or the thread was taken already.
void on_run_event(const platform::AppHandle& app, const platform::RunEvent& event);

} // namespace bridge::startup
