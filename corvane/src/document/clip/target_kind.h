#pragma once
// The kind alone of a modulation target, for walks that ask it of many targets. Control thread.

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/input_path.h"
#include "corvane/src/document/value_kind.h"

#include <optional>

namespace corvane::document::clip
{

// The kind of what `describe_input_target` describes, none exactly where it gives none; it builds no labels
// or ranges. Only an instance input's target consults `clips`, for the clip the instance plays.
std::optional<ValueKind> target_kind(const ClipMap& clips, const Clip& clip, const InputPath& target);

} // namespace corvane::document::clip
