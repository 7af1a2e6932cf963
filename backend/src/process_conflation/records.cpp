// Reading kinds, address hashing and note-cell comparison.

#include "backend/src/process_conflation/records.h"

#include "corvane/src/document/hash.h"

#include <functional>

namespace backend::process_conflation
{

// The peak kinds carry the same per-channel value shape as these three but answer false here,
// because their reports are not summed.
bool is_level_kind(ReadingKind kind) noexcept
{
    return kind == ReadingKind::channel_input || kind == ReadingKind::channel_rms ||
           kind == ReadingKind::device_data;
}

bool is_note_kind(ReadingKind kind) noexcept
{
    return kind == ReadingKind::channel_input_notes || kind == ReadingKind::channel_notes ||
           kind == ReadingKind::device_notes;
}

std::size_t ReadingAddressHash::operator()(const ReadingAddress& address) const noexcept
{
    using corvane::document::hash_combine;
    // Index, voice and kind share one 64-bit word, the kind in its low 8 bits: index 2, voice 5
    // and kind 8 give (2 << 40) ^ 1280 ^ 8. Large values that overlap or shift out cost only a
    // collision, since address equality still tells them apart.
    std::size_t seed = std::hash<std::uint64_t>{}((std::uint64_t{address.index} << 40) ^
                                                  (std::uint64_t{address.voice} << 8) ^
                                                  static_cast<std::uint8_t>(address.kind));
    seed = hash_combine(seed, std::hash<corvane::document::ClipId>{}(address.clip));
    for (const protocol::answer::InstancePathStep& segment : address.path.segments)
    {
        seed = hash_combine(seed, std::hash<corvane::document::InstanceId>{}(segment.instance_id));
        // The + 1 keeps slot 0, hashed as the number 1, apart from a segment without a slot, which
        // adds a plain 0.
        seed = hash_combine(seed,
                            segment.slot ? std::hash<std::uint64_t>{}(std::uint64_t{*segment.slot} + 1) : 0);
    }
    seed = hash_combine(seed, std::hash<corvane::document::ChannelId>{}(address.channel));
    seed = hash_combine(seed, std::hash<corvane::document::StepId>{}(address.step));
    if (!address.meter.empty())
        seed = hash_combine(seed, std::hash<std::string>{}(address.meter));
    return seed;
}

bool same_note_cells(const NoteActivityLanes& a, const NoteActivityLanes& b) noexcept
{
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // Cells {2, 90} and {2, 0} match because neither holds a note; {0, 90} and {1, 90} differ
        // by their onset.
        const bool held = holds_note(a[i]);
        if (held != holds_note(b[i]) || (held && a[i] != b[i]))
            return false;
    }
    return true;
}

NoteActivityLanes without_onsets(NoteActivityLanes lanes) noexcept
{
    // The velocity byte stays: {1, 100} becomes {0, 100}. The lanes came in by value, so the
    // caller's own are untouched.
    for (NoteCell& cell : lanes)
        if (has_onset(cell))
            cell[0] = 0;
    return lanes;
}

} // namespace backend::process_conflation
