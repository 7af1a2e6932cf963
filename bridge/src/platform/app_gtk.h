#pragma once
// The main thread's side of App and Window. Main thread.

#include "bridge/src/platform/app.h"
#include "bridge/src/platform/glib_gtk.h"
#include "bridge/src/platform/page_crashes.h"
#include "bridge/src/platform/page_queue.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace bridge::platform
{

struct WindowCore
{
    AppCore* app = nullptr;
    std::shared_ptr<WindowLink> link;
    // Both null once the window is destroyed; GTK owns the window, the window its view.
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    // The window's child: the menu bar, when there is one, above the view.
    GtkWidget* layout = nullptr;
    GtkWidget* menu_bar = nullptr;
    glib::Ref<GtkAccelGroup> accelerators;
    glib::Ref<WebKitUserContentManager> content;
    PageQueue page{nullptr};
    PageCrashes crashes;
};

struct AppCore
{
    context::AppContext context;
    std::shared_ptr<AppShared> shared;
    glib::Ref<WebKitWebContext> web_context;
    Dispatcher dispatcher;
    std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;
    std::function<void(const Window&, const WindowEvent&)> window_events;
    std::function<void(const RunEvent&)> run_events;
    std::vector<std::function<void(const Window&)>> window_setups;
    std::function<void(std::string_view)> menu_events;
    MenuBar menu;
    GMainLoop* loop = nullptr;
    bool ran = false;
    std::optional<int> exit_code;
    // Views made from now on can be driven by a WebDriver session (the automation mode).
    bool automation = false;

    static Window handle_of(std::shared_ptr<WindowCore> core) { return Window(std::move(core)); }
    // The window's widgets, for the shell's services that attach to them (both null once it is destroyed).
    static const WindowCore& core_of(const Window& window) { return *window.core_; }
    static AppCore& core_of(App& app) { return *app.core_; }
    // With `document`, only to that document of the window's page (PageQueue::deliver).
    void deliver(std::string_view label, std::string script, std::optional<std::uint64_t> document = {});
    void deliver_all(const std::string& script);
    void window_destroyed(WindowCore& core);
    void quit(int code);
};

// Creates the window's widgets and starts loading its page (window_gtk.cpp).
std::shared_ptr<WindowCore> make_window(AppCore& app, const WindowBuilder& builder);

// Hides the tooltip the page's view shows, if any, until the page names one again: a click or a dialog must
// not leave it over a menu or the dialog (window_gtk.cpp). Main thread; nothing once the window is destroyed.
void hide_page_tooltip(const WindowCore& core);

// Replaces the window's menu bar and its accelerators with the application's menu (menu_gtk.cpp).
void install_menu(WindowCore& core);

} // namespace bridge::platform
