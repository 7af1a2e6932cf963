// The worker on a hand-made shared record: a device loss stops the stream of its serial, the error batch says
// so with the dropped count, and the pass after the stop runs without a wake and lets go of the stream's
// rings.

#include "parvo/src/loop/worker.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace parvo::loop
{
namespace loop_worker_test
{

using corvane::run::RunnerCommand;
using corvane::run::RunnerUpdate;
using host::PlatformError;

// A stream that owns the sending ends of its rings, as a real stream's callbacks do.
class RingStream final : public host::Stream
{
public:
    RingStream(wobrix::core::RingProducer<PlatformError> errors,
               wobrix::core::RingProducer<RunnerUpdate> updates)
        : errors_(std::move(errors)), updates_(std::move(updates))
    {
    }
    host::HostResult<void> play() override { return {}; }
    std::optional<std::uint32_t> buffer_size() const override { return std::nullopt; }

private:
    wobrix::core::RingProducer<PlatformError> errors_;
    wobrix::core::RingProducer<RunnerUpdate> updates_;
};

template <class Done> bool wait_until(std::shared_ptr<AudioLoopShared>& shared, Done done)
{
    for (int i = 0; i < 200'000; ++i)
    {
        {
            std::scoped_lock lock(shared->report_lock, shared->error_lock);
            if (done(*shared))
                return true;
        }
        std::this_thread::yield();
    }
    return false;
}

TEST(AudioLoopWorker, ADeviceLossStopsItsStreamAndThePassAfterDrainsItsRings)
{
    auto shared = std::make_shared<AudioLoopShared>();
    auto [error_producer, error_consumer] = wobrix::core::make_spsc_ring<PlatformError>(4);
    auto [update_producer, update_consumer] = wobrix::core::make_spsc_ring<RunnerUpdate>(4);
    auto [control_producer, control_consumer] = wobrix::core::make_spsc_ring<RunnerCommand>(4);
    ASSERT_TRUE(error_producer.push(PlatformError(host::PlatformErrorKind::device_not_available, "gone")));
    shared->error_consumers.push_back(
        {std::move(error_consumer), std::make_shared<std::atomic<std::uint64_t>>(2), 7, 3});
    shared->report_consumers.push_back({std::move(update_consumer), 7});
    shared->state.emplace(
        RunningStream{std::move(control_producer), host::OutputConfig{}, std::nullopt, 3,
                      std::make_unique<RingStream>(std::move(error_producer), std::move(update_producer))});
    std::vector<std::string> batches; // written on the worker, read after it ended
    shared->error_callbacks.add(
        [&](const StreamErrorBatch& batch)
        {
            batches.push_back(std::string(batch.errors[0].text()) + " run " +
                              std::to_string(batch.run_number) + " dropped " + std::to_string(batch.dropped) +
                              " stopped " + std::to_string(batch.stopped));
        });

    auto running = std::make_shared<std::atomic<bool>>(true);
    auto signal = std::make_shared<WorkerSignal>();
    std::thread worker(audio_loop_worker, shared, running, signal);
    // Nothing wakes the worker after its first pass: only a pass without parking removes the rings.
    const bool drained = wait_until(shared, [](AudioLoopShared& s)
                                    { return s.error_consumers.empty() && s.report_consumers.empty(); });
    running->store(false);
    signal->wake();
    worker.join();
    EXPECT_TRUE(drained);
    EXPECT_FALSE(shared->state.has_value());
    EXPECT_EQ(batches, std::vector<std::string>{"gone run 7 dropped 2 stopped 1"});
}

} // namespace loop_worker_test
} // namespace parvo::loop
