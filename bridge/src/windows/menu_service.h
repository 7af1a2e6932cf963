#pragma once
// The menu bar's two ends: pages set it with "menu.set" ({"menus": [...]}, every window's bar replaced; a
// description that does not read is refused and leaves the bar as it was), and its clicks go to the focused
// window's page. Main thread.

#include "bridge/src/platform/app.h"

namespace bridge::windows
{

void register_menu(platform::App& app);

} // namespace bridge::windows
