#pragma once
// The notes clip: a beat position that follows the tempo from the clip's start, note-on and note-off events
// of its notes (or of the runner's queued preview notes), its tail distance, activity and beat playhead.
// State made off the audio thread; rendering on the audio thread.

#include "tarnel/src/ops/engine.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace corvane::ops
{

// A note whose note-on was emitted and whose note-off was not, with the event key both carry.
struct SoundingNote
{
    tarnel::ops::ClipNote note;
    std::uint64_t key = 0;
};

class NotesClipState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type;

    // The sounding list is reserved for the larger of the clip's note count and 128, so that it grows on
    // the audio thread only when an edit makes more notes sound at once.
    explicit NotesClipState(const tarnel::run::processors::Notes& params);

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Back to the clip's start; sounding notes are forgotten without note-offs.
    void reset() noexcept override;

    std::vector<SoundingNote> sounding;
    double beat;                 // of the next frame
    double played_beat = 0;      // of the last frame played, once started: notes up to it have started
    std::uint64_t next_note = 0; // the first note not yet started
    double initial_beat;
    float saved_position;
    float saved_rate = 0;
    std::uint64_t notes_hash; // of the notes last synchronised with
    bool started = false;     // the start frame was found
    bool synced = false;      // the start was on time: the beat follows the body distance
    bool saved_active = true;
};

// The SplitMix64 finaliser: a note's event key is mix(instance key) XOR its id.
constexpr std::uint64_t mix_key(std::uint64_t x) noexcept
{
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The first note of `notes` equal to `sounding` in all five fields (NaN never equal), or null.
const tarnel::ops::ClipNote* notes_find_by_beat(const tarnel::ops::ClipNote& sounding,
                                                const std::vector<tarnel::ops::ClipNote>& notes) noexcept;

std::unique_ptr<tarnel::run::ProcessorState> new_notes_clip_state(const tarnel::run::Processor& processor);

// Audio thread. The clip core's shared ports split off, the notes rendered, the active flag written.
tarnel::run::RunResult process_notes_clip(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
