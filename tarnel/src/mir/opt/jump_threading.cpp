// Jump threading: find empty forwarding blocks whose parameters do not escape, plan every redirection from
// the unchanged function, then apply them.

#include "tarnel/src/mir/opt/jump_threading.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/opt/edges.h"
#include "tarnel/src/mir/opt/messages.h"
#include "tarnel/src/mir/opt/uses.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace tarnel::mir::opt
{
namespace
{

// Points into the unchanged function: every redirection is planned before any is applied.
struct Candidate
{
    BlockId block;
    const std::vector<ValueId>* params;
    const std::vector<Operand>* args;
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
            candidates.push_back(Candidate{id, &block->params, &jump->args, jump->target});
    }
    return candidates;
}

// Marks every candidate whose parameter is read outside the candidate itself.
void mark_escaping(const MirFunction& function, std::vector<Candidate>& candidates)
{
    // The owning candidate's index + 1 by value, 0 for none: a table lookup per operand read. Values outside
    // the table, which only malformed input names, go to a map.
    std::vector<std::uint32_t> owner_plus_one(function.values.size(), 0);
    std::unordered_map<ValueId, std::size_t> owner_beyond;
    for (std::size_t c = 0; c < candidates.size(); ++c)
        for (ValueId param : *candidates[c].params)
        {
            if (param.index() < owner_plus_one.size())
                owner_plus_one[param.index()] = static_cast<std::uint32_t>(c + 1);
            else
                owner_beyond.insert_or_assign(param, c);
        }
    auto owner_of = [&](ValueId id) -> std::optional<std::size_t>
    {
        if (id.index() < owner_plus_one.size())
        {
            if (owner_plus_one[id.index()] == 0)
                return std::nullopt;
            return owner_plus_one[id.index()] - 1;
        }
        auto found = owner_beyond.find(id);
        if (found == owner_beyond.end())
            return std::nullopt;
        return found->second;
    };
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
            const std::optional<std::size_t> found = owner_of(value->id);
            if (found && candidates[*found].block.index() != b)
                candidates[*found].escapes = true;
        };
        for (const Instruction& instruction : block->instructions)
            for_each_operand(instruction, check);
        for_each_operand(block->terminator, check);
    }
}

constexpr std::size_t not_a_param = static_cast<std::size_t>(-1);

// For each of a candidate's jump arguments, the position of the first of its parameters the argument names,
// or not_a_param. A forwarding block may carry hundreds of parameters, which lowering numbers close together:
// they are then looked up in a table over their span of value ids, kept for the whole run, rather than in a
// map built per candidate; a few parameters are searched in place, and scattered ones go to the map.
class ParamPositions
{
public:
    std::vector<std::size_t> of(const Candidate& candidate)
    {
        const std::vector<ValueId>& params = *candidate.params;
        std::vector<std::size_t> positions;
        positions.reserve(candidate.args->size());
        constexpr std::size_t few_params = 16;
        if (params.size() <= few_params)
        {
            for (const Operand& arg : *candidate.args)
                positions.push_back(search(params, arg));
            return positions;
        }
        const auto [lowest, highest] = std::minmax_element(
            params.begin(), params.end(), [](ValueId a, ValueId b) { return a.index() < b.index(); });
        const std::size_t span = highest->index() - lowest->index() + 1;
        // The table costs its span to fill and clear; beyond a few times the parameter count a map is
        // cheaper.
        constexpr std::size_t span_per_param = 4;
        if (span / span_per_param > params.size())
        {
            std::unordered_map<ValueId, std::size_t> first;
            for (std::size_t k = 0; k < params.size(); ++k)
                first.try_emplace(params[k], k);
            for (const Operand& arg : *candidate.args)
            {
                const Value* value = arg.as<Value>();
                auto found = value ? first.find(value->id) : first.end();
                positions.push_back(found == first.end() ? not_a_param : found->second);
            }
            return positions;
        }
        const std::size_t base = lowest->index();
        position_plus_one_.assign(span, 0);
        // Filled backwards so that a parameter listed twice keeps its first position.
        for (std::size_t k = params.size(); k-- > 0;)
            position_plus_one_[params[k].index() - base] = k + 1;
        for (const Operand& arg : *candidate.args)
        {
            const Value* value = arg.as<Value>();
            const bool in_span = value && value->id.index() >= base && value->id.index() - base < span;
            const std::size_t plus_one = in_span ? position_plus_one_[value->id.index() - base] : 0;
            positions.push_back(plus_one == 0 ? not_a_param : plus_one - 1);
        }
        return positions;
    }

private:
    static std::size_t search(const std::vector<ValueId>& params, const Operand& arg)
    {
        const Value* value = arg.as<Value>();
        if (!value)
            return not_a_param;
        const auto found = std::find(params.begin(), params.end(), value->id);
        return found == params.end() ? not_a_param : static_cast<std::size_t>(found - params.begin());
    }

    std::vector<std::size_t> position_plus_one_; // scratch, reused by every candidate of the run
};

// The candidate's jump arguments as seen from one incoming edge: its parameters replaced by that edge's
// arguments.
std::vector<Operand> threaded_args(const Candidate& candidate, std::span<const std::size_t> positions,
                                   const std::vector<Operand>& incoming)
{
    std::vector<Operand> args;
    args.reserve(candidate.args->size());
    for (std::size_t a = 0; a < candidate.args->size(); ++a)
    {
        const std::size_t k = positions[a];
        if (k == not_a_param)
        {
            args.push_back((*candidate.args)[a]);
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
    ParamPositions param_positions;
    for (const Candidate& candidate : candidates)
    {
        const std::span<const Edge> incoming_edges = predecessors.of(candidate.block);
        if (incoming_edges.empty())
            continue;
        const std::vector<std::size_t> positions = param_positions.of(candidate);
        for (const Edge& edge : incoming_edges)
        {
            const std::size_t q = edge.predecessor.index();
            base::check(q < function.blocks.size() && function.blocks[q].has_value(),
                        messages::predecessor_exists);
            const std::vector<Operand>& incoming = edge_args(function.blocks[q]->terminator, edge.kind);
            queued[q].push_back(
                Redirect{edge.kind, candidate.target, threaded_args(candidate, positions, incoming)});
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
