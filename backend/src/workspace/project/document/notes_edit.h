#pragma once
// The edits of a notes clip's notes and body length, the record of what an applied one changed, and the
// applier. The applier stores the values it is given: the planner has refused what the model cannot hold.
// Plain values; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/document/part_outcome.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/timeline/beats.h"

#include <optional>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

struct NotesEdit
{
    struct Insert
    {
        cd::clip::core::notes::NoteId note;
        cd::clip::core::timeline::Beats start;
        cd::clip::core::timeline::Beats length;
        float pitch = 0.0f;
        float velocity = 0.0f;
        friend bool operator==(const Insert&, const Insert&) = default;
    };
    struct Remove
    {
        cd::clip::core::notes::NoteId note;
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    struct Move
    {
        cd::clip::core::notes::NoteId note;
        cd::clip::core::timeline::Beats start;
        float pitch = 0.0f;
        friend bool operator==(const Move&, const Move&) = default;
    };
    struct Resize
    {
        cd::clip::core::notes::NoteId note;
        cd::clip::core::timeline::Beats length;
        friend bool operator==(const Resize&, const Resize&) = default;
    };
    struct SetVelocity
    {
        cd::clip::core::notes::NoteId note;
        float velocity = 0.0f;
        friend bool operator==(const SetVelocity&, const SetVelocity&) = default;
    };
    struct SetBodyLength
    {
        cd::clip::core::timeline::Beats length;
        friend bool operator==(const SetBodyLength&, const SetBodyLength&) = default;
    };

    // In the order of the undo labels.
    using Value = std::variant<Insert, Remove, Move, Resize, SetVelocity, SetBodyLength>;

    Value value;

    friend bool operator==(const NotesEdit&, const NotesEdit&) = default;
};

// The edit as applied.
struct NotesChange
{
    NotesEdit::Value value;

    friend bool operator==(const NotesChange&, const NotesChange&) = default;
};

using NotesEditOutcome = PartOutcome<NotesEdit, NotesChange>;

// A value equal to the one held (floating-point equality for pitch and velocity) changes nothing and is not
// written. A clip of another core kind stops.
NotesEditOutcome apply_notes_edit(cd::clip::Clip& clip, NotesEdit edit);

// Why the edit cannot apply to the clip's notes as they stand; none when it can.
std::optional<EditError> notes_edit_refusal(const cd::clip::Clip& clip, const NotesEdit& edit);

// The writes of an edit that has passed `notes_edit_refusal`; an edit that would not have passed stops.
NotesEditOutcome apply_checked_notes_edit(cd::clip::Clip& clip, NotesEdit edit);

template <> struct PartEditTraits<NotesEdit>
{
    static constexpr bool is_part = true;
    using Change = NotesChange;
    static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind =
        cd::clip::core::ClipCoreKind::notes;
    static NotesEditOutcome apply(cd::clip::Clip& clip, NotesEdit edit)
    {
        return apply_notes_edit(clip, std::move(edit));
    }
};

} // namespace backend::workspace::project::document
