/*
 * Looks into a running window from the GTK side, so that tests can check what the application
 * built and act on it as a user would. A window is found by its title among the process's
 * top-level windows. The menu functions then start from a menu bar and follow submenus, one to
 * print them and one to reach a single item. Key events are built by hand and dispatched at once.
 * The widget pointers handed out are borrowed, so they hold only while the window lives.
 */
#include "bridge/tests/window/native_gtk.h"

namespace bridge_window_tests
{
namespace
{

std::string item_label(GtkWidget* item)
{
    const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
    // An item without a label gives null, from which a std::string must not be built.
    return text != nullptr ? text : "";
}

std::vector<GtkWidget*> children_of(GtkWidget* container)
{
    std::vector<GtkWidget*> found;
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* child = children; child != nullptr; child = child->next)
        found.push_back(GTK_WIDGET(child->data));
    // Frees the list's nodes alone, since the container still owns the widgets. With the pointers
    // copied to a vector, callers can leave their loops early without leaking the list.
    g_list_free(children);
    return found;
}

std::string entries_text(GtkWidget* menu)
{
    std::string text;
    for (GtkWidget* entry : children_of(menu))
    {
        if (!text.empty())
            text += ", ";
        if (GTK_IS_SEPARATOR_MENU_ITEM(entry))
        {
            text += "-";
            continue;
        }
        text += item_label(entry);
        GList* closures = gtk_widget_list_accel_closures(entry);
        for (GList* closure = closures; closure != nullptr; closure = closure->next)
        {
            GtkAccelGroup* group = gtk_accel_group_from_accel_closure(static_cast<GClosure*>(closure->data));
            // The group is searched for the entry that holds this very closure. The lambda must
            // capture nothing to pass as a C callback, so the closure travels as user data.
            const GtkAccelKey* key = gtk_accel_group_find(
                group,
                [](GtkAccelKey*, GClosure* found, gpointer wanted) { return found == wanted ? TRUE : FALSE; },
                closure->data);
            if (key == nullptr)
                continue;
            g_autofree char* name = gtk_accelerator_name(key->accel_key, key->accel_mods);
            text += " [" + std::string(name) + "]";
        }
        g_list_free(closures);
        // This reads the entry's own flag, so an entry inside a disabled submenu is not marked off
        // on that account.
        if (!gtk_widget_get_sensitive(entry))
            text += " (off)";
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(entry)))
            text += " {" + entries_text(submenu) + "}";
    }
    return text;
}

} // namespace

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
        // A null list is an empty GList, so for any other layout the loop and the free below do
        // nothing.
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
            else if (GTK_IS_LABEL(child->data))
                found.failure = GTK_LABEL(child->data);
        }
        g_list_free(children);
        // A window with the title but no web view in its box yields all nulls, even when a menu
        // bar was found.
        if (found.view == nullptr)
            found = {};
    }
    g_list_free(windows);
    return found;
}

std::string menu_text(GtkMenuBar* bar)
{
    std::string text;
    for (GtkWidget* menu : children_of(GTK_WIDGET(bar)))
    {
        GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(menu));
        text += item_label(menu) + ": " + (submenu != nullptr ? entries_text(submenu) : "") + "\n";
    }
    return text;
}

GtkMenuItem* menu_item(GtkMenuBar* bar, const std::vector<std::string>& path)
{
    // The shell is where the next text is looked up: for "File", "Song" first the bar, then File's
    // submenu. An empty path leaves found null.
    GtkWidget* shell = GTK_WIDGET(bar);
    GtkWidget* found = nullptr;
    for (const std::string& text : path)
    {
        // The last match had no submenu, yet the path goes on.
        if (shell == nullptr)
            return nullptr;
        found = nullptr;
        for (GtkWidget* entry : children_of(shell))
            if (!GTK_IS_SEPARATOR_MENU_ITEM(entry) && item_label(entry) == text)
                found = entry;
        if (found == nullptr)
            return nullptr;
        shell = gtk_menu_item_get_submenu(GTK_MENU_ITEM(found));
    }
    return found != nullptr ? GTK_MENU_ITEM(found) : nullptr;
}

void send_key(GtkWindow* window, guint keyval, GdkModifierType modifiers)
{
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    // Accelerators match by the key's code in the keymap, not only by its symbol.
    g_autofree GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference to the event's window, so the event needs one of its
        // own. The window must be realized by now, or it has no GdkWindow.
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
        event->key.send_event = TRUE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = modifiers;
        event->key.keyval = keyval;
        if (count > 0)
        {
            event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
            event->key.group = static_cast<guint8>(keys[0].group);
        }
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

} // namespace bridge_window_tests
