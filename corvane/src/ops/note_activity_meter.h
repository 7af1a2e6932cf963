#pragma once
// The NoteActivityMeter processor: which notes sound and which started in this block. It follows note on and
// note off events per note number and reports 130 levels and 130 onset flags per block. Its state is made
// off the audio thread; processing and reset run on the audio thread.

#include "tarnel/src/run/engine_kinds.h"
#include "tarnel/src/run/state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace corvane::ops
{

// The meter's slots: one per note number 0 to 127, then pitches below 0, then pitches above 127.
inline constexpr std::size_t note_activity_slots = 130;
inline constexpr std::size_t note_slot_below = 128;
inline constexpr std::size_t note_slot_above = 129;

class NoteActivityState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type; // the identity NoteActivityMeter's signature declares

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    // Audio thread. Every slot silent with no notes held.
    void reset() noexcept override;

    // Per slot: the notes held on it, and its level (0 silent, else the loudest note on, 1 to 127, since the
    // slot became active).
    std::array<std::uint32_t, note_activity_slots> counts{};
    std::array<std::uint8_t, note_activity_slots> levels{};
};

// Audio thread. The slot of a note's pitch: rounded half away from zero; below 0 and above 127 have slots of
// their own. NaN has no slot (returns note_activity_slots).
std::size_t note_activity_slot(float pitch) noexcept;

// Audio thread. A note on's level from its velocity: limited to [0, 1] (NaN gives 0), times 127, rounded
// half away from zero, and at least 1.
std::uint8_t note_activity_level(float velocity) noexcept;

// Off the audio thread. Every slot silent.
std::unique_ptr<tarnel::run::ProcessorState> new_note_activity_state(const tarnel::run::Processor& processor);

// Audio thread. Input 0 holds the note events (kind, note id, pitch, velocity); output 0 (I32 uniform, 260
// elements) receives each slot's level for this block, then each slot's onset flag. Always succeeds or stops.
tarnel::run::RunResult process_note_activity_meter(const tarnel::run::Processor& processor,
                                                   tarnel::run::ProcessorCtx& ctx,
                                                   tarnel::run::ProcessorState* state,
                                                   tarnel::run::RunContext& context) noexcept;

} // namespace corvane::ops
