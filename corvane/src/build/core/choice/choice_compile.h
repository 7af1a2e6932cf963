#pragma once
// The choice core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/choice/choice_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::choice
{

using document::clip::core::choice::ChoiceCore;

// The option picked when the choice starts, held under the clip's key until that key is reset, and
// played gated by its head; an option the pick falls outside is clamped to the nearest. A random choice
// with no positive weight plays nothing and is finished from the first block. Every option has its
// instance record and tempo in the context, and every core input of the mode is bound.
CompiledCore compile_core(const ChoiceCore& core, tarnel::hir::HirBuilder& builder,
                          CoreCompileContext context, SharedCompileState& shared);

} // namespace corvane::build::core::choice
