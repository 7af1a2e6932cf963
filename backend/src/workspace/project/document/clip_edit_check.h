#pragma once
// What the planner checks of a clip edit against the document before it plans it: that what the edit names
// exists and its values fit, with input values normalised, so that what is planned is what will be applied.
// Reads the document and never writes it. State thread.

#include "backend/src/workspace/project/document/clip_edit.h"
#include "backend/src/workspace/project/document/edit_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/value_kind.h"

#include <optional>

namespace backend::workspace::project::document
{

namespace cd = corvane::document;

// The edit to plan for the clip `clip` of `document`: the edit as given, or for SetInputValue the normalised
// one (possibly a ClearInputValue). Refused, in this order, for a missing clip, a core edit of another core
// kind, a child clip the document lacks, then by the edit's kind.
base::Result<ClipEdit, EditError> check_clip_edit(const cd::Document& document, const cd::ClipId& clip,
                                                  ClipEdit edit);

// The value kind of a settable target of `clip`, a clip of `document`; TargetNotFound {target} when the clip
// lacks it (a missing channel, step, parameter, modulator, instance or declaration, or a send step).
base::Result<cd::ValueKind, EditError>
resolve_edit_target(const cd::Document& document, const cd::clip::Clip& clip, const cd::InputPath& target);

// Whether `source` may drive the base of `target`: both resolve, the source is a clip input or a context (a
// modulator is BaseNotAnInput), and their kinds agree (integer and decimal serve each other).
std::optional<EditError> check_input_base(const cd::Document& document, const cd::clip::Clip& clip,
                                          const cd::Source& source, const cd::InputPath& target);

// The SetInputValue to plan for a value of the target's kind: clamped into a core input's, an instance
// input's or an instance context's declaration; an instance input at its default becomes ClearInputValue, so
// that the instance follows the child's default. Parameters pass unchanged (their holders clamp them). The
// target has been resolved: a core input, instance or input it cannot find stops the program.
ClipEdit normalize_input_value(const cd::Document& document, const cd::clip::Clip& clip, cd::InputPath target,
                               cd::ScalarValue value);

} // namespace backend::workspace::project::document
