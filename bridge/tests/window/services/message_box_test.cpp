#include "bridge/src/services/message_box.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

namespace window_services_message_box_test
{

using bridge::services::MessageAnswer;
using bridge::services::MessageBox;
using bridge::services::MessageButtons;
using bridge::services::MessageKind;
using bridge_window_tests::native_window;
using bridge_window_tests::WindowTest;

// The message boxes showing now.
std::vector<GtkMessageDialog*> message_dialogs()
{
    std::vector<GtkMessageDialog*> found;
    GList* windows = gtk_window_list_toplevels();
    for (GList* entry = windows; entry != nullptr; entry = entry->next)
        if (GTK_IS_MESSAGE_DIALOG(entry->data) && gtk_widget_get_visible(GTK_WIDGET(entry->data)))
            found.push_back(GTK_MESSAGE_DIALOG(entry->data));
    g_list_free(windows);
    return found;
}

std::string property_text(GtkMessageDialog* dialog, const char* name)
{
    g_autofree char* value = nullptr;
    g_object_get(dialog, name, &value, nullptr);
    return value != nullptr ? value : "";
}

TEST_F(WindowTest, MessageBoxAnswersTheChosenButtonOrCancelWhenClosed)
{
    auto window = open("main");
    GtkWindow* parent = native_window("main").window;
    ASSERT_NE(parent, nullptr);
    struct Case
    {
        MessageButtons buttons;
        GtkResponseType response;
        MessageAnswer expected;
    };
    const Case cases[] = {
        {MessageButtons::ok, GTK_RESPONSE_OK, MessageAnswer::ok},
        {MessageButtons::ok, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::ok},
        {MessageButtons::ok_cancel, GTK_RESPONSE_OK, MessageAnswer::ok},
        {MessageButtons::ok_cancel, GTK_RESPONSE_CANCEL, MessageAnswer::cancel},
        {MessageButtons::ok_cancel, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::cancel},
        {MessageButtons::save_dont_save_cancel, GTK_RESPONSE_ACCEPT, MessageAnswer::save},
        {MessageButtons::save_dont_save_cancel, GTK_RESPONSE_REJECT, MessageAnswer::dont_save},
        {MessageButtons::save_dont_save_cancel, GTK_RESPONSE_CANCEL, MessageAnswer::cancel},
        {MessageButtons::save_dont_save_cancel, GTK_RESPONSE_DELETE_EVENT, MessageAnswer::cancel},
    };
    // The responses each button set offers, as its buttons answer them.
    const auto offers = [](GtkDialog* dialog, GtkResponseType response)
    { return gtk_dialog_get_widget_for_response(dialog, response) != nullptr; };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(static_cast<int>(row.buttons) * 100 + static_cast<int>(row.response));
        std::vector<MessageAnswer> answers;
        bridge::services::show_message_box(
            &window, MessageBox{"Unsaved %s", "Save %d changes?", MessageKind::warning, row.buttons},
            [&](MessageAnswer answer) { answers.push_back(answer); });
        const auto dialogs = message_dialogs();
        ASSERT_EQ(dialogs.size(), 1u);
        GtkMessageDialog* dialog = dialogs[0];
        // Over the window that asked, and not answered before the user chooses.
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), parent);
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Unsaved %s");
        EXPECT_EQ(property_text(dialog, "text"), "Save %d changes?");
        GtkMessageType type = GTK_MESSAGE_OTHER;
        g_object_get(dialog, "message-type", &type, nullptr);
        EXPECT_EQ(type, GTK_MESSAGE_WARNING);
        const bool with_cancel = row.buttons != MessageButtons::ok;
        const bool with_save = row.buttons == MessageButtons::save_dont_save_cancel;
        EXPECT_EQ(offers(GTK_DIALOG(dialog), GTK_RESPONSE_OK), !with_save);
        EXPECT_EQ(offers(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL), with_cancel);
        EXPECT_EQ(offers(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT), with_save);
        EXPECT_EQ(offers(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT), with_save);
        EXPECT_TRUE(answers.empty());

        gtk_dialog_response(GTK_DIALOG(dialog), row.response);
        EXPECT_EQ(answers, std::vector<MessageAnswer>{row.expected});
        EXPECT_TRUE(message_dialogs().empty());
    }
}

TEST_F(WindowTest, MessageBoxAnswersOnceWhenItsWindowGoesFirst)
{
    auto window = open("main");
    std::vector<MessageAnswer> answers;
    bridge::services::show_message_box(
        &window, MessageBox{"Close", "Close it?", MessageKind::info, MessageButtons::ok_cancel},
        [&](MessageAnswer answer) { answers.push_back(answer); });
    ASSERT_EQ(message_dialogs().size(), 1u);
    window.destroy();
    EXPECT_EQ(answers, std::vector<MessageAnswer>{MessageAnswer::cancel});
    EXPECT_TRUE(message_dialogs().empty());

    // Without a window, as at start-up, the box stands on its own.
    bridge::services::show_message_box(
        nullptr, MessageBox{"Settings", "Unreadable.", MessageKind::error, MessageButtons::ok},
        [&](MessageAnswer answer) { answers.push_back(answer); });
    const auto dialogs = message_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialogs[0])), nullptr);
    gtk_dialog_response(GTK_DIALOG(dialogs[0]), GTK_RESPONSE_OK);
    EXPECT_EQ(answers, (std::vector<MessageAnswer>{MessageAnswer::cancel, MessageAnswer::ok}));
}

} // namespace window_services_message_box_test
