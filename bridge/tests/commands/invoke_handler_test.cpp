// The eight commands against a real back end on its state thread, with invocations, channels, the emitter
// and the log folder's opener standing in for the window layer.

#include "bridge/src/commands/invoke_handler.h"

#include "backend/tests/state_thread/running_vessik.h"
#include "base/src/json/uuid_text.h"
#include "base/src/json/value.h"
#include "bridge/src/commands/command_request.h"
#include "bridge/src/platform/page_message.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace commands_invoke_handler_test
{

namespace fs = std::filesystem;
using backend::vessik::Vessik;
using bridge::commands::ManagedState;
using Messages = std::vector<std::string>;

// What a channel was sent, kept beyond the channel's release.
struct Inbox
{
    // Messages arrive from the back end's threads and are read on the test's, so both sides lock;
    // mutable lets the const read do so.
    mutable std::mutex mutex;
    Messages messages;

    Messages read() const
    {
        std::lock_guard lock(mutex);
        return messages;
    }
};

// Writes into an inbox it shares with the test, so a test can watch the channel expire and still
// read what it was sent.
class InboxChannel final : public bridge::commands::PageChannel
{
public:
    explicit InboxChannel(std::shared_ptr<Inbox> inbox) : inbox_(std::move(inbox)) {}
    base::Result<void> send(std::string message) override
    {
        std::lock_guard lock(inbox_->mutex);
        inbox_->messages.push_back(std::move(message));
        return {};
    }

private:
    std::shared_ptr<Inbox> inbox_;
};

// How an invocation was settled: with a JSON answer or a rejection's text; nothing when the handler did not
// take the name.
struct Settled
{
    bool ok = false;
    std::string value;
    friend bool operator==(const Settled&, const Settled&) = default;
    // GoogleTest finds this by its name and uses it to print a mismatch in readable form.
    friend void PrintTo(const Settled& settled, std::ostream* out)
    {
        *out << (settled.ok ? "answered " : "rejected ") << settled.value;
    }
};

// The JSON is compared as text, so an expected answer must match in key order and spacing too.
Settled answered(std::string json)
{
    return {true, std::move(json)};
}
// Takes the plain text, without the JSON quotes it is sent in; invoke_with removes those before
// comparing.
Settled rejected(std::string text)
{
    return {false, std::move(text)};
}

// The same UUID stands in the JSON of the cases below, so they must change together. The "mutate
// refused" case counts on this project not being in the workspace.
constexpr std::string_view project_text = "0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f";

backend::protocol::ProjectId fixed_project()
{
    // Read without a check, as project_text is a fixed, valid UUID.
    return {*base::json::parse_uuid(project_text)};
}

// Runs commands against a live back end, with the window layer replaced by the closures of
// services(). A test calls invoke, which gives the settlement at once, then finish_queued to let
// the back end catch up, and then received to read a channel's replies. The error members are set
// by a test to make the log folder or its opener fail; shown_ records the folders opened.
class Commands : public ::testing::Test
{
protected:
    // Points at the fixture's own members; a test that wants one missing or replaced changes its
    // copy.
    ManagedState state() { return {&handle_, &process_channels_, &error_log_, &pool_}; }

    bridge::commands::CommandServices services()
    {
        bridge::commands::CommandServices services;
        // Takes the place of the window layer's opening of a channel: it reads the id from the
        // reference, 1 from "vessik-channel:1", and files the new channel under it. A reference in
        // another form fails with the text the command is then rejected with.
        services.open_channel =
            [this](std::string_view reference,
                   std::string_view window) -> base::Result<std::shared_ptr<bridge::commands::PageChannel>>
        {
            const auto id = bridge::platform::read_channel_reference(reference);
            if (!id)
                return base::fail_message(std::string(bridge::platform::text::bad_channel) +
                                          std::string(reference));
            // invoke_with sends its invocations as from "main", and the handler must pass that
            // label on.
            EXPECT_EQ(window, "main");
            auto inbox = std::make_shared<Inbox>();
            auto channel = std::make_shared<InboxChannel>(inbox);
            // Opening an id again replaces its earlier inbox, so received reads the latest channel
            // of that id.
            inboxes_[*id] = inbox;
            // Only a weak reference is kept, so expired() tells whether the handler and the back
            // end have let the channel go.
            opened_[*id] = channel;
            return std::shared_ptr<bridge::commands::PageChannel>(std::move(channel));
        };
        services.emitter = emitter_;
        services.log_folder = [this]() -> base::Result<fs::path>
        {
            if (folder_error_)
                return base::fail_message(*folder_error_);
            return fs::path("/state/vessik/logs");
        };
        services.open_folder = [this](const fs::path& folder) -> base::Result<void>
        {
            if (opener_error_)
                return base::fail_message(*opener_error_);
            // Recorded only on success, so shown_ stays as it was when either error is set.
            shown_.push_back(folder);
            return {};
        };
        return services;
    }

    // Settles the invocation of `command` with arguments `args` (JSON text); nothing when not handled.
    std::optional<Settled> invoke(std::string command, std::string_view args)
    {
        return invoke_with(state(), std::move(command), args);
    }

    std::optional<Settled> invoke_with(const ManagedState& state, std::string command, std::string_view args)
    {
        auto parsed = base::json::parse_value(args);
        EXPECT_TRUE(parsed.ok()) << args;
        // The resolver writes here through a reference, which works because a command settles
        // before invoke_handler returns; the check after the call expects just that.
        std::optional<Settled> settled;
        bridge::platform::Invocation invocation{std::move(command), std::move(*parsed), "main",
                                                bridge::platform::Resolver(
                                                    [&settled](bool ok, std::string json)
                                                    {
                                                        // An answer is JSON to be compared as it is; a
                                                        // rejection is a JSON string, so its text is read
                                                        // out first.
                                                        if (ok)
                                                            settled = answered(std::move(json));
                                                        else
                                                            settled = rejected(
                                                                base::json::parse_value(json)->as_string());
                                                    })};
        if (!bridge::commands::invoke_handler(invocation, state, services()))
        {
            // A name the handler does not take must be left unsettled, so that the caller can
            // still deal with it.
            EXPECT_FALSE(invocation.resolver.settled());
            return std::nullopt;
        }
        EXPECT_TRUE(settled.has_value());
        return settled;
    }

    // Waits until what the commands queued has run: the jobs before a last job, then the query tasks before
    // a last task of the one worker.
    void finish_queued()
    {
        // The order matters: a query goes through the state thread before its task reaches the
        // pool, so the state thread must be done before the last task is submitted. The other way
        // round, that task could finish ahead of the query's.
        running_.run([](Vessik&) {});
        std::promise<void> done;
        ASSERT_TRUE(pool_.submit([&] { done.set_value(); }));
        done.get_future().wait();
    }

    Messages received(std::uint64_t channel) const
    {
        const auto found = inboxes_.find(channel);
        // An id that was never opened reads the same as one that was sent nothing.
        return found == inboxes_.end() ? Messages{} : found->second->read();
    }

    backend::protocol::ProjectId only_project()
    {
        // Reads the workspace on the state thread and waits for the id.
        return running_.run(
            [](Vessik& vessik)
            {
                const auto& projects = vessik.workspace.read()->projects();
                EXPECT_EQ(projects.size(), 1u);
                return projects.begin()->first;
            });
    }

    // Declared first because handle_ is made from it, and so destroyed last, after the pool and
    // its tasks.
    backend_test::RunningVessik running_;
    backend::vessik::VessikHandle handle_{running_.job_sender(),
                                          running_.run([](Vessik& vessik) { return vessik.peak_cache; })};
    bridge::commands::ProcessChannels process_channels_;
    bridge::error_log::ErrorLog error_log_;
    // One worker, so that no other task is still running once the last task of finish_queued runs.
    bridge::commands::BlockingPool pool_{1};
    std::shared_ptr<bridge_test::RecordingEmitter> emitter_ =
        std::make_shared<bridge_test::RecordingEmitter>();
    std::map<std::uint64_t, std::shared_ptr<Inbox>> inboxes_;
    std::map<std::uint64_t, std::weak_ptr<InboxChannel>> opened_;
    std::optional<std::string> folder_error_;
    std::optional<std::string> opener_error_;
    std::vector<fs::path> shown_;
};

// One row of the table below. The last two fields may be left out for a command that sends no
// reply and subscribes nothing.
struct InvokeCase
{
    const char* name;
    const char* command;
    const char* args;
    // Absent: the handler does not take the name.
    std::optional<Settled> settled;
    // What channel 1 received once the queued work has run.
    Messages replies = {};
    // Whether channel 1 now receives the fixed project's process updates.
    bool subscribed = false;
};

// The audio engine is not active in these tests, so this reply shows that the command was read and
// reached the back end.
const std::string not_active = R"({"status":"error","error":{"message":"The audio engine is not active"}})";

// Failures come in two ways. Arguments that cannot be read reject the invocation, and channel 1
// gets nothing; what the back end refuses is still answered with null, and the error goes over the
// channel, as in "mutate refused". The rows run in order against one back end, so a project made
// by "mutate" stays for the later ones. not_active must be defined above, since it is copied here
// at start-up.
const InvokeCase invoke_cases[] = {
    {"query",
     "query",
     R"({"query":{"scope":"recents"},"reply":"vessik-channel:1"})",
     answered("null"),
     {R"({"status":"ok","data":{"type":"recents","recents":[]}})"}},
    {"query without its query", "query", R"({"reply":"vessik-channel:1"})",
     rejected("missing field `query`")},
    {"query without its channel", "query", R"({"query":{"scope":"recents"}})",
     rejected("missing field `reply`")},
    {"query of the wrong type", "query", R"({"query":5,"reply":"vessik-channel:1"})",
     rejected("invalid type: integer `5`, expected internally tagged enum Query")},
    {"query of no scope", "query", R"({"query":{"scope":"mixer"},"reply":"vessik-channel:1"})",
     rejected("unknown variant `mixer`, expected one of `audio_engine`, `project`, `asset`, `recents`, "
              "`examples`, `distribution_channel`, `vessik_version`, `audio_extensions`, `contexts`, "
              "`settings`, `output_devices`")},
    {"channel not in the layer's form", "query", R"({"query":{"scope":"recents"},"reply":"channel-1"})",
     rejected("not a channel reference: channel-1")},
    {"channel not a string", "query", R"({"query":{"scope":"recents"},"reply":1})",
     rejected("invalid type: integer `1`, expected a string")},
    {"mutate",
     "mutate",
     R"({"mutation":{"scope":"workspace","mutation":{"action":"new_project"}},"reply":"vessik-channel:1"})",
     answered("null"),
     {R"({"status":"ok","data":{"changed":true,"revision":null}})"}},
    {"mutate refused",
     "mutate",
     R"({"mutation":{"scope":"project","id":"0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f",)"
     R"("mutation":{"action":"document_set_name","name":"Song"}},"reply":"vessik-channel:1"})",
     answered("null"),
     {R"({"status":"error","error":{"message":"The project is not in the workspace"}})"}},
    {"mutate without its mutation", "mutate", R"({"reply":"vessik-channel:1"})",
     rejected("missing field `mutation`")},
    {"mutate with a bad channel", "mutate",
     R"({"mutation":{"scope":"workspace","mutation":{"action":"new_project"}},"reply":"vessik-channel:x"})",
     rejected("not a channel reference: vessik-channel:x")},
    {"command refused",
     "command",
     R"({"command":{"scope":"audio_engine","command":{"action":"kill_all_voices"}},"reply":"vessik-channel:1"})",
     answered("null"),
     {not_active}},
    {"command in array form",
     "command",
     R"({"command":["audio_engine",{"action":"kill_all_voices"}],"reply":"vessik-channel:1"})",
     answered("null"),
     {not_active}},
    {"command of the wrong type", "command", R"({"command":5,"reply":"vessik-channel:1"})",
     rejected("invalid type: integer `5`, expected internally tagged enum Command")},
    {"command without a scope", "command", R"({"command":{},"reply":"vessik-channel:1"})",
     rejected("missing field `scope`")},
    {"command of no scope", "command", R"({"command":{"scope":"mixer"},"reply":"vessik-channel:1"})",
     rejected("unknown variant `mixer`, expected `audio_engine`")},
    {"command without its command", "command",
     R"({"command":{"scope":"audio_engine"},"reply":"vessik-channel:1"})",
     rejected("missing field `command`")},
    {"command in array form without its command", "command",
     R"({"command":["audio_engine"],"reply":"vessik-channel:1"})",
     rejected("invalid length 0, expected struct variant Command::AudioEngine with 1 element")},
    {"command without its channel", "command",
     R"({"command":{"scope":"audio_engine","command":{"action":"kill_all_voices"}}})",
     rejected("missing field `reply`")},
    {"subscribe_process",
     "subscribe_process",
     R"({"project":"0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f","channel":"vessik-channel:1"})",
     answered("null"),
     {},
     true},
    {"subscribe_process to no UUID", "subscribe_process",
     R"({"project":"0f8e2d4c","channel":"vessik-channel:1"})",
     rejected("UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 8")},
    {"subscribe_process without its channel", "subscribe_process",
     R"({"project":"0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f"})", rejected("missing field `channel`")},
    {"acknowledge_process", "acknowledge_process", R"({"sequence":7})", answered("null")},
    {"acknowledge_process of a negative sequence", "acknowledge_process", R"({"sequence":-1})",
     rejected("invalid value: integer `-1`, expected u32")},
    {"acknowledge_process of a text", "acknowledge_process", R"({"sequence":"7"})",
     rejected("invalid type: string \"7\", expected u32")},
    {"acknowledge_process without its sequence", "acknowledge_process", R"({})",
     rejected("missing field `sequence`")},
    {"logged_errors", "logged_errors", R"({})", answered(R"({"revision":0,"entries":[]})")},
    {"show_log_folder", "show_log_folder", R"({})", answered("null")},
    {"a name in another case", "Query", R"({"query":{"scope":"recents"},"reply":"vessik-channel:1"})", {}},
    {"a name with more", "query_", R"({"query":{"scope":"recents"},"reply":"vessik-channel:1"})", {}},
    {"a name with a prefix", "xquery", R"({"query":{"scope":"recents"},"reply":"vessik-channel:1"})", {}},
};

TEST_F(Commands, SettleEachInvocationAndQueueOnlyWhatTheyRead)
{
    for (const InvokeCase& c : invoke_cases)
    {
        SCOPED_TRACE(c.name);
        // The rows reuse channel 1, so an earlier row's replies must go first.
        inboxes_.clear();
        EXPECT_EQ(invoke(c.command, c.args), c.settled);
        // Replies may come after the invocation has settled, so the channel is read only once the
        // queued work is done.
        finish_queued();
        EXPECT_EQ(received(1), c.replies);
        const auto subscribed = process_channels_.find(fixed_project());
        EXPECT_EQ(subscribed != nullptr, c.subscribed);
        if (subscribed != nullptr)
        {
            // It must be the very channel opened for this row, not just one for the same project.
            EXPECT_EQ(subscribed, opened_[1].lock());
            // Kept with the subscribing window, whose end releases it.
            process_channels_.remove_window("main");
            EXPECT_EQ(process_channels_.find(fixed_project()), nullptr);
        }
        // Leaves no subscription behind for the next row to find.
        process_channels_.remove(fixed_project());
    }
    // Only the show_log_folder row opens the folder, so there is one entry after the whole table.
    EXPECT_EQ(shown_, std::vector<fs::path>{"/state/vessik/logs"});
}

TEST_F(Commands, RejectWhenTheirManagedStateIsMissing)
{
    // The arguments sent are an empty object, yet the rejection names the missing state and not a
    // missing field: state is looked up before the arguments are read.
    const std::pair<const char*, const char*> cases[] = {
        {"query", "VessikHandle"},
        {"mutate", "VessikHandle"},
        {"command", "VessikHandle"},
        {"subscribe_process", "ProcessChannels"},
        {"acknowledge_process", "VessikHandle"},
        {"logged_errors", "ErrorLog"},
        {"clear_logged_errors", "ErrorLog"},
    };
    for (const auto& [command, state] : cases)
    {
        SCOPED_TRACE(command);
        EXPECT_EQ(invoke_with({}, command, "{}"),
                  rejected(std::string("the application manages no ") + state));
    }
    // A query needs the pool as well as the handle; with the handle in place, the rejection names
    // the pool.
    ManagedState without_pool = this->state();
    without_pool.blocking_pool = nullptr;
    EXPECT_EQ(
        invoke_with(without_pool, "query", R"({"query":{"scope":"recents"},"reply":"vessik-channel:1"})"),
        rejected("the application manages no BlockingPool"));
    finish_queued();
    // A rejected query must not have queued work that replies later.
    EXPECT_EQ(received(1), Messages{});
}

TEST_F(Commands, AQueryAfterAMutationSeesIt)
{
    ASSERT_EQ(invoke("mutate", R"({"mutation":{"scope":"workspace","mutation":{"action":"new_project"}},)"
                               R"("reply":"vessik-channel:1"})"),
              answered("null"));
    finish_queued();
    const std::string project = only_project().to_string();

    // Queued at once, one after the other, as a window sends them.
    ASSERT_EQ(invoke("mutate", R"({"mutation":{"scope":"project","id":")" + project +
                                   R"(","mutation":{"action":"document_set_name","name":"Renamed"}},)"
                                   R"("reply":"vessik-channel:2"})"),
              answered("null"));
    ASSERT_EQ(invoke("query", R"({"query":{"scope":"project","id":")" + project +
                                  R"(","query":{"action":"document"}},"reply":"vessik-channel:3"})"),
              answered("null"));
    finish_queued();

    // Revision 1 is the first change to the new project; in the table above, creating one is
    // answered with a null revision.
    EXPECT_EQ(received(2), Messages{R"({"status":"ok","data":{"changed":true,"revision":1}})"});
    const Messages answer = received(3);
    ASSERT_EQ(answer.size(), 1u);
    // Only the start of the reply and the new name are checked, so the rest of the document may
    // change freely.
    EXPECT_NE(answer[0].find(R"("name":"Renamed")"), std::string::npos) << answer[0];
    EXPECT_EQ(answer[0].rfind(R"({"status":"ok","data":)", 0), 0u) << answer[0];
    // Each reply channel is released once it has replied.
    for (std::uint64_t channel : {1, 2, 3})
        EXPECT_TRUE(opened_[channel].expired());
}

TEST_F(Commands, SettleBeforeTheStateThreadRepliesAndNeverWaitForIt)
{
    // Holds the state thread inside a job, so a command that waited for it would hang the test.
    std::latch release(1);
    (void)running_.job_sender().send(backend::vessik::Job([&](Vessik&) { release.wait(); }));

    // Only EXPECTs may stand between here and count_down: an ASSERT returning early would leave
    // the held job waiting on a latch that is gone.
    EXPECT_EQ(invoke("command",
                     R"({"command":{"scope":"audio_engine","command":{"action":"kill_all_voices"}},)"
                     R"("reply":"vessik-channel:1"})"),
              answered("null"));
    EXPECT_EQ(invoke("query", R"({"query":{"scope":"recents"},"reply":"vessik-channel:2"})"),
              answered("null"));
    EXPECT_EQ(received(1), Messages{});
    // The query is held up too, as its work starts on the state thread and reaches the pool only
    // afterwards.
    EXPECT_EQ(received(2), Messages{});

    // Must come before finish_queued, which waits for the state thread.
    release.count_down();
    finish_queued();
    EXPECT_EQ(received(1), Messages{not_active});
    EXPECT_EQ(received(2), Messages{R"({"status":"ok","data":{"type":"recents","recents":[]}})"});
}

TEST_F(Commands, DropTheirJobsWithTheirChannelsOnceTheStateThreadHasStopped)
{
    auto [sender, receiver] = backend::state_thread::make_channel<backend::vessik::JobMessage>();
    {
        // The receiver is destroyed at the end of this scope, which leaves the sender as it is
        // once the state thread has stopped.
        auto stopped = std::move(receiver);
    }
    backend::vessik::VessikHandle gone{sender, nullptr};
    ManagedState state = this->state();
    // Only the back end's handle is replaced; the process channels, the log and the pool are still
    // the fixture's.
    state.vessik = &gone;

    const std::pair<const char*, const char*> cases[] = {
        {"mutate", R"({"mutation":{"scope":"workspace","mutation":{"action":"new_project"}},)"
                   R"("reply":"vessik-channel:1"})"},
        {"command", R"({"command":{"scope":"audio_engine","command":{"action":"kill_all_voices"}},)"
                    R"("reply":"vessik-channel:2"})"},
        {"subscribe_process",
         R"({"project":"0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f","channel":"vessik-channel:3"})"},
        {"acknowledge_process", R"({"sequence":1})"},
    };
    // The page gets the usual answer: a job that can no longer be delivered does not reject the
    // invocation.
    for (const auto& [command, args] : cases)
        EXPECT_EQ(invoke_with(state, command, args), answered("null")) << command;

    for (std::uint64_t channel : {1, 2})
    {
        // The job that was not taken held the channel, so releasing the job releases the channel
        // without a reply.
        EXPECT_TRUE(opened_[channel].expired()) << channel;
        EXPECT_EQ(received(channel), Messages{}) << channel;
    }
    // The subscription is the window's own; only the back end's part of it is lost.
    EXPECT_EQ(process_channels_.find(fixed_project()), opened_[3].lock());
}

TEST(CommandRequest, ReadsTheArrayFormAsTheObjectForm)
{
    auto object =
        base::json::parse_value(R"({"scope":"audio_engine","command":{"action":"kill_voice","voice":7}})");
    auto array = base::json::parse_value(R"(["audio_engine",{"action":"kill_voice","voice":7}])");
    // Both must have parsed before either is dereferenced.
    ASSERT_TRUE(object.ok() && array.ok());
    // The array form gives the scope first and its content second; both forms must yield an equal
    // command, down to voice 7.
    auto from_object = bridge::commands::deserialize_command(*object);
    auto from_array = bridge::commands::deserialize_command(*array);
    ASSERT_TRUE(from_object.ok()) << from_object.error().message;
    ASSERT_TRUE(from_array.ok()) << from_array.error().message;
    EXPECT_EQ(*from_object, *from_array);
}

TEST_F(Commands, SubscribingAgainMovesTheUpdatesToTheNewChannelAndReleasesTheOld)
{
    // Ends inside the channel reference, so that adding the number and the closing characters
    // completes the JSON, as vessik-channel:1.
    const std::string args =
        R"({"project":"0f8e2d4c-1b3a-4c5d-8e6f-7a8b9c0d1e2f","channel":"vessik-channel:)";
    ASSERT_EQ(invoke("subscribe_process", args + R"(1"})"), answered("null"));
    ASSERT_EQ(invoke("subscribe_process", args + R"(2"})"), answered("null"));

    // Checked without finish_queued, so a job still in the queue must not hold the old channel
    // either.
    EXPECT_TRUE(opened_[1].expired());
    // Sent straight through the process channels, without the back end; the project has one
    // channel, so only the newer one gets the update.
    ASSERT_TRUE(process_channels_.send(fixed_project(), R"({"sequence":0})").ok());
    EXPECT_EQ(received(1), Messages{});
    EXPECT_EQ(received(2), Messages{R"({"sequence":0})"});
}

TEST_F(Commands, ClearingTheErrorLogTellsEveryWindow)
{
    // Adding an error leaves the revision alone: the first clear below brings it from 0 to 1.
    error_log_.add({base::log::Level::error, "backend::vessik", "Broke", {}},
                   std::chrono::system_clock::now());
    ASSERT_EQ(invoke("clear_logged_errors", "{}"), answered("null"));
    // Clearing an empty log still counts and still tells the windows, hence revision 2 and a
    // second event.
    ASSERT_EQ(invoke("clear_logged_errors", "{}"), answered("null"));
    EXPECT_EQ(invoke("logged_errors", "{}"), answered(R"({"revision":2,"entries":[]})"));

    using bridge_test::EmittedEvent;
    // An event without a window label is meant for every window.
    EXPECT_EQ(emitter_->events(), (std::vector<EmittedEvent>{
                                      {std::nullopt, "errors_changed", R"({"revision":1,"entries":[]})"},
                                      {std::nullopt, "errors_changed", R"({"revision":2,"entries":[]})"}}));

    // The windows may be gone: the log is cleared all the same.
    emitter_->refuse("the application's event loop has ended");
    // The failure to emit is not passed on to the page, and the revision still rises to 3.
    EXPECT_EQ(invoke("clear_logged_errors", "{}"), answered("null"));
    EXPECT_EQ(error_log_.snapshot().revision, 3u);
}

TEST_F(Commands, ShowingTheLogFolderRejectsWithTheFailuresText)
{
    opener_error_ = "Operation not supported";
    EXPECT_EQ(invoke("show_log_folder", "{}"), rejected("Operation not supported"));
    // opener_error_ is still set, so getting this text shows that the folder is found before the
    // opener is called.
    folder_error_ = "no home folder to keep logs in";
    EXPECT_EQ(invoke("show_log_folder", "{}"), rejected("no home folder to keep logs in"));
    EXPECT_TRUE(shown_.empty());
}

TEST(ApplicationInvokeHandler, LooksStateUpInTheApplicationAndRejectsOtherNames)
{
    auto shared = std::make_shared<bridge::platform::AppShared>();
    bridge::error_log::ErrorLog log;
    // Raises the revision to 1, so that the answer below must come from this log and not from a
    // fresh one at 0.
    log.clear();
    ASSERT_TRUE(shared->states.manage(log).ok());
    // The services are left empty, as logged_errors needs none of them.
    const auto handler =
        bridge::commands::application_invoke_handler(bridge::platform::AppHandle(shared), {});

    std::vector<Settled> settled;
    // The second name differs only in case. invoke_handler leaves such a name unsettled, whereas
    // the application's handler rejects it.
    for (const char* name : {"logged_errors", "Logged_errors"})
        handler({name, base::json::Value(base::json::Value::Object{}), "main",
                 bridge::platform::Resolver(
                     [&](bool ok, std::string json) {
                         settled.push_back({ok, ok ? json : base::json::parse_value(json)->as_string()});
                     })});

    EXPECT_EQ(settled, (std::vector<Settled>{answered(R"({"revision":1,"entries":[]})"),
                                             rejected("the application has no command Logged_errors")}));
}

} // namespace commands_invoke_handler_test
