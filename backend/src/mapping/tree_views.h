#pragma once
// The project's folder tree of clips as the front end sees it. Control thread.

#include "backend/src/protocol/answer/clip_views.h"
#include "corvane/src/document/tree/clip_tree.h"

namespace backend::mapping
{

// Every folder, nested or not, with its name and entries in order, and the top-level entries in order.
protocol::answer::ClipTreeView map_clip_tree(const corvane::document::tree::ClipTree& tree);

} // namespace backend::mapping
