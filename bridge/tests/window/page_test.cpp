#include "bridge/src/platform/app.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/src/platform/web_data.h"
#include "bridge/tests/window/native_gtk.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace window_page_test
{

using bridge::platform::Channel;
using bridge::platform::Invocation;
using bridge::platform::Resolver;
using bridge::platform::Window;
using bridge_window_tests::Call;
using bridge_window_tests::evaluate;
using bridge_window_tests::native_window;
using bridge_window_tests::run_until;
using bridge_window_tests::WindowTest;

std::vector<std::string> texts(const std::vector<Call>& calls)
{
    std::vector<std::string> found;
    for (const Call& call : calls)
        found.push_back(call.args.member("text").as_string());
    return found;
}

TEST_F(WindowTest, ThePolicyBlocksAnInlineScript)
{
    open("main", "/inline.html");
    ASSERT_TRUE(await_calls("violation", 1));
    EXPECT_EQ(texts(calls_of("violation")), std::vector<std::string>{"script-src-elem inline"});
    EXPECT_TRUE(calls_of("inline").empty());
}

// The page is served without the content security policy, which would refuse these frames first: here the
// navigation policy is what keeps them out. No other origin's document loads in a frame, so none can post the
// messages that the handler would take as the page's own.
TEST_F(WindowTest, OnlyOurOwnFramesLoadAndSend)
{
    open("main", "/frames.html");
    for (const char* address : {"address=\"data:text/html,", "address=vessik://elsewhere/frame.html",
                                "address=https://example.invalid/frame.html"})
        EXPECT_TRUE(run_until([&] { return log_.contains(address); })) << address;
    ASSERT_TRUE(await_calls("frame", 1));
    EXPECT_EQ(texts(calls_of("frame")), std::vector<std::string>{"ours"});
}

TEST_F(WindowTest, ClosingAWindowFinalisesItsObjects)
{
    Window window = open("main");
    const auto native = native_window("main");
    ASSERT_NE(native.view, nullptr);
    gpointer window_object = native.window;
    gpointer view = native.view;
    gpointer content = webkit_web_view_get_user_content_manager(native.view);
    gpointer context = webkit_web_view_get_context(native.view);
    for (gpointer* object : {&window_object, &view, &content, &context})
        g_object_add_weak_pointer(G_OBJECT(*object), object);

    window.destroy();
    EXPECT_TRUE(run_until([&] { return window_object == nullptr && view == nullptr && content == nullptr; }))
        << "left: " << (window_object ? "window " : "") << (view ? "view " : "")
        << (content ? "content" : "");
    EXPECT_NE(context, nullptr);
    app_.reset();
    EXPECT_TRUE(run_until([&] { return context == nullptr; })) << "the web context outlives the application";
    for (gpointer* object : {&window_object, &view, &content, &context})
        if (*object != nullptr)
            g_object_remove_weak_pointer(G_OBJECT(*object), object);
}

TEST_F(WindowTest, APageWhoseProcessEndsReloadsAndTakesOnlyItsOwnAnswers)
{
    std::vector<Resolver> held;
    std::vector<Channel> channels;
    handlers_["hold"] = [&](Invocation& call)
    {
        auto channel =
            Channel::open(app_->handle(), call.args.member("channel").as_string(), call.window_label);
        ASSERT_TRUE(channel.ok()) << channel.error().message;
        channels.push_back(*channel);
        held.push_back(std::move(call.resolver));
    };
    // Each document makes channel 1 and call 3, holds them and reports what reaches them. Call 1 reported the
    // page loaded; call 2 is a "noop" in the first document, its "heard" in the second.
    const std::string hold = R"js(
        let message;
        const channel = window.__vessik.newChannel((value) => { message ??= value; });
        window.__vessik.invoke("invoke", {cmd: "hold", args: {channel}}).then(
          (answer) => window.__vessik.invoke("invoke", {cmd: "report", args: {text: answer + " " + message}}));
    )js";
    Window window = open("main");
    window.evaluate("window.__vessik.invoke('invoke', {cmd: 'noop', args: {}});" + hold);
    ASSERT_TRUE(run_until([&] { return held.size() == 1; }));

    webkit_web_view_terminate_web_process(native_window("main").view);
    // Sent while the page is gone: it arrives once the page has loaded again.
    ASSERT_TRUE(app_->handle().emit_to("main", "ping", R"({"n":9})").ok());
    ASSERT_TRUE(await_calls("loaded", 2));
    EXPECT_TRUE(log_.contains("the page's process ended; reloading window=main"));
    ASSERT_TRUE(await_calls("heard", 1));
    EXPECT_EQ(texts(calls_of("heard")), std::vector<std::string>{"main9"});

    window.evaluate(hold);
    ASSERT_TRUE(run_until([&] { return held.size() == 2; }));
    ASSERT_EQ(channels[0].id(), channels[1].id());
    // The first document's answer and message would settle the same numbers in the second.
    EXPECT_FALSE(channels[0].send(R"("stale")"));
    held[0].resolve(R"("stale")");
    EXPECT_TRUE(channels[1].send(R"("fresh")"));
    held[1].resolve(R"("fresh")");
    ASSERT_TRUE(await_calls("report", 1));
    EXPECT_EQ(texts(calls_of("report")), std::vector<std::string>{"fresh fresh"});
}

TEST_F(WindowTest, APageWhoseProcessEndsFiveTimesInARowIsShownAsFailedInsteadOfReloaded)
{
    Window window = open("main");
    ASSERT_TRUE(await_calls("loaded", 1));
    for (std::size_t end = 1; end < 5; ++end)
    {
        SCOPED_TRACE(end);
        webkit_web_view_terminate_web_process(native_window("main").view);
        ASSERT_TRUE(await_calls("loaded", end + 1));
    }
    EXPECT_EQ(native_window("main").failure, nullptr);

    webkit_web_view_terminate_web_process(native_window("main").view);
    ASSERT_TRUE(run_until([&] { return native_window("main").failure != nullptr; }));
    const auto native = native_window("main");
    EXPECT_STREQ(
        gtk_label_get_text(native.failure),
        "This window stopped working and could not be restarted. Close it and open the project again.");
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native.view)));
    EXPECT_TRUE(log_.contains("the page's process ended too often; not reloading it window=main"));
    // Four reloads, one per earlier end, and none for the fifth.
    EXPECT_EQ(calls_of("loaded").size(), 5u);
    EXPECT_FALSE(webkit_web_view_is_loading(native.view));
    EXPECT_TRUE(window.alive());
}

TEST_F(WindowTest, ADroppedChannelTakesNoMoreMessages)
{
    std::vector<Channel> channels;
    handlers_["subscribe"] = [&](Invocation& call)
    {
        for (const char* name : {"kept", "dropped"})
        {
            auto channel =
                Channel::open(app_->handle(), call.args.member(name).as_string(), call.window_label);
            ASSERT_TRUE(channel.ok()) << channel.error().message;
            channels.push_back(*channel);
        }
        call.resolver.resolve("null");
    };
    Window window = open("main");
    window.evaluate(R"js(
        const got = (text) => window.__vessik.invoke("invoke", {cmd: "got", args: {text}});
        const kept = window.__vessik.newChannel((value) => got("kept " + value));
        const dropped = window.__vessik.newChannel((value) => got("dropped " + value));
        window.__vessik.dropChannel(dropped);
        window.__vessik.dropChannel("vessik-channel:99");
        window.__vessik.dropChannel(7);
        window.__vessik.invoke("invoke", {cmd: "subscribe", args: {kept, dropped}});
    )js");
    ASSERT_TRUE(run_until([&] { return channels.size() == 2; }));
    // The native side cannot know; the page drops what reaches a channel it let go of.
    EXPECT_TRUE(channels[1].send("1"));
    EXPECT_TRUE(channels[0].send("2"));
    // The page takes the messages in order, so the first has been handled when the second reports.
    ASSERT_TRUE(await_calls("got", 1));
    EXPECT_EQ(texts(calls_of("got")), std::vector<std::string>{"kept 2"});
}

TEST_F(WindowTest, PagesKeepTheirStorageInTheApplicationsFolder)
{
    const std::string token = "kept " + std::to_string(::getpid());
    Window first = open("main");
    ASSERT_TRUE(
        evaluate(first, "localStorage.setItem('token', " + bridge::platform::json_string(token) + "); null")
            .ok());
    first.destroy();
    app_.reset();

    calls_.clear();
    SetUp();
    Window second = open("main");
    EXPECT_EQ(evaluate(second, "localStorage.getItem('token')").value(),
              bridge::platform::json_string(token));
    const auto folders = bridge::platform::web_data_folders(
        "org.vessik.window-tests", bridge::platform::WebDataEnvironment::from_process());
    ASSERT_TRUE(folders.ok());
    EXPECT_FALSE(std::filesystem::is_empty(folders->data)) << folders->data;
}

} // namespace window_page_test
