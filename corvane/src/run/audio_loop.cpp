// Building the audio side of the audio loop, draining the control ring and timing instants ahead.

#include "corvane/src/run/audio_loop.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"

#include <atomic>
#include <memory>

namespace corvane::run
{
namespace
{

// Stops unless the ring that carries the reports fits 64 bits: the event room plus six records per slot.
std::uint64_t checked_ring_capacity(std::uint64_t event_room, std::uint64_t voice_slots) noexcept
{
    base::check(event_room != 0, messages::no_event_room);
    std::uint64_t per_slot = 0;
    std::uint64_t capacity = 0;
    if (__builtin_mul_overflow(voice_slots, std::uint64_t{6}, &per_slot) ||
        __builtin_add_overflow(event_room, per_slot, &capacity))
        base::fatal_stop(messages::update_ring_size);
    return capacity;
}

} // namespace

std::pair<RunnerAudioLoop, RunnerServiceLink> RunnerAudioLoop::create(std::uint32_t rate,
                                                                      const RunnerConfig& config,
                                                                      std::uint64_t event_room,
                                                                      StreamPool pool)
{
    const std::uint64_t capacity = checked_ring_capacity(event_room, config.voice_slots);
    auto lifecycle_consumed = std::make_shared<std::atomic<std::uint64_t>>(0);
    auto events_consumed = std::make_shared<std::atomic<std::uint64_t>>(0);
    Runner runner =
        Runner::create(rate, config, UpdateLink{lifecycle_consumed, config.voice_slots}, std::move(pool));
    LoopReports reports;
    reports.events_consumed = events_consumed;
    reports.update_ring_capacity = capacity;
    reports.event_room = event_room;
    return {RunnerAudioLoop(std::move(reports), std::move(runner), rate),
            RunnerServiceLink{std::move(lifecycle_consumed), config.voice_slots, std::move(events_consumed)}};
}

std::pair<RunnerAudioLoop, RunnerServiceLink>
RunnerAudioLoop::create(std::uint32_t rate, const RunnerConfig& config, std::uint64_t event_room)
{
    (void)checked_ring_capacity(event_room, config.voice_slots); // stop before a worker thread starts
    return create(rate, config, event_room, StreamPool::spawn_workers(config.stream_lanes));
}

PlaybackInstant RunnerAudioLoop::instant_ahead(const BlockTiming& timing, std::uint64_t frames) noexcept
{
    base::check(timing.rate != 0, messages::positive_rate);
    // In 128 bits: neither the frames' nanoseconds nor the sum can wrap.
    const unsigned __int128 ahead =
        static_cast<unsigned __int128>(frames) * nanoseconds_per_second / timing.rate;
    const unsigned __int128 total =
        static_cast<unsigned __int128>(timing.playback_seconds) * nanoseconds_per_second +
        timing.playback_nanoseconds + ahead;
    const unsigned __int128 seconds = total / nanoseconds_per_second;
    base::check(seconds <= UINT64_MAX, messages::instant_ahead);
    return {static_cast<std::uint64_t>(seconds), static_cast<std::uint32_t>(total % nanoseconds_per_second)};
}

void RunnerAudioLoop::drain_commands(CommandConsumer& control, UpdateProducer& link,
                                     RetireSink& retire) noexcept
{
    retire.flush_backlog();
    // Bounded, so that a busy sender cannot starve the render. The command is moved out of its slot, which
    // the sender may reuse at once; applying it moves out whatever it owns, so dropping it frees nothing.
    RunnerCommand command;
    for (std::size_t applied = 0; applied < control.capacity() && !retire.has_backlog(); ++applied)
    {
        if (!control.pop(command))
            break;
        reports_.flush_pending_reports(link, retire);
        runner_.apply_command(reports_, command, link, retire);
        reports_.add_freed(retire.take_waited());
    }
}

} // namespace corvane::run
