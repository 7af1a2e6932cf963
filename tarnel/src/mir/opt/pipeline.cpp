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

namespace
{

// One sweep of every pass in order; the sum of their changes, wrapping like the counts it adds, which
// cannot realistically reach 2^64.
std::uint64_t sweep(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes)
{
    std::uint64_t changes = 0;
    for (const std::unique_ptr<Pass>& pass : passes)
    {
        changes += pass->run(function);
        verify_step(function, pass->name());
    }
    return changes;
}

} // namespace

SweepOutcome optimise_function(MirFunction& function, std::span<const std::unique_ptr<Pass>> passes,
                               std::uint64_t sweep_limit)
{
    SweepOutcome outcome;
    do
    {
        outcome.settled = sweep(function, passes) == 0;
        ++outcome.sweeps;
    } while (!outcome.settled && outcome.sweeps < sweep_limit);
    return outcome;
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
