// Dead parameter elimination: plan every removal from one use scan, then shrink edges and parameter lists.

#include "tarnel/src/mir/opt/dead_param_elim.h"

#include "tarnel/src/mir/opt/uses.h"

namespace tarnel::mir::opt
{
namespace
{

struct Work
{
    std::vector<std::pair<EdgeKind, std::vector<std::size_t>>> edge_removals;
    std::vector<std::size_t> own_removals;
};

} // namespace

void remove_edge_args(Terminator& terminator,
                      const std::vector<std::pair<EdgeKind, std::vector<std::size_t>>>& edges)
{
    for (const auto& [kind, positions] : edges)
        remove_positions(edge_args_mut(terminator, kind), positions);
}

void remove_block_params(Block& block, const std::vector<std::size_t>& positions)
{
    remove_positions(block.params, positions);
}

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
        for (const Edge& edge : predecessors.of(id))
            work[edge.predecessor.index()].edge_removals.emplace_back(edge.kind, dead);
        removed += dead.size();
        work[b].own_removals = std::move(dead);
    }
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        std::optional<Block>& block = function.blocks[b];
        if (!block)
            continue;
        remove_edge_args(block->terminator, work[b].edge_removals);
        if (!work[b].own_removals.empty())
            remove_block_params(*block, work[b].own_removals);
    }
    return removed;
}

} // namespace tarnel::mir::opt
