#pragma once
// The audio loop: at most one output stream at a time, the four rings each start makes between the audio
// thread and the rest, and the worker thread that empties them. The audio runtime holds it and keeps its own
// run bookkeeping through RunBookkeeping, called at fixed steps of start and stop.
//
//   method                                              | thread
//   ----------------------------------------------------+---------------------------------------------
//   create, destructor (the loop's end)                 | the runtime's owner
//   start, stop                                         | the back end's state thread
//   queries, take_slot, send, send_command              | any (they take the state lock only)
//   on_reports, on_stream_errors                        | any but a callback of the loop

#include "base/src/result.h"
#include "corvane/src/run/contents.h"
#include "corvane/src/run/runner.h"
#include "parvo/src/host/host.h"
#include "parvo/src/loop/shared.h"
#include "parvo/src/output/config.h"
#include "parvo/src/output/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace parvo::loop
{

inline constexpr std::size_t control_ring_capacity = 512;
inline constexpr std::size_t stream_error_ring_capacity = 64;
inline constexpr std::uint64_t loop_event_room = 512;

namespace messages
{
inline constexpr std::string_view not_running = "Audio loop is not running";
inline constexpr std::string_view unreported_frames = "an unreported number of";
inline constexpr std::string_view buffer_size_unknown = "The audio stream doesn't report its buffer size: ";
inline constexpr std::string_view worker_refused = "The audio loop's worker thread could not be started: ";
} // namespace messages

struct AudioLoopStateError
{
    enum class Kind
    {
        not_running,
    };
    Kind kind = Kind::not_running;

    std::string_view text() const noexcept { return messages::not_running; }
    friend bool operator==(const AudioLoopStateError&, const AudioLoopStateError&) = default;
};

enum class SendResult
{
    sent,
    not_running, // no stream runs, or the audio thread let go of the control ring
    full,        // the control ring has no free slot
};

// The audio runtime's own run bookkeeping, called by start and stop at their steps, on the calling thread,
// under no lock of the loop but the start lock (open_run and start_failed: not even that).
class RunBookkeeping
{
public:
    // A start got past its configuration choice: take the next run number, mark the run live under it and
    // keep its service link (releasing the previous one). Returns the run number.
    virtual std::uint64_t open_run(corvane::run::RunnerServiceLink link) = 0;
    // The start of the run just opened failed: the run is no longer live.
    virtual void start_failed() = 0;
    // A start succeeded: the buffer size the platform reported (none when it reported none, or 0) and the
    // frames per block that programs compile for.
    virtual void stream_frames(std::optional<std::uint32_t> reported, std::uint64_t block_size) = 0;
    // A stop ended (also of a stopped loop): empty the loaded contents and the current build, mark no run
    // live.
    virtual void stopped() = 0;

protected:
    ~RunBookkeeping() = default;
};

// The frames per block programs compile for: with B requested frames (0: none) and m reported ones, the
// larger of B and m, else whichever is there, else 4096 or the default configuration's highest buffer frames
// when its range is known and that is lower.
std::uint64_t block_size(std::uint32_t requested, std::optional<std::uint32_t> reported,
                         const std::optional<host::BufferRange>& default_range);

// The decimal count, or "an unreported number of".
std::string frames_per_callback_text(std::optional<std::uint32_t> frames);

class AudioLoop
{
public:
    // Spawns the worker through `starter`; no stream runs yet. A worker that cannot be started fails the
    // creation with the system's reason. The host must outlive the loop.
    static base::Result<std::unique_ptr<AudioLoop>>
    create(host::Host& host,
           const corvane::run::ThreadStarter& starter = corvane::run::system_thread_starter());
    AudioLoop(const AudioLoop&) = delete;
    AudioLoop& operator=(const AudioLoop&) = delete;
    // The loop's end: stops the stream, then ends and joins the worker.
    ~AudioLoop();

    // Stops any running stream, opens the device and starts a stream running the runner's callback. Returns
    // the run number.
    base::Result<std::uint64_t, output::AudioLoopError> start(RunBookkeeping& runtime,
                                                              const std::optional<std::string>& device_id,
                                                              const output::SampleRateRequest& rate,
                                                              std::uint32_t buffer_frames,
                                                              const corvane::run::RunnerConfig& config);
    // Never fails; the bookkeeping's stop part runs even when nothing runs.
    void stop(RunBookkeeping& runtime);

    bool is_running();
    std::optional<std::uint32_t> sample_rate();
    // The frames per buffer the platform reported for the running stream (none: it reported none).
    base::Result<std::optional<std::uint32_t>, AudioLoopStateError> stream_buffer_size();
    std::optional<RunningStream> take_slot(std::optional<std::uint64_t> serial)
    {
        return shared_->take_slot(serial);
    }

    // The command is consumed whatever the result; one not sent dies here.
    SendResult send(corvane::run::VoiceCommand command);
    SendResult send_command(corvane::run::RunnerCommand command);

    std::uint64_t on_reports(CallbackTable<ReportBatch>::Callback callback)
    {
        return shared_->update_callbacks.add(std::move(callback));
    }
    std::uint64_t on_stream_errors(CallbackTable<const StreamErrorBatch>::Callback callback)
    {
        return shared_->error_callbacks.add(std::move(callback));
    }

private:
    explicit AudioLoop(host::Host& host);

    host::Host& host_;
    std::shared_ptr<AudioLoopShared> shared_;
    std::shared_ptr<std::atomic<bool>> worker_running_;
    std::mutex join_lock_;
    std::jthread worker_;
    std::mutex handle_lock_;
    std::shared_ptr<WorkerSignal> signal_; // null once the loop ends
};

} // namespace parvo::loop
