#pragma once
// The predecessor map and access to a terminator's outgoing edges by EdgeKind, shared by the control-flow
// and dead parameter passes. Build thread only; the map lives for one pass run.

#include "tarnel/src/mir/function.h"

#include <cstddef>
#include <optional>
#include <span>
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
// are recorded whether or not their slot is live. Several passes make one per run over a function of many
// blocks, so the edges are kept in one list grouped by target rather than one list per target.
class PredecessorMap
{
public:
    PredecessorMap() = default;
    explicit PredecessorMap(const std::vector<std::optional<Block>>& blocks);

    // The target's incoming edges; none for a block no edge reaches.
    std::span<const Edge> of(BlockId target) const noexcept;

private:
    std::vector<std::size_t> starts_; // by target id: where its edges begin; one entry past the last target
    std::vector<Edge> edges_;
};

PredecessorMap predecessor_map(const std::vector<std::optional<Block>>& blocks);

// The arguments of the edge that kind names; a kind foreign to the terminator stops, naming both.
const std::vector<Operand>& edge_args(const Terminator& terminator, EdgeKind kind);
// The same for writing; its stops name only the terminator the kind failed to match.
std::vector<Operand>& edge_args_mut(Terminator& terminator, EdgeKind kind);
// Points the edge at a new target with new arguments; the other edges, condition and scrutinee stay.
void redirect_edge(Terminator& terminator, EdgeKind kind, BlockId target, std::vector<Operand> args);

} // namespace tarnel::mir::opt
