#pragma once
// The timeline compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/timeline/timeline.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::timeline
{

using document::clip::core::timeline::Timeline;

// The timeline's own head in samples, its clock on the body distance, that head and the bound "bpm",
// and one gated call per item in position order with the item's body distance from the clock; a later
// item wins an instance output both feed. The clock's playhead is reported when the build collects
// probes. The context must bind "bpm", hold every item's record and route every instance output from an
// item.
CompiledCore compile_core(const Timeline& core, tarnel::hir::HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared);

} // namespace corvane::build::core::timeline
