#pragma once
// The window layer: an application of native windows, each showing our front end in a web view that loads it
// from the application context's assets over the "vessik" scheme and talks to the native side through the
// page script (page_script.h). Code above sees only these types; GTK and WebKit stay in the *_gtk files.
//
// Threads: App and Window run on the main thread, which runs the event loop. AppHandle and Channel may be
// used from any thread: they queue work on the main thread's one FIFO, so what one thread queues runs in
// its order, posted closures and emits alike.

#include "base/src/result.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/platform/dispatch.h"
#include "bridge/src/platform/main_queue.h"
#include "bridge/src/platform/menu.h"
#include "bridge/src/platform/state_registry.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge::platform
{

struct AppCore;
struct WindowCore;

// Far above any real use; a page asking for more is refused rather than left to exhaust the machine.
inline constexpr std::size_t max_windows = 32;

namespace text
{
inline constexpr std::string_view no_display = "cannot open a display: ";
inline constexpr std::string_view label_used = "a window labelled this exists already: ";
inline constexpr std::string_view too_many_windows = "no more windows can be opened: ";
inline constexpr std::string_view path_not_absolute = "a window's address must start with \"/\": ";
inline constexpr std::string_view no_window = "no window is labelled ";
inline constexpr std::string_view bad_channel = "not a channel reference: ";
} // namespace text

// A window as other threads see it: its label, whether it still exists and which document its page shows.
struct WindowLink
{
    explicit WindowLink(std::string window_label) : label(std::move(window_label)) {}
    const std::string label;
    std::atomic<bool> alive{true};
    // Stored by the main thread as each new document commits (release), read by Channel (acquire).
    std::atomic<std::uint64_t> document{0};
};

// What other threads share with the main thread.
struct AppShared : std::enable_shared_from_this<AppShared>
{
    AppShared();
    MainQueue queue;
    StateRegistry states;
    std::mutex links_mutex;
    std::map<std::string, std::shared_ptr<WindowLink>, std::less<>> links;
    // Main thread only; null once the App is gone, when the queue is closed too.
    AppCore* core = nullptr;

    std::shared_ptr<WindowLink> link(std::string_view label);
};

struct Rgba
{
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
};

struct WindowBuilder
{
    std::string label;
    // The page's path on our origin, starting with "/".
    std::string app_path = "/";
    std::string title;
    // Runs at the start of every document of the window, after the page script.
    std::string init_script;
    int width = 800;
    int height = 600;
    bool resizable = true;
    bool visible = true;
    // Shown until the page paints.
    std::optional<Rgba> background;
    // Asks the theme for its dark variant; GTK keeps this preference for the whole application.
    std::optional<bool> prefer_dark;
};

struct WindowEvent
{
    enum class Kind
    {
        destroyed,
        focus_changed,
    };
    Kind kind = Kind::destroyed;
    // With focus_changed: whether the window gained the focus.
    bool focused = false;
};

// The event loop has ended, with this exit code.
struct RunEvent
{
    int exit_code = 0;
};

// A window by reference: its operations do nothing (is_focused: false) once it is destroyed. Main thread.
class Window
{
public:
    const std::string& label() const;
    bool alive() const;
    std::string title() const;
    void set_title(std::string_view title);
    void unminimise();
    void show();
    // Shows the window above the others and gives it the keyboard focus.
    void present();
    bool is_focused() const;
    // The narrowest the user can make the window, in logical pixels; none: no limit. Either way no other size
    // limit is left.
    void set_min_width(std::optional<int> width);
    // Asks the page, as the window's close button does: the page hears "close_requested" and destroys the
    // window or keeps it. A page with no listener for it has nothing to keep, and the window is destroyed;
    // one that cannot be asked keeps its window, so that nothing unsaved is lost to the failure.
    void close();
    void destroy();
    // Runs `script` in the page once it has loaded. Without `done`, a failure is logged; with it, `done`
    // receives the script's value as JSON text ("null" for none) or the failure.
    void evaluate(std::string script, std::function<void(base::Result<std::string>)> done = {});

private:
    friend struct AppCore;
    friend class App;
    explicit Window(std::shared_ptr<WindowCore> core) : core_(std::move(core)) {}
    std::shared_ptr<WindowCore> core_;
};

// Reaches the application from any thread. Each operation is refused once the event loop has ended.
class AppHandle
{
public:
    explicit AppHandle(std::shared_ptr<AppShared> shared) : shared_(std::move(shared)) {}

    [[nodiscard]] base::Result<void> post(std::function<void()> closure) const;
    // The event `name` with the JSON text `payload`, to every window's listeners, or to one window's.
    [[nodiscard]] base::Result<void> emit_all(std::string name, std::string payload) const;
    [[nodiscard]] base::Result<void> emit_to(std::string label, std::string name, std::string payload) const;
    // Ends the event loop with `code`.
    [[nodiscard]] base::Result<void> exit(int code) const;
    template <class T> T* state() const { return shared_->states.state<T>(); }

private:
    friend class Channel;
    std::shared_ptr<AppShared> shared_;
};

// A channel that a window's page made, to send it messages in order. Any thread.
class Channel
{
public:
    // The page's `reference` text, bound to the window labelled `window_label`.
    static base::Result<Channel> open(const AppHandle& app, std::string_view reference,
                                      std::string_view window_label);

    // Delivers the JSON text to the page's channel callback; false once the window is gone, its page has
    // been replaced (a reload, a new document) or the loop has ended.
    bool send(std::string json) const;
    std::uint64_t id() const noexcept { return id_; }

private:
    Channel(AppHandle app, std::shared_ptr<WindowLink> link, std::uint64_t id, std::uint64_t document)
        : app_(std::move(app)), link_(std::move(link)), id_(id), document_(document)
    {
    }
    AppHandle app_;
    std::shared_ptr<WindowLink> link_;
    std::uint64_t id_;
    // The document that made the channel: a later one numbers its channels afresh.
    std::uint64_t document_;
};

class App
{
public:
    // Opens the display (the error says why none opens) and takes the context's assets for the scheme.
    static base::Result<std::unique_ptr<App>> create(context::AppContext context);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    AppHandle handle() const { return AppHandle(shared_); }
    // At most one value per type.
    template <class T> [[nodiscard]] base::Result<void> manage(T value)
    {
        return shared_->states.manage<T>(std::move(value));
    }
    template <class T> T* state() const { return shared_->states.state<T>(); }

    void on_invoke(InvokeHandler handler);
    void set_service(std::string op, ServiceHandler handler);
    void on_window_event(std::function<void(const Window&, const WindowEvent&)> handler);
    // Receives the identifier of each clicked menu item.
    void on_menu_event(std::function<void(std::string_view item_id)> handler);
    void on_run_event(std::function<void(const RunEvent&)> handler);
    // Runs `setup` on every window created from now on, once its widgets exist and before its page has
    // loaded; setups run in the order they were added.
    void add_window_setup(std::function<void(const Window&)> setup);

    // Creates the window and starts loading its page. Refused when the label is in use.
    base::Result<Window> create_window(const WindowBuilder& builder);
    std::optional<Window> window(std::string_view label) const;
    // Replaces the menu bar at the top of every window, and of the windows made later.
    void set_menu(MenuBar bar);
    std::vector<Window> windows() const;

    // Runs the event loop until the last window is destroyed, SIGINT or SIGTERM (exit code 0 for each) or
    // exit(code); then destroys the windows left and calls the run-event handler once.
    // Called once.
    int run();

private:
    friend struct AppCore;
    App(std::unique_ptr<AppCore> core, std::shared_ptr<AppShared> shared);
    std::unique_ptr<AppCore> core_;
    std::shared_ptr<AppShared> shared_;
};

} // namespace bridge::platform
