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
        if (window_title == nullptr || title != window_title)
            continue;
        // The view sits below the menu bar, in the window's box.
        GtkWidget* layout = gtk_bin_get_child(GTK_BIN(window));
        GList* children = layout != nullptr && GTK_IS_BOX(layout)
                              ? gtk_container_get_children(GTK_CONTAINER(layout))
                              : nullptr;
        for (GList* child = children; child != nullptr; child = child->next)
        {
            if (WEBKIT_IS_WEB_VIEW(child->data))
            {
                found.window = window;
                found.view = WEBKIT_WEB_VIEW(child->data);
            }
            else if (GTK_IS_MENU_BAR(child->data))
                found.menu_bar = GTK_MENU_BAR(child->data);
        }
        g_list_free(children);
        if (found.view == nullptr)
            found = {};
    }
    g_list_free(windows);
    return found;
}

} // namespace bridge_window_tests
