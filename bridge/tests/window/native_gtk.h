#pragma once
// A window's own GTK and WebKit objects, for the tests that watch them die, stop the page's process or look
// at the menu bar. Main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace bridge_window_tests
{

struct NativeWindow
{
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Null while the application has no menu.
    GtkMenuBar* menu_bar = nullptr;
};

// The top-level window titled `title` (the tests title each window with its label), its web view and menu
// bar; nulls when there is none.
NativeWindow native_window(std::string_view title);

} // namespace bridge_window_tests
