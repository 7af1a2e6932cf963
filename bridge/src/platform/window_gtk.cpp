#include "base/src/log.h"
#include "bridge/src/platform/app_gtk.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/platform/page_script.h"

namespace bridge::platform
{
namespace
{

constexpr std::string_view window_log_target = "bridge::platform";

struct Evaluation
{
    std::string label;
    std::function<void(base::Result<std::string>)> done;
};

// Main thread.
void on_evaluated(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr)
    {
        std::string message = error != nullptr ? error->message : "the script failed";
        g_clear_error(&error);
        if (evaluation->done)
            return evaluation->done(base::fail_message(std::move(message)));
        return base::log::warn(window_log_target, "a script in a page failed",
                               {{"window", evaluation->label}, {"error", message}});
    }
    if (evaluation->done)
    {
        g_autofree char* json = jsc_value_to_json(value, 0);
        evaluation->done(std::string(json != nullptr ? json : "null"));
    }
}

void run_script(WindowCore& core, const std::string& script,
                std::function<void(base::Result<std::string>)> done)
{
    if (core.view == nullptr)
        return;
    webkit_web_view_evaluate_javascript(core.view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, on_evaluated,
                                        new Evaluation{core.link->label, std::move(done)});
}

// Main thread. Takes messages only from our own pages: a view showing anything else has no say.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    const char* uri = core->view != nullptr ? webkit_web_view_get_uri(core->view) : nullptr;
    if (uri == nullptr || !is_own_page(uri))
        return base::log::warn(window_log_target, "refused a message from a page not our own",
                               {{"window", core->link->label}, {"page", uri != nullptr ? uri : ""}});
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value))
        return base::log::warn(window_log_target, "refused a page message that is not text",
                               {{"window", core->link->label}});
    g_autofree char* text = jsc_value_to_string(value);
    AppCore* app = core->app;
    auto link = core->link;
    const std::uint64_t document = core->page.document();
    app->dispatcher.dispatch(text, link->label,
                             [app, link, document](std::uint64_t id)
                             {
                                 return Resolver(
                                     [shared = app->shared, link, document, id](bool ok, std::string json)
                                     {
                                         // Settled from any thread; the answer goes through the main thread's
                                         // queue like everything else, to the document that asked.
                                         static_cast<void>(shared->queue.push(
                                             [shared, link, document, script = resolve_script(id, ok, json)]
                                             {
                                                 if (link->alive.load())
                                                     shared->core->deliver(link->label, script, document);
                                             }));
                                     });
                             });
}

// Main thread. No page other than our own runs in any frame, nor opens a window.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* core = static_cast<WindowCore*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri != nullptr && is_own_page(uri))
    {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    base::log::warn(window_log_target, "refused a navigation",
                    {{"window", core->link->label}, {"address", uri != nullptr ? uri : ""}});
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Main thread.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    if (event == WEBKIT_LOAD_STARTED)
        core->page.unready();
    else if (event == WEBKIT_LOAD_COMMITTED)
    {
        core->page.committed();
        // Pairs with the acquire loads in Channel.
        core->link->document.store(core->page.document(), std::memory_order_release);
    }
    else if (event == WEBKIT_LOAD_FINISHED)
        core->page.ready();
}

constexpr const char* page_failure_text =
    "This window stopped working and could not be restarted. Close it and open the project again.";

// Main thread. In place of the view, a plain text that needs no page process: one that keeps ending would
// take an error page down with it.
void show_page_failure(WindowCore& core)
{
    gtk_widget_hide(GTK_WIDGET(core.view));
    GtkWidget* text = gtk_label_new(page_failure_text);
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_box_pack_end(GTK_BOX(core.layout), text, TRUE, TRUE, 0);
    gtk_widget_show(text);
}

// Main thread. The page's process ended: load it again, and what is sent meanwhile waits for it; after it
// ended too often in a short time, show why the window is empty instead.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    core->page.unready();
    if (!core->crashes.reload_after(PageCrashes::Clock::now()))
    {
        if (gtk_widget_get_visible(GTK_WIDGET(view)))
        {
            base::log::error(window_log_target, "the page's process ended too often; not reloading it",
                             {{"window", core->link->label},
                              {"reason", static_cast<int>(reason)},
                              {"ends", static_cast<int>(PageCrashes::limit)},
                              {"seconds", static_cast<int>(PageCrashes::span.count())}});
            show_page_failure(*core);
        }
        return;
    }
    base::log::warn(window_log_target, "the page's process ended; reloading",
                    {{"window", core->link->label}, {"reason", static_cast<int>(reason)}});
    webkit_web_view_reload(view);
}

// Main thread. The page hears its own window's focus changes as "window_focus" (true: gained).
void on_active_changed(GObject* window, GParamSpec*, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    const bool focused = gtk_window_is_active(GTK_WINDOW(window)) != FALSE;
    core->page.deliver(event_script("window_focus", focused ? "true" : "false"));
    if (core->app->window_events)
        core->app->window_events(AppCore::handle_of(core->app->windows.at(core->link->label)),
                                 WindowEvent{WindowEvent::Kind::focus_changed, focused});
}

// Main thread. A press hides the page's tooltip before the view handles it: the menu the press opens would
// appear under it.
gboolean on_view_event(GtkWidget*, GdkEvent* event, gpointer data)
{
    const GdkEventType type = event->type;
    if (type == GDK_BUTTON_PRESS || type == GDK_KEY_PRESS)
        hide_page_tooltip(*static_cast<WindowCore*>(data));
    return FALSE;
}

// Main thread. The window's close button asks the page.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    AppCore::handle_of(core->app->windows.at(core->link->label)).close();
    return TRUE;
}

// Ctrl+Tab switches the page's panel tabs and Space is its play key: GTK would move the focus out of the view
// on the one and activate a focused widget on the other.
bool is_page_key(const GdkEventKey& event)
{
    const bool tab =
        event.keyval == GDK_KEY_Tab || event.keyval == GDK_KEY_KP_Tab || event.keyval == GDK_KEY_ISO_Left_Tab;
    return event.keyval == GDK_KEY_space || (tab && (event.state & GDK_CONTROL_MASK) != 0);
}

// Main thread. Runs before the window's own handling, which gives keys to menu accelerators and a focused
// widget first, so that the page gets these two keys whatever GTK would do with them; keys the page leaves
// come back here from the view and end here.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    if (core->view == nullptr || !is_page_key(*event))
        return FALSE;
    GtkWidget* view = GTK_WIDGET(core->view);
    const bool had_focus = gtk_window_get_focus(GTK_WINDOW(core->window)) == view;
    gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
    // The view runs each key through GTK's text bindings, where Ctrl+Tab moves the focus on.
    if (had_focus && core->window != nullptr && gtk_window_get_focus(GTK_WINDOW(core->window)) != view)
        gtk_widget_grab_focus(view);
    return TRUE;
}

// Main thread. From here on the core's widgets are gone and none of its handlers run.
void on_destroy(GtkWidget*, gpointer data)
{
    auto* core = static_cast<WindowCore*>(data);
    g_signal_handlers_disconnect_by_data(core->window, core);
    g_signal_handlers_disconnect_by_data(core->view, core);
    g_signal_handlers_disconnect_by_data(core->content.get(), core);
    webkit_user_content_manager_unregister_script_message_handler(core->content.get(),
                                                                  std::string(scheme_name).c_str());
    core->window = nullptr;
    core->view = nullptr;
    core->layout = nullptr;
    core->menu_bar = nullptr;
    // Window handles may outlive the window; what they hold of it must not.
    core->content = {};
    core->accelerators = {};
    core->app->window_destroyed(*core);
}

void add_script(WebKitUserContentManager* content, const std::string& source)
{
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
}

void set_icon(GtkWindow* window, const std::optional<context::WindowIcon>& icon)
{
    if (!icon || icon->rgba.size() != static_cast<std::size_t>(icon->width) * icon->height * 4)
        return;
    g_autoptr(GBytes) bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                            icon->height, icon->width * 4);
    gtk_window_set_icon(window, pixbuf);
}

} // namespace

void hide_page_tooltip(const WindowCore& core)
{
    if (core.view == nullptr)
        return;
    // The view sets its tooltip again when the pointer comes onto an element with a title.
    gtk_widget_set_has_tooltip(GTK_WIDGET(core.view), FALSE);
    gtk_widget_trigger_tooltip_query(GTK_WIDGET(core.view));
}

std::shared_ptr<WindowCore> make_window(AppCore& app, const WindowBuilder& builder)
{
    auto core = std::make_shared<WindowCore>();
    WindowCore* raw = core.get();
    core->page = PageQueue([raw](const std::string& script, PageQueue::Done done)
                           { run_script(*raw, script, std::move(done)); });
    core->app = &app;
    core->link = std::make_shared<WindowLink>(builder.label);
    core->content = glib::Ref<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    const std::string handler = "script-message-received::" + std::string(scheme_name);
    g_signal_connect(core->content.get(), handler.c_str(), G_CALLBACK(on_script_message), raw);
    webkit_user_content_manager_register_script_message_handler(core->content.get(),
                                                                std::string(scheme_name).c_str());
    add_script(core->content.get(), page_script(builder.label));
    if (!builder.init_script.empty())
        add_script(core->content.get(), builder.init_script);

    core->view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(), "user-content-manager",
        core->content.get(), "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
    g_signal_connect(core->view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
    g_signal_connect(core->view, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(core->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
    g_signal_connect(core->view, "event", G_CALLBACK(on_view_event), raw);
    if (builder.background)
    {
        const GdkRGBA colour{builder.background->red / 255.0, builder.background->green / 255.0,
                             builder.background->blue / 255.0, builder.background->alpha / 255.0};
        webkit_web_view_set_background_color(core->view, &colour);
    }
    if (builder.prefer_dark)
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     *builder.prefer_dark ? TRUE : FALSE, nullptr);

    core->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(core->window);
    gtk_window_set_title(window, builder.title.c_str());
    gtk_window_set_default_size(window, builder.width, builder.height);
    gtk_window_set_resizable(window, builder.resizable ? TRUE : FALSE);
    set_icon(window, app.context.default_window_icon);
    core->layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(core->layout), GTK_WIDGET(core->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), core->layout);
    install_menu(*core);
    g_signal_connect(core->window, "notify::is-active", G_CALLBACK(on_active_changed), raw);
    g_signal_connect(core->window, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(core->window, "key-press-event", G_CALLBACK(on_key_press), raw);
    g_signal_connect(core->window, "destroy", G_CALLBACK(on_destroy), raw);
    gtk_widget_show(GTK_WIDGET(core->view));
    gtk_widget_show(core->layout);
    if (builder.visible)
        gtk_widget_show(core->window);

    const std::string address = std::string(own_origin) + builder.app_path;
    webkit_web_view_load_uri(core->view, address.c_str());
    return core;
}

const std::string& Window::label() const
{
    return core_->link->label;
}

bool Window::alive() const
{
    return core_->window != nullptr;
}

std::string Window::title() const
{
    const char* title = core_->window != nullptr ? gtk_window_get_title(GTK_WINDOW(core_->window)) : nullptr;
    return title != nullptr ? title : "";
}

void Window::set_title(std::string_view title)
{
    if (core_->window != nullptr)
        gtk_window_set_title(GTK_WINDOW(core_->window), std::string(title).c_str());
}

void Window::unminimise()
{
    if (core_->window != nullptr)
        gtk_window_deiconify(GTK_WINDOW(core_->window));
}

void Window::show()
{
    if (core_->window != nullptr)
        gtk_widget_show(core_->window);
}

void Window::present()
{
    if (core_->window != nullptr)
        gtk_window_present(GTK_WINDOW(core_->window));
}

bool Window::is_focused() const
{
    return core_->window != nullptr && gtk_window_is_active(GTK_WINDOW(core_->window)) != FALSE;
}

void Window::set_min_width(std::optional<int> width)
{
    if (core_->window == nullptr)
        return;
    if (!width)
        return gtk_window_set_geometry_hints(GTK_WINDOW(core_->window), nullptr, nullptr, GdkWindowHints{});
    // A negative height keeps the least height the window's content asks for.
    GdkGeometry geometry{};
    geometry.min_width = *width;
    geometry.min_height = -1;
    gtk_window_set_geometry_hints(GTK_WINDOW(core_->window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void Window::close()
{
    if (core_->window == nullptr)
        return;
    std::weak_ptr<WindowCore> weak = core_;
    core_->page.deliver(event_script("close_requested", "null"),
                        [weak](base::Result<std::string> heard)
                        {
                            auto core = weak.lock();
                            if (core == nullptr || core->window == nullptr)
                                return;
                            if (!heard)
                                return base::log::warn(
                                    window_log_target, "a close request did not reach the page",
                                    {{"window", core->link->label}, {"error", heard.error().message}});
                            // The page script answers whether any listener heard the request.
                            if (*heard == "false")
                                gtk_widget_destroy(core->window);
                        });
}

void Window::destroy()
{
    if (core_->window != nullptr)
        gtk_widget_destroy(core_->window);
}

void Window::evaluate(std::string script, std::function<void(base::Result<std::string>)> done)
{
    if (core_->window == nullptr)
    {
        if (done)
            done(base::fail_message(std::string(text::no_window) + core_->link->label));
        return;
    }
    core_->page.deliver(std::move(script), std::move(done));
}

} // namespace bridge::platform
