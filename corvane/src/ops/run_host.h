#pragma once
// What the runner hands the native processors of one voice through RunContext::host: the sample period, the
// stream host, the voice's queued preview note events and its preview state. Filled by the runner on the
// audio thread before each run of a voice; read (and its preview list emptied) by processors during the run.

#include "tarnel/src/run/context.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace wobrix::io::stream::pool
{
class StreamLane;
} // namespace wobrix::io::stream::pool

namespace corvane::ops
{

// One note event queued for a preview voice: four 32-bit words.
struct PreviewNoteEvent
{
    std::uint32_t kind = 0; // 0 note on, anything else note off
    std::uint32_t note_id = 0;
    float pitch = 0;
    float velocity = 0; // unused for a note off

    friend bool operator==(const PreviewNoteEvent&, const PreviewNoteEvent&) = default;
};

// The audio thread's side of the stream pool as a voice uses it.
struct StreamHost
{
    wobrix::io::stream::pool::StreamLane* lanes = nullptr;
    std::size_t lane_count = 0;
    std::atomic<std::uint64_t>* claim_words = nullptr; // one per lane, shared with the pool
    // The pool's share of the same words: a clip's claim copies it (a count, no allocation), so a state
    // destroyed after the pool can still give its word back.
    const std::shared_ptr<std::atomic<std::uint64_t>[]>* claim_words_share = nullptr;
    std::uint32_t owner_id = 0; // the voice's slot; a lane it owns holds owner_id + 1
};

enum class PreviewState : std::uint8_t
{
    holds_no_notes = 0, // a preview voice without notes: it ends after this block
    holds_notes = 1,    // a preview voice holding notes
    ordinary = 2,       // not a preview voice
};

struct RunHost
{
    float sample_period = 0; // seconds per frame
    StreamHost streams;
    std::span<const PreviewNoteEvent> preview_events;
    PreviewState preview = PreviewState::ordinary;

    // Audio thread. The queued preview events; a later stage of the voice in this run finds none.
    std::span<const PreviewNoteEvent> take_preview_events() noexcept
    {
        return std::exchange(preview_events, {});
    }
};

// Audio thread. The host the runner put into the run's context; a run without one stops, as a native
// processor cannot run without it.
RunHost& run_host(tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
