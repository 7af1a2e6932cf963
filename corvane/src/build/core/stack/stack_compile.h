#pragma once
// The stack core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/stack/stack_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::stack
{

using document::clip::core::stack::StackCore;

// Every layer gated and called while its latched enabled input holds and it has not finished, a later
// layer winning an output two feed; the tail and stage are the largest of the layers'. Every layer has
// its instance record and its core input in the context.
CompiledCore compile_core(const StackCore& core, tarnel::hir::HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared);

} // namespace corvane::build::core::stack
