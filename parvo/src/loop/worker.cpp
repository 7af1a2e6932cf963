// The worker's passes: reports, errors, the device-loss stop, callbacks, retired values, park.

#include "parvo/src/loop/worker.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace parvo::loop
{
namespace
{

constexpr std::size_t error_buffer_room = 64;

struct ReportRun
{
    std::size_t first = 0;
    std::size_t end = 0;
    std::uint64_t run_number = 0;
};

struct ErrorRun
{
    std::size_t first = 0;
    std::size_t end = 0;
    std::uint64_t serial = 0;
    std::uint64_t run_number = 0;
    std::uint64_t dropped = 0;
};

// Moves every available value into `out`. A ring whose producer is gone is drained after the check, so that
// nothing pushed before the producer went is left; true when it may go.
template <class T, class Out> bool drain(wobrix::core::RingConsumer<T>& ring, Out&& out)
{
    const bool gone = ring.is_abandoned();
    T value{};
    while (ring.pop(value))
        out(std::move(value));
    return gone;
}

bool stops_stream(const host::PlatformError& error)
{
    return error.kind() == host::PlatformErrorKind::device_not_available ||
           error.kind() == host::PlatformErrorKind::stream_invalidated;
}

class Worker
{
public:
    explicit Worker(std::shared_ptr<AudioLoopShared> shared) : shared_(std::move(shared))
    {
        errors_.reserve(error_buffer_room);
    }

    // One pass; true when it stopped a stream.
    bool pass()
    {
        collect_reports();
        const std::optional<std::uint64_t> stop_request = collect_errors();
        bool stopped = false;
        if (stop_request)
        {
            std::lock_guard start(shared_->start_lock);
            std::optional<RunningStream> taken = shared_->take_slot(*stop_request);
            stopped = taken.has_value(); // released here: the stream goes before its control ring end
        }
        call_update_callbacks();
        call_error_callbacks(stopped, stop_request);
        release_retired();
        return stopped;
    }

private:
    void collect_reports()
    {
        std::lock_guard lock(shared_->report_lock);
        std::vector<ReportConsumer>& consumers = shared_->report_consumers;
        for (std::size_t i = 0; i < consumers.size();)
        {
            const std::size_t first = reports_.size();
            const bool gone = drain(consumers[i].ring, [&](corvane::run::RunnerUpdate&& update)
                                    { reports_.push_back(std::move(update)); });
            if (reports_.size() != first)
                report_runs_.push_back({first, reports_.size(), consumers[i].run_number});
            if (gone)
                consumers.erase(consumers.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    std::optional<std::uint64_t> collect_errors()
    {
        std::optional<std::uint64_t> stop_request;
        std::lock_guard lock(shared_->error_lock);
        std::vector<ErrorConsumer>& consumers = shared_->error_consumers;
        for (std::size_t i = 0; i < consumers.size();)
        {
            ErrorConsumer& consumer = consumers[i];
            const std::size_t first = errors_.size();
            const bool gone = drain(consumer.ring,
                                    [&](host::PlatformError&& error)
                                    {
                                        if (stops_stream(error))
                                            stop_request = consumer.serial; // a later consumer's wins
                                        errors_.push_back(error);
                                    });
            // Relaxed: a count, read and reset by this thread alone; the ring carries the ordering.
            const std::uint64_t dropped = consumer.dropped->exchange(0, std::memory_order_relaxed);
            if (errors_.size() != first || dropped != 0)
                error_runs_.push_back({first, errors_.size(), consumer.serial, consumer.run_number, dropped});
            if (gone)
                consumers.erase(consumers.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        return stop_request;
    }

    void call_update_callbacks()
    {
        if (!report_runs_.empty())
        {
            std::vector<ReportBatch> batches;
            batches.reserve(report_runs_.size());
            for (const ReportRun& run : report_runs_)
                batches.push_back(
                    {std::span(reports_).subspan(run.first, run.end - run.first), run.run_number});
            shared_->update_callbacks.call(batches);
        }
        reports_.clear(); // frees what records still own: an error no callback took
        report_runs_.clear();
    }

    void call_error_callbacks(bool stopped, std::optional<std::uint64_t> stop_request)
    {
        if (!error_runs_.empty())
        {
            std::vector<StreamErrorBatch> batches;
            batches.reserve(error_runs_.size());
            for (const ErrorRun& run : error_runs_)
                batches.push_back(
                    {std::span<const host::PlatformError>(errors_).subspan(run.first, run.end - run.first),
                     run.run_number, run.dropped,
                     static_cast<std::uint8_t>(stopped && run.serial == *stop_request)});
            shared_->error_callbacks.call(batches);
        }
        errors_.clear();
        error_runs_.clear();
    }

    void release_retired()
    {
        std::lock_guard lock(shared_->retire_lock);
        std::vector<RetireConsumer>& consumers = shared_->retire_consumers;
        for (std::size_t i = 0; i < consumers.size();)
        {
            if (drain(consumers[i].ring, [](corvane::run::RetiredValue&&) {}))
                consumers.erase(consumers.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
    }

    std::shared_ptr<AudioLoopShared> shared_;
    std::vector<corvane::run::RunnerUpdate> reports_; // kept between passes, emptied
    std::vector<ReportRun> report_runs_;
    std::vector<host::PlatformError> errors_;
    std::vector<ErrorRun> error_runs_;
};

} // namespace

void audio_loop_worker(std::shared_ptr<AudioLoopShared> shared, std::shared_ptr<std::atomic<bool>> running,
                       std::shared_ptr<WorkerSignal> signal)
{
    Worker worker(std::move(shared));
    // Acquire: pairs with the loop end's release store, after it took the last stream out.
    while (running->load(std::memory_order_acquire))
    {
        const bool stopped = worker.pass();
        // After a device-loss stop the stream's rings lost their producers: one more pass drains them.
        if (!stopped && running->load(std::memory_order_acquire))
            signal->park();
    }
}

} // namespace parvo::loop
