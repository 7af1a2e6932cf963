/*
 * Checks the menu bar that pages describe and the native side builds in GTK. A page sends a
 * description through the `menu.set` service, each open window gets its own copy of the bar, and
 * windows opened later get it too. Clicks and accelerators travel the other way, as a
 * `menu_action` event carrying the item's id to the focused page. The tests read the bars back as
 * text and have the page echo each event as a command, so both directions are compared as plain
 * strings.
 */
#include "bridge/src/windows/menu_service.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

namespace window_menu_test
{

using bridge::platform::Window;
using bridge_window_tests::evaluate;
using bridge_window_tests::menu_item;
using bridge_window_tests::menu_text;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;
using bridge_window_tests::send_key;

// A bar as a project window describes it: a submenu, separators, disabled items and accelerators.
constexpr std::string_view project_menu = R"js({menus: [
  {text: "File", items: [
    {type: "item", id: "0", text: "New", accelerator: "CmdOrCtrl+N", enabled: true},
    {type: "separator"},
    {type: "submenu", text: "Open Recent", enabled: false, items: [
      {type: "item", id: "1", text: "Song", accelerator: null, enabled: false}]},
    {type: "item", id: "2", text: "Save As...", accelerator: "CmdOrCtrl+Shift+S", enabled: false},
    {type: "separator"},
    {type: "item", id: "3", text: "Settings...", accelerator: "CmdOrCtrl+,", enabled: true}]},
  {text: "Edit", items: [{type: "item", id: "4", text: "Copy", accelerator: "CmdOrCtrl+C", enabled: true}]},
  {text: "View", items: []}]})js";

// The text form of the bar above, one line for each top menu. Separators show as `-`, disabled
// entries end in `(off)`, a submenu's items stand in braces, and `CmdOrCtrl` has become GTK's
// `<Primary>`. View has no items but still keeps its line.
constexpr std::string_view project_menu_text =
    "File: New [<Primary>n], -, Open Recent (off) {Song (off)}, Save As... [<Primary><Shift>s] (off), -, "
    "Settings... [<Primary>comma]\n"
    "Edit: Copy [<Primary>c]\n"
    "View: \n";

class MenuTest : public bridge_window_tests::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Registered before a test opens any window, and only if the base set-up produced an
        // application.
        if (app_)
            bridge::windows::register_menu(*app_);
    }

    // The page reports each "menu_action" it hears with the command "clicked".
    Window open_listening(const std::string& label)
    {
        Window window = open(label);
        // The trailing `, 0` makes the script's value a plain number, whatever `listen` returns.
        EXPECT_TRUE(evaluate(window,
                             "window.__vessik.listen('menu_action', (id) => "
                             "window.__vessik.invoke('invoke', {cmd: 'clicked', args: {text: id}})), 0")
                        .ok());
        return window;
    }

    std::vector<std::string> clicks() const
    {
        std::vector<std::string> found;
        // Each entry is the window's label and the item's id, so "a 0" means that page a heard of
        // item 0. The label tells which page got the event, not whose bar was clicked.
        for (const auto& call : calls_of("clicked"))
            found.push_back(call.window + " " + call.args.member("text").as_string());
        return found;
    }
};

std::string bar_text(std::string_view label)
{
    const auto native = native_window(label);
    return native.menu_bar != nullptr ? menu_text(native.menu_bar) : "no bar";
}

TEST_F(MenuTest, ADescriptionBuildsTheSameBarInEveryWindowUntilANewOneReplacesIt)
{
    Window a = open("a");
    Window b = open("b");
    EXPECT_EQ(bar_text("a"), "no bar");

    EXPECT_EQ(call_service(a, "menu.set", project_menu), "ok null");
    EXPECT_EQ(bar_text("a"), project_menu_text);
    EXPECT_EQ(bar_text("b"), project_menu_text);
    // The returned window object is not kept, yet the window stays open: its bar is read by label
    // on the next line and again after the replacement.
    open("later");
    EXPECT_EQ(bar_text("later"), project_menu_text);

    // A description that cannot be read is refused as a whole, and the bar from the last good one
    // stays in place.
    EXPECT_EQ(call_service(b, "menu.set", "{menus: 3}"), "error not a menu description: menus is not a list");
    EXPECT_EQ(bar_text("b"), project_menu_text);

    // Sent by window b, but it replaces the bar in all three windows: there is one description for
    // the application, not one for each window.
    EXPECT_EQ(call_service(b, "menu.set",
                           R"({menus: [{text: "File", items: [{type: "item", id: "0", text: "Close",
                               accelerator: "CmdOrCtrl+W", enabled: true}]}]})"),
              "ok null");
    for (const char* label : {"a", "b", "later"})
        EXPECT_EQ(bar_text(label), "File: Close [<Primary>w]\n") << label;

    // An empty list takes the bar away entirely instead of leaving an empty one, so the window is
    // back to its first state.
    EXPECT_EQ(call_service(a, "menu.set", "{menus: []}"), "ok null");
    EXPECT_EQ(bar_text("a"), "no bar");
}

TEST_F(MenuTest, ClicksAndAcceleratorsReachTheFocusedPageOnly)
{
    Window a = open_listening("a");
    Window b = open_listening("b");
    ASSERT_EQ(call_service(a, "menu.set", project_menu), "ok null");

    a.present();
    // Focus changes arrive through the event loop, so the test waits for them; a click sent too
    // early could be credited to no window or to the wrong one.
    ASSERT_TRUE(run_until([&] { return a.is_focused(); }));
    // A click in any window's bar is the focused window's.
    GtkMenuItem* item = menu_item(native_window("b").menu_bar, {"File", "New"});
    ASSERT_NE(item, nullptr);
    // The item belongs to b's bar while a has the focus, so the expected "a 0" shows that the
    // focus decides and not the bar's own window.
    gtk_menu_item_activate(item);
    ASSERT_TRUE(await_calls("clicked", 1));
    EXPECT_EQ(clicks(), (std::vector<std::string>{"a 0"}));

    b.present();
    // Waits for both halves of the change, since one window's gain and the other's loss of focus
    // may be seen at different moments.
    ASSERT_TRUE(run_until([&] { return b.is_focused() && !a.is_focused(); }));
    GtkWindow* window = native_window("b").window;
    send_key(window, GDK_KEY_comma, GDK_CONTROL_MASK);
    // A disabled item's accelerator does nothing; the enabled one after it shows that it was taken in turn.
    send_key(window, GDK_KEY_S, static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    send_key(window, GDK_KEY_c, GDK_CONTROL_MASK);
    // Counts from the start of the test: the earlier click plus the comma and the c key make 3.
    ASSERT_TRUE(await_calls("clicked", 3));
    EXPECT_EQ(clicks(), (std::vector<std::string>{"a 0", "b 3", "b 4"}));
}

} // namespace window_menu_test
