#pragma once
// Reading the active notes out of one note activity meter reading: the occupied slots of a pitch range in
// ascending order, then those of a list of further pitches. Runs where the meter's readings are mapped for
// the front end, never on the audio thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace corvane::ops
{

inline constexpr std::size_t note_activity_reading_slots = 130;
// A slot's state when no note sounds at its pitch.
inline constexpr std::uint8_t note_slot_silent = 2;

// One slot per pitch 0 to 129: its state, then the velocity (0 to 127).
using NoteActivityReading = std::array<std::array<std::uint8_t, 2>, note_activity_reading_slots>;

struct ActiveNote
{
    std::uint8_t pitch = 0;
    std::uint8_t state = 0;
    // The velocity / 127.
    float level = 0.0f;

    friend bool operator==(const ActiveNote&, const ActiveNote&) = default;
};

// Both ends included.
struct NotePitchRange
{
    std::uint8_t first = 0;
    std::uint8_t last = 0;
    bool exhausted = false;
};

// A walk that yields each active note once. A pitch above 129 lies outside the reading and stops the program
// with "index out of bounds: the len is 130 but the index is <pitch>" when the walk reaches it.
class NoteActivityRange
{
public:
    NoteActivityRange(const NoteActivityReading& reading, std::optional<NotePitchRange> range,
                      std::vector<std::optional<std::uint8_t>> further);

    // The next occupied slot of the range, then of the further pitches that are present; none once both are
    // done, and none ever after.
    std::optional<ActiveNote> next();

private:
    std::optional<ActiveNote> active_at(std::uint8_t pitch) const;

    NoteActivityReading reading_;
    std::optional<NotePitchRange> range_;
    std::vector<std::optional<std::uint8_t>> further_;
    std::size_t further_at_ = 0;
};

// The walk the mapping starts: the range `first` to `last` and its own further pitches.
NoteActivityRange note_activity_range(const NoteActivityReading& reading, std::optional<NotePitchRange> range,
                                      std::vector<std::optional<std::uint8_t>> further);

} // namespace corvane::ops
