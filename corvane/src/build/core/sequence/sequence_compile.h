#pragma once
// The sequence core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/sequence/sequence_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::sequence
{

using document::clip::core::sequence::SequenceCore;

// The stages that play something, one after another: each next stage started in the block its head
// begins, its body distance the previous stage's tail; outputs fed twice are summed or merged. Every
// stage has its instance record and tempo in the context.
CompiledCore compile_core(const SequenceCore& core, tarnel::hir::HirBuilder& builder,
                          CoreCompileContext context, SharedCompileState& shared);

} // namespace corvane::build::core::sequence
