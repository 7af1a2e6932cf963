// The notes edits: the checks of each kind, then the writes that assume them.

#include "backend/src/workspace/project/document/notes_edit.h"

#include "backend/src/workspace/project/document/messages.h"
#include "base/src/stop.h"

#include <utility>

namespace backend::workspace::project::document
{

namespace
{

using cd::clip::Clip;
using cd::clip::core::notes::Note;
using cd::clip::core::notes::NotesCore;
using K = EditErrorKind;

// A template so that one body serves a const clip for the checks and a mutable one for the writes;
// the returned reference is const exactly when the clip is.
template <class C> auto& notes_core_of(C& clip)
{
    auto* core = std::get_if<NotesCore>(&clip.core.value());
    base::check(core != nullptr, messages::clip_not_notes);
    return *core;
}

// Change and inverse share one variant type, so their order matters and the compiler won't notice
// a swap.
NotesEditOutcome notes_applied(NotesEdit::Value change, NotesEdit::Value inverse)
{
    return NotesEditOutcome::applied(NotesChange{std::move(change)}, NotesEdit{std::move(inverse)});
}

// Insertion is the reverse of the general case below: a note already held under this id is the
// refusal.
std::optional<EditError> notes_check(const NotesCore& core, const NotesEdit::Insert& edit)
{
    if (!core.notes().contains(edit.note))
        return std::nullopt;
    return EditError(K::note_already_exists, edit.note);
}

// Depends on the edit alone, so the core is unused. Zero ticks are allowed; -1 is refused.
std::optional<EditError> notes_check(const NotesCore&, const NotesEdit::SetBodyLength& edit)
{
    if (edit.length.ticks >= 0)
        return std::nullopt;
    return EditError(K::negative_body_length, cd::clip::core::timeline::NegativeBodyLength{edit.length});
}

// Every other kind names a note the core holds.
template <class Kind> std::optional<EditError> notes_check(const NotesCore& core, const Kind& edit)
{
    // Overload resolution prefers the plain functions above, so `Insert` and `SetBodyLength` do
    // not reach this template.
    if (core.notes().contains(edit.note))
        return std::nullopt;
    return EditError(K::note_not_found, edit.note);
}

// Gives access for changing the note in place; the check must have found the id before.
Note& checked_note(NotesCore& core, const cd::clip::core::notes::NoteId& id)
{
    auto held = core.notes().find(id);
    base::check(held != core.notes().end(), messages::note_checked);
    return held->second;
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::Insert edit)
{
    // Would overwrite a note already held under the id, and the `Remove` inverse could not bring
    // that one back. The check for a free id must therefore run first.
    core.notes().insert_or_assign(edit.note, Note{edit.start, edit.length, edit.pitch, edit.velocity});
    const auto note = edit.note;
    return notes_applied(std::move(edit), NotesEdit::Remove{note});
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::Remove edit)
{
    // Takes the note out and returns it, as its four values are needed to build the inverse
    // insertion.
    std::optional<Note> removed = core.take_note(edit.note);
    base::check(removed.has_value(), messages::note_checked);
    return notes_applied(edit, NotesEdit::Insert{edit.note, removed->start_beats, removed->length_beats,
                                                 removed->pitch, removed->velocity});
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::Move edit)
{
    Note& note = checked_note(core, edit.note);
    // Both values must match for `unchanged`. A new start at the same pitch still writes both, and
    // the inverse holds both old values.
    if (note.start_beats == edit.start && note.pitch == edit.pitch)
        return NotesEditOutcome::unchanged();
    NotesEdit::Move inverse{edit.note, std::exchange(note.start_beats, edit.start),
                            std::exchange(note.pitch, edit.pitch)};
    return notes_applied(edit, inverse);
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::Resize edit)
{
    Note& note = checked_note(core, edit.note);
    if (note.length_beats == edit.length)
        return NotesEditOutcome::unchanged();
    // The exchange stores the new length and leaves the old one in the inverse.
    NotesEdit::Resize inverse{edit.note, std::exchange(note.length_beats, edit.length)};
    return notes_applied(edit, inverse);
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::SetVelocity edit)
{
    Note& note = checked_note(core, edit.note);
    // Compared before writing: a -0.0 that equals the 0.0 set stays as it was.
    if (note.velocity == edit.velocity)
        return NotesEditOutcome::unchanged();
    NotesEdit::SetVelocity inverse{edit.note, std::exchange(note.velocity, edit.velocity)};
    return notes_applied(edit, inverse);
}

NotesEditOutcome notes_write(NotesCore& core, NotesEdit::SetBodyLength edit)
{
    if (core.body_length() == edit.length)
        return NotesEditOutcome::unchanged();
    // The setter can itself refuse a length, so this write has a refusal path of its own, unlike
    // the others, and reports it with the same error kind as the check.
    auto before = core.set_body_length(edit.length);
    if (!before.ok())
    {
        EditError refusal(K::negative_body_length, before.error());
        return NotesEditOutcome::refused(NotesEdit{edit}, std::move(refusal));
    }
    return notes_applied(edit, NotesEdit::SetBodyLength{*before});
}

} // namespace

NotesEditOutcome apply_notes_edit(Clip& clip, NotesEdit edit)
{
    // The check takes the edit by const reference, so it is still whole when it moves into the
    // refusal.
    if (std::optional<EditError> refusal = notes_edit_refusal(clip, edit))
        return NotesEditOutcome::refused(std::move(edit), std::move(*refusal));
    return apply_checked_notes_edit(clip, std::move(edit));
}

// Changes nothing, so a caller can ask in advance whether an edit would be refused. A clip with
// another kind of core stops the program instead of giving a refusal.
std::optional<EditError> notes_edit_refusal(const Clip& clip, const NotesEdit& edit)
{
    const NotesCore& core = notes_core_of(clip);
    return std::visit([&](const auto& kind) { return notes_check(core, kind); }, edit.value);
}

// Call it after `notes_edit_refusal` gave none for the same clip state. Otherwise an edit of a
// missing note stops the program at `note_checked`.
NotesEditOutcome apply_checked_notes_edit(Clip& clip, NotesEdit edit)
{
    NotesCore& core = notes_core_of(clip);
    return std::visit([&](auto& kind) { return notes_write(core, std::move(kind)); }, edit.value);
}

} // namespace backend::workspace::project::document
