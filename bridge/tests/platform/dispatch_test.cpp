/*
 * Passes raw page messages to a dispatcher and records how each is answered and which handler it
 * reached. For a message with an id the dispatcher asks the caller's factory for a resolver, and
 * settles it either from the handler or with an error text of its own. A message without an id has
 * nobody to answer, so it must leave no outcome. Handlers are registered before messages are
 * dispatched; an operation without one is rejected. Messages over the size limit are refused and
 * logged without reaching the invoke handler.
 */
#include "bridge/src/platform/dispatch.h"
#include "bridge/src/platform/page_message.h"

#include "backend/tests/support/log_sinks.h"

#include <gtest/gtest.h>

namespace platform_dispatch_test
{

using bridge::platform::Dispatcher;
using bridge::platform::Resolver;

// What one settled resolver reported, with the id its factory was given, so a reply sent under the
// wrong id fails the comparison.
struct Outcome
{
    std::uint64_t id;
    bool ok;
    std::string json;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

TEST(Dispatch, RoutesCheckedCallsAndRejectsTheRest)
{
    Dispatcher dispatcher;
    std::vector<std::string> seen;
    dispatcher.set_invoke_handler(
        [&](bridge::platform::Invocation call)
        {
            // Notes the kind of the arguments as well. The second case sends no "args" and must
            // still reach the handler with an object.
            seen.push_back("invoke " + call.command + " " + call.window_label +
                           (call.args.kind() == base::json::Value::Kind::object ? " object" : " other"));
            call.resolver.resolve("true");
        });
    dispatcher.set_service("window.list",
                           [&](bridge::platform::ServiceCall call, Resolver resolver)
                           {
                               seen.push_back("service " + call.op);
                               resolver.resolve("[]");
                           });
    struct Case
    {
        std::string_view message;
        std::optional<Outcome> outcome;
    };
    // The cases with ids 4 and 5 have no handler but get different errors: window.set_title is an
    // operation closed to the page, menu.set one that is not offered. Those with ids 6 and 7 fail
    // on the form of the invoke, first for lack of "cmd" and then because "args" is an array and
    // not an object.
    const Case cases[] = {
        {R"({"id":1,"op":"invoke","args":{"cmd":"echo","args":{"a":1}}})", Outcome{1, true, "true"}},
        {R"({"id":2,"op":"invoke","args":{"cmd":"echo"}})", Outcome{2, true, "true"}},
        {R"({"id":3,"op":"window.list","args":null})", Outcome{3, true, "[]"}},
        {R"({"id":4,"op":"window.set_title"})",
         Outcome{4, false, R"("the page may not call window.set_title")"}},
        {R"({"id":5,"op":"menu.set"})", Outcome{5, false, R"("the shell offers no operation menu.set")"}},
        {R"({"id":6,"op":"invoke","args":{"args":{}}})",
         Outcome{6, false, R"("an invoke names its command in \"cmd\" and its arguments in \"args\"")"}},
        {R"({"id":7,"op":"invoke","args":{"cmd":"x","args":[1]}})",
         Outcome{7, false, R"("an invoke names its command in \"cmd\" and its arguments in \"args\"")"}},
        {R"({"id":8})", Outcome{8, false, R"("the message names no operation")"}},
        {R"({"op":"invoke"})", std::nullopt},
    };
    for (const Case& c : cases)
    {
        std::vector<Outcome> outcomes;
        dispatcher.dispatch(c.message, "main",
                            [&](std::uint64_t id) {
                                return Resolver(
                                    [&outcomes, id](bool ok, std::string json) {
                                        outcomes.push_back({id, ok, json});
                                    });
                            });
        if (c.outcome)
            EXPECT_EQ(outcomes, std::vector<Outcome>{*c.outcome}) << c.message;
        else
            EXPECT_TRUE(outcomes.empty()) << c.message;
    }
    // Three entries for nine messages: the rejected ones were stopped before a handler ran.
    EXPECT_EQ(seen, (std::vector<std::string>{"invoke echo main object", "invoke echo main object",
                                              "service window.list"}));
}

TEST(Dispatch, RejectsCommandsWithoutAHandler)
{
    Dispatcher dispatcher;
    std::vector<std::string> settled;
    // A valid invoke with no handler registered is still answered, so the page is not left
    // waiting.
    dispatcher.dispatch(R"({"id":1,"op":"invoke","args":{"cmd":"echo"}})", "main",
                        [&](std::uint64_t)
                        { return Resolver([&](bool, std::string json) { settled.push_back(json); }); });
    EXPECT_EQ(settled, std::vector<std::string>{R"("the application takes no commands")"});
}

TEST(Dispatch, AMessageOverTheSizeLimitIsLoggedOnceAndAnsweredWhenItHasAnId)
{
    Dispatcher dispatcher;
    bool invoked = false;
    dispatcher.set_invoke_handler([&](bridge::platform::Invocation) { invoked = true; });
    // One byte over is the smallest size that must be refused.
    const std::size_t size = bridge::platform::max_page_message_bytes + 1;
    std::string with_id = R"({"id":9,"op":"invoke","args":{"cmd":"echo","pad":")";
    // The opening part has 50 characters and the closing quote and braces have 3, so size - 53
    // times "x" makes the message exactly "size" bytes long and still valid JSON.
    with_id.append(size - with_id.size() - 3, 'x').append(R"("}})");
    // Spaces alone hold no id, so this one can only be logged.
    const std::string without_id(size, ' ');
    // The cast gives both list elements the type const std::string*, without which the list's type
    // could not be deduced.
    for (const std::string* text : {static_cast<const std::string*>(&with_id), &without_id})
    {
        SCOPED_TRACE(text == &with_id ? "with an id" : "without one");
        // A new sink for each message, declared before the scope that installs it so that it is
        // still there when that scope ends.
        backend_test::RecordingSink sink;
        backend_test::ScopedSink installed(sink);
        std::vector<Outcome> outcomes;
        dispatcher.dispatch(*text, "main",
                            [&](std::uint64_t id) {
                                return Resolver(
                                    [&outcomes, id](bool ok, std::string json) {
                                        outcomes.push_back({id, ok, json});
                                    });
                            });
        const std::vector<Outcome> answered =
            text == &with_id ? std::vector<Outcome>{{9, false, R"("the message is larger than 16 MiB")"}}
                             : std::vector<Outcome>{};
        EXPECT_EQ(outcomes, answered);
        const std::vector<backend_test::LoggedRecord> logged{
            {base::log::Level::warn,
             "bridge::platform",
             "refused a page message over the size limit",
             {{"window", "main"}, {"bytes", std::to_string(size)}}}};
        // Exactly one record is expected, with the size of the message in it but none of its text.
        EXPECT_EQ(sink.records(), logged);
    }
    // The message with an id names a command that would have run at a normal size, so this shows
    // that the refusal comes before the handler.
    EXPECT_FALSE(invoked);
}

} // namespace platform_dispatch_test
