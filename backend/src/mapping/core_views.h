#pragma once
// A clip's core as the clip editor shows it: each kind's members, with frame positions the engine can
// address and musical times in beats. State thread; reads the clip and the asset registry.

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/query_error.h"
#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/src/document/clip/core/clip_core_kind.h"
#include "corvane/src/document/uuid_id.h"

namespace backend::mapping
{

// The view's name for the document's kind of core (the two orders differ).
protocol::answer::ClipCoreKind view_core_kind(corvane::document::clip::core::ClipCoreKind kind) noexcept;

// An audio core fails, after one log line, when its asset holds more frames than an unsigned 32-bit
// position reaches or a boundary of its range lies outside those positions; the error names `clip`. An
// asset the registry lacks leaves the shape and content hash absent.
base::Result<protocol::answer::ClipCoreView, protocol::answer::QueryError>
map_core_view(const corvane::document::ClipId& clip, const corvane::document::clip::core::AnyClipCore& core,
              const corvane::document::asset::AssetRegistry& registry);

} // namespace backend::mapping
