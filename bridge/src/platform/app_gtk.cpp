/*
 * Runs the application on GTK's main loop: it creates windows, serves their pages, ends the loop
 * on request and carries work from other threads to the main one. Handles and channels wrap that
 * work in closures and push them to the shared queue, whose wake callback adds an idle source; the
 * drain then runs them on the main thread, where they reach AppCore and through it a window's page
 * queue. Open windows stand in two maps, the main thread's own and one of links that other threads
 * read under a mutex. Both run() and the destructor close the queue before they destroy the
 * windows left.
 */
#include "bridge/src/platform/app_gtk.h"

#include "base/src/log.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/platform/web_data.h"

#include <glib-unix.h>

#include <csignal>
#include <optional>
#include <string>

namespace bridge::platform
{
namespace
{

constexpr std::string_view log_target = "bridge::platform";

// Main thread.
gboolean on_drain(gpointer data)
{
    // The source holds only a weak pointer, so a drain that fires after the shared state is gone
    // does nothing. While the closures run, the locked pointer keeps that state alive, which lets
    // them capture it raw.
    if (auto shared = static_cast<std::weak_ptr<AppShared>*>(data)->lock())
        shared->queue.drain();
    // Removing the source also runs its destroy function, which deletes the weak pointer.
    return G_SOURCE_REMOVE;
}

// Main thread.
gboolean on_signal(gpointer data)
{
    // Points at a pair on run()'s stack, valid because run() removes both signal sources before
    // the pair goes.
    auto* entry = static_cast<std::pair<AppCore*, int>*>(data);
    base::log::info(log_target, "ending on a signal", {{"signal", entry->second}});
    // Quitting from a terminal or a session's end is a normal end of the application.
    entry->first->quit(0);
    // The source stays installed, so that run() can still remove it by its id and a second signal
    // comes here too.
    return G_SOURCE_CONTINUE;
}

// Main thread. Serves our own pages from the context's assets; any other host is not found.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data)
{
    auto* app = static_cast<AppCore*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    assets::AssetResponse answer;
    if (uri != nullptr && is_own_page(uri) && path != nullptr)
        answer = app->context.assets->serve(path);
    else
        answer = {404, "text/plain", {}, "not found"};
    base::log::debug(log_target, "serving",
                     {{"path", path != nullptr ? path : ""}, {"status", answer.status}});

    // The bytes borrow this heap string instead of copying it. The stream may be read after this
    // function returns, so the string is deleted by the bytes' free function, once their last
    // reference goes.
    auto* body = new std::string(std::move(answer.body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); }, body);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    // The headers given here replace the response's own, the content type among them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
    for (const assets::Header& header : answer.headers)
        soup_message_headers_append(headers, header.name.c_str(), header.value.c_str());
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

// Why WebKit's sandbox for the web processes (bubblewrap, with xdg-dbus-proxy) cannot run here; none when it
// can. Tried once with the namespaces and the /proc and /dev mounts the sandbox asks for, since some
// containers allow none, and others the namespaces but no new /proc.
std::optional<std::string> sandbox_unavailable()
{
    // Looked up before the trial run so that the reason can name the missing program; the trial
    // itself never starts xdg-dbus-proxy.
    for (const char* program : {"bwrap", "xdg-dbus-proxy"})
    {
        gchar* found = g_find_program_in_path(program);
        if (found == nullptr)
            return std::string(program) + " is not installed";
        g_free(found);
    }
    // The command run inside is "true", so an exit status of 0 means that bwrap could set
    // everything up. The read-only bind of the root lets it find that program and its libraries.
    const gchar* argv[] = {"bwrap",
                           "--unshare-user-try",
                           "--unshare-pid",
                           "--unshare-ipc",
                           "--unshare-net",
                           "--unshare-uts",
                           "--ro-bind",
                           "/",
                           "/",
                           "--proc",
                           "/proc",
                           "--dev",
                           "/dev",
                           "true",
                           nullptr};
    gint status = 0;
    GError* error = nullptr;
    // Blocks until the child ends. The first call fails when bwrap cannot be started, the second
    // when it ran and ended badly; either one sets the error, so its message can be read below.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                               G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, nullptr, nullptr, &status, &error) ||
        !g_spawn_check_wait_status(status, &error))
    {
        std::string why = "bwrap cannot make its namespaces: " + std::string(error->message);
        g_error_free(error);
        return why;
    }
    return std::nullopt;
}

// Main thread. Pages keep their storage and caches in the application's own folders; without a home to put
// them in, they keep nothing beyond the run rather than stop the program.
glib::Ref<WebKitWebContext> make_web_context(std::string_view identifier)
{
    auto folders = web_data_folders(identifier, WebDataEnvironment::from_process());
    glib::Ref<WebKitWebsiteDataManager> manager;
    if (folders)
        manager = glib::Ref<WebKitWebsiteDataManager>::adopt(
            webkit_website_data_manager_new("base-data-directory", folders->data.c_str(),
                                            "base-cache-directory", folders->cache.c_str(), nullptr));
    else
    {
        base::log::warn(log_target, "the pages' data is kept for this run only",
                        {{"error", folders.error().message}});
        manager = glib::Ref<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    }
    auto web_context =
        glib::Ref<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Enabled before the first web process starts; a machine without it is told once, not refused.
    static const std::optional<std::string> unavailable = []
    {
        // Runs for the first context only: the static keeps the answer, so later ones neither
        // start bwrap again nor repeat the warning.
        std::optional<std::string> why = sandbox_unavailable();
        if (why)
            base::log::warn(log_target, "the pages run without WebKit's sandbox", {{"error", *why}});
        return why;
    }();
    if (!unavailable)
        webkit_web_context_set_sandbox_enabled(web_context.get(), TRUE);
    return web_context;
}

} // namespace

AppShared::AppShared()
    : queue(
          [this]
          {
              // May run on whichever thread pushes, which GLib allows for adding a source. The
              // weak pointer is taken at each wake, since it would still be empty in the
              // constructor. Default priority, above the usual idle one, keeps posted work from
              // waiting behind redraws.
              g_idle_add_full(G_PRIORITY_DEFAULT, on_drain, new std::weak_ptr<AppShared>(weak_from_this()),
                              [](gpointer weak) { delete static_cast<std::weak_ptr<AppShared>*>(weak); });
          })
{
}

// The pointer is copied under the lock, so the caller's link outlives its entry in the map; after
// that, `alive` tells whether the window still exists.
std::shared_ptr<WindowLink> AppShared::link(std::string_view label)
{
    std::lock_guard lock(links_mutex);
    const auto found = links.find(label);
    return found == links.end() ? nullptr : found->second;
}

base::Result<void> AppHandle::post(std::function<void()> closure) const
{
    return shared_->queue.push(std::move(closure));
}

base::Result<void> AppHandle::emit_all(std::string name, std::string payload) const
{
    // The script is built on the calling thread. The closure captures a raw pointer because it
    // sits in a queue that the shared state owns: a shared pointer there would be a cycle.
    return post([shared = shared_.get(), script = event_script(name, payload)]
                { shared->core->deliver_all(script); });
}

base::Result<void> AppHandle::emit_to(std::string label, std::string name, std::string payload) const
{
    // Success means only that the event was queued; a label that names no window is noticed later,
    // in deliver(), and the event is dropped.
    return post([shared = shared_.get(), label = std::move(label), script = event_script(name, payload)]
                { shared->core->deliver(label, script); });
}

base::Result<void> AppHandle::exit(int code) const
{
    // Goes through the same queue, so closures posted earlier by this thread run before the loop
    // is told to end.
    return post([shared = shared_.get(), code] { shared->core->quit(code); });
}

base::Result<Channel> Channel::open(const AppHandle& app, std::string_view reference,
                                    std::string_view window_label)
{
    const auto id = read_channel_reference(reference);
    if (!id)
        return base::fail_message(std::string(text::bad_channel) + std::string(reference));
    auto link = app.shared_->link(window_label);
    if (link == nullptr)
        return base::fail_message(std::string(text::no_window) + std::string(window_label));
    // Pairs with the main thread's store as a document commits.
    const std::uint64_t document = link->document.load(std::memory_order_acquire);
    // The channel stays tied to this document number: opened at 3, it refuses to send once the
    // link says 4.
    return Channel(app, std::move(link), *id, document);
}

// Checks twice. The first test spares the queue a message that is already pointless; the window or
// document can still change before the closure runs, so the main thread checks again. True
// therefore means queued, not delivered.
bool Channel::send(std::string json) const
{
    // Pairs with the main thread's store as a document commits.
    if (!link_->alive.load() || link_->document.load(std::memory_order_acquire) != document_)
        return false;
    auto posted = app_.post(
        [shared = app_.shared_.get(), link = link_, document = document_, script = channel_script(id_, json)]
        {
            // The label may name a newer window by now; only this one's page knows the channel.
            if (link->alive.load())
                shared->core->deliver(link->label, script, document);
        });
    return posted.ok();
}

void AppCore::deliver(std::string_view label, std::string script, std::optional<std::uint64_t> document)
{
    const auto found = windows.find(label);
    if (found != windows.end())
        found->second->page.deliver(std::move(script), {}, document);
}

void AppCore::deliver_all(const std::string& script)
{
    for (auto& [label, core] : windows)
        core->page.deliver(script);
}

void AppCore::window_destroyed(WindowCore& core)
{
    // A repeated call finds no entry, or a newer window under the same label, and must leave that
    // one alone.
    auto kept = windows.find(core.link->label);
    if (kept == windows.end() || kept->second.get() != &core)
        return;
    // Keeps the core alive past the erase, as it is still used below and handed to the handler.
    std::shared_ptr<WindowCore> owner = std::move(kept->second);
    windows.erase(kept);
    {
        std::lock_guard lock(shared->links_mutex);
        shared->links.erase(core.link->label);
    }
    core.link->alive = false;
    if (window_events)
        window_events(Window(owner), WindowEvent{WindowEvent::Kind::destroyed, false});
    // Tested after the handler, so one that opens another window keeps the application running.
    // With no loop, the last window's end records no exit code.
    if (windows.empty() && loop != nullptr)
        quit(0);
}

void AppCore::quit(int code)
{
    // The first code wins: after exit(3), a later quit(0) from the last window leaves 3. Before
    // run() there is no loop to stop, and the stored code makes run() skip it.
    if (!exit_code)
        exit_code = code;
    if (loop != nullptr)
        g_main_loop_quit(loop);
}

App::App(std::unique_ptr<AppCore> core, std::shared_ptr<AppShared> shared)
    : core_(std::move(core)), shared_(std::move(shared))
{
}

base::Result<std::unique_ptr<App>> App::create(context::AppContext context)
{
    base::check(context.assets != nullptr, "the application context serves assets");
    // Unlike gtk_init, this returns false when no display opens, so the failure can be reported to
    // the caller.
    if (!gtk_init_check(nullptr, nullptr))
    {
        const char* display = g_getenv("DISPLAY");
        return base::fail_message(
            std::string(text::no_display) +
            (display == nullptr ? "DISPLAY is not set" : "DISPLAY is " + std::string(display)));
    }
    auto shared = std::make_shared<AppShared>();
    auto core = std::make_unique<AppCore>();
    core->context = std::move(context);
    core->shared = shared;
    core->web_context = make_web_context(core->context.identifier);
    // The raw pointer stays valid when the unique pointer moves into the App, as the AppCore
    // itself does not move; the same holds for `shared->core`.
    webkit_web_context_register_uri_scheme(core->web_context.get(), std::string(scheme_name).c_str(),
                                           on_scheme_request, core.get(), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(core->web_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(scheme_name).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(scheme_name).c_str());
    shared->core = core.get();
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<App>(new App(std::move(core), std::move(shared)));
}

App::~App()
{
    shared_->queue.close();
    // A copy, because window_destroyed() erases from the map that a direct loop would be walking.
    const std::vector<Window> left = windows();
    for (Window window : left)
        window.destroy();
    // Handles may outlive the App and keep the shared state, so the pointer to the core must not
    // stay behind.
    shared_->core = nullptr;
}

void App::on_invoke(InvokeHandler handler)
{
    core_->dispatcher.set_invoke_handler(std::move(handler));
}

void App::set_service(std::string op, ServiceHandler handler)
{
    core_->dispatcher.set_service(std::move(op), std::move(handler));
}

void App::on_window_event(std::function<void(const Window&, const WindowEvent&)> handler)
{
    // Holds one handler, so a later call replaces the earlier; window setups, by contrast, add up.
    core_->window_events = std::move(handler);
}

void App::on_run_event(std::function<void(const RunEvent&)> handler)
{
    core_->run_events = std::move(handler);
}

void App::add_window_setup(std::function<void(const Window&)> setup)
{
    core_->window_setups.push_back(std::move(setup));
}

base::Result<Window> App::create_window(const WindowBuilder& builder)
{
    if (core_->windows.contains(builder.label))
        return base::fail_message(std::string(text::label_used) + builder.label);
    if (!builder.app_path.starts_with('/'))
        return base::fail_message(std::string(text::path_not_absolute) + builder.app_path);
    // With 32 windows open, the 33rd is refused before any widget is made.
    if (core_->windows.size() >= max_windows)
    {
        base::log::warn(
            "bridge::platform", "refused a window over the cap",
            {{"label", builder.label}, {"open", static_cast<std::uint64_t>(core_->windows.size())}});
        return base::fail_message(std::string(text::too_many_windows) + std::to_string(max_windows) +
                                  " are open");
    }
    auto core = make_window(*core_, builder);
    // Entered in both maps before the setups run, so that a setup can already find the window by
    // its label or open a channel to it.
    core_->windows.emplace(builder.label, core);
    {
        std::lock_guard lock(shared_->links_mutex);
        shared_->links[builder.label] = core->link;
    }
    const Window window(std::move(core));
    for (const auto& setup : core_->window_setups)
        setup(window);
    return window;
}

std::optional<Window> App::window(std::string_view label) const
{
    const auto found = core_->windows.find(label);
    if (found == core_->windows.end())
        return std::nullopt;
    return Window(found->second);
}

std::vector<Window> App::windows() const
{
    std::vector<Window> all;
    for (const auto& [label, core] : core_->windows)
        all.push_back(Window(core));
    return all;
}

int App::run()
{
    base::check(!core_->ran, "the event loop runs once");
    core_->ran = true;
    // An exit code set before run() means that quitting was already asked for, so the loop is
    // never entered.
    if (!core_->exit_code)
    {
        core_->loop = g_main_loop_new(nullptr, FALSE);
        std::pair<AppCore*, int> interrupt{core_.get(), SIGINT};
        std::pair<AppCore*, int> terminate{core_.get(), SIGTERM};
        const guint interrupt_source = g_unix_signal_add(SIGINT, on_signal, &interrupt);
        const guint terminate_source = g_unix_signal_add(SIGTERM, on_signal, &terminate);
        g_main_loop_run(core_->loop);
        g_source_remove(interrupt_source);
        g_source_remove(terminate_source);
        g_main_loop_unref(core_->loop);
        // Cleared so that destroying the last window below does not call quit() on a loop that has
        // been released.
        core_->loop = nullptr;
    }
    shared_->queue.close();
    const std::vector<Window> left = windows();
    for (Window window : left)
        window.destroy();
    const int code = core_->exit_code.value_or(0);
    // Called last, once the windows left have been destroyed and other threads' posts are refused.
    if (core_->run_events)
        core_->run_events(RunEvent{code});
    return code;
}

} // namespace bridge::platform
