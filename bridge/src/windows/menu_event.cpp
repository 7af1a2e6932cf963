/*
 * Routes a native menu click to one page: on_menu_event wraps the application's windows as
 * candidates, and deliver_menu_click asks them in order and emits to the first that has the focus.
 */
#include "bridge/src/windows/menu_event.h"

#include "base/src/log.h"
#include "bridge/src/platform/page_message.h"

#include <vector>

namespace bridge::windows
{

void deliver_menu_click(std::span<const FocusCandidate> windows, const platform::Emitter& emitter,
                        std::string_view item_id)
{
    for (const FocusCandidate& window : windows)
    {
        const base::Result<bool> focused = window.is_focused();
        // A window that fails to answer counts as unfocused, and the search goes on.
        if (!focused || !*focused)
            continue;
        if (auto sent = emitter.emit_to(window.label, "menu_action", platform::json_string(item_id)); !sent)
            base::log::warn("bridge", text::menu_click_lost, {{"error", sent.error().message}});
        // Also after a failed emit, so no second window gets the click.
        return;
    }
}

void on_menu_event(const platform::App& app, std::string_view item_id)
{
    std::vector<FocusCandidate> candidates;
    for (const platform::Window& window : app.windows())
        candidates.push_back(
            {window.label(), [window]() -> base::Result<bool> { return window.is_focused(); }});
    deliver_menu_click(candidates, platform::AppEmitter(app.handle()), item_id);
}

} // namespace bridge::windows
