#pragma once
// The edits that stop a mixer channel from being its clip's output: first every route, in any clip, of that
// output from an instance playing the clip, then the removal of the output mark. Reads the document only;
// state thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"

#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;

// The routes are disconnected clip by clip in ascending clip id, so that the plan does not depend on the
// clip map's order; the removal of the mark goes through the clip-edit check, whose refusal is the answer.
base::Result<std::vector<workspace::project::document::DocumentEdit>, workspace::project::MutationError>
plan_output_removal(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel);

} // namespace backend::planner
