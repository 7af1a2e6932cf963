// Predecessor map and edge access by EdgeKind. Build thread only.

#include "tarnel/src/mir/opt/edges.h"

#include "base/src/stop.h"
#include "tarnel/src/mir/opt/messages.h"

#include <sstream>
#include <string>

namespace tarnel::mir::opt
{
namespace
{

// Finds the target and arguments of an edge from a terminator and an EdgeKind, and indexes a
// function's edges by the block they enter. Access to a single edge goes through edge_mut, which
// stops when the kind does not fit the terminator. The map's constructor instead walks the
// terminators twice with visit_edge_targets, first to count and then to place. The map holds
// copies of kinds and block ids, so it does not follow a later redirect_edge and must be rebuilt
// to show it.
std::string debug_text(EdgeKind kind)
{
    std::ostringstream out;
    out << kind;
    return out.str();
}

const char* variant_name(const Terminator& terminator)
{
    // Indexed by the variant's alternative number, so the order here must stay that of the
    // alternatives in Terminator::kind.
    constexpr const char* names[] = {"Return", "Jump", "Branch", "Switch"};
    return names[terminator.kind.index()];
}

MirSwitchArm& arm_at(Switch& terminator, std::size_t index)
{
    if (index >= terminator.arms.size())
        base::fatal_stopf(messages::index_out_of_range, index, terminator.arms.size());
    return terminator.arms[index];
}

// Both members refer into the terminator itself, so a write through them edits the edge in place.
// A reference to a switch arm dangles once the arms vector reallocates.
struct EdgeRef
{
    BlockId& target;
    std::vector<Operand>& args;
};

EdgeRef edge_mut(Terminator& terminator, EdgeKind kind)
{
    const EdgeKind::Tag tag = kind.tag();
    if (Jump* jump = terminator.as<Jump>())
    {
        // The other kinds name edges a Jump does not have.
        if (tag != EdgeKind::Tag::jump)
            base::fatal_stopf(messages::edge_kind_not_jump, debug_text(kind).c_str());
        return {jump->target, jump->args};
    }
    if (Branch* branch = terminator.as<Branch>())
    {
        if (tag == EdgeKind::Tag::branch_true)
            return {branch->then_target, branch->then_args};
        if (tag == EdgeKind::Tag::branch_false)
            return {branch->else_target, branch->else_args};
        base::fatal_stopf(messages::edge_kind_not_branch, debug_text(kind).c_str());
    }
    if (Switch* switch_ = terminator.as<Switch>())
    {
        if (tag == EdgeKind::Tag::switch_arm)
        {
            MirSwitchArm& arm = arm_at(*switch_, kind.arm_index());
            return {arm.target, arm.args};
        }
        if (tag == EdgeKind::Tag::switch_default)
            return {switch_->default_target, switch_->default_args};
        base::fatal_stopf(messages::edge_kind_not_switch, debug_text(kind).c_str());
    }
    // Reached only when the terminator is none of the three kinds above, so there is no target to
    // refer to.
    base::fatal_stop(messages::return_has_no_edges);
}

// Calls f(kind, target) for every outgoing edge of the terminator in successor order (Terminator::edges
// without its list).
template <class F> void visit_edge_targets(const Terminator& terminator, F&& f)
{
    if (const Jump* jump = terminator.as<Jump>())
        f(EdgeKind::jump(), jump->target);
    else if (const Branch* branch = terminator.as<Branch>())
    {
        f(EdgeKind::branch_true(), branch->then_target);
        f(EdgeKind::branch_false(), branch->else_target);
    }
    else if (const Switch* switch_ = terminator.as<Switch>())
    {
        // Two arms sharing a target still get a call each, so the map records them as separate
        // edges.
        for (std::size_t i = 0; i < switch_->arms.size(); ++i)
            f(EdgeKind::switch_arm(i), switch_->arms[i].target);
        f(EdgeKind::switch_default(), switch_->default_target);
    }
}

} // namespace

PredecessorMap::PredecessorMap(const std::vector<std::optional<Block>>& blocks)
{
    // Counted per target first, then each edge placed after its target's earlier ones: blocks are walked in
    // ascending order both times, so each target's edges keep predecessor and edge order.
    std::vector<std::size_t> counts(blocks.size(), 0);
    std::size_t total = 0;
    for (const std::optional<Block>& block : blocks)
        if (block)
            visit_edge_targets(block->terminator,
                               [&](EdgeKind, BlockId target)
                               {
                                   // A target may lie past the block list: with 3 blocks, an edge
                                   // to block 5 grows the counts to 6 entries.
                                   if (target.index() >= counts.size())
                                       counts.resize(target.index() + 1, 0);
                                   ++counts[target.index()];
                                   ++total;
                               });
    // The extra entry gives the last target's range an end: counts of 2, 0, 1 become starts of 0,
    // 2, 2, 3.
    starts_.resize(counts.size() + 1);
    std::size_t start = 0;
    for (std::size_t t = 0; t < counts.size(); ++t)
    {
        starts_[t] = start;
        start += counts[t];
    }
    starts_[counts.size()] = start;
    edges_.resize(total, Edge{EdgeKind::jump(), BlockId(0)});
    // The counts are reused as write cursors, one per target, because starts_ must keep its values
    // for later lookups.
    std::vector<std::size_t>& next = counts;
    for (std::size_t t = 0; t < next.size(); ++t)
        next[t] = starts_[t];
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        if (!blocks[i])
            continue;
        const BlockId predecessor(static_cast<BlockId::rep>(i));
        visit_edge_targets(blocks[i]->terminator,
                           [&](EdgeKind kind, BlockId target) {
                               edges_[next[target.index()]++] = Edge{kind, predecessor};
                           });
    }
}

std::span<const Edge> PredecessorMap::of(BlockId target) const noexcept
{
    // Both ends of the range are read, so the id plus one must be a valid index too. A
    // default-constructed map has no starts and returns an empty span here.
    if (target.index() + 1 >= starts_.size())
        return {};
    // The span points into edges_, so it must not outlive the map.
    return std::span<const Edge>(edges_).subspan(starts_[target.index()],
                                                 starts_[target.index() + 1] - starts_[target.index()]);
}

PredecessorMap predecessor_map(const std::vector<std::optional<Block>>& blocks)
{
    return PredecessorMap(blocks);
}

const std::vector<Operand>& edge_args(const Terminator& terminator, EdgeKind kind)
{
    const EdgeKind::Tag tag = kind.tag();
    // Only the tag is compared, so a switch arm index past the end still stops later, in arm_at.
    const bool matches = (terminator.as<Jump>() && tag == EdgeKind::Tag::jump) ||
                         (terminator.as<Branch>() &&
                          (tag == EdgeKind::Tag::branch_true || tag == EdgeKind::Tag::branch_false)) ||
                         (terminator.as<Switch>() &&
                          (tag == EdgeKind::Tag::switch_arm || tag == EdgeKind::Tag::switch_default));
    if (!matches)
        base::fatal_stopf(messages::edge_kind_mismatch, debug_text(kind).c_str(), variant_name(terminator));
    // The cast is sound because edge_mut writes nothing and the result is handed back as const.
    return edge_mut(const_cast<Terminator&>(terminator), kind).args;
}

std::vector<Operand>& edge_args_mut(Terminator& terminator, EdgeKind kind)
{
    return edge_mut(terminator, kind).args;
}

void redirect_edge(Terminator& terminator, EdgeKind kind, BlockId target, std::vector<Operand> args)
{
    // A kind that does not fit stops here, before either field has changed.
    EdgeRef edge = edge_mut(terminator, kind);
    edge.target = target;
    edge.args = std::move(args);
}

} // namespace tarnel::mir::opt
