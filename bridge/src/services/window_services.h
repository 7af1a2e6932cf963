#pragma once
// The window operations pages may call: "window.is_focused", "window.show", "window.set_focus",
// "window.set_min_width", "window.close", "window.destroy" (each on the window its "label" names),
// "window.list" (the labels) and "window.create" (refused for a label in use). The calling page knows its own
// label from the page script, and hears its window's focus changes as "window_focus". Main thread.

#include "bridge/src/platform/app.h"

namespace bridge::services
{

void register_window_services(platform::App& app);

} // namespace bridge::services
