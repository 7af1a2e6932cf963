#pragma once
// The native menu bar, as the pages describe it: GTK builds it into every window (menu_gtk.cpp), and a click
// on an item hands the item's identifier to the application's menu handler. Plain values, GTK-free.

#include <optional>
#include <string>
#include <vector>

namespace bridge::platform
{

// A key with its modifiers; the key by its X keysym name ("s", "comma", "F5").
struct Accelerator
{
    std::string key;
    bool control = false;
    bool shift = false;
    bool alt = false;
    bool super = false;

    bool operator==(const Accelerator&) const = default;
};

struct MenuEntry
{
    enum class Kind
    {
        item,
        separator,
        submenu,
    };
    Kind kind = Kind::item;
    // Items only: what a click hands to the menu handler.
    std::string id;
    // Items and submenus.
    std::string text;
    // Items only.
    std::optional<Accelerator> accelerator;
    // Items and submenus.
    bool enabled = true;
    // Submenus only.
    std::vector<MenuEntry> entries;

    bool operator==(const MenuEntry&) const = default;
};

// One menu of the bar.
struct Menu
{
    std::string text;
    std::vector<MenuEntry> entries;

    bool operator==(const Menu&) const = default;
};

struct MenuBar
{
    std::vector<Menu> menus;

    bool operator==(const MenuBar&) const = default;
};

} // namespace bridge::platform
