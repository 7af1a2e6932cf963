/*
 * Checks the state thread from its start to its end: jobs run there one at a time in the order
 * sent, a stop message ends it, and a failure inside it ends the process. The first test uses the
 * test back end, while the others call spawn_state_thread themselves. Jobs write to plain
 * variables of the test without a lock, so these are read only through a further job or after the
 * thread has ended. The fatal ends run as death tests, in child processes whose error output is
 * matched.
 */
#include "backend/src/state_thread/state_thread.h"
#include "backend/src/vessik/handle.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/log_sinks.h"

#include "base/src/log.h"
#include "base/src/stop.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <pthread.h>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace state_thread_state_thread_test
{

using backend::state_thread::StartArguments;
using backend::state_thread::StateThread;
using backend::vessik::Job;
using backend::vessik::JobSender;
using backend::vessik::Vessik;
using backend_test::install_holding_sink;

// The order is promised for each sender alone; how the jobs of different senders interleave is
// left open.
TEST(StateThread, RunsJobsFromSeveralThreadsOnItsOwnThreadInEachSendersOrder)
{
    constexpr int sender_count = 4;
    constexpr int jobs_per_sender = 300;
    backend_test::RunningVessik running;
    // Touched by jobs only, so only on the loop's thread.
    std::vector<std::pair<int, int>> ran;
    // A set, so that one entry at the end means one thread ran all the jobs.
    std::set<std::thread::id> runners;

    std::vector<std::thread> senders;
    // Each thread captures its own copy of the sender, and `sender` and `job` go into the jobs by
    // value because the loops move on before the jobs run.
    for (int sender = 0; sender < sender_count; ++sender)
        senders.emplace_back(
            [&, sender, job_sender = running.job_sender()]() mutable
            {
                for (int job = 0; job < jobs_per_sender; ++job)
                    (void)job_sender.send(Job(
                        [&, sender, job](Vessik&)
                        {
                            ran.emplace_back(sender, job);
                            runners.insert(std::this_thread::get_id());
                        }));
            });
    for (std::thread& sender : senders)
        sender.join();

    // Sent after all senders were joined, so it is queued behind their 1200 jobs and sees all
    // their entries. It returns copies, made on the loop's thread.
    auto [seen, threads] = running.run([&](Vessik&) { return std::pair(ran, runners); });
    ASSERT_EQ(seen.size(), std::size_t{sender_count * jobs_per_sender});
    // The job number due next from each sender. The entries (0,0), (2,0), (0,1) pass, while (0,1)
    // before (0,0) fails, as would a job lost or run twice.
    std::vector<int> next(sender_count, 0);
    for (auto [sender, job] : seen)
        ASSERT_EQ(job, next[sender]++) << "sender " << sender;
    ASSERT_EQ(threads.size(), 1u);
    // The jobs must not have run on the thread that waits for them.
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(StateThread, SpawnReturnsOnceBuiltWithTheRegistryOfTheBackEndOnANamedThreadWithItsStack)
{
    // Declared before the state thread, so the folder is still there while the back end shuts
    // down.
    const backend_test::ScopedConfigFolder config;
    StartArguments arguments = backend_test::test_start_arguments();
    // Only compared as a path further down; the test creates no such folder.
    const std::filesystem::path examples = "/resources/example-projects";
    arguments.example_projects_folder = examples;
    backend::vessik::SpawnedStateThread spawned = backend::vessik::spawn_state_thread(std::move(arguments));

    // What one job gathers on the state thread, since a thread's own name and stack are asked for
    // there.
    struct Seen
    {
        std::string thread_name;
        std::size_t stack_bytes = 0;
        backend::peaks::PeakCacheRegistry* registry = nullptr;
        std::optional<std::filesystem::path> examples;
    };
    Seen seen = backend_test::run_job(spawned.handle.job_sender,
                                      [](Vessik& vessik)
                                      {
                                          Seen seen;
                                          // Linux limits a thread's name to 16 bytes with the
                                          // ending zero; the 12 letters expected fit.
                                          char name[16] = {};
                                          pthread_getname_np(pthread_self(), name, sizeof name);
                                          seen.thread_name = name;
                                          pthread_attr_t attributes;
                                          // Fills the attributes from the running thread, so the
                                          // size is the one really in use; they must be destroyed
                                          // after reading.
                                          pthread_getattr_np(pthread_self(), &attributes);
                                          pthread_attr_getstacksize(&attributes, &seen.stack_bytes);
                                          pthread_attr_destroy(&attributes);
                                          seen.registry = vessik.peak_cache.get();
                                          seen.examples = vessik.example_projects_folder;
                                          return seen;
                                      });
    EXPECT_EQ(seen.thread_name, "vessik-state");
    // 8 shifted by 20 bits is 8388608 bytes, or 8 MiB. A larger stack passes too.
    EXPECT_GE(seen.stack_bytes, std::size_t{8} << 20);
    ASSERT_NE(spawned.handle.peak_cache, nullptr);
    // The same object and not an equal one: the handle and the back end must share a single
    // registry.
    EXPECT_EQ(seen.registry, spawned.handle.peak_cache.get());
    EXPECT_EQ(seen.examples, examples);
}

// Holds the thread in its first job, so that the order of jobs and stop message in the queue is
// certain.
TEST(StateThread, StopMessageLetsQueuedJobsRunAndReleasesLaterOnesUnrun)
{
    const backend_test::ScopedConfigFolder config;
    backend::vessik::SpawnedStateThread spawned =
        backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
    JobSender& sender = spawned.handle.job_sender;
    std::vector<std::string> ran;
    std::promise<void> gate;
    // Holds the state thread until everything below is queued.
    (void)sender.send(Job([opened = gate.get_future()](Vessik&) mutable { opened.wait(); }));
    (void)sender.send(Job([&](Vessik&) { ran.push_back("before 1"); }));
    (void)sender.send(Job([&](Vessik&) { ran.push_back("before 2"); }));
    (void)sender.send(std::nullopt);
    // Moved into the job behind the stop message, which becomes its only owner; `watch` then tells
    // whether that job was released.
    auto capture = std::make_shared<int>(0);
    std::weak_ptr<int> watch = capture;
    (void)sender.send(Job([&, capture = std::move(capture)](Vessik&) { ran.push_back("after"); }));

    // Must come before the thread is dropped, as the first job waits on the gate without a time
    // limit.
    gate.set_value();
    {
        // Moved into a block so that its destructor runs here and waits for the thread's end,
        // while the handle's sender lives on for the late job.
        StateThread dropped = std::move(spawned.thread);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"before 1", "before 2"}));
    EXPECT_TRUE(watch.expired());

    // Once the state thread has ended, a job sent is handed back unrun.
    std::optional<backend::vessik::JobMessage> back =
        sender.send(Job([&](Vessik&) { ran.push_back("late"); }));
    // Two optionals are nested: the outer one says a message was handed back, the inner one that
    // it is a job and not a stop.
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->has_value());
}

// One way for the process to end. The lambdas capture nothing, so they convert to plain function
// pointers.
struct EndCase
{
    const char* name;
    void (*run)();
    // A regular expression for the error output, anchored at its start so that nothing may come
    // before it.
    const char* expected;
};

// In the rows with the holding sink the final "flushed" proves that the records held back were put
// out before the process died. The last row installs no such sink, so its log line appears at
// once.
const EndCase end_cases[] = {
    {"ThrowingBuildLogsThroughTheGuard",
     []
     {
         install_holding_sink();
         (void)backend::vessik::spawn_state_thread({},
                                                   [](StartArguments, JobSender) -> std::unique_ptr<Vessik>
                                                   { throw std::runtime_error("no back end"); });
     },
     "^ERROR vessik::state_thread: Vessik's state thread panicked; aborting\nflushed\n"},
    {"ThrowingJobLogsThroughTheGuard",
     []
     {
         install_holding_sink();
         const backend_test::ScopedConfigFolder config;
         backend::vessik::SpawnedStateThread spawned =
             backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
         (void)spawned.handle.job_sender.send(Job([](Vessik&) { throw std::runtime_error("job failed"); }));
     },
     "^INFO vessik: Constructing Vessik\nERROR vessik::state_thread: Vessik's state thread panicked; "
     "aborting\nflushed\n"},
    {"StopInAJobFlushesWhatWasLogged",
     []
     {
         install_holding_sink();
         const backend_test::ScopedConfigFolder config;
         backend::vessik::SpawnedStateThread spawned =
             backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
         (void)spawned.handle.job_sender.send(Job(
             [](Vessik&)
             {
                 // Logged before the stop but expected after its message, because the sink holds
                 // records until it is flushed.
                 base::log::info("vessik::test", "logged before the stop");
                 base::fatal_stop("a job's invariant broke");
             }));
     },
     "^a job's invariant broke\n  at [^\n]*\nINFO vessik: Constructing Vessik\nINFO vessik::test: logged "
     "before the "
     "stop\nflushed\n"},
    {"ReplyAwaitedAfterTheStateThreadEnded",
     []
     {
         const backend_test::ScopedConfigFolder config;
         backend::vessik::SpawnedStateThread spawned =
             backend::vessik::spawn_state_thread(backend_test::test_start_arguments());
         {
             StateThread ended = std::move(spawned.thread);
         }
         // The job that owns the only reply sender is sent to a thread that has ended, so it comes
         // back unrun and is dropped with its sender. No answer can arrive any more, and
         // await_reply must stop the process instead of waiting forever.
         auto [reply_sender, reply_receiver] = backend::state_thread::make_channel<int>();
         (void)spawned.handle.job_sender.send(
             Job([reply = std::move(reply_sender)](Vessik&) mutable { (void)reply.send(1); }));
         (void)backend::state_thread::await_reply(reply_receiver);
     },
     "^INFO vessik: Constructing Vessik\nthe state thread runs until the app's event loop has ended\n"},
};

class StateThreadDeathTest : public testing::Test
{
protected:
    // This style starts the test program anew for each death test, where "fast" only forks; a fork
    // copies just the calling thread, which is risky in a program that uses threads.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(StateThreadDeathTest, EndsTheProcessWithItsMessage)
{
    for (const EndCase& end : end_cases)
    {
        SCOPED_TRACE(end.name);
        // The row runs in the child alone, so the loop goes on to the next one here.
        EXPECT_DEATH(end.run(), end.expected);
    }
}

} // namespace state_thread_state_thread_test
