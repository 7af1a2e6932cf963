/*
 * Turns a page's JSON description of menus into a platform::MenuBar, and accelerator texts into
 * modifier flags plus a keysym. The read descends recursively: read_menu_description walks the
 * top-level menus, read_entries walks a list, read_entry picks a reader by "type", and
 * read_submenu goes back to read_entries. A Where is passed down beside the values, so that a
 * fault names its exact place. The first fault ends the whole read and travels up unchanged; no
 * partial bar is returned.
 */
#include "bridge/src/windows/menu_description.h"

#include "base/src/ascii_case.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridge::windows
{
namespace menu_description
{

using base::json::Value;
using platform::Accelerator;
using platform::MenuEntry;

// Both views point at string literals in the table below, so they stay valid for the whole run.
struct NamedKey
{
    std::string_view name;
    std::string_view keysym;
};

// Named keys and punctuation, matched in any letter case, with their keysym names.
constexpr std::array<NamedKey, 33> named_keys = {{
    {"Space", "space"},
    {"Tab", "Tab"},
    {"Enter", "Return"},
    {"Return", "Return"},
    {"Escape", "Escape"},
    {"Esc", "Escape"},
    {"Backspace", "BackSpace"},
    {"Delete", "Delete"},
    {"Del", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "Page_Up"},
    {"PageDown", "Page_Down"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Plus", "plus"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {"[", "bracketleft"},
    {"]", "bracketright"},
    {"\\", "backslash"},
    {"-", "minus"},
    {"=", "equal"},
    {"`", "grave"},
    {"+", "plus"},
    {"Minus", "minus"},
    {"Equal", "equal"},
}};

// Tries a letter, a digit, a function key and then the table; an empty or unknown key gives
// nullopt. A lone "F" is taken as a letter, since the function-key branch needs two or three
// characters. That branch never falls through to the table, so a two- or three-character name
// starting with F could not be added there.
std::optional<std::string> keysym_of(std::string_view key)
{
    // "S" and "s" give the same keysym "s"; Shift is carried only by the accelerator's flag.
    if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
        return std::string(1, base::ascii_lower(key[0]));
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9')
        return std::string(key);
    if (key.size() >= 2 && key.size() <= 3 && (key[0] == 'F' || key[0] == 'f'))
    {
        int number = 0;
        for (char digit : key.substr(1))
        {
            if (digit < '0' || digit > '9')
                return std::nullopt;
            // "F12" gives 1, then 1 * 10 + 2 = 12.
            number = number * 10 + (digit - '0');
        }
        // "F05" would pass the range check as 5, so the leading zero is refused separately; "F25"
        // fails the upper bound.
        if (key[1] == '0' || number < 1 || number > 24)
            return std::nullopt;
        // Rebuilt from the number, so "f5" also becomes "F5".
        return "F" + std::to_string(number);
    }
    for (const NamedKey& named : named_keys)
        if (base::equal_ignoring_ascii_case(key, named.name))
            return std::string(named.keysym);
    return std::nullopt;
}

// Sets the modifier `name` names; false for any other text.
bool add_modifier(std::string_view name, Accelerator& accelerator)
{
    // The assignment's own value is the true that is returned. Naming a modifier twice just sets
    // the same flag again.
    for (std::string_view control : {"CmdOrCtrl", "CommandOrControl", "Ctrl", "Control"})
        if (base::equal_ignoring_ascii_case(name, control))
            return accelerator.control = true;
    for (std::string_view super : {"Super", "Meta", "Cmd", "Command"})
        if (base::equal_ignoring_ascii_case(name, super))
            return accelerator.super = true;
    if (base::equal_ignoring_ascii_case(name, "Alt") || base::equal_ignoring_ascii_case(name, "Option"))
        return accelerator.alt = true;
    if (base::equal_ignoring_ascii_case(name, "Shift"))
        return accelerator.shift = true;
    // Reached for an empty name too, which is how "Ctrl++S" is refused: its modifiers "Ctrl+" end
    // in an empty one.
    return false;
}

// Where in the description a fault lies, as "menus[0].items[2]".
class Where
{
public:
    explicit Where(std::string path) : path_(std::move(path)) {}
    // Both at() overloads return an extended copy, so one parent can serve all its members and
    // entries in turn.
    Where at(std::string_view member) const { return Where(path_ + "." + std::string(member)); }
    Where at(std::size_t index) const { return Where(path_ + "[" + std::to_string(index) + "]"); }
    base::Unexpected<base::Error> fault(std::string_view what) const
    {
        return base::fail_message(std::string(text::not_a_menu_description) + path_ + " " +
                                  std::string(what));
    }

private:
    std::string path_;
};

// Null is refused like any other kind that is not a string; an empty string is accepted.
base::Result<std::string> text_member(const Value& object, std::string_view key, const Where& where)
{
    const Value& value = object.member(key);
    if (value.kind() != Value::Kind::string)
        return where.at(key).fault("is not text");
    return value.as_string();
}

// Absent: nullopt.
base::Result<std::optional<bool>> flag_member(const Value& object, std::string_view key, const Where& where)
{
    const Value& value = object.member(key);
    // An explicit null also counts as not given, and the caller picks the default.
    if (value.kind() == Value::Kind::null)
        return std::optional<bool>();
    if (value.kind() != Value::Kind::boolean)
        return where.at(key).fault("is not true or false");
    return std::optional<bool>(value.as_boolean());
}

// Declared ahead because read_submenu needs it, while its definition reaches read_submenu through
// read_entry.
base::Result<std::vector<MenuEntry>> read_entries(const Value& list, const Where& where);

base::Result<MenuEntry> read_item(const Value& entry, const Where& where)
{
    MenuEntry item;
    auto id = text_member(entry, "id", where);
    if (!id)
        return base::fail(id.error());
    auto label = text_member(entry, "text", where);
    if (!label)
        return base::fail(label.error());
    auto enabled = flag_member(entry, "enabled", where);
    if (!enabled)
        return base::fail(enabled.error());
    // Null leaves the item without a key; any other kind that is not text is a fault.
    const Value& accelerator = entry.member("accelerator");
    if (accelerator.kind() == Value::Kind::string)
    {
        auto read = read_accelerator(accelerator.as_string());
        // The inner message is kept whole, as in "menus[0].items[1].accelerator is not an
        // accelerator: Ctrl+Foo".
        if (!read)
            return where.at("accelerator").fault("is " + read.error().message);
        item.accelerator = std::move(*read);
    }
    else if (accelerator.kind() != Value::Kind::null)
        return where.at("accelerator").fault("is neither text nor null");
    item.id = std::move(*id);
    item.text = std::move(*label);
    item.enabled = enabled->value_or(true);
    return item;
}

base::Result<MenuEntry> read_submenu(const Value& entry, const Where& where)
{
    auto label = text_member(entry, "text", where);
    if (!label)
        return base::fail(label.error());
    auto enabled = flag_member(entry, "enabled", where);
    if (!enabled)
        return base::fail(enabled.error());
    // Read before the submenu's own state is settled, because the default for "enabled" depends on
    // the entries.
    auto entries = read_entries(entry.member("items"), where.at("items"));
    if (!entries)
        return base::fail(entries.error());
    MenuEntry submenu;
    submenu.kind = MenuEntry::Kind::submenu;
    submenu.text = std::move(*label);
    // Separators do not count, so a submenu that is empty or holds only separators is disabled by
    // default; an enabled nested submenu does count. This must come before the entries are moved
    // out below.
    submenu.enabled = enabled->value_or(
        std::any_of(entries->begin(), entries->end(),
                    [](const MenuEntry& e) { return e.enabled && e.kind != MenuEntry::Kind::separator; }));
    submenu.entries = std::move(*entries);
    return submenu;
}

base::Result<MenuEntry> read_entry(const Value& entry, const Where& where)
{
    if (entry.kind() != Value::Kind::object)
        return where.fault("is not an object");
    const Value& type = entry.member("type");
    // A "type" that is missing or not text becomes an empty view, which matches no kind and ends
    // in the fault below. Kinds are compared with their exact letter case.
    const std::string_view kind = type.kind() == Value::Kind::string ? type.as_string() : std::string_view();
    if (kind == "item")
        return read_item(entry, where);
    if (kind == "separator")
    {
        MenuEntry separator;
        separator.kind = MenuEntry::Kind::separator;
        return separator;
    }
    if (kind == "submenu")
        return read_submenu(entry, where);
    return where.at("type").fault("is not \"item\", \"separator\" or \"submenu\"");
}

// Keeps the list's order; an empty list gives no entries and is no fault.
base::Result<std::vector<MenuEntry>> read_entries(const Value& list, const Where& where)
{
    if (list.kind() != Value::Kind::array)
        return where.fault("is not a list");
    std::vector<MenuEntry> entries;
    for (std::size_t i = 0; i < list.as_array().size(); ++i)
    {
        auto entry = read_entry(list.as_array()[i], where.at(i));
        if (!entry)
            return base::fail(entry.error());
        entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace menu_description

// Splits off the key first, then reads the modifiers from left to right. "CmdOrCtrl+Shift+S"
// splits at its last "+" into the key "S" and the modifiers "CmdOrCtrl+Shift".
base::Result<platform::Accelerator> read_accelerator(std::string_view text)
{
    using namespace menu_description;
    const auto refuse = [&]
    { return base::fail_message(std::string(text::not_an_accelerator) + std::string(text)); };
    // The key follows the last "+", unless that "+" is the key itself ("+", "CmdOrCtrl++").
    std::string_view key = text;
    // Unset means no modifiers, as for "S". An empty view is different: "+S" leaves one, and its
    // empty name is refused.
    std::optional<std::string_view> modifiers;
    // Tested first, since splitting at this "+" would leave an empty key.
    if (text == "+")
        key = text;
    else if (text.ends_with("++"))
    {
        // "CmdOrCtrl++" gives the key "+", and dropping both plus signs leaves "CmdOrCtrl".
        key = text.substr(text.size() - 1);
        modifiers = text.substr(0, text.size() - 2);
    }
    else if (const std::size_t split = text.rfind('+'); split != std::string_view::npos)
    {
        key = text.substr(split + 1);
        modifiers = text.substr(0, split);
    }
    const auto keysym = keysym_of(key);
    if (!keysym)
        return refuse();
    Accelerator accelerator;
    accelerator.key = *keysym;
    // "CmdOrCtrl+Shift" sets control, drops ten characters, then sets shift and stops, as no "+"
    // is left. For that last name end is npos, and substr takes the whole rest.
    while (modifiers)
    {
        const std::size_t end = modifiers->find('+');
        if (!add_modifier(modifiers->substr(0, end), accelerator))
            return refuse();
        if (end == std::string_view::npos)
            break;
        modifiers->remove_prefix(end + 1);
    }
    return accelerator;
}

base::Result<platform::MenuBar> read_menu_description(const base::json::Value& args)
{
    using namespace menu_description;
    const Where root("menus");
    const Value& menus = args.member("menus");
    // A missing "menus" is refused, while an empty list gives an empty bar.
    if (menus.kind() != Value::Kind::array)
        return root.fault("is not a list");
    platform::MenuBar bar;
    for (std::size_t i = 0; i < menus.as_array().size(); ++i)
    {
        const Value& menu = menus.as_array()[i];
        const Where where = root.at(i);
        if (menu.kind() != Value::Kind::object)
            return where.fault("is not an object");
        auto label = text_member(menu, "text", where);
        if (!label)
            return base::fail(label.error());
        auto entries = read_entries(menu.member("items"), where.at("items"));
        if (!entries)
            return base::fail(entries.error());
        bar.menus.push_back({std::move(*label), std::move(*entries)});
    }
    return bar;
}

} // namespace bridge::windows
