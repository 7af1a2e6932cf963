#include "bridge/tests/window/native_gtk.h"

namespace bridge_window_tests
{

NativeWindow native_window(std::string_view title)
{
    NativeWindow found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next)
    {
        GtkWindow* window = GTK_WINDOW(entry->data);
        const char* window_title = gtk_window_get_title(window);
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
        if (window_title != nullptr && title == window_title && child != nullptr && WEBKIT_IS_WEB_VIEW(child))
            found = {window, WEBKIT_WEB_VIEW(child)};
    }
    g_list_free(windows);
    return found;
}

} // namespace bridge_window_tests
