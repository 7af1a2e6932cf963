#pragma once
// The name the user knows an input by, for a value or modulation target of one clip: what the clip's core,
// the clip an instance plays, a device or a modulator declares for it. Reads the document only; state thread.

#include "backend/src/protocol/answer/query_error.h"
#include "backend/src/protocol/request/input_paths.h"
#include "base/src/result.h"
#include "corvane/src/document/document.h"

#include <optional>
#include <string>

namespace backend::query
{

// The target's display name; none where the target has no name of its own (a modulator's parameters). A
// target that names nothing in the clip is refused, each kind's look-ups checked in order; a requested name
// longer than any identifier of its kind names nothing, and neither the core nor the device is asked.
base::Result<std::optional<std::string>, protocol::answer::QueryError>
name_of_input_path(const corvane::document::Document& document, const corvane::document::ClipId& clip_id,
                   const corvane::document::clip::Clip& clip, const protocol::request::InputPath& target);

} // namespace backend::query
