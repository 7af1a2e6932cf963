// The standard processors not built yet: each stops with its kind's name when a run reaches it. Whoever builds one removes its stop here in the same commit. Audio thread.

#include "base/src/stop.h"
#include "tarnel/src/std/processors.h"

namespace tarnel::standard
{
namespace
{

[[noreturn]] void not_built(const char* kind) noexcept
{
    base::fatal_stopf("the %s processor is not built yet", kind);
}

} // namespace

run::RunResult event_merge(const run::ProcessorCtx&) noexcept { not_built("EventMerge"); }
run::RunResult latch(data_type::Timing, const run::ProcessorCtx&, run::ProcessorState*) noexcept { not_built("Latch"); }
run::RunResult rms(const run::ProcessorCtx&) noexcept { not_built("Rms"); }
run::RunResult peak(const run::ProcessorCtx&) noexcept { not_built("Peak"); }

} // namespace tarnel::standard
