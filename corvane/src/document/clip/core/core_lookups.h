#pragma once
// The questions a read and the validation ask of every clip's core, answered without building the lists and
// declarations the core's own queries give: the instances it names and the kind of a declared input.
// Control thread.

#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/value_kind.h"

#include <optional>
#include <span>
#include <vector>

namespace corvane::document::clip::core
{

// What `AnyClipCore::named_instances` lists, in its order: a view into the core, or into `scratch` for a
// timeline, whose placed instances are gathered there.
std::span<const InstanceId> named_instances_in(const AnyClipCore& core, std::vector<InstanceId>& scratch);

// The kind of what `AnyClipCore::core_input_spec` declares for `id`, none exactly where it declares nothing.
std::optional<ValueKind> core_input_kind(const AnyClipCore& core, const CoreInputId& id) noexcept;

} // namespace corvane::document::clip::core
