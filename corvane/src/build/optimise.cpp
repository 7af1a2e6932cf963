// The optimisation step with its sweep limit.

#include "corvane/src/build/optimise.h"

#include "base/src/log.h"
#include "tarnel/src/mir/opt/pipeline.h"

namespace corvane::build
{

std::uint64_t optimise_function(tarnel::hir::FunctionId id, tarnel::mir::MirFunction& function,
                                std::span<const std::unique_ptr<tarnel::mir::opt::Pass>> passes,
                                const std::unordered_map<tarnel::hir::FunctionId, document::ClipId>& clips)
{
    const tarnel::mir::opt::SweepOutcome outcome =
        tarnel::mir::opt::optimise_function(function, passes, sweep_limit);
    if (outcome.settled)
        return outcome.sweeps;
    auto clip = clips.find(id);
    base::log::warn("corvane::build",
                    "Optimisation stopped at the sweep limit; the function is kept as it stands",
                    {{"function", function.name},
                     {"function_id", id.value},
                     {"clip", clip == clips.end() ? std::string("none") : clip->second.to_string()},
                     {"sweeps", outcome.sweeps}});
    return outcome.sweeps;
}

} // namespace corvane::build
