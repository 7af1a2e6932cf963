// Reaching the runner's host from a processor. Audio thread.

#include "corvane/src/ops/run_host.h"

#include "base/src/stop.h"
#include "corvane/src/ops/messages.h"

namespace corvane::ops
{

RunHost& run_host(tarnel::run::RunContext& context) noexcept
{
    if (context.host == nullptr) [[unlikely]]
        base::fatal_stop(messages::no_run_host);
    return *static_cast<RunHost*>(context.host);
}

} // namespace corvane::ops
