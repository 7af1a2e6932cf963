#pragma once
// The clipboard text of devices copied from one mixer channel. Reads the document only; state thread.

#include "backend/src/protocol/answer/query_error.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/uuid_id.h"

#include <span>
#include <string>

namespace backend::query
{

// The listed steps' devices as clipboard text, in channel order, each once however often or in whatever
// order the list names it. Refused, in this order: an empty list (before the clip is looked at), a clip or
// channel that is not there, the first listed step the channel lacks, the first listed send in channel order.
base::Result<std::string, protocol::answer::QueryError>
copy_devices_text(const corvane::document::Document& document, const corvane::document::ClipId& clip_id,
                  const corvane::document::ChannelId& channel_id,
                  std::span<const corvane::document::StepId> steps);

} // namespace backend::query
