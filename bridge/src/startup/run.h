#pragma once
// The process entry's work: the application assembled around the back end, its context built on a thread of
// its own, logging set up, and the event loop run until the application exits. Main thread.

#include "base/src/move_only_function.h"
#include "base/src/result.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/startup/context_thread.h"
#include "bridge/src/startup/pending_opens.h"

namespace bridge::startup
{

// What runs on the main thread as the event loop starts, before anything is served: the program's set-up, or
// a test's.
using SetUp = base::MoveOnlyFunction<void(platform::App&)>;

// The event loop's exit code, or why the application could not be built (no display).
base::Result<int> run(ContextBuilder build_context, PendingOpens pending, SetUp set_up);

// `main`: each argument is a project folder to open. The exit code, or 1 after "Error: " and the error on
// standard error.
int main_entry(ContextBuilder build_context, SetUp set_up, int argc, const char* const* argv);

} // namespace bridge::startup
