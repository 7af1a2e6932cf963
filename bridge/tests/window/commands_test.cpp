// The commands over the real page transport: a page invokes them with channels it made, a real back end
// answers on those channels.

#include "backend/tests/state_thread/running_vessik.h"
#include "base/src/json/value.h"
#include "bridge/src/commands/invoke_handler.h"
#include "bridge/tests/window/support.h"

#include <gtest/gtest.h>

#include <string>

namespace window_commands_test
{

using backend::vessik::Vessik;
using bridge_window_tests::evaluate;
using bridge_window_tests::WindowTest;

TEST_F(WindowTest, AQueryAfterAMutationAnswersWithItThroughThePage)
{
    backend_test::RunningVessik running;
    // The peak cache is fetched by a job on the state thread, which owns the `Vessik` object; the
    // test thread does not touch that object directly.
    backend::vessik::VessikHandle handle{running.job_sender(),
                                         running.run([](Vessik& vessik) { return vessik.peak_cache; })};
    bridge::commands::ProcessChannels process_channels;
    bridge::error_log::ErrorLog error_log;
    bridge::commands::BlockingPool pool(1);
    // This holds only addresses, so the handle, channels, log and pool have to stay alive for as
    // long as commands can arrive.
    const bridge::commands::ManagedState state{&handle, &process_channels, &error_log, &pool};
    const auto services = bridge::commands::layer_services(app_->handle(), "vessik-window-tests");
    // Only these two commands go to the real handler. The page's `report` command is not given one
    // here; the test reads it back from the recorded calls.
    for (const char* command : {"mutate", "query"})
        handlers_[command] = [&](bridge::platform::Invocation& invocation)
        { ASSERT_TRUE(bridge::commands::invoke_handler(invocation, state, services)); };

    const std::string project = running.run(
        [](Vessik& vessik)
        {
            const auto id = backend::protocol::ProjectId::new_v4();
            // The project is made directly in the store, before the page exists, so the rename
            // sent by the page is its first mutation and is answered with revision 1 below.
            const bool created = backend::workspace::mutate_workspace_store(
                                     vessik.workspace, {backend::workspace::WorkspaceRequest::NewProject{id}},
                                     backend::settings::Settings{})
                                     .ok();
            EXPECT_TRUE(created);
            return id.to_string();
        });

    auto window = open("main");
    // Both sent at once, the query not waiting for the mutation's reply.
    const std::string script = R"(
        const vessik = window.__vessik;
        const request = (cmd, args) => new Promise((done) => {
            const reply = vessik.newChannel((value) => { vessik.dropChannel(reply); done(value); });
            vessik.invoke("invoke", {cmd, args: {...args, reply}});
        });
        const project = ")" + project +
                               R"(";
        Promise.all([
            request("mutate", {mutation: {scope: "project", id: project,
                                          mutation: {action: "document_set_name", name: "Renamed"}}}),
            request("query", {query: {scope: "project", id: project, query: {action: "document"}}}),
        ]).then(([mutated, answer]) => vessik.invoke("invoke", {cmd: "report", args: {
            mutated: JSON.stringify(mutated), answer: JSON.stringify(answer)}}));
        null;
    )";
    // The script ends in `null`, so the evaluation returns at once while the requests are still
    // running; their outcome arrives through `report`.
    ASSERT_TRUE(evaluate(window, script).ok());
    // The page reports only after both replies have come, because `Promise.all` waits for the two
    // of them. One report therefore carries both answers.
    ASSERT_TRUE(await_calls("report", 1));

    const base::json::Value report = calls_of("report")[0].args;
    EXPECT_EQ(report.member("mutated").as_string(),
              R"({"status":"ok","data":{"changed":true,"revision":1}})");
    // The page turned each answer into JSON text before reporting it, so `answer` is a string
    // inside the arguments and has to be parsed a second time.
    const auto answer = base::json::parse_value(report.member("answer").as_string());
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->member("status"), base::json::Value(std::string("ok")));
    // The new name shows that the query ran after the mutation, although the page did not wait
    // between them. A failure prints only the first 300 characters of the document.
    EXPECT_EQ(answer->member("data").member("document").member("properties").member("name"),
              base::json::Value(std::string("Renamed")))
        << report.member("answer").as_string().substr(0, 300);
}

TEST_F(WindowTest, ErrorsLoggedAfterStartReachThePagesInOneEventPerLoopTurn)
{
    bridge::error_log::ErrorLog log;
    // The result is kept in a variable for the whole test, so whatever it holds for the announcing
    // lives until the events have been counted.
    auto announcing = bridge::error_log::manage_error_log(*app_, log);
    ASSERT_TRUE(announcing.ok());
    ASSERT_NE(app_->state<bridge::error_log::ErrorLog>(), nullptr);
    auto window = open("main");
    // The page sends back what it heard as one text: the revision, then each entry as message,
    // star and count.
    ASSERT_TRUE(evaluate(window, R"(
        window.__vessik.listen("errors_changed", (payload) => window.__vessik.invoke("invoke", {cmd: "errors",
            args: {text: payload.revision + " " + payload.entries.map((e) => e.message + "*" + e.count).join(",")}}));
        null;)")
                    .ok());

    const auto hook = log.hook();
    // The three errors are logged without letting the event loop run in between, so they fall into
    // one turn and should be announced together.
    for (const char* message : {"Broke", "Broke", "Failed"})
        hook({base::log::Level::error, "backend::vessik", message, {}});
    ASSERT_TRUE(await_calls("errors", 1));
    // Let any further event arrive before counting.
    ASSERT_TRUE(evaluate(window, "null").ok());
    const auto calls = calls_of("errors");
    ASSERT_EQ(calls.size(), 1u);
    // The two "Broke" errors share one entry with count 2 and "Failed" has its own with count 1,
    // both in a single event at revision 0.
    EXPECT_EQ(calls[0].args.member("text").as_string(), "0 Broke*2,Failed*1");
}

} // namespace window_commands_test
