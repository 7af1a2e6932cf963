#include "bridge/src/services/clipboard.h"

#include <gtk/gtk.h>

#include <memory>

namespace bridge::services
{
namespace
{
namespace clipboard_gtk
{

GtkClipboard* system_clipboard()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

// Main thread. Another program may take its time to answer: the request is asynchronous, never a nested loop.
void on_text_received(GtkClipboard*, const gchar* text, gpointer data)
{
    std::unique_ptr<std::function<void(std::string)>> done(
        static_cast<std::function<void(std::string)>*>(data));
    (*done)(text != nullptr ? std::string(text) : std::string());
}

} // namespace clipboard_gtk
} // namespace

void read_clipboard_text(std::function<void(std::string)> done)
{
    gtk_clipboard_request_text(clipboard_gtk::system_clipboard(), clipboard_gtk::on_text_received,
                               new std::function<void(std::string)>(std::move(done)));
}

void write_clipboard_text(std::string_view text)
{
    gtk_clipboard_set_text(clipboard_gtk::system_clipboard(), text.data(), static_cast<gint>(text.size()));
}

} // namespace bridge::services
