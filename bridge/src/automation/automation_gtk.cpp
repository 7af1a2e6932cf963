/*
 * Lets a WebDriver session and the pages' test scripts stand in for a user: keys, focus, menu
 * clicks, file drops and dialog answers. set_up_automation makes one shared Hooks and ties it to
 * the web context, the show signal of widgets, the set-up of windows and the desktop's chooser and
 * drag peer. A page's message goes through on_hook_message to call_hook, and its answer returns as
 * a script. A drop takes a longer path and is answered when HookDragPeer::finish ends it. The
 * state has no lock, so everything must stay on the main thread.
 */
#include "base/src/json/value.h"
#include "base/src/log.h"
#include "bridge/src/automation/automation.h"
#include "bridge/src/automation/dialog_log.h"
#include "bridge/src/platform/app_gtk.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/services/file_dialogs.h"
#include "bridge/src/services/file_drops_gtk.h"
#include "bridge/src/windows/menu_event.h"

#include <cstring>
#include <memory>
#include <set>

namespace bridge::automation
{
namespace
{

constexpr std::string_view log_target = "bridge::automation";
// The page reaches the hooks as window.webkit.messageHandlers.vessik_test; the answers come back to
// window.__vessikTestAnswer(id, ok, json), which the caller puts in place.
constexpr const char* hooks_handler = "vessik_test";
// Windows with these labels are passed over when a driver's session looks for its first view.
constexpr std::string_view utility_labels[] = {"settings", "acknowledgements"};

// A drop the hooks play through the view's own drag signals: its source's side is the hooks' drag peer.
struct HookDrop
{
    std::string label;
    std::vector<std::string> uris;
    gint x = 0;
    gint y = 0;
    // Called at most once, with whether the drop was taken; finish empties it before the call.
    std::function<void(bool took)> done;
    // Set once the drop has moved past its enter, so that the status reported for the second
    // motion does not start the steps again.
    bool dropping = false;
};

// Shared by the signal handlers and the desktop's services, each holding its own shared_ptr; only
// the drag peer holds it weakly.
struct Hooks
{
    // Not owned: the application must outlive any use of the hooks.
    platform::App* app = nullptr;
    DialogLog dialogs;
    // Keyed by the drag context that start_drop makes. An entry here is what tells a played drop
    // from a real drag, and finish removes it.
    std::map<GdkDragContext*, std::shared_ptr<HookDrop>> drops;
};

// The answer's JSON is passed as a string literal, so the page has to parse it: id 7 with the JSON
// null gives window.__vessikTestAnswer?.(7,true,"null"). The "?." makes the script do nothing on a
// page that has not put the function in place.
std::string answer_script(std::uint64_t id, bool ok, std::string_view json)
{
    return "window.__vessikTestAnswer?.(" + std::to_string(id) + "," + (ok ? "true" : "false") + "," +
           platform::json_string(json) + ");";
}

std::string windows_json(platform::App& app)
{
    std::string json = "[";
    for (const platform::Window& window : app.windows())
    {
        const platform::WindowCore& core = platform::AppCore::core_of(window);
        // A window without a widget has nothing to ask for visibility, so it is left out of the
        // list.
        if (core.window == nullptr)
            continue;
        // The opening bracket alone has size 1, so a larger size means that an entry precedes this
        // one.
        if (json.size() > 1)
            json += ",";
        json += "{\"label\":" + platform::json_string(window.label()) +
                ",\"title\":" + platform::json_string(window.title()) +
                ",\"visible\":" + (gtk_widget_get_visible(core.window) ? "true" : "false") +
                ",\"focused\":" + (window.is_focused() ? "true" : "false") + "}";
    }
    return json + "]";
}

// One item that is not a text refuses the whole list, so call_hook queues either all of the
// answers or none.
base::Result<std::vector<std::string>> read_texts(const base::json::Value& args)
{
    const base::json::Value& answers =
        args.kind() == base::json::Value::Kind::object ? args.member("answers") : base::json::Value();
    if (answers.kind() != base::json::Value::Kind::array)
        return base::fail_message("queuing answers takes \"answers\": a list of texts");
    std::vector<std::string> texts;
    for (const base::json::Value& answer : answers.as_array())
    {
        if (answer.kind() != base::json::Value::Kind::string)
            return base::fail_message("queuing answers takes \"answers\": a list of texts");
        texts.push_back(answer.as_string());
    }
    return texts;
}

// The menu item with the text, at any depth.
const platform::MenuEntry* find_item(const std::vector<platform::MenuEntry>& entries, std::string_view text)
{
    // Depth first, in menu order, so the first of several items with the same text wins. Submenus
    // are searched but never match themselves. The pointer leads into `entries` and is good only
    // while that menu stands.
    for (const platform::MenuEntry& entry : entries)
    {
        if (entry.kind == platform::MenuEntry::Kind::item && without_mnemonic(entry.text) == text)
            return &entry;
        if (const platform::MenuEntry* found = find_item(entry.entries, text))
            return found;
    }
    return nullptr;
}

// Appends in the order the menu shows them. `json` must already hold the opening bracket: the
// comma is decided by a size above 1, which also works across several menus sharing one string.
void collect_items(const std::vector<platform::MenuEntry>& entries, std::string& json)
{
    for (const platform::MenuEntry& entry : entries)
    {
        if (entry.kind == platform::MenuEntry::Kind::item)
            json += (json.size() > 1 ? "," : "") + platform::json_string(without_mnemonic(entry.text));
        collect_items(entry.entries, json);
    }
}

// The texts of the menu's items: the focused window's page builds the menu, so they say whose it is.
std::string menu_items_json(platform::App& app)
{
    std::string json = "[";
    for (const platform::Menu& menu : platform::AppCore::core_of(app).menu.menus)
        collect_items(menu.entries, json);
    return json + "]";
}

// Activates the item as a click would: the click goes to the focused window's page.
base::Result<std::string> activate_menu_item(platform::App& app, const base::json::Value& args)
{
    const base::json::Value& text =
        args.kind() == base::json::Value::Kind::object ? args.member("text") : base::json::Value();
    if (text.kind() != base::json::Value::Kind::string)
        return base::fail_message("activating a menu item takes its \"text\"");
    for (const platform::Menu& menu : platform::AppCore::core_of(app).menu.menus)
        if (const platform::MenuEntry* item = find_item(menu.entries, text.as_string()))
        {
            // The page's click handling is called directly with the item's id; no menu widget is
            // opened. The JSON null tells the caller that the click was passed on.
            windows::on_menu_event(app, item->id);
            return std::string("null");
        }
    return base::fail_message("no menu item \"" + text.as_string() + "\"");
}

// The selection a drop hands over, made as a drag's source makes it: through a selection of our own, asked
// for without waiting.
void hand_over_uris(GtkWidget* view, GdkDragContext* context, const std::shared_ptr<HookDrop>& drop)
{
    // Static because the clipboard calls back for the data on its own terms and is given no user
    // data; the texts must still be there then. Each drop replaces the list of the one before.
    static std::vector<std::string> offered;
    offered = drop->uris;
    GtkClipboard* board = gtk_clipboard_get(gdk_atom_intern_static_string("VESSIK_HOOK_DROP"));
    static const GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_clipboard_set_with_data(
        board, &target, 1,
        [](GtkClipboard*, GtkSelectionData* selection, guint, gpointer)
        {
            std::vector<gchar*> list;
            for (std::string& uri : offered)
                list.push_back(uri.data());
            // gtk_selection_data_set_uris finds the end of the list by this null pointer.
            list.push_back(nullptr);
            gtk_selection_data_set_uris(selection, list.data());
        },
        nullptr, nullptr);
    // Holds a reference to the view and to the drag until the contents arrive, as either could
    // otherwise be destroyed in between. The callback takes ownership and releases both after the
    // signal.
    struct Asked
    {
        platform::glib::Ref<GtkWidget> view;
        platform::glib::Ref<GdkDragContext> context;
    };
    // The contents are passed on as the view's own "drag-data-received", so whoever handles real
    // drops on the view handles this one in the same way.
    gtk_clipboard_request_contents(
        board, gdk_atom_intern_static_string("text/uri-list"),
        [](GtkClipboard*, GtkSelectionData* selection, gpointer data)
        {
            std::unique_ptr<Asked> asked(static_cast<Asked*>(data));
            g_signal_emit_by_name(asked->view.get(), "drag-data-received", asked->context.get(), 0, 0,
                                  selection, 0u, 0u);
        },
        new Asked{platform::glib::Ref<GtkWidget>::adopt(GTK_WIDGET(g_object_ref(view))),
                  platform::glib::Ref<GdkDragContext>::adopt(GDK_DRAG_CONTEXT(g_object_ref(context)))});
}

// Declared early because report_status calls it, while its definition needs view_of further down.
void play_drop_step(Hooks& hooks, GdkDragContext* context);

// Stands in for the drag's source of the hooks' drops; any other drag is GTK's.
class HookDragPeer final : public services::DragPeer
{
public:
    // `toolkit` is the peer used before the hooks came; it gets every call about a drag that is
    // not in the hooks' map.
    HookDragPeer(std::weak_ptr<Hooks> hooks, std::shared_ptr<const services::DragPeer> toolkit)
        : hooks_(std::move(hooks)), toolkit_(std::move(toolkit))
    {
    }

    bool offers_uris(GdkDragContext* drag) const override
    {
        return drop_of(drag) != nullptr || toolkit_->offers_uris(drag);
    }
    // The time is not needed for a played drop, as no window system is asked for its data.
    void request_uris(GtkWidget* view, GdkDragContext* drag, guint time) const override
    {
        if (auto drop = drop_of(drag))
            return hand_over_uris(view, drag, drop);
        toolkit_->request_uris(view, drag, time);
    }
    void report_status(GdkDragContext* drag, bool accepts, guint time) const override
    {
        if (drop_of(drag) == nullptr)
            return toolkit_->report_status(drag, accepts, time);
        // The first status follows the enter: the drag goes on over the view and drops.
        if (auto hooks = hooks_.lock())
            play_drop_step(*hooks, drag);
    }
    // The entry goes first and the callback runs last, so a callback that starts another drop
    // finds the map in order. The local shared_ptr keeps the drop alive after the erase, and the
    // unref gives back the reference start_drop got from g_object_new.
    void finish(GdkDragContext* drag, bool took, guint time) const override
    {
        auto drop = drop_of(drag);
        if (drop == nullptr)
            return toolkit_->finish(drag, took, time);
        if (auto hooks = hooks_.lock())
            hooks->drops.erase(drag);
        g_object_unref(drag);
        if (auto done = std::exchange(drop->done, nullptr))
            done(took);
    }

private:
    // Null both for a drag the hooks did not start and once the hooks are gone; in either case the
    // callers fall back to the toolkit.
    std::shared_ptr<HookDrop> drop_of(GdkDragContext* drag) const
    {
        auto hooks = hooks_.lock();
        if (hooks == nullptr)
            return nullptr;
        const auto found = hooks->drops.find(drag);
        return found == hooks->drops.end() ? nullptr : found->second;
    }

    std::weak_ptr<Hooks> hooks_;
    std::shared_ptr<const services::DragPeer> toolkit_;
};

// Null if no window has the label or the window is closed. Callers ask again at each step, since a
// window can close during a drop.
WebKitWebView* view_of(Hooks& hooks, const std::string& label)
{
    auto window = hooks.app->window(label);
    return window && window->alive() ? platform::AppCore::core_of(*window).view : nullptr;
}

// Main thread. After the enter: over the view again, GTK's leave before a drop, and the drop.
void play_drop_step(Hooks& hooks, GdkDragContext* context)
{
    // The second motion below can report a status and so lead back here; `dropping` ends that
    // inner call at once.
    const auto found = hooks.drops.find(context);
    if (found == hooks.drops.end() || found->second->dropping)
        return;
    // A copy of the shared_ptr, because the signals can reach finish, which erases the map entry
    // that `found` points to.
    auto drop = found->second;
    drop->dropping = true;
    WebKitWebView* view = view_of(hooks, drop->label);
    if (view == nullptr)
        return;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view, "drag-motion", context, drop->x, drop->y, 0u, &handled);
    g_signal_emit_by_name(view, "drag-leave", context, 0u);
    g_signal_emit_by_name(view, "drag-drop", context, drop->x, drop->y, 0u, &handled);
}

// Drops the paths on the window's view at a point in CSS pixels (the views keep their zoom at one): enter,
// over, drop and leave, through the view's own drag signals. Answers whether the drop was taken.
base::Result<void> start_drop(Hooks& hooks, const std::string& label, const base::json::Value& args,
                              std::function<void(bool)> done)
{
    // Only unsigned whole numbers pass as coordinates, so a negative or fractional point is
    // refused.
    const bool readable = args.kind() == base::json::Value::Kind::object &&
                          args.member("paths").kind() == base::json::Value::Kind::array &&
                          args.member("x").kind() == base::json::Value::Kind::unsigned_integer &&
                          args.member("y").kind() == base::json::Value::Kind::unsigned_integer;
    if (!readable)
        return base::fail_message("a drop takes \"paths\", a list of absolute paths, and \"x\" and \"y\"");
    auto drop = std::make_shared<HookDrop>();
    drop->label = label;
    drop->x = static_cast<gint>(args.member("x").as_unsigned());
    drop->y = static_cast<gint>(args.member("y").as_unsigned());
    drop->done = std::move(done);
    for (const base::json::Value& path : args.member("paths").as_array())
    {
        g_autofree char* uri = path.kind() == base::json::Value::Kind::string
                                   ? g_filename_to_uri(path.as_string().c_str(), nullptr, nullptr)
                                   : nullptr;
        if (uri == nullptr)
            return base::fail_message(
                "a drop takes \"paths\", a list of absolute paths, and \"x\" and \"y\"");
        drop->uris.emplace_back(uri);
    }
    WebKitWebView* view = view_of(hooks, label);
    if (view == nullptr)
        return base::fail_message("no window " + label);
    // Every refusal lies above this point, so a drop that failed to start has no context to
    // release and never calls `done`.
    auto* context = GDK_DRAG_CONTEXT(g_object_new(GDK_TYPE_DRAG_CONTEXT, nullptr));
    // Registered before the signal, because the view's handler may ask the drag peer about this
    // context while the signal is still running.
    hooks.drops[context] = drop;
    gboolean handled = FALSE;
    g_signal_emit_by_name(view, "drag-motion", context, drop->x, drop->y, 0u, &handled);
    return {};
}

// Presses and releases a key on the window through GTK's own event path, as the window system would hand it
// over: accelerators, the view and the page see it as typed. {label, key: a GDK key name such as "comma",
// modifiers: any of "control", "shift", "alt"}.
base::Result<std::string> press_key(Hooks& hooks, const base::json::Value& args)
{
    constexpr std::string_view usage =
        "a key press takes the window's \"label\", a GDK \"key\" name and \"modifiers\" (\"control\", "
        "\"shift\", \"alt\")";
    if (args.kind() != base::json::Value::Kind::object ||
        args.member("label").kind() != base::json::Value::Kind::string ||
        args.member("key").kind() != base::json::Value::Kind::string)
        return base::fail_message(std::string(usage));
    auto window = hooks.app->window(args.member("label").as_string());
    if (!window || !window->alive())
        return base::fail_message("no window " + args.member("label").as_string());
    // GDK answers a name it does not know with the void symbol, which would otherwise be sent as a
    // key.
    const guint keyval = gdk_keyval_from_name(args.member("key").as_string().c_str());
    if (keyval == GDK_KEY_VoidSymbol)
        return base::fail_message("no key \"" + args.member("key").as_string() + "\"");
    // The masks add up: "control" with "shift" sets both bits. Without a "modifiers" list the key
    // goes out plain, and an unknown modifier refuses the press before any event is sent.
    guint state = 0;
    if (args.member("modifiers").kind() == base::json::Value::Kind::array)
        for (const base::json::Value& modifier : args.member("modifiers").as_array())
        {
            const std::string name =
                modifier.kind() == base::json::Value::Kind::string ? modifier.as_string() : "";
            if (name == "control")
                state |= GDK_CONTROL_MASK;
            else if (name == "shift")
                state |= GDK_SHIFT_MASK;
            else if (name == "alt")
                state |= GDK_MOD1_MASK;
            else
                return base::fail_message(std::string(usage));
        }
    GdkWindow* target = gtk_widget_get_window(platform::AppCore::core_of(*window).window);
    GdkDisplay* display = gdk_window_get_display(target);
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    const bool known =
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
    // The first keycode that yields the symbol in the current keymap; 0 if the layout has none, in
    // which case the event still carries the key value.
    const guint16 code = known && count > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    g_free(keys);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE})
    {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free releases the event's window and frees its string, so the event needs a
        // reference and a heap copy of its own.
        event->key.window = GDK_WINDOW(g_object_ref(target));
        event->key.send_event = FALSE;
        event->key.time = GDK_CURRENT_TIME;
        event->key.state = state;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        event->key.string = g_strdup("");
        gdk_event_set_device(event, keyboard);
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    return std::string("null");
}

// One hook call: the answer's JSON, or why it failed.
base::Result<std::string> call_hook(Hooks& hooks, const std::string& op, const base::json::Value& args)
{
    // Each branch finishes its work before returning, so the caller can answer at once. Hooks with
    // nothing to report return the JSON null. "drop" is not among them because its result comes
    // later.
    if (op == "windows")
        return windows_json(*hooks.app);
    if (op == "dialogs")
        return hooks.dialogs.json();
    if (op == "queue_answers")
    {
        auto texts = read_texts(args);
        if (!texts)
            return base::fail(std::move(texts).error());
        hooks.dialogs.queue(std::move(*texts));
        return std::string("null");
    }
    if (op == "menu")
        return activate_menu_item(*hooks.app, args);
    if (op == "menu_items")
        return menu_items_json(*hooks.app);
    if (op == "key")
        return press_key(hooks, args);
    if (op == "focus")
    {
        const base::json::Value& label =
            args.kind() == base::json::Value::Kind::object ? args.member("label") : base::json::Value();
        auto window = label.kind() == base::json::Value::Kind::string ? hooks.app->window(label.as_string())
                                                                      : std::nullopt;
        if (!window || !window->alive())
            return base::fail_message("focusing a window takes the \"label\" of an open one");
        window->present();
        return std::string("null");
    }
    return base::fail_message("no test hook \"" + op + "\"");
}

// The data of one window's message signal. It names the window by label, so each message looks it
// up afresh and one from a closed window is dropped.
struct HookTarget
{
    std::shared_ptr<Hooks> hooks;
    std::string label;
};

// Main thread. Like the page's own handler, it takes messages only from our own pages.
void on_hook_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* target = static_cast<HookTarget*>(data);
    auto window = target->hooks->app->window(target->label);
    if (!window || !window->alive())
        return;
    WebKitWebView* view = platform::AppCore::core_of(*window).view;
    const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The address is read when the message arrives, since a view may have moved to another page
    // since its hooks were added. A refusal here is only logged; the page gets no answer.
    if (uri == nullptr || !platform::is_own_page(uri) || !jsc_value_is_string(value))
        return base::log::warn(log_target, "refused a test hook message", {{"window", target->label}});
    g_autofree char* text = jsc_value_to_string(value);
    auto message = platform::read_page_message(text);
    if (!message)
    {
        // If the id could still be read, the caller learns why its message failed instead of
        // waiting; without one there is nothing to address the answer to.
        if (message.error().id)
            window->evaluate(
                answer_script(*message.error().id, false, platform::json_string(message.error().error)),
                nullptr);
        return base::log::warn(log_target, "an unreadable test hook message",
                               {{"window", target->label}, {"error", message.error().error}});
    }
    if (message->op == "drop")
    {
        // Copied because the answer may come after this handler has returned and the message is
        // gone. The window is then looked up again by label, and if it has closed the answer is
        // dropped.
        const std::uint64_t id = message->id;
        const std::string label = target->label;
        platform::App* app = target->hooks->app;
        auto started =
            start_drop(*target->hooks, label, message->args,
                       [app, label, id](bool took)
                       {
                           if (auto caller = app->window(label))
                               caller->evaluate(answer_script(id, true, took ? "true" : "false"), nullptr);
                       });
        // A drop that did not start never calls its callback, so its failure is answered here and
        // the page gets no second answer.
        if (!started)
            window->evaluate(answer_script(id, false, platform::json_string(started.error().message)),
                             nullptr);
        return;
    }
    auto answer = call_hook(*target->hooks, message->op, message->args);
    window->evaluate(answer
                         ? answer_script(message->id, true, *answer)
                         : answer_script(message->id, false, platform::json_string(answer.error().message)),
                     nullptr);
}

void add_hooks(const std::shared_ptr<Hooks>& hooks, const platform::Window& window)
{
    WebKitUserContentManager* content = platform::AppCore::core_of(window).content.get();
    // Connected before the handler is registered, so no message can arrive without a receiver. The
    // part after "::" must equal the registered name. The closure owns the HookTarget and deletes
    // it when it is disconnected.
    g_signal_connect_data(
        content, (std::string("script-message-received::") + hooks_handler).c_str(),
        G_CALLBACK(on_hook_message), new HookTarget{hooks, window.label()},
        [](gpointer data, GClosure*) { delete static_cast<HookTarget*>(data); },
        static_cast<GConnectFlags>(0));
    webkit_user_content_manager_register_script_message_handler(content, hooks_handler);
}

// Anything but a warning or an error, a question box included, counts as "info".
std::string kind_name(GtkMessageType type)
{
    switch (type)
    {
    case GTK_MESSAGE_WARNING:
        return "warning";
    case GTK_MESSAGE_ERROR:
        return "error";
    default:
        return "info";
    }
}

// Main thread. Every message box, the page's and the shell's alike, passes here as it is shown: it goes in
// the log and takes its queued answer through its own button, as a click would.
gboolean on_widget_shown(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    // The hook sees the show of every widget, so anything but a message box leaves here at once.
    // TRUE keeps the emission hook installed; FALSE would remove it after the first widget.
    if (count == 0 || !G_VALUE_HOLDS_OBJECT(&values[0]) ||
        !GTK_IS_MESSAGE_DIALOG(g_value_get_object(&values[0])))
        return TRUE;
    auto* hooks = static_cast<std::shared_ptr<Hooks>*>(data)->get();
    GtkDialog* dialog = GTK_DIALOG(g_value_get_object(&values[0]));
    ShownDialog shown{"message", {}, {}, {}, {}, {}, {}};
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    shown.title = title != nullptr ? title : "";
    g_autofree char* text = nullptr;
    GtkMessageType type = GTK_MESSAGE_INFO;
    g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
    shown.text = text != nullptr ? text : "";
    shown.kind = kind_name(type);
    // The shell's boxes put their buttons in this order.
    std::vector<GtkWidget*> buttons;
    // A box lacks the responses it has no button for, and those are skipped. The label and the
    // widget are added together, so an index into one list fits the other.
    for (const gint response :
         {GTK_RESPONSE_REJECT, GTK_RESPONSE_CANCEL, GTK_RESPONSE_ACCEPT, GTK_RESPONSE_OK})
        if (GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
            button != nullptr && GTK_IS_BUTTON(button))
        {
            const char* label = gtk_button_get_label(GTK_BUTTON(button));
            shown.buttons.push_back(without_mnemonic(label != nullptr ? label : ""));
            buttons.push_back(button);
        }
    // Copied first, because the record is moved into the log on the next line and the names are
    // still needed to find the button.
    const auto names = shown.buttons;
    const std::optional<std::string> answer = hooks->dialogs.shown(std::move(shown));
    if (!answer)
        return TRUE;
    // The first button with the answer's text is clicked; an answer that fits none leaves the box
    // open.
    for (std::size_t at = 0; at < names.size(); ++at)
        if (names[at] == *answer)
        {
            // After the show, so the box's owner sees its answer as it would a click's.
            g_idle_add_full(
                G_PRIORITY_DEFAULT,
                [](gpointer button) -> gboolean
                {
                    // The box may have been closed before the idle call runs. The reference keeps
                    // the button's memory valid until then, and an unrealized button is not
                    // clicked.
                    if (gtk_widget_get_realized(GTK_WIDGET(button)))
                        gtk_button_clicked(GTK_BUTTON(button));
                    return G_SOURCE_REMOVE;
                },
                g_object_ref(buttons[at]), g_object_unref);
            break;
        }
    return TRUE;
}

// Choosers answer from the queue: the JSON of a list of paths (open), of a path (save), or null.
class QueuedFileChooser final : public services::FileChooser
{
public:
    explicit QueuedFileChooser(std::shared_ptr<Hooks> hooks) : hooks_(std::move(hooks)) {}

    void open(const platform::Window*, const services::OpenOptions& options,
              std::function<void(services::ChosenPaths)> done) override
    {
        // No window is shown: the request is logged and `done` is called before open returns. A
        // missing answer, broken JSON or anything but a list gives no paths, as a cancelled
        // chooser would. In a list, items that are not texts are skipped, so ["/a.wav", 3] gives
        // one path.
        auto answer = hooks_->dialogs.shown({"open", options.title.value_or(""), {}, {}, {}, {}, {}});
        services::ChosenPaths paths;
        if (auto value = answer ? base::json::parse_value(*answer)
                                : base::Result<base::json::Value>(base::fail_message("unanswered"));
            value && value->kind() == base::json::Value::Kind::array)
        {
            paths.emplace();
            for (const base::json::Value& path : value->as_array())
                if (path.kind() == base::json::Value::Kind::string)
                    paths->push_back(path.as_string());
        }
        done(std::move(paths));
    }

    void save(const platform::Window*, const services::SaveOptions& options,
              std::function<void(services::ChosenPath)> done) override
    {
        auto answer = hooks_->dialogs.shown({"save", options.title.value_or(""), {}, {}, {}, {}, {}});
        services::ChosenPath path;
        // Only a JSON text counts as a chosen path; null, a list or no answer leaves it empty, and
        // `done` is still called.
        if (auto value = answer ? base::json::parse_value(*answer)
                                : base::Result<base::json::Value>(base::fail_message("unanswered"));
            value && value->kind() == base::json::Value::Kind::string)
            path = value->as_string();
        done(std::move(path));
    }

private:
    std::shared_ptr<Hooks> hooks_;
};

WebKitWebView* first_project_view(platform::App& app)
{
    for (const platform::Window& window : app.windows())
    {
        const platform::WindowCore& core = platform::AppCore::core_of(window);
        const bool utility = std::find(std::begin(utility_labels), std::end(utility_labels),
                                       window.label()) != std::end(utility_labels);
        if (!utility && core.view != nullptr)
            return core.view;
    }
    return nullptr;
}

// Main thread. The driver's browsing context starts as the first project window. A driver may ask before the
// first job has opened it, a moment after the start: the loop goes on meanwhile, for a few seconds at most.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data)
{
    auto* hooks = static_cast<std::shared_ptr<Hooks>*>(data)->get();
    const gint64 limit = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    WebKitWebView* view = first_project_view(*hooks->app);
    while (view == nullptr && g_get_monotonic_time() < limit)
    {
        // TRUE lets the loop sleep until it has something to do instead of spinning. The jobs it
        // runs are what can open the window, so the search is repeated after each turn.
        g_main_context_iteration(nullptr, TRUE);
        view = first_project_view(*hooks->app);
    }
    if (view == nullptr)
        base::log::error(log_target, "no project window for the WebDriver session");
    return view;
}

// Main thread.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    base::log::info(log_target, "a WebDriver session started");
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vessik");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // The session's closure gets its own shared_ptr on the heap, so the hooks last as long as the
    // session can ask for a view.
    g_signal_connect_data(
        session, "create-web-view", G_CALLBACK(on_create_web_view),
        new std::shared_ptr<Hooks>(*static_cast<std::shared_ptr<Hooks>*>(data)),
        [](gpointer hooks, GClosure*) { delete static_cast<std::shared_ptr<Hooks>*>(hooks); },
        static_cast<GConnectFlags>(0));
}

} // namespace

bool requested(const char* value)
{
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Must run before the first window opens, since the automation flag and the window set-up are
// there for windows made afterwards.
services::Desktop set_up_automation(platform::App& app, services::Desktop desktop)
{
    platform::AppCore& core = platform::AppCore::core_of(app);
    core.automation = true;
    auto hooks = std::make_shared<Hooks>();
    hooks->app = &app;
    webkit_web_context_set_automation_allowed(core.web_context.get(), TRUE);
    g_signal_connect_data(
        core.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
        new std::shared_ptr<Hooks>(hooks),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Hooks>*>(data); },
        static_cast<GConnectFlags>(0));
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, on_widget_shown,
                               new std::shared_ptr<Hooks>(hooks),
                               [](gpointer data) { delete static_cast<std::shared_ptr<Hooks>*>(data); });
    app.add_window_setup([hooks](const platform::Window& window) { add_hooks(hooks, window); });
    desktop.files = std::make_shared<QueuedFileChooser>(hooks);
    // The desktop's present peer moves into the new one as its fallback, so real drags keep
    // working beside the played ones.
    desktop.drags = std::make_shared<HookDragPeer>(hooks, std::move(desktop.drags));
    base::log::info(log_target, "the automation mode is on");
    return desktop;
}

} // namespace bridge::automation
