// Dead parameter elimination: plan every removal from one use scan, then shrink edges and parameter lists.

#include "tarnel/src/mir/opt/dead_param_elim.h"

#include "tarnel/src/mir/opt/uses.h"

namespace tarnel::mir::opt
{
namespace
{

// The dead parameters of each block, ascending, and where each block's edges lose arguments: every edge into
// a block reads that block's one list instead of a copy of its own.
struct Work
{
    std::vector<std::pair<EdgeKind, const std::vector<std::size_t>*>> edge_removals;
    std::vector<std::size_t> own_removals;
};

} // namespace

std::uint64_t DeadParamElim::run(MirFunction& function) const
{
    const PredecessorMap predecessors = predecessor_map(function.blocks);
    const UseCounts uses(function);
    std::vector<Work> work(function.blocks.size());
    std::uint64_t removed = 0;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        const std::optional<Block>& block = function.blocks[b];
        const BlockId id(static_cast<BlockId::rep>(b));
        if (!block || id == function.entry || block->params.empty())
            continue;
        std::vector<std::size_t> dead;
        for (std::size_t p = 0; p < block->params.size(); ++p)
            if (!uses.is_used(block->params[p]))
                dead.push_back(p);
        if (dead.empty())
            continue;
        removed += dead.size();
        // `work` is never resized, so the list stays where the edges point.
        work[b].own_removals = std::move(dead);
        for (const Edge& edge : predecessors.of(id))
            work[edge.predecessor.index()].edge_removals.emplace_back(edge.kind, &work[b].own_removals);
    }
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        std::optional<Block>& block = function.blocks[b];
        if (!block)
            continue;
        for (const auto& [kind, positions] : work[b].edge_removals)
            remove_ascending_positions(edge_args_mut(block->terminator, kind), *positions);
        remove_ascending_positions(block->params, work[b].own_removals);
    }
    return removed;
}

} // namespace tarnel::mir::opt
