#pragma once
// The contexts the document and its instances set for the clips they play, each with the input view and the
// input definition through which the front end edits such a value. Control thread.

#include "backend/src/protocol/answer/query_answer.h"
#include "corvane/src/document/clip/context/context_kind.h"
#include "corvane/src/document/clip/io/core_input_spec.h"

#include <vector>

namespace backend::mapping
{

// The entry of one context from its declaration, checked and resolved by the model. A context's value is a
// decimal with both ends declared; any other declaration is a broken table and stops the program.
protocol::answer::ContextView context_view(corvane::document::clip::context::ContextKind context,
                                           const corvane::document::clip::io::CoreInputSpec& declaration);

// One entry per context kind, in their order: the tempo, whatever the project holds. Its default is the
// declaration's, not a project's tempo: the view describes the range a context value may take.
std::vector<protocol::answer::ContextView> context_views();

} // namespace backend::mapping
