#pragma once
// How the front end shows and edits one input value (a clip or core input, a context), from the model's
// resolved declaration. Control thread.

#include "backend/src/protocol/answer/value_views.h"
#include "corvane/src/document/clip/modulation/resolved_input.h"

namespace backend::mapping
{

// Bounds as the declaration gives them; a drag (linear) only where a decimal declaration has one; a
// modulation only where the declaration offers a depth, shown plain and dragged as the value is.
protocol::answer::InputParamView
input_param_view(const corvane::document::clip::modulation::ResolvedInput& input);

} // namespace backend::mapping
