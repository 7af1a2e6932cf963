// Block merging: choose disjoint (predecessor, successor) pairs, take the successors out of their slots,
// then glue each onto its predecessor.

#include "tarnel/src/mir/opt/block_merging.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/messages.h"
#include "tarnel/src/mir/opt/edges.h"
#include "tarnel/src/mir/opt/messages.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

struct Pair
{
    BlockId predecessor;
    BlockId successor;
};

// Pairs in ascending predecessor order, each block in at most one of them.
std::vector<Pair> select_pairs(const MirFunction& function)
{
    const PredecessorMap predecessors = predecessor_map(function.blocks);
    std::unordered_set<BlockId> claimed;
    std::vector<Pair> selected;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        const std::optional<Block>& block = function.blocks[b];
        const Jump* jump = block ? block->terminator.as<Jump>() : nullptr;
        if (!jump)
            continue;
        const Pair pair{BlockId(static_cast<BlockId::rep>(b)), jump->target};
        if (pair.successor == pair.predecessor || pair.successor == function.entry)
            continue;
        if (predecessors.of(pair.successor).size() != 1)
            continue;
        // Of a chain A -> B -> C only (A, B) merges in this run; (B, C) waits for the next.
        if (claimed.contains(pair.predecessor) || claimed.contains(pair.successor))
            continue;
        claimed.insert(pair.predecessor);
        claimed.insert(pair.successor);
        selected.push_back(pair);
    }
    return selected;
}

Block take_out(MirFunction& function, BlockId id)
{
    if (id == function.entry)
        base::fatal_stopf(mir::messages::cannot_remove_entry, id.value);
    base::check(id.index() < function.blocks.size() && function.blocks[id.index()].has_value(),
                messages::alive);
    Block block = std::move(*function.blocks[id.index()]);
    function.blocks[id.index()].reset();
    return block;
}

void merge_into(Block& predecessor, Block successor)
{
    Jump* jump = predecessor.terminator.as<Jump>();
    base::check(jump != nullptr, messages::filtered_to_jump);
    std::vector<Operand> args = std::move(jump->args);
    const std::size_t copies = std::min(successor.params.size(), args.size());
    const std::size_t needed = predecessor.instructions.size() + copies + successor.instructions.size();
    // Grown once, with room to spare for the next merge into the same block, rather than step by step.
    if (needed > predecessor.instructions.capacity())
        predecessor.instructions.reserve(std::max(needed, 2 * predecessor.instructions.capacity()));
    // Arguments beyond the parameters have nowhere to go and are dropped.
    for (std::size_t i = 0; i < successor.params.size() && i < args.size(); ++i)
        predecessor.instructions.emplace_back(Copy{std::move(args[i]), successor.params[i]});
    for (Instruction& instruction : successor.instructions)
        predecessor.instructions.push_back(std::move(instruction));
    predecessor.terminator = std::move(successor.terminator);
}

} // namespace

std::uint64_t BlockMerging::run(MirFunction& function) const
{
    const std::vector<Pair> pairs = select_pairs(function);
    if (pairs.empty())
        return 0;
    std::unordered_map<BlockId, Block> taken;
    for (const Pair& pair : pairs)
        taken.emplace(pair.predecessor, take_out(function, pair.successor));
    for (const Pair& pair : pairs)
    {
        auto found = taken.find(pair.predecessor);
        base::check(found != taken.end(), messages::taken_above);
        Block* predecessor = function.block(pair.predecessor);
        base::check(predecessor != nullptr, messages::alive);
        merge_into(*predecessor, std::move(found->second));
    }
    return pairs.size();
}

} // namespace tarnel::mir::opt
