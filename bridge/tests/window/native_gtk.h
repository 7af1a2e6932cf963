#pragma once
// A window's own GTK and WebKit objects, for the tests that watch them die, stop the page's process or look
// at the menu bar. Main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

namespace bridge_window_tests
{

struct NativeWindow
{
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    // Null while the application has no menu.
    GtkMenuBar* menu_bar = nullptr;
    // The text shown in place of a page that stopped being reloaded; null while there is none.
    GtkLabel* failure = nullptr;
};

// The top-level window titled `title` (the tests title each window with its label), its web view and menu
// bar; nulls when there is none.
NativeWindow native_window(std::string_view title);

// The bar as text: "Menu: entry, entry" per menu, one line each; an entry is its text, with its accelerator
// in brackets ("New [<Control>n]"), " (off)" when disabled, "-" for a separator, and a submenu's entries in
// braces after its text.
std::string menu_text(GtkMenuBar* bar);

// The item reached through the texts of `path` ("File", "Open Recent", "Song"), or null.
GtkMenuItem* menu_item(GtkMenuBar* bar, const std::vector<std::string>& path);

// A press and a release of the key, as the keyboard would send them to the window.
void send_key(GtkWindow* window, guint keyval, GdkModifierType modifiers);

} // namespace bridge_window_tests
