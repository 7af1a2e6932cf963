/*
 * Serves fixture pages from memory to a real window application and turns its asynchronous answers
 * into waits that a test can write in sequence. SetUp creates the application and records in
 * calls_ what the pages invoke. The page script reports through that same handler, so open,
 * await_calls and call_service learn what a page did by searching calls_. Their waits rest on
 * run_until, which turns GLib's default main context on the calling thread.
 */
#include "bridge/tests/window/support.h"

#include "bridge/src/assets/serve.h"
#include "bridge/src/platform/page_message.h"

#include <glib.h>

#include <algorithm>

namespace bridge_window_tests
{

using bridge::platform::Invocation;
using bridge::platform::Window;

namespace
{

class FixtureProvider final : public bridge::assets::AssetProvider
{
public:
    explicit FixtureProvider(FixturePages pages) : pages_(std::move(pages)) {}
    bridge::assets::AssetResponse serve(std::string_view path) const override
    {
        // The match is exact and there is no default document: "/" is answered with 404 unless a
        // fixture lists it.
        const auto found = pages_.pages.find(path);
        if (found == pages_.pages.end())
            return {404, "text/plain; charset=utf-8", {}, ""};
        bridge::assets::AssetResponse response{
            200, std::string(bridge::assets::content_type_for(path)), {}, found->second};
        if (!pages_.without_policy.contains(path))
            response.headers.push_back(
                {"Content-Security-Policy", std::string(bridge::assets::content_security_policy)});
        return response;
    }

private:
    FixturePages pages_;
};

// Every fixture page loads this script: it answers the event "ping" with the command "heard" (the window's
// label and the payload's n), reports what the content security policy blocks with the command "violation",
// and reports the page loaded once its own script has run.
constexpr std::string_view page_script = R"js(
window.__vessik.listen("ping", (payload) =>
  window.__vessik.invoke("invoke", { cmd: "heard", args: { text: window.__vessik.info.label + payload.n } }));
document.addEventListener("securitypolicyviolation", (event) =>
  window.__vessik.invoke("invoke", { cmd: "violation", args: { text: event.violatedDirective + " " + event.blockedURI } }));
window.addEventListener("load", () => window.__vessik.invoke("invoke", { cmd: "loaded", args: {} }));
)js";

// A frame's script: the page script is the top frame's alone, so a frame posts its message itself.
std::string frame_page(std::string_view from)
{
    // Only single quotes appear in this markup, because pages() also puts it inside a
    // double-quoted src attribute, which a double quote would end early. The text passed in lands
    // unescaped in a script string, so it must hold no quotes either.
    return "<!doctype html><script>window.webkit.messageHandlers.vessik.postMessage(JSON.stringify({id: "
           "1000, "
           "op: 'invoke', args: {cmd: 'frame', args: {text: '" +
           std::string(from) + "'}}}))</script>";
}

} // namespace

bridge::context::AppContext fixture_context(FixturePages pages)
{
    return {"org.vessik.window-tests", std::make_shared<FixtureProvider>(std::move(pages)), std::nullopt};
}

bridge::platform::WindowBuilder builder(const std::string& label, const std::string& path)
{
    bridge::platform::WindowBuilder window;
    window.label = label;
    window.app_path = path;
    window.title = label;
    return window;
}

bool run_until(const std::function<bool()>& done, double seconds)
{
    // The timer's callback writes through a pointer to this local, so the timer must not outlive
    // the call.
    bool timed_out = false;
    const guint timer = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer flag)
        {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    // The condition is asked before the first iteration, so one that already holds returns without
    // dispatching anything. An iteration blocks while nothing is pending; the timer wakes it when
    // no other event comes.
    while (!done() && !timed_out)
        g_main_context_iteration(nullptr, TRUE);
    // A timer that fired has already removed itself by returning G_SOURCE_REMOVE, and its id must
    // not be removed twice.
    if (!timed_out)
        g_source_remove(timer);
    // Asked once more, so a condition met in the same iteration as the time-out still counts. The
    // predicate runs more than once and should have no side effects.
    return done();
}

int run_guarded(bridge::platform::App& app, double seconds)
{
    // The guard timer holds a pointer to this local, which stays valid while run() blocks in this
    // frame.
    auto handle = app.handle();
    const guint guard = g_timeout_add(
        static_cast<guint>(seconds * 1000),
        [](gpointer data)
        {
            static_cast<void>(static_cast<bridge::platform::AppHandle*>(data)->exit(99));
            return G_SOURCE_REMOVE;
        },
        &handle);
    const int code = app.run();
    g_source_remove(guard);
    return code;
}

base::Result<std::string> evaluate(Window& window, std::string script)
{
    // Empty means no answer yet, which keeps a time-out apart from a script that ended in an
    // error: that error is handed on as the result.
    std::optional<base::Result<std::string>> result;
    window.evaluate(std::move(script), [&](base::Result<std::string> value) { result = std::move(value); });
    if (!run_until([&] { return result.has_value(); }))
        return base::fail_message("the script did not finish in time");
    return std::move(*result);
}

void LogCapture::write(const base::log::Record& record)
{
    // The line is put together before the lock is taken, so the mutex is held for the append
    // alone.
    std::string line(record.message);
    base::log::append_fields(line, record.fields);
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
}

std::vector<std::string> LogCapture::lines() const
{
    // The copy is made under the lock, so a caller can walk it while more lines are written.
    std::lock_guard lock(mutex_);
    return lines_;
}

bool LogCapture::contains(std::string_view part) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

FixturePages WindowTest::pages() const
{
    // The script stands first in the head and blocks the parser, so its violation listener is in
    // place before the rest of the page is read.
    const std::string page = "<!doctype html><html><head><script src=\"/page.js\"></script>"
                             "<link rel=\"stylesheet\" href=\"/style.css\"></head><body>page</body></html>";
    const std::string head = "<!doctype html><html><head><script src=\"/page.js\"></script></head><body>";
    // Frames of other origins first, so that their refusals are logged before our own frame reports.
    const std::string frames = head + "<iframe src=\"data:text/html," + frame_page("data") +
                               "\"></iframe><iframe src=\"vessik://elsewhere/frame.html\"></iframe>"
                               "<iframe src=\"https://example.invalid/frame.html\"></iframe>"
                               "<iframe src=\"/frame.html\"></iframe></body></html>";
    FixturePages fixture;
    // The font's length is given explicitly: built from the bare literal, the string would end at
    // the first zero byte, with 4 characters instead of 8.
    fixture.pages = {
        {"/index.html", page},
        {"/page.js", std::string(page_script)},
        {"/style.css", "body { background: #1c1b1a; }"},
        {"/font.woff2", std::string("wOF2\0\0\0\0", 8)},
        {"/inline.html", head + "<script>window.__vessik.invoke('invoke', {cmd: 'inline', args: {}})</script>"
                                "</body></html>"},
        {"/frames.html", frames},
        {"/frame.html", frame_page("ours")},
    };
    // Without the policy, which would stop the other origins' frames first, the refusal is the layer's own.
    fixture.without_policy = {"/frames.html", "/frame.html"};
    return fixture;
}

void WindowTest::SetUp()
{
    // pages() is virtual and called here rather than in a constructor, so a derived fixture's
    // override decides what is served.
    auto app = bridge::platform::App::create(fixture_context(pages()));
    // The skip returns from this function only and leaves app_ null; a derived SetUp must check
    // app_ before using it.
    if (!app)
        GTEST_SKIP() << app.error().message;
    app_ = std::move(*app);
    app_->on_invoke(
        [this](Invocation invocation)
        {
            // Recorded before any handler runs, so a test's own handler already finds its call in
            // calls_.
            calls_.push_back({invocation.command, invocation.args, invocation.window_label});
            // A handler from the test replaces the default answer entirely, so settling the
            // resolver is then its job.
            if (const auto handler = handlers_.find(invocation.command); handler != handlers_.end())
                return handler->second(invocation);
            if (invocation.command == "echo")
                invocation.resolver.resolve(
                    bridge::platform::json_string(invocation.args.member("text").as_string()));
            else if (invocation.command != "drop")
                invocation.resolver.resolve("null");
        });
}

Window WindowTest::open(const std::string& label, const std::string& path)
{
    auto window = app_->create_window(builder(label, path));
    EXPECT_TRUE(window.ok()) << window.error().message;
    // Reports are matched by label and calls_ keeps those of destroyed windows, so a label used
    // twice in one test would count as loaded at once.
    const auto loaded = [&]
    {
        const auto all = calls_of("loaded");
        return std::any_of(all.begin(), all.end(), [&](const Call& call) { return call.window == label; });
    };
    EXPECT_TRUE(run_until(loaded)) << "the page of " << label << " did not load";
    return *window;
}

std::vector<Call> WindowTest::calls_of(std::string_view command) const
{
    std::vector<Call> found;
    for (const Call& call : calls_)
        if (call.command == command)
            found.push_back(call);
    return found;
}

// The count is a total since the test began, not a number of new calls: after 2 earlier ones, the
// next is awaited with 3.
bool WindowTest::await_calls(std::string_view command, std::size_t count)
{
    return run_until([&] { return calls_of(command).size() >= count; });
}

std::string WindowTest::call_service(Window& window, std::string_view op, std::string_view args)
{
    const std::size_t before = calls_of("answer").size();
    // The operation's name is quoted, while the arguments are pasted in as script. Answer and
    // refusal both become text, which a second invoke sends back as "answer"; a null answer
    // arrives as "ok null".
    window.evaluate("window.__vessik.invoke(" + bridge::platform::json_string(op) + ", " + std::string(args) +
                    ").then((value) => 'ok ' + JSON.stringify(value), (error) => 'error ' + String(error))"
                    ".then((text) => window.__vessik.invoke('invoke', {cmd: 'answer', args: {text}}))");
    if (!await_calls("answer", before + 1))
        return "no answer";
    // The latest answer is this call's own as long as service calls are made one after another.
    return calls_of("answer").back().args.member("text").as_string();
}

} // namespace bridge_window_tests
