#pragma once
// Pasting copied devices into a channel: the checked insertions that put the new steps there in clipboard
// order (whether they fit the chain is the query's `check_paste_chain`, which the preview shares). Reads the
// document only; state thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/document.h"

#include <cstddef>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;

// One checked InsertDevice per step at position + k, in order, or Refused with the check's first refusal.
base::Result<std::vector<workspace::project::document::DocumentEdit>, workspace::project::MutationError>
paste_insert_edits(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel,
                   std::size_t position, std::vector<cd::clip::mixer::Step> pasted);

} // namespace backend::planner
