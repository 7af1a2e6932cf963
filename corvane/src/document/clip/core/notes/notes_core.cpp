// The notes core's body length and the tempo input it shares with the timeline.

#include "corvane/src/document/clip/core/notes/notes_core.h"

#include <utility>

namespace corvane::document::clip::core::notes
{

// Keeps the body length from ever being negative: both the factory and the setter test the ticks
// before storing anything, and zero is accepted. Notes aren't checked here, neither their
// positions nor their lengths.
base::Result<NotesCore, NegativeBodyLength> NotesCore::create(Beats body_length,
                                                              std::unordered_map<NoteId, Note> notes)
{
    if (body_length.ticks < 0)
        return base::fail(NegativeBodyLength{body_length});
    return NotesCore(body_length, std::move(notes));
}

base::Result<Beats, NegativeBodyLength> NotesCore::set_body_length(Beats length)
{
    if (length.ticks < 0)
        return base::fail(NegativeBodyLength{length});
    // Stores the new length and returns the old one in one step, which gives the caller what it
    // needs to undo the edit.
    return std::exchange(body_length_, length);
}

std::optional<Note> NotesCore::take_note(const NoteId& id)
{
    auto found = notes_.find(id);
    if (found == notes_.end())
        return std::nullopt;
    // Copied out before the erase, which would leave `found` dangling.
    Note note = found->second;
    notes_.erase(found);
    return note;
}

io::CoreInputSpec tempo_input_spec()
{
    return io::CoreInputSpec{io::NumberInput("BPM", 120.0f)
                                 .with_range(20.0f, 999.0f)
                                 .with_drag(1.0f, 2.0f)
                                 .modulated_from_span(30.0f)};
}

} // namespace corvane::document::clip::core::notes
