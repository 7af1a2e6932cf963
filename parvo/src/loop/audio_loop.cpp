// Starting and stopping the output stream, the queries and command sending, and the loop's end.

#include "parvo/src/loop/audio_loop.h"

#include "base/src/log.h"
#include "parvo/src/loop/worker.h"
#include "parvo/src/output/device.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

namespace parvo::loop
{
namespace
{

// Runs the life of an output stream: opening it, wiring it to the worker through rings, answering
// questions about it and taking it down. Each start splits its rings between the stream's
// callbacks and the other side: the command sender sits in the state slot, the other consumers in
// lists the worker drains. Queries and sends read the slot under the state lock; start, stop and
// the destructor also hold the start lock when they change it. Destroying a stream destroys its
// callbacks with their ring ends, and that is how the worker learns to drop the consumers.
constexpr std::string_view log_target = "audio_runtime";
constexpr std::uint64_t fallback_block_size = 4096;
constexpr std::int64_t nanoseconds_per_second = 1'000'000'000;

// Splits a signed count into whole seconds and a remainder in 0..999,999,999. Division truncates
// toward zero, so -1 ns first gives 0 s and -1 ns, then becomes -1 s and 999,999,999 ns; without
// that step the unsigned cast would wrap.
corvane::run::StreamInstant instant_of(std::chrono::nanoseconds time) noexcept
{
    std::int64_t seconds = time.count() / nanoseconds_per_second;
    std::int64_t rest = time.count() % nanoseconds_per_second;
    if (rest < 0)
    {
        rest += nanoseconds_per_second;
        --seconds;
    }
    return {seconds, static_cast<std::uint32_t>(rest)};
}

// Releases a stream taken out of the state slot (the stream goes before the control ring's sending end).
void release(std::optional<RunningStream>& taken)
{
    taken.reset();
}

} // namespace

// Examples: 256 requested and 480 reported give 480; 1024 and 480 give 1024. With neither, a
// default range up to 2048 gives 2048, and one up to 8192 gives 4096.
std::uint64_t block_size(std::uint32_t requested, std::optional<std::uint32_t> reported,
                         const std::optional<host::BufferRange>& default_range)
{
    // A reported 0 counts as no report, so it cannot become the result below.
    if (reported == 0u)
        reported.reset();
    if (requested > 0)
        return reported ? std::max(requested, *reported) : requested;
    if (reported)
        return *reported;
    if (default_range && default_range->highest < fallback_block_size)
        return default_range->highest;
    return fallback_block_size;
}

std::string frames_per_callback_text(std::optional<std::uint32_t> frames)
{
    return frames ? std::to_string(*frames) : std::string(messages::unreported_frames);
}

base::Result<std::unique_ptr<AudioLoop>> AudioLoop::create(host::Host& host,
                                                           const corvane::run::ThreadStarter& starter)
{
    std::unique_ptr<AudioLoop> loop(new AudioLoop(host));
    // The worker gets its own shared pointers and no pointer to the loop, so it depends on nothing
    // that moves or dies with the AudioLoop object.
    base::Result<std::jthread> worker =
        starter([shared = loop->shared_, running = loop->worker_running_, signal = loop->signal_]
                { audio_loop_worker(shared, running, signal); });
    if (!worker)
        return base::fail_message(std::string(messages::worker_refused) + worker.error().message);
    loop->worker_ = std::move(*worker);
    return loop;
}

// The running flag is true before the thread exists; the worker tests it first and would otherwise
// end at once.
AudioLoop::AudioLoop(host::Host& host)
    : host_(host), shared_(std::make_shared<AudioLoopShared>()),
      worker_running_(std::make_shared<std::atomic<bool>>(true)), signal_(std::make_shared<WorkerSignal>())
{
}

AudioLoop::~AudioLoop()
{
    // The worker's device-loss stop takes the start lock, so the worker is joined after it is released.
    {
        std::lock_guard start(shared_->start_lock);
        std::optional<RunningStream> taken = shared_->take_slot(std::nullopt);
        release(taken);
        // Release: pairs with the worker's acquire load; the taken stream's rings are drained before it ends.
        worker_running_->store(false, std::memory_order_release);
        std::shared_ptr<WorkerSignal> signal;
        {
            std::lock_guard handle(handle_lock_);
            // Leaves the member null, which stop checks for; the local pointer keeps the signal
            // alive for the wake.
            signal = std::move(signal_);
        }
        // Must follow the store above: a worker woken earlier could still read true, park again
        // and leave the join waiting forever.
        signal->wake();
    }
    std::lock_guard join(join_lock_);
    if (worker_.joinable())
        worker_.join();
}

base::Result<std::uint64_t, output::AudioLoopError>
AudioLoop::start(RunBookkeeping& runtime, const std::optional<std::string>& device_id,
                 const output::SampleRateRequest& rate, std::uint32_t buffer_frames,
                 const corvane::run::RunnerConfig& config)
{
    using output::AudioLoopError;
    // Comes before the device lookup, so a start that then fails still leaves the previous stream
    // stopped.
    stop(runtime);
    auto found = output::find_output_device(host_, device_id);
    if (!found)
        return base::fail(std::move(found).error());
    auto stream_config = output::choose_stream_config(*found->device, found->defaults, rate, buffer_frames);
    if (!stream_config)
        return base::fail(std::move(stream_config).error());
    const host::OutputConfig chosen = *stream_config;

    auto [audio_side, link] =
        corvane::run::RunnerAudioLoop::create(chosen.sample_rate, config, loop_event_room);
    // Opened before the stream is built because the report and error consumers are tagged with
    // this number. From here on, a failure must reach start_failed; the earlier returns need not.
    const std::uint64_t run = runtime.open_run(std::move(link));

    std::optional<AudioLoopError> failure;
    std::optional<host::PlatformError> refused;
    {
        // Every ring end that is not handed on, and the audio side, go when this block ends.
        auto [control_producer, control_consumer] =
            wobrix::core::make_spsc_ring<corvane::run::RunnerCommand>(control_ring_capacity);
        auto [update_producer, update_consumer] =
            wobrix::core::make_spsc_ring<corvane::run::RunnerUpdate>(audio_side.update_ring_capacity());
        auto [error_producer, error_consumer] =
            wobrix::core::make_spsc_ring<host::PlatformError>(stream_error_ring_capacity);
        // Values the audio thread is done with travel to the worker, which destroys them there, so
        // freeing them costs the callback nothing.
        auto [retire_producer, retire_consumer] =
            wobrix::core::make_spsc_ring<corvane::run::RetiredValue>(config.voice_slots + 1024);
        auto dropped = std::make_shared<std::atomic<std::uint64_t>>(0);

        // Held through build, play and filling the slot. The worker may read a device-loss error
        // as soon as the error consumer is listed, but its stop waits for this lock and so finds
        // the stream in the slot instead of missing it.
        std::lock_guard start(shared_->start_lock);
        bool running = false;
        {
            std::lock_guard state(shared_->state_lock);
            running = shared_->state.has_value();
        }
        if (running)
            failure = AudioLoopError{AudioLoopError::AlreadyRunning{}};
        else
        {
            // Ties errors to their stream: a late device loss from serial 3 takes nothing when the
            // slot already holds serial 4.
            const std::uint64_t serial = shared_->next_serial++;
            std::shared_ptr<WorkerSignal> signal;
            {
                std::lock_guard handle(handle_lock_);
                signal = signal_;
            }
            // The state keeps only a raw pointer to the signal; the data callback captures the
            // shared pointer beside it to keep it alive.
            corvane::run::CallbackState state(
                std::move(audio_side), std::move(control_consumer), std::move(update_producer),
                corvane::run::RetireSink(std::move(retire_producer)), chosen.channels, signal.get());
            auto data = host::data_callback(
                [state = std::move(state), signal](std::span<float> samples,
                                                   const host::CallbackInfo& info) mutable
                {
                    corvane::run::audio_callback(
                        state, {samples.data(), samples.size(), corvane::run::SampleFormat::f32},
                        {instant_of(info.callback), instant_of(info.playback)});
                });
            auto error = host::error_callback(
                [ring = std::move(error_producer), dropped,
                 signal](const host::PlatformError& platform) mutable
                {
                    // Relaxed: a count the worker reads after the ring's own ordering.
                    if (!ring.push(platform))
                        dropped->fetch_add(1, std::memory_order_relaxed);
                    // Wakes even when the push failed, since the worker reports a nonzero dropped
                    // count without any queued error.
                    signal->wake();
                });
            auto built = found->device->build_output_stream(chosen, std::move(data), std::move(error));
            if (!built)
            {
                refused = built.error();
                failure = AudioLoopError{AudioLoopError::BuildStreamFailed{built.error()}};
            }
            else if (auto played = (*built)->play(); !played)
                failure = AudioLoopError{AudioLoopError::PlayStreamFailed{played.error()}};
            else
            {
                {
                    // Listed only after play succeeded, so a failed start leaves no consumers
                    // behind. Reports pushed meanwhile wait in the ring, and may reach callbacks
                    // before is_running turns true.
                    std::lock_guard lock(shared_->report_lock);
                    shared_->report_consumers.push_back({std::move(update_consumer), run});
                }
                {
                    std::lock_guard lock(shared_->error_lock);
                    shared_->error_consumers.push_back({std::move(error_consumer), dropped, run, serial});
                }
                {
                    std::lock_guard lock(shared_->retire_lock);
                    shared_->retire_consumers.push_back({std::move(retire_consumer)});
                }
                // Read before the stream is moved into the slot below.
                const std::optional<std::uint32_t> reported = (*built)->buffer_size();
                std::optional<RunningStream> replaced;
                {
                    std::lock_guard state_lock(shared_->state_lock);
                    replaced = std::move(shared_->state);
                    shared_->state.emplace(RunningStream{std::move(control_producer), chosen, reported,
                                                         serial, std::move(*built)});
                }
                if (replaced)
                {
                    release(replaced);
                    signal->wake();
                }
            }
        }
    }
    if (failure)
    {
        // Called after the block, with the start lock released and the unused ring ends gone.
        runtime.start_failed();
        if (refused)
            return base::fail(output::stream_build_error(*refused, rate, buffer_frames));
        return base::fail(*failure);
    }

    std::optional<std::uint32_t> frames;
    // Asks the slot again, now without the start lock: the worker may already have stopped the
    // stream for a lost device. That only logs a warning, and the start still returns its run
    // number.
    if (auto size = stream_buffer_size())
        frames = *size;
    else
        base::log::warn(log_target,
                        std::string(messages::buffer_size_unknown) + std::string(size.error().text()));
    // The bookkeeping sees 0 as none while the log prints the raw figure: 0 reported with 512
    // requested logs 0 frames per callback and compiles for 512.
    const std::optional<std::uint32_t> reported = frames == 0u ? std::nullopt : frames;
    const std::uint64_t block = block_size(buffer_frames, reported, found->defaults.buffer);
    runtime.stream_frames(reported, block);
    base::log::info(log_target, "Audio loop runs " + frames_per_callback_text(frames) +
                                    " frames per callback; programs compile for " + std::to_string(block));
    return run;
}

void AudioLoop::stop(RunBookkeeping& runtime)
{
    {
        std::lock_guard start(shared_->start_lock);
        // The state lock is held only while the stream is moved out. Joining the audio thread in
        // release then happens under the start lock alone, so queries and sends don't wait for it.
        std::optional<RunningStream> taken = shared_->take_slot(std::nullopt);
        if (taken)
        {
            release(taken);
            // The worker drains what the audio thread left and drops the rings whose producers are gone.
            std::lock_guard handle(handle_lock_);
            if (signal_)
                signal_->wake();
        }
    }
    runtime.stopped();
}

// Tells whether the slot is filled; after a device loss it stays true until the worker's pass
// takes the stream out.
bool AudioLoop::is_running()
{
    std::lock_guard lock(shared_->state_lock);
    return shared_->state.has_value();
}

std::optional<std::uint32_t> AudioLoop::sample_rate()
{
    std::lock_guard lock(shared_->state_lock);
    if (!shared_->state)
        return std::nullopt;
    return shared_->state->config.sample_rate;
}

// An error means no stream; success with an empty value means a stream without a reported size. A
// reported 0 passes through unchanged.
base::Result<std::optional<std::uint32_t>, AudioLoopStateError> AudioLoop::stream_buffer_size()
{
    std::lock_guard lock(shared_->state_lock);
    if (!shared_->state)
        return base::fail(AudioLoopStateError{});
    return shared_->state->buffer_frames;
}

SendResult AudioLoop::send(corvane::run::VoiceCommand command)
{
    return send_command(corvane::run::RunnerCommand(std::move(command)));
}

SendResult AudioLoop::send_command(corvane::run::RunnerCommand command)
{
    // The ring allows a single producer, so this lock is what lets several threads send. It also
    // keeps the stream from being taken out between the check and the push.
    std::lock_guard lock(shared_->state_lock);
    if (!shared_->state || shared_->state->control.is_abandoned())
        return SendResult::not_running;
    if (!shared_->state->control.push(std::move(command)))
        return SendResult::full;
    return SendResult::sent;
}

} // namespace parvo::loop
