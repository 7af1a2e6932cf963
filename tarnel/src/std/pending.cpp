// The kernel entry points and standard processors not built yet: each stops with its kind's name when a run
// reaches it. Whoever builds one removes its stop here in the same commit. Audio thread.

#include "base/src/stop.h"
#include "tarnel/src/std/kernels.h"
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

void All::process(run::ProcessorCtx&) noexcept { not_built("All"); }
void Any::process(run::ProcessorCtx&) noexcept { not_built("Any"); }
void None::process(run::ProcessorCtx&) noexcept { not_built("None"); }
void Not::process(run::ProcessorCtx&) noexcept { not_built("Not"); }
void Equal::process(run::ProcessorCtx&) noexcept { not_built("Equal"); }
void NotEqual::process(run::ProcessorCtx&) noexcept { not_built("NotEqual"); }
void LessThan::process(run::ProcessorCtx&) noexcept { not_built("LessThan"); }
void LessOrEqual::process(run::ProcessorCtx&) noexcept { not_built("LessOrEqual"); }
void GreaterThan::process(run::ProcessorCtx&) noexcept { not_built("GreaterThan"); }
void GreaterOrEqual::process(run::ProcessorCtx&) noexcept { not_built("GreaterOrEqual"); }

run::RunResult event_merge(const run::ProcessorCtx&) noexcept { not_built("EventMerge"); }
run::RunResult latch(data_type::Timing, const run::ProcessorCtx&, run::ProcessorState*) noexcept { not_built("Latch"); }
run::RunResult rms(const run::ProcessorCtx&) noexcept { not_built("Rms"); }
run::RunResult peak(const run::ProcessorCtx&) noexcept { not_built("Peak"); }

} // namespace tarnel::standard
