#pragma once
// The clip-edit check as the planner runs it: a clip edit checked against the document and wrapped for a
// plan, alone or as the last edit of a group after the edits that must come before it. Reads the document
// only; state thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/document/timeline_edit.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"

#include <string>
#include <utility>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;
using workspace::project::MutationError;
using workspace::project::PlannedEdit;

// The edit on `clip` as a document edit, unchecked: for the edits a plan builds from what it just found in
// the document (references to drop, routes to add), which the check has nothing to refuse in.
inline workspace::project::document::DocumentEdit
unchecked_clip_edit(const cd::ClipId& clip, workspace::project::document::ClipEdit::Value edit)
{
    namespace edits = workspace::project::document;
    return edits::DocumentEdit{edits::DocumentEdit::Clip{clip, edits::ClipEdit{std::move(edit)}}};
}

// The checked edit (input values normalised) as the document edit on `clip`, or Refused with the check's
// error.
base::Result<workspace::project::document::DocumentEdit, MutationError>
checked_clip_edit(const cd::Document& document, const cd::ClipId& clip,
                  workspace::project::document::ClipEdit edit);

// The same for a timeline edit, checked as the clip edit that holds it.
base::Result<workspace::project::document::DocumentEdit, MutationError>
checked_timeline_edit(const cd::Document& document, const cd::ClipId& clip,
                      workspace::project::document::TimelineEdit edit);

// A mutation that is one clip edit: the checked edit as PlannedEdit::One, which the applier labels.
base::Result<PlannedEdit, MutationError> planned_clip_edit(const cd::Document& document,
                                                           const cd::ClipId& clip,
                                                           workspace::project::document::ClipEdit edit);

// A mutation's group: `before` (the references the removal drops, then any further edits), then its own
// clip edit through the check. A refused own edit is the answer and the edits before it are dropped.
base::Result<PlannedEdit, MutationError>
planned_group(const cd::Document& document, std::string label,
              std::vector<workspace::project::document::DocumentEdit> before, const cd::ClipId& clip,
              workspace::project::document::ClipEdit own);

} // namespace backend::planner
