#pragma once
// The predecessor map and access to a terminator's outgoing edges by EdgeKind, shared by the control-flow
// and dead parameter passes. Build thread only; the map lives for one pass run.

#include "tarnel/src/mir/function.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnel::mir::opt
{

// One incoming edge of a block: which edge of which predecessor's terminator.
struct Edge
{
    EdgeKind kind;
    BlockId predecessor;

    friend bool operator==(const Edge&, const Edge&) = default;
};

// Target -> its incoming edges, in ascending predecessor order and edge order within one predecessor. Targets
// are recorded whether or not their slot is live.
using PredecessorMap = std::unordered_map<BlockId, std::vector<Edge>>;

PredecessorMap predecessor_map(const std::vector<std::optional<Block>>& blocks);

// The arguments of the edge that kind names; a kind foreign to the terminator stops, naming both.
const std::vector<Operand>& edge_args(const Terminator& terminator, EdgeKind kind);
// The same for writing; its stops name only the terminator the kind failed to match.
std::vector<Operand>& edge_args_mut(Terminator& terminator, EdgeKind kind);
// Points the edge at a new target with new arguments; the other edges, condition and scrutinee stay.
void redirect_edge(Terminator& terminator, EdgeKind kind, BlockId target, std::vector<Operand> args);

} // namespace tarnel::mir::opt
