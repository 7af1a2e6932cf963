#pragma once
// The audio side of the audio loop: the runner wrapped with the report fields and credit of the update link.
// Built on the thread that starts the loop and moved into the output stream's callback, which alone uses it;
// the service link goes to the audio runtime's update callback, which gives credit back through the two
// shared counters.
//
//   method                                | thread
//   --------------------------------------+--------------------------------------
//   create, destructor                    | the thread that starts the audio loop
//   drain_commands, flush_pending_reports | audio thread
//   report_event                          | audio thread
//   instant_ahead                         | any

#include "corvane/src/run/reports.h"
#include "corvane/src/run/runner.h"
#include "wobrix/src/core/spsc_ring.h"

#include <cstdint>
#include <utility>

namespace tarnel::run
{
struct EmittedEvent;
} // namespace tarnel::run

namespace corvane::run
{

using CommandConsumer = wobrix::core::RingConsumer<RunnerCommand>;

// What the audio runtime's update callback holds of a run: the counters it adds to, and the slot count.
struct RunnerServiceLink
{
    SharedCounter lifecycle_consumed;
    std::uint64_t voice_slots = 0;
    SharedCounter events_consumed;
};

inline constexpr std::uint64_t nanoseconds_per_second = 1'000'000'000;

// A playback instant: whole seconds and nanoseconds.
struct PlaybackInstant
{
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    friend bool operator==(const PlaybackInstant&, const PlaybackInstant&) = default;
};

class RunnerAudioLoop
{
public:
    // The audio side and its service link, for `event_room` events and reports outstanding; the update ring
    // must hold update_ring_capacity() records. An event room of 0, or a capacity past 64 bits, stops.
    static std::pair<RunnerAudioLoop, RunnerServiceLink>
    create(std::uint32_t rate, const RunnerConfig& config, std::uint64_t event_room, StreamPool pool);
    // As above, spawning the stream pool with config.stream_lanes lanes.
    static std::pair<RunnerAudioLoop, RunnerServiceLink>
    create(std::uint32_t rate, const RunnerConfig& config, std::uint64_t event_room);

    // The playback instant `frames` frames after the timing's; stops when the timing's rate is 0 or the
    // instant's seconds pass 64 bits.
    static PlaybackInstant instant_ahead(const BlockTiming& timing, std::uint64_t frames) noexcept;

    // Audio thread. Applies waiting commands, at most the ring's capacity of them: first the retire backlog
    // goes into the retire ring, and while any of it is left no command is applied.
    void drain_commands(CommandConsumer& control, UpdateProducer& link, RetireSink& retire) noexcept;
    // Audio thread. Sends the reports that wait for event room, while it lasts.
    void flush_pending_reports(UpdateProducer& link, RetireSink& retire) noexcept
    {
        reports_.flush_pending_reports(link, retire);
    }

    // Audio thread. Sends one emitted event of the voice `serial` whole (behind a pending block timing and
    // swap report) if event room allows, else drops it whole and counts it.
    void report_event(UpdateProducer& link, const tarnel::run::EmittedEvent& event, VoiceId serial,
                      RetireSink& retire) noexcept;
    // Audio thread. Sends a voice's life-cycle record behind a pending swap report, in the life-cycle room.
    void report_event(UpdateProducer& link, updates::VoiceEvent&& record, RetireSink& retire) noexcept;

    LoopReports& reports() noexcept { return reports_; }
    const LoopReports& reports() const noexcept { return reports_; }
    Runner& runner() noexcept { return runner_; }
    const Runner& runner() const noexcept { return runner_; }
    std::uint64_t update_ring_capacity() const noexcept { return reports_.update_ring_capacity; }
    std::uint32_t rate() const noexcept { return rate_; }

private:
    RunnerAudioLoop(LoopReports reports, Runner runner, std::uint32_t rate) noexcept
        : reports_(std::move(reports)), runner_(std::move(runner)), rate_(rate)
    {
    }

    LoopReports reports_;
    Runner runner_;
    std::uint32_t rate_;
};

} // namespace corvane::run
