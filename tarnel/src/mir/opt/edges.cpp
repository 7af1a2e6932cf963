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

std::string debug_text(EdgeKind kind)
{
    std::ostringstream out;
    out << kind;
    return out.str();
}

const char* variant_name(const Terminator& terminator)
{
    constexpr const char* names[] = {"Return", "Jump", "Branch", "Switch"};
    return names[terminator.kind.index()];
}

MirSwitchArm& arm_at(Switch& terminator, std::size_t index)
{
    if (index >= terminator.arms.size())
        base::fatal_stopf(messages::index_out_of_range, index, terminator.arms.size());
    return terminator.arms[index];
}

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
    base::fatal_stop(messages::return_has_no_edges);
}

} // namespace

PredecessorMap predecessor_map(const std::vector<std::optional<Block>>& blocks)
{
    PredecessorMap map;
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        if (!blocks[i])
            continue;
        const BlockId predecessor(static_cast<BlockId::rep>(i));
        for (const OutgoingEdge& edge : blocks[i]->terminator.edges())
            map[edge.target].push_back(Edge{edge.kind, predecessor});
    }
    return map;
}

const std::vector<Operand>& edge_args(const Terminator& terminator, EdgeKind kind)
{
    const EdgeKind::Tag tag = kind.tag();
    const bool matches = (terminator.as<Jump>() && tag == EdgeKind::Tag::jump) ||
                         (terminator.as<Branch>() &&
                          (tag == EdgeKind::Tag::branch_true || tag == EdgeKind::Tag::branch_false)) ||
                         (terminator.as<Switch>() &&
                          (tag == EdgeKind::Tag::switch_arm || tag == EdgeKind::Tag::switch_default));
    if (!matches)
        base::fatal_stopf(messages::edge_kind_mismatch, debug_text(kind).c_str(), variant_name(terminator));
    return edge_mut(const_cast<Terminator&>(terminator), kind).args;
}

std::vector<Operand>& edge_args_mut(Terminator& terminator, EdgeKind kind)
{
    return edge_mut(terminator, kind).args;
}

void redirect_edge(Terminator& terminator, EdgeKind kind, BlockId target, std::vector<Operand> args)
{
    EdgeRef edge = edge_mut(terminator, kind);
    edge.target = target;
    edge.args = std::move(args);
}

} // namespace tarnel::mir::opt
