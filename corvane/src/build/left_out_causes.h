#pragma once
// The left-out clips that make a clip be left out as well. Control thread.

#include "corvane/src/build/leave_out_reason.h"
#include "corvane/src/document/uuid_id.h"

#include <vector>

namespace corvane::document::clip
{
class Clip;
}

namespace corvane::build
{

// For each instance whose child is left out: the root clips the child's reason lists when it depends on
// left-out clips, else the child itself. Ascending, each once; empty when no child is left out. Asked in
// build order, every child's reason is final first, so the answer names only roots.
std::vector<document::ClipId> left_out_causes(const document::clip::Clip& clip, const LeftOutMap& left_out);

} // namespace corvane::build
