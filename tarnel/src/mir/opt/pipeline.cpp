// The optimisation pipeline: the recipe of ten passes and its fixpoint loop.

#include "tarnel/src/mir/opt/pipeline.h"

#include "tarnel/src/mir/opt/absorber.h"
#include "tarnel/src/mir/opt/block_merging.h"
#include "tarnel/src/mir/opt/branch_fold.h"
#include "tarnel/src/mir/opt/const_fold.h"
#include "tarnel/src/mir/opt/copy_prop.h"
#include "tarnel/src/mir/opt/dead_code.h"
#include "tarnel/src/mir/opt/dead_param_elim.h"
#include "tarnel/src/mir/opt/identity.h"
#include "tarnel/src/mir/opt/jump_threading.h"
#include "tarnel/src/mir/opt/remove_unreachable_blocks.h"
#include "tarnel/src/mir/verify.h"

#include <limits>
#include <memory>

namespace tarnel::mir::opt
{

std::vector<std::unique_ptr<Pass>> make_passes(SimplifyOptions options)
{
    // Later passes of a sweep see the earlier ones' rewrites: the simplifiers see folded and propagated
    // constants, and dead code, last, sees everything the sweep left unused.
    std::vector<std::unique_ptr<Pass>> passes;
    passes.push_back(std::make_unique<ConstFold>());
    passes.push_back(std::make_unique<CopyProp>());
    passes.push_back(std::make_unique<Identity>(options));
    passes.push_back(std::make_unique<Absorber>(options));
    passes.push_back(std::make_unique<BranchFold>());
    passes.push_back(std::make_unique<DeadParamElim>());
    passes.push_back(std::make_unique<JumpThreading>());
    passes.push_back(std::make_unique<BlockMerging>());
    passes.push_back(std::make_unique<RemoveUnreachableBlocks>());
    passes.push_back(std::make_unique<DeadCode>());
    return passes;
}

SweepOutcome optimise_function(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes,
                               std::uint64_t sweep_limit)
{
    SweepOutcome outcome;
    if (passes.empty())
        return SweepOutcome{1, true};
    // A pass that reports no change left the function as it found it, and passes keep nothing between runs.
    // Once as many passes in a row as the pipeline holds have changed nothing, each of them would meet again
    // the function it left unchanged: the rest of the sweep would change nothing, so the loop stops there,
    // with the function and the sweep count that a whole settling sweep ends with.
    std::size_t unchanged_in_a_row = 0;
    for (;;)
    {
        ++outcome.sweeps;
        for (const std::unique_ptr<Pass>& pass : passes)
        {
            unchanged_in_a_row = pass->run(function) == 0 ? unchanged_in_a_row + 1 : 0;
            verify_step(function, pass->name());
            if (unchanged_in_a_row == passes.size())
            {
                outcome.settled = true;
                return outcome;
            }
        }
        if (outcome.sweeps >= sweep_limit)
            return outcome;
    }
}

std::uint64_t optimise_function(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes)
{
    return optimise_function(function, passes, std::numeric_limits<std::uint64_t>::max()).sweeps;
}

void optimise_module(MirModule& module, SimplifyOptions options)
{
    const std::vector<std::unique_ptr<Pass>> passes = make_passes(options);
    // Functions are independent, so the map's order has no effect on the result. A module's functions never
    // change, and another module may share one: each is optimised as a copy that replaces it here.
    for (auto& [id, function] : module.functions)
    {
        MirFunction optimised = *function;
        optimise_function(optimised, passes);
        function = std::make_shared<const MirFunction>(std::move(optimised));
    }
}

} // namespace tarnel::mir::opt
