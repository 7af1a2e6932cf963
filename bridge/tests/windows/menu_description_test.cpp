#include "bridge/src/windows/menu_description.h"

#include "base/src/json/value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace windows_menu_description_test
{

using bridge::platform::Accelerator;
using bridge::platform::Menu;
using bridge::platform::MenuBar;
using bridge::platform::MenuEntry;
using bridge::windows::read_accelerator;
using bridge::windows::read_menu_description;

base::json::Value parsed(std::string_view text)
{
    auto value = base::json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? *value : base::json::Value();
}

MenuEntry item(std::string id, std::string text, std::optional<Accelerator> accelerator = {},
               bool enabled = true)
{
    MenuEntry entry;
    entry.id = std::move(id);
    entry.text = std::move(text);
    entry.accelerator = std::move(accelerator);
    entry.enabled = enabled;
    return entry;
}

MenuEntry separator()
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::separator;
    return entry;
}

MenuEntry submenu(std::string text, bool enabled, std::vector<MenuEntry> entries)
{
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::submenu;
    entry.text = std::move(text);
    entry.enabled = enabled;
    entry.entries = std::move(entries);
    return entry;
}

Accelerator control(std::string key, bool shift = false)
{
    return {.key = std::move(key), .control = true, .shift = shift, .alt = false, .super = false};
}

TEST(ReadAccelerator, ReadsModifiersAndKeysInAnyCase)
{
    struct Case
    {
        std::string_view text;
        Accelerator expected;
    };
    const Case cases[] = {
        {"CmdOrCtrl+N", control("n")},
        {"CmdOrCtrl+Shift+S", control("s", true)},
        {"CmdOrCtrl+,", control("comma")},
        {"cmdorctrl+shift+z", control("z", true)},
        {"CommandOrControl+Alt+F5",
         {.key = "F5", .control = true, .shift = false, .alt = true, .super = false}},
        {"Ctrl++", control("plus")},
        {"Control+Plus", control("plus")},
        {"Option+Space", {.key = "space", .control = false, .shift = false, .alt = true, .super = false}},
        {"Cmd+Q", {.key = "q", .control = false, .shift = false, .alt = false, .super = true}},
        {"Super+PageDown",
         {.key = "Page_Down", .control = false, .shift = false, .alt = false, .super = true}},
        {"Shift+Backspace",
         {.key = "BackSpace", .control = false, .shift = true, .alt = false, .super = false}},
        {"F24", {.key = "F24"}},
        {"7", {.key = "7"}},
        {"+", {.key = "plus"}},
        {"Ctrl+[", control("bracketleft")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        auto read = read_accelerator(c.text);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(*read, c.expected);
    }
}

TEST(ReadAccelerator, RefusesWhatIsNoModifierOrKey)
{
    for (std::string_view text : {"", "CmdOrCtrl+", "+S", "++", "Hyper+S", "CmdOrCtrl+SS", "F0", "F25", "F01",
                                  "Ctrl+Shift", "Ctrl++S", "CmdOrCtrl+é"})
    {
        SCOPED_TRACE(text);
        auto read = read_accelerator(text);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "not an accelerator: " + std::string(text));
    }
}

TEST(ReadMenuDescription, ReadsMenusWithSeparatorsSubmenusAndAccelerators)
{
    const auto description = parsed(R"({"menus": [
        {"text": "File", "items": [
            {"type": "item", "id": "0", "text": "New", "accelerator": "CmdOrCtrl+N", "enabled": true},
            {"type": "separator"},
            {"type": "submenu", "text": "Open Recent", "enabled": false, "items": [
                {"type": "item", "id": "1", "text": "Song", "accelerator": null, "enabled": false}]},
            {"type": "submenu", "text": "Open Example", "items": [
                {"type": "item", "id": "2", "text": "Demo", "enabled": false},
                {"type": "separator"},
                {"type": "item", "id": "3", "text": "Other"}]},
            {"type": "submenu", "text": "Empty", "items": []}]},
        {"text": "View", "items": []}]})");
    const MenuBar expected{{
        Menu{"File",
             {item("0", "New", control("n")), separator(),
              submenu("Open Recent", false, {item("1", "Song", {}, false)}),
              submenu("Open Example", true, {item("2", "Demo", {}, false), separator(), item("3", "Other")}),
              submenu("Empty", false, {})}},
        Menu{"View", {}},
    }};
    auto read = read_menu_description(description);
    ASSERT_TRUE(read.ok()) << read.error().message;
    EXPECT_EQ(*read, expected);
}

TEST(ReadMenuDescription, NamesWhereTheDescriptionIsWrong)
{
    struct Case
    {
        std::string_view description;
        std::string_view error;
    };
    const Case cases[] = {
        {R"({})", "menus is not a list"},
        {R"({"menus": [5]})", "menus[0] is not an object"},
        {R"({"menus": [{"items": []}]})", "menus[0].text is not text"},
        {R"({"menus": [{"text": "File"}]})", "menus[0].items is not a list"},
        {R"({"menus": [{"text": "File", "items": [{"type": "button"}]}]})",
         "menus[0].items[0].type is not \"item\", \"separator\" or \"submenu\""},
        {R"({"menus": [{"text": "File", "items": [{"type": "item", "text": "New"}]}]})",
         "menus[0].items[0].id is not text"},
        {R"({"menus": [{"text": "File", "items": [{"type": "item", "id": "0", "text": "New", "enabled": 1}]}]})",
         "menus[0].items[0].enabled is not true or false"},
        {R"({"menus": [{"text": "F", "items": [{"type": "item", "id": "0", "text": "N", "accelerator": 3}]}]})",
         "menus[0].items[0].accelerator is neither text nor null"},
        {R"({"menus": [{"text": "F", "items": [{"type": "item", "id": "0", "text": "N", "accelerator": "Ctrl+"}]}]})",
         "menus[0].items[0].accelerator is not an accelerator: Ctrl+"},
        {R"({"menus": [{"text": "F", "items": [{"type": "separator"}, {"type": "submenu", "text": "S",
            "items": [{"type": "item", "id": 0, "text": "N"}]}]}]})",
         "menus[0].items[1].items[0].id is not text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        auto read = read_menu_description(parsed(c.description));
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "not a menu description: " + std::string(c.error));
    }
}

} // namespace windows_menu_description_test
