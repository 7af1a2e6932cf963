// Unreachable block removal: a walk from the entry block, then every live block it missed goes.

#include "tarnel/src/mir/opt/remove_unreachable_blocks.h"

#include <vector>

namespace tarnel::mir::opt
{

std::uint64_t RemoveUnreachableBlocks::run(MirFunction& function) const
{
    std::vector<bool> visited(function.blocks.size(), false);
    std::vector<BlockId> stack{function.entry};
    while (!stack.empty())
    {
        const BlockId id = stack.back();
        stack.pop_back();
        // A target naming an empty or missing slot leads nowhere; it is kept as it is.
        if (id.index() >= function.blocks.size() || !function.blocks[id.index()] || visited[id.index()])
            continue;
        visited[id.index()] = true;
        for (const OutgoingEdge& edge : function.blocks[id.index()]->terminator.edges())
            stack.push_back(edge.target);
    }
    std::uint64_t removed = 0;
    for (std::size_t i = 0; i < function.blocks.size(); ++i)
    {
        if (!function.blocks[i] || visited[i])
            continue;
        function.remove_block(BlockId(static_cast<BlockId::rep>(i))); // stops on the entry block
        ++removed;
    }
    return removed;
}

} // namespace tarnel::mir::opt
