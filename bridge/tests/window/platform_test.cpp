/*
 * Drives a real application with real windows and checks what crosses between page and native
 * side: served files, command calls, events, channels, focus, sandboxing and the end of the loop.
 * Page scripts send their findings back as commands, which the tests read from the recorded calls.
 * Nothing arrives unless the main loop turns, so each such check first waits with await_calls or
 * run_until. Work from other threads is joined before that wait, which lets the tests use plain
 * local variables without locks.
 */
#include "bridge/src/platform/app.h"
#include "bridge/src/platform/resolver.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace window_platform_test
{

using bridge::platform::Channel;
using bridge::platform::Window;
using bridge::platform::WindowEvent;
using bridge_window_tests::Call;
using bridge_window_tests::evaluate;
using bridge_window_tests::run_until;
using bridge_window_tests::WindowTest;

// Takes the latest call's text. With no calls it gives an empty string, because back() on an empty
// vector is undefined.
std::string reported(const std::vector<Call>& calls)
{
    return calls.empty() ? std::string() : calls.back().args.member("text").as_string();
}

struct ProcessEntry
{
    std::string name;
    int parent = 0;
};

// A process's short name and its parent, from /proc; none once it is gone.
std::optional<ProcessEntry> process_entry(int pid)
{
    // A process that is gone leaves the stream unopened and the text empty, so no parenthesis is
    // found and the result is none.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find('(');
    // Searched from the end because a process name may itself contain parentheses.
    const std::size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    // For "12 (bwrap) S 7 ..." the parentheses are at 3 and 9, so the name is the 5 characters
    // from 4, and the parent is read from 9 + 4 = 13, where "7" starts.
    ProcessEntry entry{text.substr(open + 1, close - open - 1), 0};
    // After the name: " S <ppid> ...".
    entry.parent = std::atoi(text.c_str() + std::min(text.size(), close + 4));
    return entry;
}

// For each web process this test process started, whether bubblewrap stands between them.
std::vector<bool> own_web_processes_under_bwrap()
{
    std::vector<bool> found;
    const int self = static_cast<int>(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc"))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the directory listing and this read, so a missing entry is
        // passed over.
        auto process = process_entry(std::atoi(name.c_str()));
        // Linux keeps only 15 characters of a process name, so the last "s" of WebKitWebProcess is
        // cut off.
        if (!process || !process->name.starts_with("WebKitWebProces"))
            continue;
        bool under_bwrap = false;
        // Climbs from the web process towards this one. With test 100, bwrap 200, bwrap 201 and
        // web process 202, it sees 201, then 200, whose parent is 100, and records true.
        for (auto above = process_entry(process->parent); above; above = process_entry(above->parent))
        {
            // Tested before the parent check below, so that a bwrap started directly by this
            // process counts too.
            if (above->name == "bwrap")
                under_bwrap = true;
            if (above->parent == self)
            {
                found.push_back(under_bwrap);
                break;
            }
            // The top of the process tree was reached without meeting this process, so the web
            // process belongs to another program and is not recorded.
            if (above->parent <= 1)
                break;
        }
        // For a direct child the climb starts at this process itself and passes above it, so it
        // records nothing and the entry is added here.
        if (process->parent == self)
            found.push_back(false);
    }
    return found;
}

// The page reports what it found as one text, through a command.
std::string report_script(std::string_view body)
{
    // The body sits in an async function of its own, so it can use await and hand over its text
    // with return. If it throws, no report is sent and the waiting test fails.
    return "(async () => { const text = await (async () => {" + std::string(body) +
           "})(); await window.__vessik.invoke('invoke', {cmd: 'report', args: {text}}); })()";
}

TEST_F(WindowTest, ServesOurPagesWithTheirTypesAndLogsEachPath)
{
    Window window = open("main");
    // Each fetch is awaited before the next, which fixes the order of the reported lines.
    window.evaluate(report_script(R"js(
        const lines = [];
        for (const path of ["/page.js", "/style.css", "/font.woff2", "/missing.txt"]) {
          const response = await fetch(path);
          lines.push(path + " " + response.status + " " + response.headers.get("content-type"));
        }
        return lines.join("\n");)js"));
    ASSERT_TRUE(await_calls("report", 1));
    EXPECT_EQ(reported(calls_of("report")), "/page.js 200 text/javascript; charset=utf-8\n"
                                            "/style.css 200 text/css; charset=utf-8\n"
                                            "/font.woff2 200 font/woff2\n"
                                            "/missing.txt 404 text/plain; charset=utf-8");
    for (const char* line : {"serving path=/index.html status=200", "serving path=/page.js status=200",
                             "serving path=/style.css status=200", "serving path=/missing.txt status=404"})
        EXPECT_TRUE(log_.contains(line)) << line;
}

TEST_F(WindowTest, EveryCallIsSettledOnce)
{
    Window window = open("main");
    // One call for each outcome: answered, dropped by its handler, two malformed in different
    // ways, forbidden to the page, and unknown. allSettled keeps the order of the calls, not the
    // order in which they settle, so the text can be compared whole.
    window.evaluate(report_script(R"js(
        const calls = [
          window.__vessik.invoke("invoke", {cmd: "echo", args: {text: "hello"}}),
          window.__vessik.invoke("invoke", {cmd: "drop", args: {}}),
          window.__vessik.invoke("invoke", {cmd: 5}),
          window.__vessik.invoke("invoke", {cmd: "echo", args: "not an object"}),
          window.__vessik.invoke("window.set_title", {title: "x"}),
          window.__vessik.invoke("menu.set", {}),
        ];
        const settled = await Promise.allSettled(calls);
        return settled.map((s) => s.status + ":" + (s.value ?? s.reason)).join("\n");)js"));
    ASSERT_TRUE(await_calls("report", 1));
    EXPECT_EQ(reported(calls_of("report")),
              "fulfilled:hello\n"
              "rejected:the call was dropped without an answer\n"
              "rejected:an invoke names its command in \"cmd\" and its arguments in \"args\"\n"
              "rejected:an invoke names its command in \"cmd\" and its arguments in \"args\"\n"
              "rejected:the page may not call window.set_title\n"
              "rejected:the shell offers no operation menu.set");
    const auto echoes = calls_of("echo");
    // The page sent two echo calls, but the one with malformed arguments was rejected before it
    // reached a handler.
    ASSERT_EQ(echoes.size(), 1u);
    EXPECT_EQ(echoes[0].window, "main");
}

TEST_F(WindowTest, EventsReachAllWindowsOrOneInPostingOrder)
{
    open("a");
    open("b");
    auto handle = app_->handle();
    std::vector<int> ran;
    std::thread poster(
        [&]
        {
            // Only a and b exist at this point, so window c must not hear this event.
            EXPECT_TRUE(handle.emit_all("ping", R"({"n":1})").ok());
            EXPECT_TRUE(handle.emit_to("b", "ping", R"({"n":2})").ok());
            for (int i = 0; i < 100; ++i)
                EXPECT_TRUE(handle.post([&ran, i] { ran.push_back(i); }).ok());
            // A window made by a posted closure exists when the next emit runs.
            EXPECT_TRUE(
                handle
                    .post([this]
                          { ASSERT_TRUE(app_->create_window(bridge_window_tests::builder("c")).ok()); })
                    .ok());
            // This succeeds although c may not have been created yet: the window is looked up on
            // delivery, after the closure before it has run.
            EXPECT_TRUE(handle.emit_to("c", "ping", R"({"n":3})").ok());
        });
    // The main thread waits here, so everything is queued before await_calls turns the loop.
    poster.join();
    ASSERT_TRUE(await_calls("heard", 4));
    std::vector<std::string> heard;
    for (const Call& call : calls_of("heard"))
        heard.push_back(call.args.member("text").as_string());
    // The pages report independently of each other, so only the set of texts is fixed, not their
    // order.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "b1", "b2", "c3"}));
    // The event for c was queued behind the 100 closures, so once "c3" has been heard they have
    // all run.
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST_F(WindowTest, ChannelMessagesArriveInOrderUntilTheWindowIsGone)
{
    std::optional<Channel> channel;
    handlers_["subscribe"] = [&](bridge::platform::Invocation& call)
    {
        auto opened =
            Channel::open(app_->handle(), call.args.member("channel").as_string(), call.window_label);
        // A failed assertion leaves only this handler, not the test; the channel then stays empty
        // and the wait for it below fails.
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        channel = *opened;
        call.resolver.resolve("null");
    };
    Window window = open("main");
    window.evaluate(R"js(
        const reference = window.__vessik.newChannel((n) => window.__vessik.invoke("invoke", {cmd: "got", args: {n}}));
        window.__vessik.invoke("invoke", {cmd: "subscribe", args: {channel: reference}});
    )js");
    ASSERT_TRUE(run_until([&] { return channel.has_value(); }));
    std::thread sender(
        [&]
        {
            for (int i = 0; i < 50; ++i)
                EXPECT_TRUE(channel->send(std::to_string(i)));
        });
    sender.join();
    ASSERT_TRUE(await_calls("got", 50));
    const auto got = calls_of("got");
    // Message i carries the number i, so a lost, repeated or swapped message shows up at its
    // index.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].args.member("n").as_unsigned(), i);

    window.destroy();
    // No loop turn lies between the destruction and this send, so the channel must refuse at once.
    EXPECT_FALSE(channel->send("50"));
    EXPECT_FALSE(Channel::open(app_->handle(), "vessik-channel:1", "main").ok());
}

TEST_F(WindowTest, NavigationOffOurSchemeIsRefused)
{
    Window window = open("main");
    window.evaluate("location.href = 'http://example.invalid/'");
    ASSERT_TRUE(run_until([&] { return log_.contains("refused a navigation window=main address=http://"); }));
    // The refused navigation leaves the old document in place. The result comes back as JSON,
    // hence the quotes inside the expected text.
    EXPECT_EQ(evaluate(window, "location.protocol").value(), R"("vessik:")");
}

TEST_F(WindowTest, FocusAndDestructionReachTheHandlerAndTheLoopEndsWithTheLastWindow)
{
    std::vector<std::string> events;
    app_->on_window_event(
        [&](const Window& window, const WindowEvent& event)
        {
            // A loss of focus matches neither branch and is not recorded.
            if (event.kind == WindowEvent::Kind::destroyed)
                events.push_back(window.label() + " destroyed");
            else if (event.focused)
                events.push_back(window.label() + " focused");
        });
    std::vector<int> exits;
    app_->on_run_event([&](const bridge::platform::RunEvent& event) { exits.push_back(event.exit_code); });
    Window a = open("a");
    Window b = open("b");
    // The label is already taken by an open window.
    EXPECT_FALSE(app_->create_window(bridge_window_tests::builder("a")).ok());

    a.present();
    // Waiting for each change of focus before asking for the next keeps "a focused" the first
    // event recorded.
    ASSERT_TRUE(run_until([&] { return a.is_focused(); }));
    b.present();
    ASSERT_TRUE(run_until([&] { return b.is_focused() && !a.is_focused(); }));

    auto handle = app_->handle();
    // Posted, not called directly, so that the windows go while the loop is running, a before b.
    ASSERT_TRUE(handle.post([&] { a.destroy(); }).ok());
    ASSERT_TRUE(handle.post([&] { b.destroy(); }).ok());
    EXPECT_EQ(bridge_window_tests::run_guarded(*app_), 0);
    EXPECT_EQ(exits, (std::vector<int>{0}));
    // Without a window manager the focus may pass back and forth as windows map; the first gains and the
    // last destructions are what the handler must see.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0], "a focused");
    EXPECT_NE(std::find(events.begin(), events.end(), "b focused"), events.end());
    EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
              (std::vector<std::string>{"a destroyed", "b destroyed"}));
    // Once the loop has ended, the handle takes no more work.
    EXPECT_FALSE(handle.post([] {}).ok());
}

TEST_F(WindowTest, TheWindowOverTheCapIsRefused)
{
    std::vector<Window> windows;
    for (std::size_t i = 0; i < bridge::platform::max_windows; ++i)
    {
        auto made = app_->create_window(bridge_window_tests::builder("w" + std::to_string(i)));
        ASSERT_TRUE(made.ok()) << i << ": " << made.error().message;
        windows.push_back(*made);
    }
    // The loop made w0 to w31, so this is the 33rd window.
    auto refused = app_->create_window(bridge_window_tests::builder("w32"));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "no more windows can be opened: 32 are open");
    // A refused window must leave no entry under its label.
    EXPECT_FALSE(app_->window("w32").has_value());
    // Closing one makes room again.
    windows.back().destroy();
    windows.pop_back();
    // The count is waited for, since it may fall only after the loop has turned.
    EXPECT_TRUE(run_until([&] { return app_->windows().size() < bridge::platform::max_windows; }));
    EXPECT_TRUE(app_->create_window(bridge_window_tests::builder("w32")).ok());
}

TEST_F(WindowTest, ThePagesWebProcessRunsInTheSandbox)
{
    // Tries a harmless command with namespaces of its own. Where that fails, for example because
    // bwrap is not installed, the test is skipped.
    if (std::system("bwrap --unshare-user-try --unshare-pid --unshare-ipc --unshare-net --unshare-uts "
                    "--ro-bind / / --proc /proc --dev /dev true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "this machine cannot run bubblewrap";
    Window a = open("a");
    const std::vector<bool> web = own_web_processes_under_bwrap();
    // Without this check an empty list would pass the loop below without testing anything.
    ASSERT_FALSE(web.empty()) << "no web process of this test was found";
    for (bool under_bwrap : web)
        EXPECT_TRUE(under_bwrap);
}

TEST_F(WindowTest, SignalsAndExitEndTheLoopOnceAndCloseTheWindows)
{
    struct Case
    {
        const char* name;
        // Called from a posted closure, so the end is requested while the loop runs. In the last
        // case the main thread is blocked in join, so exit must return without waiting for it.
        std::function<void(bridge::platform::AppHandle)> end;
        int code;
    };
    const Case cases[] = {
        // A signal is the user's way of quitting: a normal end.
        {"Terminate", [](auto) { std::raise(SIGTERM); }, 0},
        {"Interrupt", [](auto) { std::raise(SIGINT); }, 0},
        {"ExitFromAnotherThread",
         [](bridge::platform::AppHandle handle)
         { std::thread([handle] { EXPECT_TRUE(handle.exit(3).ok()); }).join(); },
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first case uses the application that the fixture set up; later ones build a new one,
        // because each case ends by resetting it. Clearing the calls keeps those of the previous
        // case from being counted.
        if (app_ == nullptr)
        {
            calls_.clear();
            SetUp();
        }
        std::vector<std::string> destroyed;
        app_->on_window_event(
            [&](const Window& window, const WindowEvent& event)
            {
                if (event.kind == WindowEvent::Kind::destroyed)
                    destroyed.push_back(window.label());
            });
        std::vector<int> exits;
        app_->on_run_event([&](const bridge::platform::RunEvent& event)
                           { exits.push_back(event.exit_code); });
        open("main");
        auto handle = app_->handle();
        ASSERT_TRUE(handle.post([&c, handle] { c.end(handle); }).ok());
        EXPECT_EQ(bridge_window_tests::run_guarded(*app_), c.code);
        // Comparing the whole list also catches a second exit event, which a check of the code
        // alone would miss.
        EXPECT_EQ(exits, (std::vector<int>{c.code}));
        EXPECT_EQ(destroyed, (std::vector<std::string>{"main"}));
        // The application goes before the vectors that its handlers write to by reference.
        app_.reset();
    }
}

} // namespace window_platform_test
