// Start-up without a display: the arguments as pending folders, the context built on its own thread, and the
// exit event stopping the state thread once.

#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/temp_dir.h"
#include "bridge/src/commands/blocking_pool.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/startup/context_thread.h"
#include "bridge/src/startup/pending_opens.h"
#include "bridge/src/startup/run_event.h"
#include "bridge/src/startup/state_thread_slot.h"
#include "parvo/src/host/fake_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <thread>
#include <vector>

namespace startup_startup_test
{

namespace fs = std::filesystem;
namespace st = backend::state_thread;
using bridge::startup::on_run_event;
using bridge::startup::PendingOpens;
using bridge::startup::StateThreadSlot;

// The first argument is the program's own name and is dropped, so the three arguments of the
// second case leave two paths. They are kept as given: `Drums v2` stays relative, with no working
// folder put in front.
TEST(PendingOpens, EveryArgumentIsAFolderAndTakingEmptiesTheList)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> argv;
        std::vector<fs::path> expected;
    };
    const Case cases[] = {
        {"none", {"vessik"}, {}},
        {"two", {"vessik", "/home/ada/Song", "Drums v2"}, {"/home/ada/Song", "Drums v2"}},
        // Nothing is an option: a folder may start with a dash.
        {"dashes", {"vessik", "--help", "-"}, {"--help", "-"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PendingOpens pending =
            bridge::startup::pending_opens_from_arguments(static_cast<int>(c.argv.size()), c.argv.data());
        EXPECT_EQ(pending.take(), c.expected);
        // The first take left the list empty, so a second caller gets nothing and cannot open the
        // same folders again.
        EXPECT_TRUE(pending.take().empty());
    }
}

TEST(ContextThread, BuildsOnAnotherThreadWithAnEightMebibyteStack)
{
    const pthread_t caller = pthread_self();
    std::size_t stack = 0;
    bool other_thread = false;
    // The builder writes `other_thread` and `stack` by reference and the test reads them without a
    // lock. That works because the call can only return the context once the builder has made it
    // on the other thread.
    bridge::context::AppContext context = bridge::startup::create_context_on_thread(
        [&]
        {
            other_thread = !pthread_equal(caller, pthread_self());
            pthread_attr_t attributes;
            // If the attributes cannot be read, `stack` stays 0 and the size check below fails
            // rather than passing unmeasured. Once filled, the attributes object has to be
            // destroyed.
            if (pthread_getattr_np(pthread_self(), &attributes) == 0)
            {
                pthread_attr_getstacksize(&attributes, &stack);
                pthread_attr_destroy(&attributes);
            }
            return bridge::context::AppContext{"org.example.built", nullptr, std::nullopt};
        });
    EXPECT_EQ(context.identifier, "org.example.built");
    EXPECT_TRUE(other_thread);
    // 8 << 20 is 8,388,608 bytes. It is a lower bound, so a larger stack passes too.
    EXPECT_GE(stack, std::size_t{8} << 20);
}

// Member order matters here: `app_` is made from `shared_`, and `config_` comes first so that its
// folder exists when the constructor body names it and is destroyed last.
class RunEvent : public ::testing::Test
{
protected:
    // The final 1 overwrites any value already set, so each test points the variable at its own
    // temporary folder before a state thread is spawned.
    RunEvent() { ::setenv("XDG_CONFIG_HOME", (config_.path() / "config").c_str(), 1); }

    backend::vessik::SpawnedStateThread spawn()
    {
        st::StartArguments arguments;
        arguments.audio_host = std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{});
        return backend::vessik::spawn_state_thread(std::move(arguments));
    }

    backend_test::TempDir config_;
    std::shared_ptr<bridge::platform::AppShared> shared_ = std::make_shared<bridge::platform::AppShared>();
    bridge::platform::AppHandle app_{shared_};
};

TEST_F(RunEvent, WithoutASlotDoesNothing)
{
    on_run_event(app_, {0});
    EXPECT_EQ(app_.state<StateThreadSlot>(), nullptr);
}

TEST_F(RunEvent, StopsTheStateThreadAfterItsQueuedJobsOnceAndOnlyOnce)
{
    // The spawned value is split: the thread moves into the slot, where the exit event finds it,
    // while the handle stays here so that the test can still send jobs after the thread has gone.
    backend::vessik::SpawnedStateThread spawned = spawn();
    ASSERT_TRUE(shared_->states.manage(StateThreadSlot(std::move(spawned.thread))).ok());
    std::atomic<bool> ran{false};
    (void)spawned.handle.job_sender.send(backend::vessik::Job(
        [&](backend::vessik::Vessik&)
        {
            // The pause keeps the job unfinished when the exit event arrives. If the handler
            // returned without waiting for the thread, `ran` would still be false at the check.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ran = true;
        }));

    on_run_event(app_, {0});
    EXPECT_TRUE(ran);
    // The thread has ended: a job sent now comes back unrun.
    EXPECT_TRUE(
        spawned.handle.job_sender.send(backend::vessik::Job([](backend::vessik::Vessik&) {})).has_value());
    // The slot itself stays managed but is empty, because the handler took the thread out of it.
    // That is what makes the second event below harmless: it finds no thread to stop.
    EXPECT_FALSE(app_.state<StateThreadSlot>()->take().has_value());

    on_run_event(app_, {0});
    EXPECT_FALSE(app_.state<StateThreadSlot>()->take().has_value());
}

// A worker awaiting an answer from the state thread would stop the program if the thread ended first.
TEST_F(RunEvent, LetsTheBlockingPoolFinishBeforeTheStateThreadStops)
{
    backend::vessik::SpawnedStateThread spawned = spawn();
    ASSERT_TRUE(shared_->states.manage(StateThreadSlot(std::move(spawned.thread))).ok());
    // With a single worker, the job submitted below is the only one in progress when the exit
    // event arrives.
    ASSERT_TRUE(shared_->states.manage(bridge::commands::BlockingPool(1)).ok());
    auto* pool = app_.state<bridge::commands::BlockingPool>();
    std::atomic<bool> answered{false};
    backend::vessik::JobSender sender = spawned.handle.job_sender;
    ASSERT_TRUE(pool->submit(
        [&answered, sender]() mutable
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // This waits for the state thread's reply, so it succeeds only while that thread still
            // takes jobs. Stopping the thread before the pool has finished would leave `answered`
            // false or the worker without its answer.
            answered = backend_test::run_job(sender, [](backend::vessik::Vessik&) { return true; });
        }));

    on_run_event(app_, {0});
    EXPECT_TRUE(answered);
    // The exit event also closes the pool: later work is refused, so none can start and then wait
    // on a state thread that has ended.
    EXPECT_FALSE(pool->submit([] {}));
}

} // namespace startup_startup_test
