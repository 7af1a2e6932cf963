/*
 * Drives the window operations and events that pages use, in a running GTK application, and checks
 * them from both ends. A test opens windows, lets a page listen or call an operation through
 * call_service, and compares the answer's text with the state of the window itself. What a page
 * hears comes back as recorded commands, which reports and last_of turn into comparable strings.
 * Focus, size and destruction settle through the main loop, so tests wait for them with run_until
 * instead of checking at once.
 */
#include "bridge/src/platform/page_message.h"
#include "bridge/src/services/window_services.h"
#include "bridge/src/windows/menu_service.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <utility>

namespace window_window_services_test
{

using bridge::platform::Window;
using bridge_window_tests::evaluate;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;
using bridge_window_tests::send_key;

class WindowServicesTest : public bridge_window_tests::WindowTest
{
protected:
    void SetUp() override
    {
        // A skip in the base returns only from the base's function, so control comes back here
        // with app_ null when no application could be created.
        WindowTest::SetUp();
        if (app_)
            bridge::services::register_window_services(*app_);
    }

    // What the page reported with the command `command`, as "window text".
    std::vector<std::string> reports(std::string_view command) const
    {
        std::vector<std::string> found;
        for (const auto& call : calls_of(command))
            found.push_back(call.window + " " + call.args.member("text").as_string());
        return found;
    }
};

// Reports each payload of the event `name` with the command of the same name.
std::string report_event(std::string_view name)
{
    const std::string quoted = bridge::platform::json_string(name);
    // The closing ", 0" makes the script's value a plain number instead of whatever listen
    // returns. The payload goes through String, so a focus gained is reported as "true".
    return "window.__vessik.listen(" + quoted +
           ", (payload) => window.__vessik.invoke('invoke', {cmd: " + quoted +
           ", args: {text: String(payload)}})), 0";
}

std::string last_of(const std::vector<std::string>& reports, std::string_view label)
{
    std::string last;
    // The space after the label keeps "a" from matching a report of a window "ab". From "a true",
    // "b true", "a false" the label "a" gives "a false"; a window without reports gives an empty
    // string.
    for (const std::string& report : reports)
        if (report.starts_with(std::string(label) + " "))
            last = report;
    return last;
}

TEST_F(WindowServicesTest, FocusChangesReachTheWindowsPageAndItsQuery)
{
    Window a = open("a");
    Window b = open("b");
    // Both pages listen before either window is presented, since a change that comes before its
    // listener would leave no report.
    for (Window* window : {&a, &b})
        ASSERT_TRUE(evaluate(*window, report_event("window_focus")).ok());

    a.present();
    ASSERT_TRUE(run_until([&] { return last_of(reports("window_focus"), "a") == "a true"; }));
    b.present();
    // Without a window manager the focus may pass back and forth as windows map; where it ends counts.
    ASSERT_TRUE(run_until(
        [&]
        {
            // One snapshot serves both comparisons, so they judge the same moment.
            const auto heard = reports("window_focus");
            return last_of(heard, "a") == "a false" && last_of(heard, "b") == "b true";
        }));
    // Each page asks about the other window, which shows that the label given decides and not the
    // window that calls.
    EXPECT_EQ(call_service(a, "window.is_focused", "{label: 'b'}"), "ok true");
    EXPECT_EQ(call_service(b, "window.is_focused", "{label: 'a'}"), "ok false");
    EXPECT_EQ(call_service(a, "window.is_focused", "{label: 'c'}"), "error no window is labelled c");
}

TEST_F(WindowServicesTest, ACloseRequestAsksThePageWhichKeepsOrDestroysItsWindow)
{
    struct Case
    {
        const char* name;
        // Run in the page before the request; empty: no listener.
        std::string_view listener;
        // True sends the request through the page operation window.close, false through GTK's own
        // gtk_window_close.
        bool by_service;
        bool kept;
    };
    // The listener reports that it heard the request, then keeps the window or destroys it.
    const std::string keeps =
        "window.__vessik.listen('close_requested', () => window.__vessik.invoke('invoke', "
        "{cmd: 'closing', args: {}})), 0";
    // The destroy waits until "closing" has been answered, so the report is recorded before the
    // window and its page go away.
    const std::string allows =
        "window.__vessik.listen('close_requested', () => window.__vessik.invoke('invoke', "
        "{cmd: 'closing', args: {}}).then(() => window.__vessik.invoke('window.destroy', "
        "{label: window.__vessik.info.label}))), 0";
    // Each listener is tried with both ways of closing, and the outcome must not depend on the
    // way: without a listener the window goes, and with one it stays unless the page destroys it.
    const Case cases[] = {
        {"no listener, the close button", "", false, false},
        {"no listener, the page's close", "", true, false},
        {"a listener that keeps it, the close button", keeps, false, true},
        {"a listener that keeps it, the page's close", keeps, true, true},
        {"a listener that destroys it, the close button", allows, false, false},
        {"a listener that destroys it, the page's close", allows, true, false},
    };
    // Keeps the loop's windows from running out.
    Window other = open("other");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The position in the array gives each case a label of its own, w0 to w5; open() would
        // take a reused label's earlier report for the new page. The loop variable must stay a
        // reference for this subtraction to work.
        const std::string label = "w" + std::to_string(&c - cases);
        Window window = open(label);
        if (!c.listener.empty())
        {
            ASSERT_TRUE(evaluate(window, std::string(c.listener)).ok());
        }
        // Reports add up over the cases, so the count is taken before the request: the first
        // keeping case waits for report 1, the second for report 2.
        const std::size_t heard = calls_of("closing").size();
        // The request comes from the other window's page, which is still there to receive the
        // answer when the window being closed is gone.
        if (c.by_service)
            EXPECT_EQ(call_service(other, "window.close", "{label: '" + label + "'}"), "ok null");
        else
            gtk_window_close(native_window(label).window);

        if (!c.kept)
        {
            EXPECT_TRUE(run_until([&] { return !window.alive(); }));
            continue;
        }
        // Waiting for the report first proves that the request reached the page; a window that is
        // alive merely because nothing has happened yet would prove nothing.
        ASSERT_TRUE(await_calls("closing", heard + 1));
        // The request's own answer comes back before a later script's.
        ASSERT_TRUE(evaluate(window, "0").ok());
        EXPECT_TRUE(window.alive());
        // A kept window is removed by the test itself, so the next case starts with only the other
        // window open.
        window.destroy();
    }
    EXPECT_TRUE(other.alive());
}

TEST_F(WindowServicesTest, APageCreatesAWindowByLabelThenFindsShowsAndFocusesIt)
{
    Window main = open("main");
    // This is a script expression with unquoted keys, pasted into the call as it stands. The
    // window starts hidden so that window.show below has something to change.
    const std::string options = R"({label: "settings", address: "/index.html", title: "Settings",
        size: {width: 560, height: 440}, resizable: true, theme: "dark", visible: false,
        background: {red: 26, green: 25, blue: 22}})";
    EXPECT_EQ(call_service(main, "window.create", options), "ok null");
    std::optional<Window> settings = app_->window("settings");
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->title(), "Settings");
    // The name given here is the title "Settings", not the label "settings". Windows made by
    // builder() have their label as title, so the other tests can pass the label.
    GtkWindow* native = native_window("Settings").window;
    ASSERT_NE(native, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native)));

    EXPECT_EQ(call_service(main, "window.create", options),
              "error a window labelled this exists already: settings");
    EXPECT_EQ(call_service(main, "window.create", "{label: 'x'}"),
              "error a window operation's argument is missing or wrong: address");
    // Exactly two windows are listed, so neither refused creation above left one behind.
    EXPECT_EQ(call_service(main, "window.list", "{}"), R"(ok ["main","settings"])");

    EXPECT_EQ(call_service(main, "window.show", "{label: 'settings'}"), "ok null");
    // Visibility is checked without waiting and so must have changed by the time the answer is
    // back, while the focus below is awaited.
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(native)));
    EXPECT_EQ(call_service(main, "window.set_focus", "{label: 'settings'}"), "ok null");
    EXPECT_TRUE(run_until([&] { return settings->is_focused(); }));

    EXPECT_EQ(call_service(main, "window.destroy", "{label: 'settings'}"), "ok null");
    EXPECT_TRUE(run_until([&] { return !settings->alive(); }));
    EXPECT_EQ(call_service(main, "window.list", "{}"), R"(ok ["main"])");
    // Once the window is destroyed its label is unknown again, and operations on it are refused
    // rather than ignored.
    EXPECT_EQ(call_service(main, "window.show", "{label: 'settings'}"),
              "error no window is labelled settings");
}

TEST_F(WindowServicesTest, TheMinimumWidthHoldsTheWindowUntilCleared)
{
    Window main = open("main");
    GtkWindow* native = native_window("main").window;
    const auto size = [&]
    {
        std::pair<int, int> wh;
        gtk_window_get_size(native, &wh.first, &wh.second);
        return wh;
    };
    const auto width = [&] { return size().first; };
    EXPECT_EQ(call_service(main, "window.set_min_width", "{label: 'main', width: 1000}"), "ok null");
    // The minimum is set on a window that is already open, which has to grow to it without a
    // resize being asked for.
    EXPECT_TRUE(run_until([&] { return width() >= 1000; })) << width();
    // The new height shows that the resize has come back from the display; the width must not follow it.
    gtk_window_resize(native, 500, 613);
    EXPECT_TRUE(run_until([&] { return size().second == 613; })) << size().second;
    EXPECT_GE(width(), 1000);

    EXPECT_EQ(call_service(main, "window.set_min_width", "{label: 'main', width: null}"), "ok null");
    // The same width of 500 that was held back above must now take effect, which shows that null
    // removed the limit.
    gtk_window_resize(native, 500, 600);
    EXPECT_TRUE(run_until([&] { return width() == 500; })) << width();
    EXPECT_EQ(call_service(main, "window.set_min_width", "{label: 'main', width: -5}"),
              "error a window operation's argument is missing or wrong: width");
}

TEST_F(WindowServicesTest, CtrlTabAndSpaceReachThePageAndTheFocusStaysInTheView)
{
    bridge::windows::register_menu(*app_);
    Window main = open("main");
    // Neither key sent below is this menu's accelerator, so a window with a menu must still let
    // both through to the page.
    ASSERT_EQ(call_service(main, "menu.set",
                           R"({menus: [{text: "Edit", items: [{type: "item", id: "0", text: "Select All",
                               accelerator: "CmdOrCtrl+A", enabled: true}]}]})"),
              "ok null");
    // The page does not prevent the keys' defaults, so WebKit hands them back to GTK as well.
    ASSERT_TRUE(evaluate(main, R"js(
        document.addEventListener("keydown", (event) => window.__vessik.invoke("invoke",
          {cmd: "key", args: {text: (event.ctrlKey ? "Ctrl+" : "") + event.key}}));
        0)js")
                    .ok());
    main.present();
    ASSERT_TRUE(run_until([&] { return main.is_focused(); }));
    // A second widget that takes the focus, which GTK's own handling of the keys would move to or press.
    const auto native = native_window("main");
    GtkWidget* button = gtk_button_new_with_label("elsewhere");
    // Packing the button beside the view relies on the window's single child being a GtkBox.
    gtk_box_pack_end(GTK_BOX(gtk_bin_get_child(GTK_BIN(native.window))), button, FALSE, FALSE, 0);
    gtk_widget_show(button);
    int pressed = 0;
    // The swapped connection passes the counter's address as the callback's first argument, and
    // the plus sign turns the lambda into the plain function pointer that G_CALLBACK can cast.
    g_signal_connect_swapped(button, "clicked", G_CALLBACK(+[](int* count) { ++*count; }), &pressed);

    // First case: the view has the focus, and Ctrl+Tab must reach the page without moving the
    // focus on to the button.
    gtk_widget_grab_focus(GTK_WIDGET(native.view));
    send_key(native.window, GDK_KEY_Tab, GDK_CONTROL_MASK);
    ASSERT_TRUE(await_calls("key", 1));
    // The view's answer about the key comes back before a later script's.
    ASSERT_TRUE(evaluate(main, "0").ok());
    EXPECT_EQ(gtk_window_get_focus(native.window), GTK_WIDGET(native.view));

    // Second case: the button has the focus, where a space would normally press it, yet the page
    // must hear the key and the button must not be clicked.
    gtk_widget_grab_focus(button);
    send_key(native.window, GDK_KEY_space, GdkModifierType{});
    ASSERT_TRUE(await_calls("key", 2));
    ASSERT_TRUE(evaluate(main, "0").ok());
    // The second entry ends in two spaces: one separates the label from the text, the other is the
    // key's own name, a single space. Comparing the whole list also shows that each key was
    // reported once.
    EXPECT_EQ(reports("key"), (std::vector<std::string>{"main Ctrl+Tab", "main  "}));
    EXPECT_EQ(pressed, 0);
}

} // namespace window_window_services_test
