#pragma once
// Which clips play which: the graph from each child clip to every clip holding an instance of it, its cycle
// groups, the clips that depend on a set of clips, and the order in which clips can be built. Rebuilt from
// the document by each build and validation on the control thread; nothing is cached.

#include "corvane/src/document/uuid_id.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvane::document
{
struct Document;
}

namespace corvane::document::dependency
{

enum class Direction : std::uint8_t
{
    outgoing,
    incoming,
};

struct AdjacencyEntry
{
    ClipId neighbour;
    Direction direction = Direction::outgoing;

    friend bool operator==(const AdjacencyEntry&, const AdjacencyEntry&) = default;
};

// From a child clip to a clip holding at least one instance of it.
struct ClipEdge
{
    ClipId child;
    ClipId parent;

    friend bool operator==(const ClipEdge&, const ClipEdge&) = default;
};

// Hashes identifiers under keys drawn for each graph, so that ids chosen in a crafted project cannot make
// the look-ups collide.
struct KeyedClipHash
{
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;

    // Fresh keys from the system's random source.
    static KeyedClipHash fresh();
    std::size_t operator()(const ClipId& id) const noexcept;
};

struct ClipChildren;

// Nodes, each node's adjacency entries and the edges all stay in insertion order, so that every order derived
// from the graph follows the order the nodes and edges were added in, never a hash map's.
class ClipGraph
{
public:
    ClipGraph();

    // Room for that many nodes and edges, so that building a large graph does not grow its tables step by
    // step; changes nothing else.
    void reserve(std::size_t nodes, std::size_t edges);
    // Adding a node already present changes nothing.
    void add_node(const ClipId& id);
    // Both ends must be nodes, or the program stops. A new edge appends (to, Outgoing) to from's entries and,
    // unless from = to, (from, Incoming) to to's; an edge already present changes nothing.
    void add_edge(const ClipId& from, const ClipId& to);

    bool contains(const ClipId& id) const noexcept { return index_.contains(id); }
    std::span<const ClipId> nodes() const noexcept { return nodes_; }
    // Empty for an id that is no node.
    std::span<const AdjacencyEntry> adjacency(const ClipId& id) const noexcept;
    std::span<const ClipEdge> edges() const noexcept { return edges_; }
    // The position of a node in `nodes()`; null for an id that is no node.
    const std::uint32_t* index_of(const ClipId& id) const noexcept;
    // The node positions of a node's Outgoing entries, in list order.
    std::span<const std::uint32_t> outgoing(std::uint32_t node) const noexcept { return outgoing_[node]; }

    // The clips that hold an instance of a clip the document lacks.
    std::unordered_set<ClipId> missing;

private:
    friend ClipGraph clip_graph_of(std::vector<ClipChildren> clips);

    // The node's position, the node added first when new.
    std::uint32_t add_node_at(const ClipId& id);
    // `add_edge` between the nodes at those positions.
    void add_edge_at(std::uint32_t from, std::uint32_t to);

    std::vector<ClipId> nodes_;
    std::vector<std::vector<AdjacencyEntry>> adjacency_;
    std::unordered_map<ClipId, std::uint32_t, KeyedClipHash> index_;
    std::vector<std::vector<std::uint32_t>> outgoing_;
    std::vector<ClipEdge> edges_;
    // Node indexes of each edge's ends, packed as from << 32 | to.
    std::unordered_set<std::uint64_t> edge_keys_;
};

// Nodes in ascending ClipId order, then for each clip in that order an edge from each child it holds an
// instance of; an instance of a clip the document lacks puts its holder into `missing` instead.
ClipGraph build_clip_graph(const Document& document);

// A clip and the clips its instances play, in its instance map's order; the list is borrowed.
struct ClipChildren
{
    ClipId clip;
    std::span<const ClipId> children;
};
// The graph `build_clip_graph` makes of a document whose clips and instances these are, for a caller that
// walks the clips anyway: each clip once, in any order.
ClipGraph clip_graph_of(std::vector<ClipChildren> clips);

// The strongly connected components with at least two clips, and single clips holding an instance of
// themselves, in the order the search completes them; each group's clips in ascending order.
std::vector<std::vector<ClipId>> clip_cycle_groups(const ClipGraph& graph);
// Every clip of every cycle group.
std::unordered_set<ClipId> clip_graph_sccs(const ClipGraph& graph);
// `start` and every clip that holds, directly or through others, an instance of one of them. Ids of
// `start` that are no nodes stay in the result.
std::unordered_set<ClipId> clip_dependents_closure(const ClipGraph& graph,
                                                   const std::unordered_set<ClipId>& start);
// Every node not in `excluded`, each child before the clips holding it; clips unrelated to each other come in
// descending id order. `excluded` must cover every cycle group, or the program stops.
std::vector<ClipId> compile_order(const ClipGraph& graph, const std::unordered_set<ClipId>& excluded);

} // namespace corvane::document::dependency
