#pragma once
// What the applier of a clip edit, or of an edit of one part of a clip (its inputs, its patch, its mixer, its
// core), answers: the edit refused and handed back whole with the clip untouched, nothing to change, or the
// change record and the inverse built from the state the edit replaced; and the trait through which a part's
// edit plugs into the clip edit. Plain values; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"

#include <optional>
#include <utility>
#include <variant>

namespace backend::workspace::project::document
{

template <class Edit, class Change> struct PartOutcome
{
    struct Applied
    {
        Change change;
        Edit inverse;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    struct Unchanged
    {
        friend bool operator==(const Unchanged&, const Unchanged&) = default;
    };
    struct Refused
    {
        Edit edit;
        EditError error;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Applied, Unchanged, Refused> value;

    static PartOutcome applied(Change change, Edit inverse)
    {
        return {Applied{std::move(change), std::move(inverse)}};
    }
    static PartOutcome unchanged() { return {Unchanged{}}; }
    static PartOutcome refused(Edit edit, EditError error)
    {
        return {Refused{std::move(edit), std::move(error)}};
    }

    friend bool operator==(const PartOutcome&, const PartOutcome&) = default;
};

// What ClipEdit::apply needs of the edit of a part, specialised beside that part's applier:
//     static constexpr bool is_part = true;
//     using Change = …;  // the record the applier answers beside the inverse
//     // The core kind the edit applies to; none for a part every clip has.
//     static constexpr std::optional<cd::clip::core::ClipCoreKind> core_kind = …;
//     static PartOutcome<Edit, Change> apply(cd::clip::Clip& clip, Edit edit);
// The part's edit and change then join ClipEdit::Value and ClipChange::Value.
template <class Edit> struct PartEditTraits
{
    static constexpr bool is_part = false;
};

template <class Edit>
concept PartEdit = PartEditTraits<Edit>::is_part;

// WrongClipKind {clip, expected, actual} when `Part` edits a core of another kind than `clip`'s; none for an
// edit of that kind or of a part every clip has. The applier and the planner's check both ask it.
template <PartEdit Part>
std::optional<EditError> wrong_core_kind(const cd::clip::Clip& clip, const cd::ClipId& id)
{
    constexpr std::optional<cd::clip::core::ClipCoreKind> expected = PartEditTraits<Part>::core_kind;
    if constexpr (expected.has_value())
    {
        const cd::clip::core::ClipCoreKind actual = cd::clip::core::kind_of(clip.core);
        if (actual != *expected)
            return EditError(EditErrorKind::wrong_clip_kind, EditError::WrongKind{id, *expected, actual});
    }
    return std::nullopt;
}

} // namespace backend::workspace::project::document
