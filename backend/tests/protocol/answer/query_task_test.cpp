/*
 * Runs answer_query_task with hand-made answer functions and looks at what reaches the reply
 * channel and the log. The task calls the function, writes its result as a JSON reply and hands
 * that text to the channel. A fake channel keeps each message, and the QueryTask fixture installs
 * a sink that keeps the log records, so a test can check both after the call returns. The cases go
 * from plain answers and refusals through a refused send and an unwritable answer to overlapping
 * threads and a throwing answer.
 */
#include "backend/src/protocol/answer/query_task.h"

#include "backend/tests/protocol/answer/fixture.h"
#include "backend/tests/support/log_sinks.h"
#include "base/src/json/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace protocol_answer_query_task_test
{

using namespace backend::protocol::answer;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;

// Keeps what it is handed, or refuses it as a channel whose window has gone.
class FakeReplyChannel final : public ReplyChannel
{
public:
    explicit FakeReplyChannel(bool refuses = false) : refuses_(refuses) {}

    base::Result<void> send(std::string message) override
    {
        // Guards attempts_, which a worker thread may fill while another thread asks for it.
        std::lock_guard lock(mutex_);
        // Recorded before the refusal, so a refused send still counts as an attempt and a retry
        // would show up as a second one.
        attempts_.push_back(std::move(message));
        if (refuses_)
            return base::fail_message("the window has gone");
        return {};
    }

    // Returns a copy made under the lock, so the caller can read it without holding mutex_ while
    // send() adds more.
    std::vector<std::string> attempts() const
    {
        std::lock_guard lock(mutex_);
        return attempts_;
    }

private:
    const bool refuses_;
    // Mutable so that the const attempts() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::string> attempts_;
};

// A small answer whose number shows in the reply, so a test can tell answers apart: revision(7) is
// written as {"type":"revision","revision":7} under "data".
QueryAnswer revision(std::uint32_t number)
{
    return {QueryAnswer::Revision{number}};
}

class QueryTask : public testing::Test
{
protected:
    // Declared before installed_, which is built from it. Members are destroyed in reverse order,
    // so the sink outlives its installation.
    RecordingSink sink_;
    ScopedSink installed_{sink_};
};

TEST_F(QueryTask, SendsTheAnswerOrTheRefusalOnceAndLogsNothing)
{
    const struct
    {
        const char* name;
        QueryResult result;
        std::string reply;
    } cases[] = {
        {"answer", revision(7), R"({"status":"ok","data":{"type":"revision","revision":7}})"},
        {"refusal", base::fail(QueryError{QueryError::NothingToCopy{}}),
         R"({"status":"error","error":{"type":"nothing_to_copy"}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new channel for each case, so the single expected attempt cannot come from the
        // previous row.
        auto channel = std::make_shared<FakeReplyChannel>();
        int calls = 0;
        // The result is captured by copy because the row is const and the function returns it by
        // value. The counter is captured by reference, so a second call of the function would be
        // seen.
        answer_query_task(
            [&, result = c.result]
            {
                ++calls;
                return result;
            },
            channel);
        EXPECT_EQ(calls, 1);
        // Comparing the whole list checks the text and the number of sends together: a duplicate
        // reply would make two elements.
        EXPECT_EQ(channel->attempts(), std::vector<std::string>{c.reply});
    }
    EXPECT_TRUE(sink_.records().empty());
}

// Ownership is watched through weak pointers, which expire when the last shared owner is gone and
// do not keep the object alive themselves.
TEST_F(QueryTask, ReleasesTheAnswerFunctionBeforeSendingAndTheChannelWhenItEnds)
{
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;

    class WatchingChannel final : public ReplyChannel
    {
    public:
        explicit WatchingChannel(std::weak_ptr<int> watch) : watch_(std::move(watch)) {}
        base::Result<void> send(std::string) override
        {
            // Sampled inside send(), the one moment that shows the order. Checked after the task
            // returned, the pointer would be expired in either order.
            released_before_send = watch_.expired();
            return {};
        }
        bool released_before_send = false;

    private:
        std::weak_ptr<int> watch_;
    };

    // The test keeps its own pointer of the concrete type to read the flag afterwards, while the
    // task gets a second one as ReplyChannel.
    auto channel = std::make_shared<WatchingChannel>(watch);
    std::weak_ptr<WatchingChannel> channel_watch = channel;
    // Moving the pointer into the lambda leaves the local one empty, so the int lives only as long
    // as the answer function does.
    answer_query_task([capture = std::move(capture)] { return QueryResult(revision(1)); },
                      std::shared_ptr<ReplyChannel>(channel));
    EXPECT_TRUE(channel->released_before_send);
    // Drops the test's own reference. If the task had kept one past its end, channel_watch would
    // not expire.
    channel.reset();
    EXPECT_TRUE(channel_watch.expired());
}

TEST_F(QueryTask, ARefusedSendEndsTheTaskQuietly)
{
    auto channel = std::make_shared<FakeReplyChannel>(true);
    answer_query_task([] { return QueryResult(revision(2)); }, channel);
    // Exactly one attempt means the refused send is not repeated.
    EXPECT_EQ(channel->attempts().size(), 1u);
    EXPECT_TRUE(sink_.records().empty());
}

// The path holds the byte 0xFE, so writing the answer fails after the function has succeeded. The
// caller still gets one reply, in the form with a bare "message" and no "type", and the same text
// goes to the log as the error field.
TEST_F(QueryTask, AnAnswerThatCannotBeWrittenIsAnsweredWithTheWritersTextAndLogged)
{
    auto channel = std::make_shared<FakeReplyChannel>();
    answer_query_task(
        [] {
            return QueryResult(QueryAnswer{QueryAnswer::Recents{{{"/home/\xfe/Song", "Song", true}}}});
        },
        channel);
    const std::string reason(base::json::text::path_not_utf8);
    EXPECT_EQ(channel->attempts(),
              std::vector<std::string>{R"({"status":"error","error":{"message":")" + reason + R"("}})"});
    // The parentheses around the vector are needed: without them the preprocessor would split the
    // macro's arguments at the commas inside the braces.
    EXPECT_EQ(sink_.records(), (std::vector<LoggedRecord>{{base::log::Level::error,
                                                           "bridge::commands",
                                                           "Could not write a query answer",
                                                           {{"error", reason}}}}));
}

TEST_F(QueryTask, TasksOnSeveralThreadsEachAnswerTheirOwnChannel)
{
    constexpr int task_count = 8;
    std::vector<std::shared_ptr<FakeReplyChannel>> channels;
    for (int i = 0; i < task_count; ++i)
        channels.push_back(std::make_shared<FakeReplyChannel>());
    // Counts the answer functions that have not yet started. It begins at 8, and the eighth one to
    // arrive brings it to 0 and releases them all.
    std::atomic<int> waiting{task_count};
    std::vector<std::thread> workers;
    for (int i = 0; i < task_count; ++i)
        workers.emplace_back(
            [&, i]
            {
                answer_query_task(
                    [&, i]
                    {
                        // Every answer is held until all tasks wait for theirs, so they overlap.
                        waiting.fetch_sub(1, std::memory_order_acq_rel);
                        // Tasks that ran strictly one after another, for instance under a common
                        // lock, would leave the count above zero and hang here.
                        while (waiting.load(std::memory_order_acquire) > 0)
                            std::this_thread::yield();
                        return QueryResult(revision(static_cast<std::uint32_t>(i)));
                    },
                    channels[static_cast<std::size_t>(i)]);
            });
    // Joining comes before the checks, so every reply is in place, and before the locals that the
    // workers use by reference go away.
    for (std::thread& worker : workers)
        worker.join();
    // Channel i must hold revision i and nothing else, so a reply sent to a neighbour's channel
    // fails two rows.
    for (int i = 0; i < task_count; ++i)
        EXPECT_EQ(channels[static_cast<std::size_t>(i)]->attempts(),
                  std::vector<std::string>{R"({"status":"ok","data":{"type":"revision","revision":)" +
                                           std::to_string(i) + "}}"});
    EXPECT_TRUE(sink_.records().empty());
}

// Does not derive from QueryTask, so no recording sink is installed; the death statement installs
// its own in the child process.
class QueryTaskDeathTest : public testing::Test
{
protected:
    // The threadsafe style runs the test binary again for the child instead of continuing from a
    // bare fork, which matters in a program whose other tests start threads. TearDown sets the
    // style to "fast" for the tests that follow.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(QueryTaskDeathTest, AThrowingAnswerAbortsAfterItsLineReachedTheLog)
{
    // The pattern is matched against the child's stderr and wants the error line first, with
    // "flushed" on the line after it. The lambda spells out its return type because a body that
    // only throws would deduce void.
    EXPECT_DEATH(
        {
            backend_test::install_holding_sink();
            auto channel = std::make_shared<FakeReplyChannel>();
            answer_query_task([]() -> QueryResult { throw std::runtime_error("the state thread is gone"); },
                              channel);
        },
        "^ERROR bridge::commands: Answering a query panicked; aborting\nflushed\n");
}

} // namespace protocol_answer_query_task_test
