#pragma once
// The audio core compiled into its clip's function. Build thread.

#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/clip/core/audio/audio_core.h"

namespace tarnel::hir
{
class HirBuilder;
}

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core::audio
{

using document::clip::core::audio::AudioCore;

// The engine's audio operator on the clip's body distance, its four outputs bound, the playhead
// reported when the build collects probes, and the stage: 2 while the operator is active, else 0.
// The asset must be in the context's registry.
CompiledCore compile_core(const AudioCore& core, tarnel::hir::HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared);

} // namespace corvane::build::core::audio
