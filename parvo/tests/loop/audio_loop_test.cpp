// The audio loop on the scripted host: run numbers and failed starts, the block-size rule and the start's
// info line, command sending against the control ring, device losses that stop only their own stream, a
// stopped stream's last reports, and start, stop, sends and losses from three threads at once.

#include "parvo/src/loop/audio_loop.h"

#include "base/src/log.h"
#include "parvo/src/host/fake_host.h"
#include "parvo/tests/loop/fake_speakers.h"
#include "wobrix/src/core/audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace parvo::loop
{
namespace loop_audio_loop_test
{

using namespace std::chrono_literals;
using corvane::run::RunnerCommand;
using host::PlatformError;
using host::PlatformErrorKind;

// The runtime's side of start and stop, as calls in order.
class Recorder final : public RunBookkeeping
{
public:
    // Hands out 0, 1, 2 and so on. The number is used up here, before the outcome of the start is
    // known, which is why a failed start leaves a gap. The link is kept until the next run
    // replaces it.
    std::uint64_t open_run(corvane::run::RunnerServiceLink link) override
    {
        std::lock_guard lock(mutex_);
        link_ = std::move(link);
        calls_.push_back("open " + std::to_string(next_run_));
        return next_run_++;
    }
    void start_failed() override { record("failed"); }
    // An unreported size is written as "none", which keeps it apart from a reported 0.
    void stream_frames(std::optional<std::uint32_t> reported, std::uint64_t block) override
    {
        record("frames " + (reported ? std::to_string(*reported) : std::string("none")) + " block " +
               std::to_string(block));
    }
    void stopped() override { record("stopped"); }

    // Empties the record as it returns it, so a further call yields only what came since.
    std::vector<std::string> take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(calls_, {});
    }

private:
    void record(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::uint64_t next_run_ = 0;
    corvane::run::RunnerServiceLink link_;
};

// What the worker handed the callbacks, readable from the test thread.
struct Seen
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::uint64_t> report_runs; // one entry per record, its run number
    std::vector<std::string> error_batches; // "run r: n errors, dropped d, stopped s"

    // Returns false if the condition does not hold within 20 seconds. The predicate is tested
    // before the first wait, so a change made earlier is not missed. It runs with the mutex held
    // and must not lock it again.
    template <class Predicate> bool wait(Predicate done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 20s, [&] { return done(*this); });
    }
};

// A loop on a scripted host with one device, whose callbacks write down what the worker delivers.
// Each callback has its own shared pointer to the record, because the worker can still call it
// while the fixture's members are being destroyed.
class LoopFixture
{
public:
    explicit LoopFixture(bool paced = false)
        : host_(host::FakeHostScript{{parvo_test::speakers({.paced = paced})}, 0, std::nullopt})
    {
        loop_ = AudioLoop::create(host_).value();
        seen_ = std::make_shared<Seen>();
        loop_->on_reports(
            [seen = seen_](ReportBatch& batch)
            {
                std::lock_guard lock(seen->mutex);
                // Adds the run number once per report: a batch of three from run 1 adds 1, 1, 1,
                // and an empty batch adds nothing.
                seen->report_runs.insert(seen->report_runs.end(), batch.reports.size(), batch.run_number);
                seen->changed.notify_all();
            });
        loop_->on_stream_errors(
            [seen = seen_](const StreamErrorBatch& batch)
            {
                std::lock_guard lock(seen->mutex);
                seen->error_batches.push_back("run " + std::to_string(batch.run_number) + ": " +
                                              std::to_string(batch.errors.size()) + " errors, dropped " +
                                              std::to_string(batch.dropped) + ", stopped " +
                                              std::to_string(batch.stopped));
                seen->changed.notify_all();
            });
    }

    // With `buffer_frames` at 0 no size is requested, and the block size follows from what the
    // device says.
    base::Result<std::uint64_t, output::AudioLoopError> start(std::uint32_t buffer_frames = 0)
    {
        return loop_->start(runtime_, std::nullopt, output::SampleRateRequest{}, buffer_frames,
                            parvo_test::small_runner());
    }
    // A swap to no program: the one command whose application always sends a report.
    static RunnerCommand swap(std::uint64_t generation)
    {
        corvane::run::SwapProgram swap;
        swap.voice_tables = corvane::run::VoiceTables::with_random_keys();
        swap.generation = generation;
        return RunnerCommand(std::move(swap));
    }

    // The order matters: members are destroyed in reverse, so the loop ends before the bookkeeping
    // it was started with and the host it was created on.
    host::FakeHost host_;
    Recorder runtime_;
    std::unique_ptr<AudioLoop> loop_;
    std::shared_ptr<Seen> seen_;
};

TEST(AudioLoop, RunNumbersGrowOverStartsAndAFailedStartConsumesOne)
{
    LoopFixture fixture;
    ASSERT_EQ(fixture.start().value(), 0u);
    ASSERT_EQ(fixture.start().value(), 1u) << "a start while running stops the old stream first";
    EXPECT_TRUE(fixture.host_.streams()[0]->is_released());
    EXPECT_FALSE(fixture.host_.streams()[1]->is_released());
    // The next build goes by the changed script. The running stream is stopped before the new one
    // is tried, so after this failure nothing is left running.
    fixture.host_.script().devices[0].build_failure = PlatformError(PlatformErrorKind::other, "no");
    auto failed = fixture.start();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "Could not start audio loop: Failed to build audio stream: no");
    EXPECT_FALSE(fixture.loop_->is_running());
    fixture.host_.script().devices[0].build_failure.reset();
    // Run 2 went to the failed start. The host counts built streams only, so run 3 is its stream
    // at index 2.
    EXPECT_EQ(fixture.start().value(), 3u);
    EXPECT_EQ(fixture.loop_->sample_rate(), 48000u);
    // The failed start took stream serial 2: a take of it leaves the running stream (serial 3) alone.
    EXPECT_FALSE(fixture.loop_->take_slot(2u));
    EXPECT_TRUE(fixture.loop_->is_running());
    EXPECT_TRUE(fixture.loop_->take_slot(3u));
    EXPECT_FALSE(fixture.loop_->is_running());
    EXPECT_TRUE(fixture.host_.streams()[2]->is_released());
    // Each start reports "stopped" first, even the very first one with nothing to stop. The failed
    // start has "failed" in place of the frames line, and taking the slot directly adds no call at
    // all.
    EXPECT_EQ(fixture.runtime_.take(),
              (std::vector<std::string>{"stopped", "open 0", "frames 480 block 480", "stopped", "open 1",
                                        "frames 480 block 480", "stopped", "open 2", "failed", "stopped",
                                        "open 3", "frames 480 block 480"}));
}

TEST(AudioLoop, BlockSizeRule)
{
    struct Case
    {
        std::uint32_t requested;
        std::optional<std::uint32_t> reported;
        std::optional<host::BufferRange> range;
        std::uint64_t want;
    };
    // A request and a reported size give the larger of the two: 256 with 480 gives 480, 1024 with
    // 480 gives 1024. A request alone is used as it is, even above the range's end, as with 300
    // against 128. With neither, the upper end of the range counts, limited to 4096, so 8192
    // becomes 4096. A reported 0 counts as no report, and without a range the result is 4096.
    const Case cases[] = {
        {0, 480, std::nullopt, 480},
        {256, 480, std::nullopt, 480},
        {1024, 480, std::nullopt, 1024},
        {300, std::nullopt, host::BufferRange{64, 128}, 300},
        {0, std::nullopt, host::BufferRange{64, 2048}, 2048},
        {0, std::nullopt, host::BufferRange{64, 8192}, 4096},
        {0, std::nullopt, std::nullopt, 4096},
        {0, 0u, std::nullopt, 4096},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.requested) + " requested");
        EXPECT_EQ(block_size(c.requested, c.reported, c.range), c.want);
    }
    // The text keeps what the block size rule treats alike apart: a reported 0 is shown as 0, a
    // missing report in words.
    EXPECT_EQ(frames_per_callback_text(0u), "0");
    EXPECT_EQ(frames_per_callback_text(std::nullopt), "an unreported number of");
}

// Collects the messages of the audio runtime's log lines.
class MessageSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        // Other targets are left out, so the test can compare the whole list with its one expected
        // line.
        if (record.target == "audio_runtime")
            messages.emplace_back(record.message);
    }
    std::vector<std::string> messages;
};

TEST(AudioLoop, StartLogsFramesPerCallbackAndTheBlockSize)
{
    struct Case
    {
        std::optional<std::uint32_t> reported;
        std::uint32_t requested;
        const char* line;
    };
    // The line shows the reported size and the block size side by side, and they can differ. In
    // the second case nothing is reported or requested, so 2048 comes from the device's range and
    // not from the fallback of 4096. In the third the report is 0 and the request of 256 decides.
    const Case cases[] = {
        {441, 0, "Audio loop runs 441 frames per callback; programs compile for 441"},
        {std::nullopt, 0,
         "Audio loop runs an unreported number of frames per callback; programs compile for 2048"},
        {0, 256, "Audio loop runs 0 frames per callback; programs compile for 256"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        LoopFixture fixture;
        fixture.host_.script().devices[0].reported_buffer_size = c.reported;
        MessageSink sink;
        base::log::set_sink(&sink);
        const bool started = fixture.start(c.requested).ok();
        // The sink is removed before the assertion, because a failing ASSERT leaves the test at
        // once and the log would keep a pointer to a destroyed sink.
        base::log::set_sink(nullptr);
        ASSERT_TRUE(started);
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.line});
    }
}

TEST(AudioLoop, ControlRingTakesItsCapacityThenRefuses)
{
    LoopFixture fixture;
    // Before the first start there is no ring to put a command in, which is a different answer
    // from a full one.
    EXPECT_EQ(fixture.loop_->send_command(LoopFixture::swap(1)), SendResult::not_running);
    ASSERT_TRUE(fixture.start());
    // The stream is never pumped, so nothing takes commands out and exactly the ring's capacity
    // fits.
    for (std::size_t i = 0; i < control_ring_capacity; ++i)
        ASSERT_EQ(
            fixture.loop_->send(corvane::run::VoiceCommand(corvane::run::voice_commands::SetGain{0.5f})),
            SendResult::sent)
            << i;
    // The refused command is released by the sender: nothing keeps its source.
    auto source = std::make_shared<const wobrix::core::AudioBuffer>(1, 4);
    RunnerCommand owning = LoopFixture::swap(1);
    // The tables' copy raises the source's count to 2. It must be back at 1 once the refused send
    // returns, although the command was moved in.
    std::get<corvane::run::SwapProgram>(owning.variant()).voice_tables.stream_sources.push_back(source);
    EXPECT_EQ(fixture.loop_->send_command(std::move(owning)), SendResult::full);
    EXPECT_EQ(source.use_count(), 1);
    // After a stop the answer is not_running again, not full: the old ring's contents no longer
    // matter.
    fixture.loop_->stop(fixture.runtime_);
    EXPECT_EQ(fixture.loop_->send_command(LoopFixture::swap(2)), SendResult::not_running);
    EXPECT_FALSE(fixture.loop_->stream_buffer_size());
    EXPECT_EQ(fixture.loop_->stream_buffer_size().error().text(), "Audio loop is not running");
}

TEST(AudioLoop, ADeviceLossStopsOnlyTheStreamThatReportedIt)
{
    LoopFixture fixture;
    // The update callback holds the worker in its pass until the test lets it go.
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    std::atomic<bool> in_callback{false};
    // This callback is added beside the fixture's own and does not replace it: the run numbers
    // checked at the end still come from that one.
    fixture.loop_->on_reports(
        [&, held](ReportBatch&)
        {
            in_callback.store(true);
            held.wait();
        });
    ASSERT_TRUE(fixture.start());
    auto first = fixture.host_.streams()[0];
    ASSERT_EQ(fixture.loop_->send_command(LoopFixture::swap(1)), SendResult::sent);
    // Applying the swap during this pump sends the report that brings the worker into the
    // callback.
    ASSERT_TRUE(first->pump(480));
    // The worker must be held before the loss is injected. Otherwise it could handle the loss
    // while the first stream is still the current one, and the test would not reach the case it is
    // about.
    while (!in_callback.load())
        std::this_thread::yield();
    // The old stream's loss waits in its ring while a newer start replaces it.
    ASSERT_TRUE(first->inject_error(PlatformError(PlatformErrorKind::device_not_available, "gone")));
    // This returns while the worker is still held, so a start must not wait for the worker's pass
    // to end.
    ASSERT_TRUE(fixture.start());
    hold.set_value();
    // The late loss is still delivered under run 0, but with stopped 0, because the stream it
    // belongs to is no longer the running one.
    ASSERT_TRUE(fixture.seen_->wait([](Seen& seen) { return !seen.error_batches.empty(); }));
    EXPECT_TRUE(fixture.loop_->is_running());
    EXPECT_FALSE(fixture.host_.streams()[1]->is_released());

    // The newer stream's own loss stops it, and a pass without parking drains its rings.
    ASSERT_TRUE(fixture.loop_->send_command(LoopFixture::swap(2)) == SendResult::sent);
    ASSERT_TRUE(fixture.host_.streams()[1]->pump(480));
    // The loss follows the pump directly, so the report of the swap may still be waiting when the
    // stream is stopped. It has to arrive all the same.
    ASSERT_TRUE(
        fixture.host_.streams()[1]->inject_error(PlatformError(PlatformErrorKind::stream_invalidated, "x")));
    ASSERT_TRUE(fixture.seen_->wait([](Seen& seen) { return seen.error_batches.size() == 2; }));
    // Reports and errors come through separate callbacks, so seeing the second error batch does
    // not yet mean that the second report is there.
    ASSERT_TRUE(fixture.seen_->wait([](Seen& seen) { return seen.report_runs.size() == 2; }));
    EXPECT_FALSE(fixture.loop_->is_running());
    EXPECT_TRUE(fixture.host_.streams()[1]->is_released());
    // The worker is still alive, so the record is read under its lock.
    std::lock_guard lock(fixture.seen_->mutex);
    EXPECT_EQ(fixture.seen_->error_batches,
              (std::vector<std::string>{"run 0: 1 errors, dropped 0, stopped 0",
                                        "run 1: 1 errors, dropped 0, stopped 1"}));
    EXPECT_EQ(fixture.seen_->report_runs, (std::vector<std::uint64_t>{0, 1}));
}

TEST(AudioLoop, AStoppedStreamsLastReportsAndRetiredValuesReachTheWorker)
{
    LoopFixture fixture;
    ASSERT_TRUE(fixture.start());
    // The first swap's tables hold a source; the second swap retires them.
    auto source = std::make_shared<const wobrix::core::AudioBuffer>(1, 4);
    // One pump after each send applies the swaps one at a time: the first brings the source in,
    // the second replaces its tables, and the third makes three reports in all.
    for (std::uint64_t generation = 1; generation <= 3; ++generation)
    {
        RunnerCommand swap = LoopFixture::swap(generation);
        if (generation == 1)
            std::get<corvane::run::SwapProgram>(swap.variant()).voice_tables.stream_sources.push_back(source);
        ASSERT_EQ(fixture.loop_->send_command(std::move(swap)), SendResult::sent);
        ASSERT_TRUE(fixture.host_.streams()[0]->pump(64));
    }
    // Stops without waiting for the worker, so reports and retired tables may still be in the
    // rings. They must be drained after the stream is gone.
    fixture.loop_->stop(fixture.runtime_);
    ASSERT_TRUE(fixture.seen_->wait([](Seen& seen) { return seen.report_runs.size() == 3; }));
    // The tables may be freed a little after the last report is seen, so the test yields until
    // only its own pointer is left. The bound turns a leak into a failed check instead of a hang.
    for (int i = 0; i < 200'000 && source.use_count() != 1; ++i)
        std::this_thread::yield();
    EXPECT_EQ(source.use_count(), 1);
}

TEST(AudioLoop, StartStopSendsAndLossesFromThreeThreadsEndWithoutDeadlock)
{
    // A paced device runs its callbacks on a thread of its own, which adds the audio side to the
    // three threads below.
    LoopFixture fixture(true);
    std::atomic<bool> done{false};
    std::thread starter( // the state thread: starts and stops
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                // Two starts, then a stop. Of the 20 rounds 6 are stops, and the last two are
                // starts, so a stream may well be running when the loop is destroyed.
                if (i % 3 == 2)
                    fixture.loop_->stop(fixture.runtime_);
                else
                    (void)fixture.start();
            }
            done.store(true);
        });
    std::thread sender(
        [&]
        {
            // The result is ignored, because sent, full and not_running can all come up here
            // depending on timing.
            while (!done.load())
                (void)fixture.loop_->send(
                    corvane::run::VoiceCommand(corvane::run::voice_commands::SetGain{1.0f}));
        });
    std::thread loser(
        [&]
        {
            while (!done.load())
                for (const auto& stream : fixture.host_.streams())
                    (void)stream->inject_error(
                        PlatformError(PlatformErrorKind::device_not_available, "gone"));
        });
    // The starter is joined first: it sets the flag that ends the other two threads.
    starter.join();
    sender.join();
    loser.join();
    // Destroyed before the check, because the last start may have left a stream that only the
    // loop's end releases.
    fixture.loop_.reset(); // the loop's end joins the worker
    for (const auto& stream : fixture.host_.streams())
        EXPECT_TRUE(stream->is_released());
}

} // namespace loop_audio_loop_test
} // namespace parvo::loop
