#pragma once
// The look-ups every planning arm shares: a clip and a channel of the document, refused by the id the
// mutation named, and the request's input paths and channel sources in the document's form. Read only; state
// thread (the conversions alone also on the command dispatch's thread).

#include "backend/src/protocol/request/input_paths.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/channel.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/input_path.h"

#include <optional>
#include <vector>

namespace backend::planner
{

namespace cd = corvane::document;
using workspace::project::MutationError;

// The clip, or UnknownClip {clip}. Never null.
base::Result<const cd::clip::Clip*, MutationError> find_clip(const cd::Document& document,
                                                             const cd::ClipId& clip);

// The channel's record, or UnknownClip {clip}, then UnknownChannel {channel}. Never null.
base::Result<const cd::clip::mixer::MixerChannel*, MutationError>
find_channel(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel);

// The document's clip ids in ascending order: the order a plan walks every clip in, so that it does not
// depend on the clip map's.
std::vector<cd::ClipId> clip_ids_ascending(const cd::Document& document);

// None when a name is longer than the document's id holds (47 bytes for a core input, 31 for a device or
// modulator parameter); the arms then refuse with UnaddressableId. Instance paths always convert.
std::optional<cd::InputPath> planner_resolve_input_path(const protocol::request::InputPath& path) noexcept;

// None when the output's name is longer than 47 bytes.
std::optional<cd::clip::mixer::ChannelSource>
planner_resolve_channel_source(const protocol::request::ChannelSource& source) noexcept;

// The same, refused with UnaddressableId.
base::Result<cd::InputPath, MutationError> resolved_input_path(const protocol::request::InputPath& path);
base::Result<cd::clip::mixer::ChannelSource, MutationError>
resolved_channel_source(const protocol::request::ChannelSource& source);

} // namespace backend::planner
