/*
 * Shows GTK's native open and save choosers without blocking and passes each result to a callback
 * on the main thread. Both paths build a dialog in make_chooser, set their own options on it and
 * end in show, which ties the callback to the "response" signal. The signal's connection owns the
 * callback's holder, so dialog and holder go together when the idle step after the response drops
 * the reference.
 */
#include "bridge/src/platform/app_gtk.h"
#include "bridge/src/services/file_dialogs.h"

namespace bridge::services
{
namespace
{
namespace file_chooser_gtk
{

// Lives as long as the chooser, which our one reference keeps until it has answered.
struct Choosing
{
    std::function<void(GtkFileChooser*, bool accepted)> answer;
};

// Main thread.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data)
{
    auto* choosing = static_cast<Choosing*>(data);
    // The callback is moved out before it runs, so it is called at most once, and what it captured
    // is released when this statement ends rather than with the dialog.
    if (auto answer = std::exchange(choosing->answer, nullptr))
        answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT);
    // Not inside its own response: the reference goes once the signal has returned.
    g_idle_add(
        [](gpointer chooser)
        {
            g_object_unref(chooser);
            return G_SOURCE_REMOVE;
        },
        dialog);
}

// The caller receives the chooser's reference and must get it to show(), whose response handler
// gives it up. The two null labels leave the buttons with GTK's default texts.
GtkFileChooserNative* make_chooser(const platform::Window* parent, const std::optional<std::string>& title,
                                   GtkFileChooserAction action)
{
    GtkWidget* parent_widget = parent != nullptr ? platform::AppCore::core_of(*parent).window : nullptr;
    if (parent != nullptr)
        platform::hide_page_tooltip(platform::AppCore::core_of(*parent));
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title ? title->c_str() : nullptr, parent_widget != nullptr ? GTK_WINDOW(parent_widget) : nullptr,
        action, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Limits the choice to files with a local path, since the answers are read as file names and
    // not as URIs.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
    return chooser;
}

void add_filters(GtkFileChooserNative* chooser, const std::vector<FileFilter>& filters)
{
    for (const FileFilter& filter : filters)
    {
        GtkFileFilter* native = gtk_file_filter_new();
        gtk_file_filter_set_name(native, filter.name.c_str());
        for (const std::string& extension : filter.extensions)
            gtk_file_filter_add_pattern(native, extension_pattern(extension).c_str());
        // The chooser takes over the new filter's floating reference, so nothing here unrefs it.
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), native);
    }
}

// Connects before showing, so that no response can be missed. The connection's destroy notify
// deletes the Choosing, also when no response ever came.
void show(GtkFileChooserNative* chooser, std::function<void(GtkFileChooser*, bool)> answer)
{
    g_signal_connect_data(
        chooser, "response", G_CALLBACK(on_chooser_response), new Choosing{std::move(answer)},
        [](gpointer data, GClosure*) { delete static_cast<Choosing*>(data); }, static_cast<GConnectFlags>(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Keeps no state: each call makes its own dialog, and the callbacks capture only `done`, so this
// object may go while a dialog is still open.
class SystemFileChooser final : public FileChooser
{
public:
    void open(const platform::Window* parent, const OpenOptions& options,
              std::function<void(ChosenPaths)> done) override
    {
        GtkFileChooserNative* chooser = make_chooser(parent, options.title,
                                                     options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                       : GTK_FILE_CHOOSER_ACTION_OPEN);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple ? TRUE : FALSE);
        if (!options.directory)
            add_filters(chooser, options.filters);
        show(chooser,
             [done = std::move(done)](GtkFileChooser* answered, bool accepted)
             {
                 std::vector<std::string> paths;
                 if (accepted)
                 {
                     // The list and its strings are ours to free, so the paths are copied first.
                     // They are raw file name bytes and need not be UTF-8.
                     GSList* names = gtk_file_chooser_get_filenames(answered);
                     for (GSList* name = names; name != nullptr; name = name->next)
                         paths.emplace_back(static_cast<const char*>(name->data));
                     g_slist_free_full(names, g_free);
                 }
                 // A cancelled dialog and an accepted one without a local path both give none, so
                 // `done` never sees an empty list.
                 done(paths.empty() ? ChosenPaths() : ChosenPaths(std::move(paths)));
             });
    }

    void save(const platform::Window* parent, const SaveOptions& options,
              std::function<void(ChosenPath)> done) override
    {
        GtkFileChooserNative* chooser = make_chooser(parent, options.title, GTK_FILE_CHOOSER_ACTION_SAVE);
        // GTK asks the user before it accepts the name of an existing file.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        add_filters(chooser, options.filters);
        show(chooser,
             [done = std::move(done)](GtkFileChooser* answered, bool accepted)
             {
                 // Null on cancel or when the choice has no local path. The name is freed when the
                 // lambda ends, after ChosenPath has copied it.
                 g_autofree char* name = accepted ? gtk_file_chooser_get_filename(answered) : nullptr;
                 done(name != nullptr ? ChosenPath(name) : ChosenPath());
             });
    }
};

} // namespace file_chooser_gtk
} // namespace

std::shared_ptr<FileChooser> make_system_file_chooser()
{
    return std::make_shared<file_chooser_gtk::SystemFileChooser>();
}

} // namespace bridge::services
