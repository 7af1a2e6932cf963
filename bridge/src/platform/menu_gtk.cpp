// The menu bar as GTK widgets: one bar and one accelerator group per window, built from the application's
// menu; GTK has no bar shared by an application's windows. Main thread.

#include "bridge/src/platform/app_gtk.h"

namespace bridge::platform
{
namespace menu_gtk
{

// The object-data key that ties an item's widget to its identifier: make_item writes it,
// on_item_activate reads it.
constexpr const char* item_id_key = "vessik-menu-item";

// Main thread.
void on_item_activate(GtkMenuItem* item, gpointer data)
{
    auto* app = static_cast<AppCore*>(data);
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), item_id_key));
    if (app->menu_events && id != nullptr)
        app->menu_events(id);
}

GdkModifierType modifiers_of(const Accelerator& accelerator)
{
    // Control and Shift together give GDK_CONTROL_MASK | GDK_SHIFT_MASK; no modifier gives 0, the
    // bare key.
    unsigned mask = 0;
    if (accelerator.control)
        mask |= GDK_CONTROL_MASK;
    if (accelerator.shift)
        mask |= GDK_SHIFT_MASK;
    if (accelerator.alt)
        mask |= GDK_MOD1_MASK;
    if (accelerator.super)
        mask |= GDK_SUPER_MASK;
    return static_cast<GdkModifierType>(mask);
}

// Declared ahead because make_submenu and append_entries call each other, once per level of
// nesting.
void append_entries(AppCore& app, GtkMenuShell* shell, GtkAccelGroup* accelerators,
                    const std::vector<MenuEntry>& entries);

GtkWidget* make_item(AppCore& app, GtkAccelGroup* accelerators, const MenuEntry& entry)
{
    GtkWidget* item = gtk_menu_item_new_with_label(entry.text.c_str());
    gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
    // The widget owns this copy and frees it with g_free, so a click does not depend on the
    // MenuEntry, which set_menu may have replaced.
    g_object_set_data_full(G_OBJECT(item), item_id_key, g_strdup(entry.id.c_str()), g_free);
    // The signal keeps a bare pointer to the AppCore, which therefore has to outlive the widget.
    g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), &app);
    if (entry.accelerator)
    {
        // The description's reader admits only keys that have a keysym.
        const guint key = gdk_keyval_from_name(entry.accelerator->key.c_str());
        // GDK answers GDK_KEY_VoidSymbol for a name it does not know; the item then still works by
        // click, without a shortcut.
        if (key != GDK_KEY_VoidSymbol)
            gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers_of(*entry.accelerator),
                                       GTK_ACCEL_VISIBLE);
    }
    return item;
}

GtkWidget* make_submenu(AppCore& app, GtkAccelGroup* accelerators, const std::string& text, bool enabled,
                        const std::vector<MenuEntry>& entries)
{
    GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    append_entries(app, GTK_MENU_SHELL(menu), accelerators, entries);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
    gtk_widget_set_sensitive(item, enabled ? TRUE : FALSE);
    return item;
}

void append_entries(AppCore& app, GtkMenuShell* shell, GtkAccelGroup* accelerators,
                    const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries)
    {
        // Each kind has to set this before the append below; a new Kind needs its own case, or a
        // null widget is appended.
        GtkWidget* widget = nullptr;
        switch (entry.kind)
        {
        case MenuEntry::Kind::item:
            widget = make_item(app, accelerators, entry);
            break;
        case MenuEntry::Kind::separator:
            widget = gtk_separator_menu_item_new();
            break;
        case MenuEntry::Kind::submenu:
            widget = make_submenu(app, accelerators, entry.text, entry.enabled, entry.entries);
            break;
        }
        gtk_menu_shell_append(shell, widget);
    }
}

} // namespace menu_gtk

// Takes down the window's old bar and builds one from the application's current menu, so it serves
// both the first install and a later change. An empty menu leaves the window without a bar.
void install_menu(WindowCore& core)
{
    if (core.window == nullptr)
        return;
    if (core.menu_bar != nullptr)
        gtk_widget_destroy(core.menu_bar);
    core.menu_bar = nullptr;
    // The old group is detached from the window while its pointer is still held; the next
    // statement gives it up.
    if (core.accelerators.get() != nullptr)
        gtk_window_remove_accel_group(GTK_WINDOW(core.window), core.accelerators.get());
    // Move assignment swaps, so the old group passes to the temporary, which drops the reference
    // at the end of this statement.
    core.accelerators = {};
    if (core.app->menu.menus.empty())
        return;

    // An accelerator group is not floating, so adopt takes the creation reference as it is.
    core.accelerators = glib::Ref<GtkAccelGroup>::adopt(gtk_accel_group_new());
    gtk_window_add_accel_group(GTK_WINDOW(core.window), core.accelerators.get());
    core.menu_bar = gtk_menu_bar_new();
    for (const Menu& menu : core.app->menu.menus)
        gtk_menu_shell_append(
            GTK_MENU_SHELL(core.menu_bar),
            menu_gtk::make_submenu(*core.app, core.accelerators.get(), menu.text, true, menu.entries));
    gtk_box_pack_start(GTK_BOX(core.layout), core.menu_bar, FALSE, FALSE, 0);
    // pack_start places the bar after the children already in the box; moving it to position 0
    // puts it at the top.
    gtk_box_reorder_child(GTK_BOX(core.layout), core.menu_bar, 0);
    // GTK creates widgets hidden, so the new bar and its items have to be shown explicitly.
    gtk_widget_show_all(core.menu_bar);
}

void App::set_menu(MenuBar bar)
{
    // Stored first, as install_menu reads the menu from the core and not from an argument.
    core_->menu = std::move(bar);
    for (auto& [label, window] : core_->windows)
        install_menu(*window);
}

void App::on_menu_event(std::function<void(std::string_view)> handler)
{
    // Looked up at click time, so a new handler also serves items that are already built.
    core_->menu_events = std::move(handler);
}

} // namespace bridge::platform
