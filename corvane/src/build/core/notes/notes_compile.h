#pragma once
// The notes core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::notes
{

using document::clip::core::notes::NotesCore;

// The engine's notes operator on the clip's body distance, its bound "bpm" and instance key, playing
// the notes in start order; its four outputs bound, the playhead reported when the build collects
// probes, and the stage: 2 while the operator is active, else 0. The context must bind "bpm".
CompiledCore compile_core(const NotesCore& core, tarnel::hir::HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared);

} // namespace corvane::build::core::notes
