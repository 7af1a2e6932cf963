#pragma once
// The audio loop's side of the update link: the reports waiting for event room, the credit that bounds what
// is outstanding on the update ring, and the pushes. Audio thread only; the shared events_consumed counter is
// only read here (the update callback adds to it).

#include "corvane/src/run/retire.h"
#include "corvane/src/run/updates.h"
#include "wobrix/src/core/spsc_ring.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace corvane::run
{

using UpdateProducer = wobrix::core::RingProducer<RunnerUpdate>;
// A credit counter shared with the update callback.
using SharedCounter = std::shared_ptr<std::atomic<std::uint64_t>>;

// Audio thread. Pushes the record if the update ring has room, else drops it; a dropped failed report's error
// is retired, not freed. Room checks are the caller's; this push never counts.
void push_update(UpdateProducer& link, RunnerUpdate&& record, RetireSink& retire) noexcept;

// The loop's report fields the runner's commands use.
struct LoopReports
{
    std::optional<std::uint64_t> pending_program_swapped; // build generation
    std::uint64_t pending_swap_frame = 0;                 // the stream position of the block it swapped in
    std::uint64_t block_frame = 0;                        // the stream position of the block being played
    std::optional<std::uint64_t> pending_kept_no_voice;   // build generation
    std::optional<BlockTiming> block_timing;              // of the current block, until its first event
    SharedCounter events_consumed;
    std::uint64_t update_ring_capacity = 0;
    std::uint64_t event_room = 0;
    std::uint64_t events_sent = 0;
    std::uint64_t events_dropped = 0;
    // The id of the program the runner holds, set by every swap.
    std::optional<std::uint64_t> held_program;
    // Values that had to wait in the retire backlog, saturating; reported as a retire overflow.
    std::uint64_t freed_on_audio_thread = 0;

    // Audio thread. Events and reports that may still be sent: consumed + room − sent. Acquire: pairs with
    // the update callback's release add.
    std::uint64_t free_event_room() const noexcept
    {
        return events_consumed->load(std::memory_order_acquire) + event_room - events_sent;
    }
    // Audio thread. Sends, while event room lasts: a pending KeptNoVoice, a pending ProgramSwapped (counted)
    // and the events-dropped count. What finds no room stays pending.
    void flush_pending_reports(UpdateProducer& link, RetireSink& retire) noexcept;
    // Audio thread. A pending ProgramSwapped goes now, uncounted, without a room check, so that it precedes
    // every life-cycle report of its program's voices.
    void flush_swap_report_ahead(UpdateProducer& link, RetireSink& retire) noexcept;
    // Audio thread. Adds values that waited in the retire backlog, saturating.
    void add_freed(std::uint64_t count) noexcept;
};

} // namespace corvane::run
