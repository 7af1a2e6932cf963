#pragma once
// One clip as its editor shows it: its summary and inputs, its core, its modulators, its mixer with every
// device parameter, and its instances. State thread, inside a document update or the document query; reads
// the clip and the asset registry and builds plain records for the answer writers.

#include "backend/src/protocol/answer/clip_views.h"
#include "backend/src/protocol/answer/query_error.h"
#include "base/src/result.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/clip_instance.h"
#include "corvane/src/document/clip/inputs/input.h"
#include "corvane/src/document/clip/resolution.h"
#include "corvane/src/document/uuid_id.h"

namespace backend::mapping
{

// Fails only as its core does (see map_core_view). An order list (inputs, modulators, channels) naming an
// entry its map lacks is a broken clip and stops the program.
base::Result<protocol::answer::ClipView, protocol::answer::QueryError>
map_clip_details(const corvane::document::ClipId& clip_id, const corvane::document::clip::Clip& clip,
                 const corvane::document::asset::AssetRegistry& registry);

// The summary the model resolves, with core inputs keyed by their identifiers again.
protocol::answer::ClipInfoView clip_info_view(const corvane::document::clip::ClipResolution& resolution);

protocol::answer::ClipInputView clip_input_view(const corvane::document::clip::inputs::Input& input);

protocol::answer::InstanceView instance_view(const corvane::document::clip::ClipInstance& instance);

} // namespace backend::mapping
