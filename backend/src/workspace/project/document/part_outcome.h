#pragma once
// What the applier of a clip edit, or of an edit of one part of a clip (its inputs, its patch, its mixer, its
// core), answers: the edit refused and handed back whole with the clip untouched, nothing to change, or the
// change record and the inverse built from the state the edit replaced. Plain value; state thread.

#include "backend/src/workspace/project/document/edit_error.h"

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

} // namespace backend::workspace::project::document
