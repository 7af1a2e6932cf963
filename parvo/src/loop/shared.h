#pragma once
// What the audio loop shares with its worker: the running stream, the callback tables, the start lock with
// the stream serial counter, and the far ends of every start's rings waiting to be drained. Each lock guards
// only the fields declared after it up to the next lock. Lock order: the start lock before the state lock and
// before the consumer-list locks; the worker never holds a list or table lock while it takes the start lock.
//
//   field                      | written by                                   | read by
//   ---------------------------+----------------------------------------------+-----------------------------
//   state                      | start, stop, the worker's device-loss stop   | queries and sends, any thread
//   callback tables            | registering, any thread                      | the worker (calls them)
//   consumer lists             | start (appends)                              | the worker (drains, removes)

#include "corvane/src/run/audio_callback.h"
#include "parvo/src/host/host.h"
#include "wobrix/src/core/spsc_ring.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace parvo::loop
{

// Wakes the worker and parks it. A wake is one exchange, plus a notify only when the worker is parked; a wake
// that comes while the worker runs a pass makes its next park return at once.
class WorkerSignal final : public corvane::run::WorkerWaker
{
public:
    // Any thread, the audio thread included: never waits.
    void wake() noexcept override;
    // Worker thread. Returns once a wake came since the last return.
    void park() noexcept;

private:
    static constexpr std::uint32_t idle = 0;
    static constexpr std::uint32_t woken = 1;
    static constexpr std::uint32_t parked = 2;
    std::atomic<std::uint32_t> state_{idle};
};

// The reports one update ring yielded in one pass, with the run number of the start that made the ring. The
// callback may move records out (a failed voice's error).
struct ReportBatch
{
    std::span<corvane::run::RunnerUpdate> reports;
    std::uint64_t run_number = 0;
};

// The errors one stream-error ring yielded in one pass.
struct StreamErrorBatch
{
    std::span<const host::PlatformError> errors;
    std::uint64_t run_number = 0;
    std::uint64_t dropped = 0; // errors lost because the ring was full, since the last pass
    std::uint8_t stopped = 0;  // 1: this pass stopped the stream these errors came from
};

// Callbacks under one lock, called in key order. A callback must not register callbacks.
template <class Batch> class CallbackTable
{
public:
    using Callback = std::function<void(Batch&)>;

    // Any thread. Returns the callback's key.
    std::uint64_t add(Callback callback)
    {
        std::lock_guard lock(mutex_);
        callbacks_.emplace(next_key_, std::move(callback));
        return next_key_++;
    }
    // Worker thread. Calls every callback with each batch in turn, under the table's lock.
    void call(std::span<Batch> batches)
    {
        std::lock_guard lock(mutex_);
        for (Batch& batch : batches)
            for (auto& [key, callback] : callbacks_)
                callback(batch);
    }

private:
    std::mutex mutex_;
    std::map<std::uint64_t, Callback> callbacks_;
    std::uint64_t next_key_ = 0;
};

using ControlProducer = wobrix::core::RingProducer<corvane::run::RunnerCommand>;
using ErrorCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// The stream that plays now. The stream is the last member, so that it goes first: its audio thread has
// ended before the control ring's sending end goes.
struct RunningStream
{
    ControlProducer control;
    host::OutputConfig config;
    std::optional<std::uint32_t> buffer_frames; // as the platform reported them when it built the stream
    std::uint64_t serial = 0;
    std::unique_ptr<host::Stream> stream;
};

struct ReportConsumer
{
    wobrix::core::RingConsumer<corvane::run::RunnerUpdate> ring;
    std::uint64_t run_number = 0;
};
struct ErrorConsumer
{
    wobrix::core::RingConsumer<host::PlatformError> ring;
    ErrorCounter dropped;
    std::uint64_t run_number = 0;
    std::uint64_t serial = 0;
};
struct RetireConsumer
{
    wobrix::core::RingConsumer<corvane::run::RetiredValue> ring;
};

struct AudioLoopShared
{
    std::mutex state_lock;
    std::optional<RunningStream> state;

    CallbackTable<ReportBatch> update_callbacks;
    CallbackTable<const StreamErrorBatch> error_callbacks;

    std::mutex start_lock;
    std::uint64_t next_serial = 0;

    std::mutex report_lock;
    std::vector<ReportConsumer> report_consumers;
    std::mutex error_lock;
    std::vector<ErrorConsumer> error_consumers;
    std::mutex retire_lock;
    std::vector<RetireConsumer> retire_consumers;

    // Under the state lock: moves the running stream out, only when one runs and (with `serial`) has that
    // serial; otherwise none and nothing changes.
    std::optional<RunningStream> take_slot(std::optional<std::uint64_t> serial);
};

} // namespace parvo::loop
