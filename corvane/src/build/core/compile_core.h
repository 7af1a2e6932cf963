#pragma once
// The one switch over core kinds that compiles a clip's core into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/any_clip_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core
{

// The core compiled into its clip's function by its kind's compiler. Kinds whose compiler is not built yet
// give silence: tail 0.0, stage 0 and the neutral value of every output.
CompiledCore compile_core(const document::clip::core::AnyClipCore& core, tarnel::hir::HirBuilder& builder,
                          CoreCompileContext context, SharedCompileState& shared);

} // namespace corvane::build::core
