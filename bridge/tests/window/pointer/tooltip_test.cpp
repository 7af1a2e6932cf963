#include "bridge/src/services/file_dialogs.h"
#include "bridge/src/services/message_box.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/pointer/x_input.h"
#include "bridge/tests/window/support.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace window_tooltip_test
{

using bridge::services::MessageAnswer;
using bridge::services::MessageBox;
using bridge::services::MessageButtons;
using bridge::services::MessageKind;
using bridge_window_tests::can_drive_pointer;
using bridge_window_tests::click_pointer;
using bridge_window_tests::FixturePages;
using bridge_window_tests::move_pointer;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;

// The first label's text inside `widget`, its internal children included.
std::string label_text(GtkWidget* widget)
{
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_text(GTK_LABEL(widget));
    std::string text;
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer found)
            {
                auto& text = *static_cast<std::string*>(found);
                if (text.empty())
                    text = label_text(child);
            },
            &text);
    return text;
}

// The text of the tooltip GTK shows now; empty while none shows.
std::string shown_tooltip()
{
    std::string text;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next)
        if (std::string_view(G_OBJECT_TYPE_NAME(entry->data)) == "GtkTooltipWindow" &&
            gtk_widget_get_visible(GTK_WIDGET(entry->data)))
            text = label_text(GTK_WIDGET(entry->data));
    g_list_free(windows);
    return text;
}

// The dialog of that type showing now, or null.
GtkDialog* shown_dialog(GType type)
{
    GtkDialog* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(entry->data, type) && gtk_widget_get_visible(GTK_WIDGET(entry->data)))
            found = GTK_DIALOG(entry->data);
    g_list_free(windows);
    return found;
}

// A page of two titled parts with an untitled strip between them; it reports each press of the mouse as the
// command "pressed".
class TooltipTest : public bridge_window_tests::WindowTest
{
protected:
    FixturePages pages() const override
    {
        FixturePages fixture = WindowTest::pages();
        fixture.pages["/titles.html"] =
            "<!doctype html><html><head><script src=\"/page.js\"></script><script "
            "src=\"/titles.js\"></script>"
            "</head><body style=\"margin: 0\"><div title=\"Add\" style=\"height: 40vh\"></div>"
            "<div style=\"height: 20vh\"></div><div title=\"Problems\" style=\"height: "
            "40vh\"></div></body></html>";
        fixture.pages["/titles.js"] = "document.addEventListener('mousedown', () => "
                                      "window.__vessik.invoke('invoke', { cmd: 'pressed', args: {} }));";
        return fixture;
    }
};

TEST_F(TooltipTest, APressOrAnOpeningDialogHidesThePagesTooltipUntilThePageNamesAnother)
{
    auto window = open("main", "/titles.html");
    GtkWidget* view = GTK_WIDGET(native_window("main").view);
    ASSERT_NE(view, nullptr);
    GdkDisplay* display = gtk_widget_get_display(view);
    if (!can_drive_pointer(display))
        GTEST_SKIP() << "the display is no X server with the test extension";
    // Onto the page's upper part ("Add"), the strip without a title, or the lower part ("Problems").
    const auto hover = [&](int tenth, int nudge = 0)
    {
        move_pointer(view, gtk_widget_get_allocated_width(view) / 2 + nudge,
                     gtk_widget_get_allocated_height(view) * tenth / 10);
    };
    // GTK asks for a tooltip on pointer motion, and the page may name the title only after the first motion
    // over it has reached the page: the pointer keeps moving a pixel to and fro, as a user's does.
    const auto hover_until_shown = [&](int tenth, const std::string& title)
    {
        for (int nudge = 0; nudge < 60; ++nudge)
        {
            hover(tenth, nudge % 2);
            if (run_until([&] { return shown_tooltip() == title; }, 0.5))
                return true;
        }
        return false;
    };
    const std::shared_ptr<bridge::services::FileChooser> chooser =
        bridge::services::make_system_file_chooser();
    int answers = 0;

    struct Trigger
    {
        const char* name;
        std::function<void()> open;
        // Closes what `open` opened and waits until it has.
        std::function<void()> close;
    };
    const Trigger triggers[] = {
        {"press",
         [&]
         {
             const std::size_t before = calls_of("pressed").size();
             click_pointer(display);
             EXPECT_TRUE(await_calls("pressed", before + 1));
         },
         [] {}},
        {"message box",
         [&]
         {
             bridge::services::show_message_box(&window,
                                                MessageBox{"Unsaved Changes", "Save the changes?",
                                                           MessageKind::warning,
                                                           MessageButtons::save_dont_save_cancel},
                                                [&](MessageAnswer) { ++answers; });
         },
         [&]
         {
             const int before = answers;
             if (GtkDialog* dialog = shown_dialog(GTK_TYPE_MESSAGE_DIALOG))
                 gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
             EXPECT_TRUE(run_until([&] { return answers > before; }));
         }},
        {"file chooser",
         [&]
         {
             chooser->open(&window, {"Import Audio", false, false, {}},
                           [&](bridge::services::ChosenPaths) { ++answers; });
         },
         [&]
         {
             const int before = answers;
             GtkDialog* dialog = nullptr;
             // Without a desktop portal the native chooser shows GTK's own dialog, once it has been made.
             EXPECT_TRUE(
                 run_until([&] { return (dialog = shown_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
             if (dialog != nullptr)
                 gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
             EXPECT_TRUE(run_until([&] { return answers > before; }));
         }},
    };
    for (const Trigger& trigger : triggers)
    {
        SCOPED_TRACE(trigger.name);
        // Off the last title first, so that the page names none before it names "Add".
        hover(5);
        ASSERT_TRUE(run_until([] { return shown_tooltip().empty(); })) << shown_tooltip();
        ASSERT_TRUE(hover_until_shown(2, "Add")) << shown_tooltip();
        trigger.open();
        EXPECT_EQ(shown_tooltip(), "");
        // The view offers none while the pointer stays on the same title, so nothing shows it again there.
        EXPECT_FALSE(gtk_widget_get_has_tooltip(view));
        trigger.close();
        // The next title the page names shows.
        ASSERT_TRUE(hover_until_shown(8, "Problems")) << shown_tooltip();
    }
}

} // namespace window_tooltip_test
