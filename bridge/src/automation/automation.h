#pragma once
// The automation mode: a WebDriver session (WebKitWebDriver) may drive the program's windows, and each
// window's page gets the test hooks (hooks.h) beside its own message handler. On only when the environment
// says so; every build has it. Main thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/services/page_services.h"

#include <string_view>

namespace bridge::automation
{

inline constexpr std::string_view environment_variable = "VESSIK_AUTOMATION";

// Whether the variable's value turns the mode on: "1" only, so that a stray value never opens the program
// to a driver.
bool requested(const char* value);

// Before the first window: lets a driver's session start on the application's web context, makes every
// view from now on one it controls, and gives every window the test hooks. Returns the desktop the page
// services should use: `desktop` with the hooks' file chooser and drag peer in place of the system's.
services::Desktop set_up_automation(platform::App& app, services::Desktop desktop);

} // namespace bridge::automation
