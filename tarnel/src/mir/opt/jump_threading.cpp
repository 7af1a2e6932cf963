// Jump threading: find empty forwarding blocks whose parameters do not escape, plan every redirection from
// the unchanged function, then apply them.

#include "tarnel/src/mir/opt/jump_threading.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/opt/edges.h"
#include "tarnel/src/mir/opt/messages.h"
#include "tarnel/src/mir/opt/uses.h"

#include <unordered_map>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

struct Candidate
{
    BlockId block;
    std::vector<ValueId> params;
    std::vector<Operand> args;
    BlockId target;
    bool escapes = false;
};

struct Redirect
{
    EdgeKind kind;
    BlockId target;
    std::vector<Operand> args;
};

std::vector<Candidate> find_candidates(const MirFunction& function)
{
    std::vector<Candidate> candidates;
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        const std::optional<Block>& block = function.blocks[b];
        if (!block || !block->instructions.empty())
            continue;
        const Jump* jump = block->terminator.as<Jump>();
        const BlockId id(static_cast<BlockId::rep>(b));
        // The entry block may forward too; a block jumping to itself has nowhere better to send its edges.
        if (jump && jump->target != id)
            candidates.push_back(Candidate{id, block->params, jump->args, jump->target});
    }
    return candidates;
}

// Marks every candidate whose parameter is read outside the candidate itself.
void mark_escaping(const MirFunction& function, std::vector<Candidate>& candidates)
{
    std::unordered_map<ValueId, std::size_t> owner;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (ValueId param : candidates[c].params)
            owner.insert_or_assign(param, c);
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
    {
        const std::optional<Block>& block = function.blocks[b];
        if (!block)
            continue;
        auto check = [&](const Operand& operand)
        {
            const Value* value = operand.as<Value>();
            if (!value)
                return;
            auto found = owner.find(value->id);
            if (found != owner.end() && candidates[found->second].block.index() != b)
                candidates[found->second].escapes = true;
        };
        for (const Instruction& instruction : block->instructions)
            for_each_operand(instruction, check);
        for_each_operand(block->terminator, check);
    }
}

// The candidate's jump arguments as seen from one incoming edge: its parameters replaced by that edge's
// arguments.
std::vector<Operand> threaded_args(const Candidate& candidate, const std::vector<Operand>& incoming)
{
    std::vector<Operand> args;
    args.reserve(candidate.args.size());
    for (const Operand& arg : candidate.args)
    {
        const Value* value = arg.as<Value>();
        std::size_t k = 0;
        while (value && k < candidate.params.size() && candidate.params[k] != value->id)
            ++k;
        if (!value || k == candidate.params.size())
        {
            args.push_back(arg);
            continue;
        }
        if (k >= incoming.size())
            base::fatal_stopf(messages::index_out_of_range, k, incoming.size());
        args.push_back(incoming[k]);
    }
    return args;
}

} // namespace

std::uint64_t JumpThreading::run(MirFunction& function) const
{
    std::vector<Candidate> candidates = find_candidates(function);
    if (candidates.empty())
        return 0;
    mark_escaping(function, candidates);
    std::erase_if(candidates, [](const Candidate& c) { return c.escapes; });
    if (candidates.empty())
        return 0;

    const PredecessorMap predecessors = predecessor_map(function.blocks);
    std::vector<std::vector<Redirect>> queued(function.blocks.size());
    std::uint64_t count = 0;
    for (const Candidate& candidate : candidates)
    {
        auto found = predecessors.find(candidate.block);
        if (found == predecessors.end())
            continue;
        for (const Edge& edge : found->second)
        {
            const std::size_t q = edge.predecessor.index();
            base::check(q < function.blocks.size() && function.blocks[q].has_value(),
                        messages::predecessor_exists);
            const std::vector<Operand>& incoming = edge_args(function.blocks[q]->terminator, edge.kind);
            queued[q].push_back(Redirect{edge.kind, candidate.target, threaded_args(candidate, incoming)});
            ++count;
        }
    }
    // Distinct entries of one block name distinct edges, so the order within a block decides nothing.
    for (std::size_t b = 0; b < function.blocks.size(); ++b)
        for (Redirect& redirect : queued[b])
            redirect_edge(function.blocks[b]->terminator, redirect.kind, redirect.target,
                          std::move(redirect.args));
    return count;
}

} // namespace tarnel::mir::opt
