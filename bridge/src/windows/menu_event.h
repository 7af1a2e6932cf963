#pragma once
// A click on a native menu item goes to the page of the window that has the keyboard focus, as the event
// "menu_action" with the item's identifier: that page built the menu and runs the item's action. Main thread.

#include "base/src/result.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/platform/emitter.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace bridge::windows
{

namespace text
{
inline constexpr std::string_view menu_click_lost = "could not deliver a menu click";
} // namespace text

// A window with a page of its own, as a menu click asks it whether it has the focus; the answer may fail.
struct FocusCandidate
{
    std::string label;
    std::function<base::Result<bool>()> is_focused;
};

// Asks the windows in turn; the first that has the focus receives the click. None focused: nothing. A failed
// emit is logged at warn (target "bridge").
void deliver_menu_click(std::span<const FocusCandidate> windows, const platform::Emitter& emitter,
                        std::string_view item_id);

// The application's windows and emitter.
void on_menu_event(const platform::App& app, std::string_view item_id);

} // namespace bridge::windows
