#pragma once
// Why a request to an open project failed, with the text the front end shows. Plain value; state thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "corvane/src/document/storage/errors.h"

#include <string>
#include <variant>

namespace backend::workspace::project
{

struct ProjectError
{
    struct Save
    {
        corvane::document::storage::DocumentSaveError error;
        friend bool operator==(const Save&, const Save&) = default;
    };
    struct NothingToUndo
    {
        friend bool operator==(const NothingToUndo&, const NothingToUndo&) = default;
    };
    struct Undo
    {
        document::EditError error;
        friend bool operator==(const Undo&, const Undo&) = default;
    };
    struct NothingToRedo
    {
        friend bool operator==(const NothingToRedo&, const NothingToRedo&) = default;
    };
    struct Redo
    {
        document::EditError error;
        friend bool operator==(const Redo&, const Redo&) = default;
    };
    struct Edit
    {
        document::EditError error;
        friend bool operator==(const Edit&, const Edit&) = default;
    };
    // A transaction element the planner refused.
    struct Refused
    {
        workspace::project::MutationError error;
        friend bool operator==(const Refused&, const Refused&) = default;
    };

    std::variant<Save, NothingToUndo, Undo, NothingToRedo, Redo, Edit, Refused> value;

    // "Failed to save project: …", "There is nothing to undo", "Failed to undo: …", "There is nothing to
    // redo", "Failed to redo: …", "Failed to edit document: …", and a refusal's own text.
    std::string message() const;

    friend bool operator==(const ProjectError&, const ProjectError&) = default;
};

} // namespace backend::workspace::project
