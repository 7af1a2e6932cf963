#pragma once
// Moving a device and the steps after it from a child clip's output channel to the front of the one parent
// channel that output feeds, refused whenever the move would change what is heard. Reads the document only;
// state thread.

#include "backend/src/workspace/project/document/document_edit.h"
#include "backend/src/workspace/project/move_to_parent_refusal.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "base/src/result.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/clip/mixer/channel_source.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/text_id.h"
#include "corvane/src/document/uuid_id.h"

#include <vector>

namespace backend::planner
{

using workspace::project::MoveToParentRefusal;
using workspace::project::MoveToParentRefusalKind;

namespace cd = corvane::document;

// The clip whose channel a child clip's output feeds. The record is the document's.
struct ParentRouting
{
    cd::ClipId id;
    const cd::clip::Clip* clip = nullptr;
    cd::ChannelId channel;
};

// Whether `source`, a channel connection of `parent`, is output `output` of an instance that `parent` holds
// and that plays `child`.
bool routes_child_output(const cd::clip::Clip& parent, const cd::clip::mixer::ChannelSource& source,
                         const cd::ClipId& child, const cd::OutputId& output);

// The one channel, in any clip (`child` included), that output `output` of `child` feeds through an instance;
// NotRouted, RoutedToSeveralChannels (two routes differing in clip or channel), then RoutedIntoItself.
// Clips are looked at in ascending id.
base::Result<ParentRouting, MoveToParentRefusal>
find_parent_routing(const cd::Document& document, const cd::ClipId& child, const cd::OutputId& output);

// The edits that move step `step` and every step after it from `channel` of `clip` to the front of the parent
// channel its output feeds: the removals on the child, the parent channel retyped to the type that reached
// `step` when that differs, the moved steps inserted unchanged at 0, 1, …, and a to-stereo device under
// `to_stereo` after them when mono reaches a stereo channel. Refused with UnknownClip, UnknownChannel,
// UnknownStep, MoveToParent with the first failing reason, UnknownInstance for a route from an instance the
// parent lacks, or the check's first refusal of an edit. A route into a channel the parent lacks (a file can
// hold one) is UnknownChannel of that channel.
base::Result<std::vector<workspace::project::document::DocumentEdit>, workspace::project::MutationError>
plan_move_to_parent(const cd::Document& document, const cd::ClipId& clip, const cd::ChannelId& channel,
                    const cd::StepId& step, const cd::StepId& to_stereo);

} // namespace backend::planner
