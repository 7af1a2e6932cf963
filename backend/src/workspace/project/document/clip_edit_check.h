#pragma once
// What the planner checks of a clip edit against the document before it plans it. Reads the document and
// never writes it. State thread.

#include "backend/src/workspace/project/document/edit_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/value_kind.h"

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

// The value kind of a settable target of `clip`, a clip of `document`; TargetNotFound {target} when the clip
// lacks it (a missing channel, step, parameter, modulator, instance or declaration, or a send step).
base::Result<cd::ValueKind, EditError>
resolve_edit_target(const cd::Document& document, const cd::clip::Clip& clip, const cd::InputPath& target);

} // namespace backend::workspace::project::document
