// The active-notes walk over a note activity meter reading.

#include "corvane/src/ops/note_activity.h"

#include "base/src/stop.h"

#include <utility>

namespace corvane::ops
{

// Walks one meter reading and yields its non-silent slots one per call. The pitch range is used up
// first, then the further list, and both look pitches up through the same bounds-checked helper.
// The walk holds its own copy of the reading, and its progress lives in range_ and further_at_
// between calls.
NoteActivityRange::NoteActivityRange(const NoteActivityReading& reading, std::optional<NotePitchRange> range,
                                     std::vector<std::optional<std::uint8_t>> further)
    : reading_(reading), range_(range), further_(std::move(further))
{
}

std::optional<ActiveNote> NoteActivityRange::active_at(std::uint8_t pitch) const
{
    if (pitch >= reading_.size())
        base::fatal_stopf("index out of bounds: the len is %zu but the index is %u", reading_.size(),
                          static_cast<unsigned>(pitch));
    const auto& [state, velocity] = reading_[pitch];
    if (state == note_slot_silent)
        return std::nullopt;
    return ActiveNote{pitch, state, static_cast<float>(velocity) / 127.0f};
}

std::optional<ActiveNote> NoteActivityRange::next()
{
    while (range_ && !range_->exhausted)
    {
        // A reversed range, such as 60 to 50, ends here without reading a slot.
        if (range_->first > range_->last)
        {
            range_->exhausted = true;
            break;
        }
        // The cursor moves on before the slot is read, so a returned note is not visited again by
        // the next call. At the last pitch the flag is set instead: 60 to 61 reads 60, then 61,
        // then ends.
        const std::uint8_t pitch = range_->first;
        if (pitch < range_->last)
            ++range_->first;
        else
            range_->exhausted = true;
        if (std::optional<ActiveNote> note = active_at(pitch))
            return note;
    }
    while (further_at_ < further_.size())
    {
        // The index advances even for an absent entry, so the continue below cannot loop on it.
        const std::optional<std::uint8_t> pitch = further_[further_at_++];
        if (!pitch)
            continue;
        if (std::optional<ActiveNote> note = active_at(*pitch))
            return note;
    }
    return std::nullopt;
}

NoteActivityRange note_activity_range(const NoteActivityReading& reading, std::optional<NotePitchRange> range,
                                      std::vector<std::optional<std::uint8_t>> further)
{
    return NoteActivityRange(reading, range, std::move(further));
}

} // namespace corvane::ops
