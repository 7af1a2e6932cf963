#pragma once
// Reads the menu bar a page describes for "menu.set": {"menus": [{text, items}]}, each entry an item {id,
// text, accelerator, enabled}, a separator or a submenu {text, enabled, items}; accelerators in the
// "CmdOrCtrl+Shift+S" form. GTK-free; any thread.

#include "base/src/json/value.h"
#include "base/src/result.h"
#include "bridge/src/platform/menu.h"

#include <string_view>

namespace bridge::windows
{

namespace text
{
// Each followed by where in the description, or by the text that is not an accelerator.
inline constexpr std::string_view not_a_menu_description = "not a menu description: ";
inline constexpr std::string_view not_an_accelerator = "not an accelerator: ";
} // namespace text

// Modifiers ("CmdOrCtrl", "CommandOrControl", "Ctrl", "Control", "Shift", "Alt", "Option", "Super", "Meta",
// "Cmd", "Command", in any letter case; "Cmd" and "Command" alone are the Super key) joined by "+" to one
// key: a letter, a digit, F1 to F24, a named key ("Space", "Tab", "Enter", "PageUp", "Plus", ...) or one of
// , . / ; ' [ ] \ - = ` +.
base::Result<platform::Accelerator> read_accelerator(std::string_view text);

// An item without "enabled" is enabled; a submenu without it is enabled when any of its entries is.
base::Result<platform::MenuBar> read_menu_description(const base::json::Value& args);

} // namespace bridge::windows
