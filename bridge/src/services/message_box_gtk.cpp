/*
 * Puts a question up as a modal GTK dialog and turns GTK's response into one call of the caller's
 * callback. The state for this sits on the heap and hangs on the dialog's signals: a response
 * answers and destroys the dialog, and destruction answers if nothing did before. The closure of
 * the "destroy" handler then frees the state. Showing returns before the user has chosen, so
 * nothing here may refer to the caller's locals.
 */
#include "bridge/src/platform/app_gtk.h"
#include "bridge/src/services/message_box.h"

#include <memory>

namespace bridge::services
{
namespace
{
namespace message_box_gtk
{

// Lives as long as the dialog; answers once, from its response or, failing that, its destruction.
struct Asking
{
    MessageButtons buttons;
    std::function<void(MessageAnswer)> done;

    // Emptying `done` before calling it makes a second answer do nothing. After a press on OK,
    // gtk_widget_destroy raises "destroy", whose own answer finds `done` empty and leaves the
    // first one standing.
    void answer(MessageAnswer chosen)
    {
        if (auto settle = std::exchange(done, nullptr))
            settle(chosen);
    }
};

GtkMessageType message_type(MessageKind kind)
{
    switch (kind)
    {
    case MessageKind::info:
        return GTK_MESSAGE_INFO;
    case MessageKind::warning:
        return GTK_MESSAGE_WARNING;
    case MessageKind::error:
        return GTK_MESSAGE_ERROR;
    }
    base::fatal_stop("bridge::services: a message kind out of range");
}

// The response ids here are what on_message_response maps back to answers, so the two must change
// together: "_Save" sends GTK_RESPONSE_ACCEPT, which becomes `save`. The default response is the
// button that Enter presses.
void add_buttons(GtkDialog* dialog, MessageButtons buttons)
{
    switch (buttons)
    {
    case MessageButtons::ok:
        gtk_dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
        return;
    case MessageButtons::ok_cancel:
        // The closing nullptr ends the variadic list; without it GTK would read on past the
        // arguments.
        gtk_dialog_add_buttons(dialog, "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
        gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
        return;
    case MessageButtons::save_dont_save_cancel:
        gtk_dialog_add_buttons(dialog, "Do_n't Save", GTK_RESPONSE_REJECT, "_Cancel", GTK_RESPONSE_CANCEL,
                               "_Save", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_dialog_set_default_response(dialog, GTK_RESPONSE_ACCEPT);
        return;
    }
}

// Main thread.
void on_message_response(GtkDialog* dialog, gint response, gpointer data)
{
    auto* asking = static_cast<Asking*>(data);
    switch (response)
    {
    case GTK_RESPONSE_OK:
        asking->answer(MessageAnswer::ok);
        break;
    case GTK_RESPONSE_ACCEPT:
        asking->answer(MessageAnswer::save);
        break;
    case GTK_RESPONSE_REJECT:
        asking->answer(MessageAnswer::dont_save);
        break;
    default:
        // Cancel, the window's close button and Escape alike.
        asking->answer(closed_answer(asking->buttons));
        break;
    }
    // A response does not close a GTK dialog by itself. Destroying it raises "destroy" and lets go
    // of `asking`, so nothing may use that pointer after this line.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Main thread. A box destroyed unanswered, with its parent, still answers.
void on_message_destroy(GtkWidget*, gpointer data)
{
    auto* asking = static_cast<Asking*>(data);
    asking->answer(closed_answer(asking->buttons));
}

} // namespace message_box_gtk
} // namespace

void show_message_box(const platform::Window* parent, const MessageBox& box,
                      std::function<void(MessageAnswer)> done)
{
    using namespace message_box_gtk;
    // Null without a parent and also for a window already destroyed; either way the dialog gets no
    // transient parent.
    GtkWidget* parent_widget = parent != nullptr ? platform::AppCore::core_of(*parent).window : nullptr;
    if (parent != nullptr)
        platform::hide_page_tooltip(platform::AppCore::core_of(*parent));
    // The texts go in as arguments, never as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(parent_widget != nullptr ? GTK_WINDOW(parent_widget) : nullptr,
                               static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               message_type(box.kind), GTK_BUTTONS_NONE, "%s", box.message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), box.title.c_str());
    add_buttons(GTK_DIALOG(dialog), box.buttons);
    auto* asking = new Asking{box.buttons, std::move(done)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response), asking);
    // This connection owns `asking` and deletes it when its closure goes; the "response"
    // connection only borrows it, and a deleter there too would free it twice.
    g_signal_connect_data(
        dialog, "destroy", G_CALLBACK(on_message_destroy), asking,
        [](gpointer data, GClosure*) { delete static_cast<Asking*>(data); }, static_cast<GConnectFlags>(0));
    gtk_widget_show(dialog);
}

} // namespace bridge::services
