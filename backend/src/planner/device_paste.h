#pragma once
// Pasting copied devices into a channel: whether the new steps fit the channel's chain of types at the
// insertion position, and the checked insertions that put them there in clipboard order. Reads the document
// only; state thread.

#include "backend/src/mutation/mutation_error.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/document.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;

// The first problem of the chain with the new steps inserted at `position` (the end when past it) that the
// channel did not already have; none when the paste fits. A device behind one that already fails is not
// examined.
std::optional<cd::clip::mixer::ChannelTypeError>
check_paste_chain(const cd::clip::mixer::MixerChannel& channel, std::size_t position,
                  std::span<const cd::clip::mixer::Step> pasted);

// One checked InsertDevice per step at position + k, in order, or Refused with the check's first refusal.
base::Result<std::vector<workspace::project::document::DocumentEdit>, mutation::MutationError>
paste_insert_edits(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel,
                   std::size_t position, std::vector<cd::clip::mixer::Step> pasted);

} // namespace backend::planner
