#pragma once
// The timeline core's former program, in which every item bound a value for every instance output of the
// clip: the reference a timeline compiled by the build must match sample for sample. Test thread.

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

namespace corvane_test
{

corvane::build::CompiledCore
reference_timeline_core(const corvane::document::clip::core::timeline::Timeline& core,
                        tarnel::hir::HirBuilder& builder, corvane::build::CoreCompileContext context,
                        corvane::build::SharedCompileState& shared);

} // namespace corvane_test
