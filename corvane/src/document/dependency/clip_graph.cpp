// The clip graph and the orders derived from it.

#include "corvane/src/document/dependency/clip_graph.h"

#include "corvane/src/document/dependency/cycle_groups.h"

#include "base/src/stop.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/run/siphash.h"

#include <algorithm>
#include <utility>

namespace corvane::document::dependency
{

// One random id supplies both keys, its first eight bytes k0 and its last eight k1. A version-4 id
// fixes four bits in byte 6 and two in byte 8, so k0 holds 60 random bits and k1 holds 62.
KeyedClipHash KeyedClipHash::fresh()
{
    // A version-4 id carries 122 bits from the system's random source.
    const base::Uuid random = base::Uuid::new_v4();
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Bytes enter from the low end, the first one finishing as the most significant: 01, 02, …
        // gives k0 = 0x0102…. Eight shifts by eight fill the 64 bits exactly.
        k0 = k0 << 8 | random.bytes()[i];
        k1 = k1 << 8 | random.bytes()[i + 8];
    }
    return KeyedClipHash{k0, k1};
}

// One id hashes differently in two graphs with different keys. A hash is therefore good only
// inside its own graph, and walking `index_` would give an order that changes from graph to graph.
std::size_t KeyedClipHash::operator()(const ClipId& id) const noexcept
{
    return tarnel::run::siphash<1, 3>(std::as_bytes(std::span(id.uuid.bytes())), k0, k1);
}

// The keys are drawn before the first insertion and stay with the table, since an entry stored
// under other keys could no longer be found.
ClipGraph::ClipGraph() : index_(0, KeyedClipHash::fresh()) {}

// `edges` may be an upper bound: clip_graph_of passes the number of instances, which exceeds the
// number of edges when a clip is played twice by one holder or is missing.
void ClipGraph::reserve(std::size_t nodes, std::size_t edges)
{
    nodes_.reserve(nodes);
    adjacency_.reserve(nodes);
    outgoing_.reserve(nodes);
    index_.reserve(nodes);
    edges_.reserve(edges);
    edge_keys_.reserve(edges);
}

void ClipGraph::add_node(const ClipId& id)
{
    add_node_at(id);
}

// The position offered is the node count before the insertion, so the third distinct id gets 2.
// `nodes_`, `adjacency_` and `outgoing_` must grow together, because one position indexes all
// three.
std::uint32_t ClipGraph::add_node_at(const ClipId& id)
{
    const auto [entry, added] = index_.try_emplace(id, static_cast<std::uint32_t>(nodes_.size()));
    if (added)
    {
        nodes_.push_back(id);
        adjacency_.emplace_back();
        outgoing_.emplace_back();
    }
    return entry->second;
}

void ClipGraph::add_edge(const ClipId& from, const ClipId& to)
{
    const std::uint32_t* from_index = index_of(from);
    const std::uint32_t* to_index = index_of(to);
    // Checked before the pointers are read. They stay valid through add_edge_at, which does not
    // touch `index_`.
    base::check(from_index != nullptr && to_index != nullptr, "a clip graph edge joins two nodes");
    add_edge_at(*from_index, *to_index);
}

void ClipGraph::add_edge_at(std::uint32_t a, std::uint32_t b)
{
    // The key keeps the direction: 3 to 5 and 5 to 3 are different edges. Widening `a` first
    // matters, as shifting a 32-bit value by 32 is undefined. A clip played three times by one
    // holder passes here once.
    if (!edge_keys_.insert(std::uint64_t{a} << 32 | b).second)
        return;
    adjacency_[a].push_back(AdjacencyEntry{nodes_[b], Direction::outgoing});
    outgoing_[a].push_back(b);
    // A self-edge gets one adjacency entry, but its node does appear in its own `outgoing_` list,
    // which is how cycle_groups recognises a single-clip cycle.
    if (a != b)
        adjacency_[b].push_back(AdjacencyEntry{nodes_[a], Direction::incoming});
    edges_.push_back(ClipEdge{nodes_[a], nodes_[b]});
}

std::span<const AdjacencyEntry> ClipGraph::adjacency(const ClipId& id) const noexcept
{
    const std::uint32_t* index = index_of(id);
    if (index == nullptr)
        return {};
    // The span views the node's own vector, so adding an edge at this node can invalidate it.
    return adjacency_[*index];
}

// The pointer leads into the map's entry, which later insertions do not move, even when the table
// rehashes.
const std::uint32_t* ClipGraph::index_of(const ClipId& id) const noexcept
{
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : &found->second;
}

// Spans into `played` are taken only once it is complete, because growth would move its elements.
// Both walks meet the clips in the same order, so `starts[at]` belongs to the clip at hand. With
// 2, 0 and 3 instances, `starts` is 0, 2, 2, 5 and the second clip gets an empty list.
ClipGraph build_clip_graph(const Document& document)
{
    // The played clips of all clips in one list, each clip's run of it found by its start.
    std::vector<ClipId> played;
    std::vector<std::size_t> starts;
    starts.reserve(document.clips.size() + 1);
    for (const auto& [id, clip] : document.clips)
    {
        starts.push_back(played.size());
        for (const auto& [instance_id, instance] : clip.instances)
            played.push_back(instance.clip);
    }
    // The closing entry ends the last clip's run, so `starts[at + 1]` exists for the last clip
    // too.
    starts.push_back(played.size());
    std::vector<ClipChildren> records;
    records.reserve(document.clips.size());
    std::size_t at = 0;
    for (const auto& [id, clip] : document.clips)
    {
        records.push_back(
            ClipChildren{id, std::span(played).subspan(starts[at], starts[at + 1] - starts[at])});
        ++at;
    }
    // The records borrow `played`, which lives until the graph is built; the graph holds copies of
    // the ids and borrows nothing.
    return clip_graph_of(std::move(records));
}

ClipGraph clip_graph_of(std::vector<ClipChildren> records)
{
    std::size_t instance_count = 0;
    for (const ClipChildren& record : records)
        instance_count += record.children.size();
    // Ids are distinct, so the order does not depend on the sort.
    std::sort(records.begin(), records.end(),
              [](const ClipChildren& a, const ClipChildren& b) { return a.clip < b.clip; });
    ClipGraph graph;
    graph.reserve(records.size(), instance_count);
    // Each id is hashed once as a node and once as a child: the edges join the positions found.
    std::vector<std::uint32_t> positions;
    positions.reserve(records.size());
    // All nodes go in before the first edge. Otherwise a child sorted after its holder would not
    // be found yet and the holder would land in `missing`.
    for (const ClipChildren& record : records)
        positions.push_back(graph.add_node_at(record.clip));
    for (std::size_t i = 0; i < records.size(); ++i)
        for (const ClipId& child : records[i].children)
        {
            // The edge runs from the child to the holder. If A plays B twice and an absent X once,
            // the graph gets the single edge B to A, and A is in `missing` while remaining a node.
            if (const std::uint32_t* at = graph.index_of(child))
                graph.add_edge_at(*at, positions[i]);
            else
                graph.missing.insert(records[i].clip);
        }
    return graph;
}

// The search works on node positions, which are turned back into ids here. Members leave it in
// stack order, which depends on where the search entered the cycle; sorting removes that
// dependence.
std::vector<std::vector<ClipId>> clip_cycle_groups(const ClipGraph& graph)
{
    const std::span<const ClipId> nodes = graph.nodes();
    std::vector<std::vector<ClipId>> groups;
    for (const std::vector<std::uint32_t>& members :
         cycle_groups(nodes.size(), [&](std::uint32_t node) { return graph.outgoing(node); }))
    {
        std::vector<ClipId> group;
        group.reserve(members.size());
        for (const std::uint32_t member : members)
            group.push_back(nodes[member]);
        if (group.size() >= 2)
            std::sort(group.begin(), group.end());
        groups.push_back(std::move(group));
    }
    return groups;
}

// The union of the groups covers every cycle, which is what compile_order asks of `excluded`.
std::unordered_set<ClipId> clip_graph_sccs(const ClipGraph& graph)
{
    std::unordered_set<ClipId> members;
    for (const std::vector<ClipId>& group : clip_cycle_groups(graph))
        members.insert(group.begin(), group.end());
    return members;
}

std::unordered_set<ClipId> clip_dependents_closure(const ClipGraph& graph,
                                                   const std::unordered_set<ClipId>& start)
{
    std::vector<ClipId> work(start.begin(), start.end());
    std::unordered_set<ClipId> reached;
    while (!work.empty())
    {
        const ClipId clip = work.back();
        work.pop_back();
        // A clip can be queued several times, once for each path to it. Turning away repeats here
        // also ends the walk on a cycle.
        if (!reached.insert(clip).second)
            continue;
        for (const AdjacencyEntry& entry : graph.adjacency(clip))
            if (entry.direction == Direction::outgoing || entry.neighbour == clip)
                work.push_back(entry.neighbour);
    }
    return reached;
}

// A depth-first walk along the child-to-holder edges finishes each holder before its children, and
// reversing the finish list puts children first. With nodes A, B, C and A holding B, the nodes
// finish as A, B, C and the result is C, B, A.
std::vector<ClipId> compile_order(const ClipGraph& graph, const std::unordered_set<ClipId>& excluded)
{
    const std::span<const ClipId> nodes = graph.nodes();
    const std::size_t count = nodes.size();
    std::vector<bool> kept(count);
    for (std::size_t i = 0; i < count; ++i)
        kept[i] = !excluded.contains(nodes[i]);

    // The kept graph's Outgoing lists: its edges taken in edge-list order.
    std::vector<std::vector<std::uint32_t>> out(count);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> kept_edges;
    for (const ClipEdge& edge : graph.edges())
    {
        const std::uint32_t child = *graph.index_of(edge.child);
        const std::uint32_t parent = *graph.index_of(edge.parent);
        // An edge with an excluded end is dropped, but its other end stays. A clip holding an
        // excluded clip is therefore still in the result unless the caller excludes it as well.
        if (!kept[child] || !kept[parent])
            continue;
        out[child].push_back(parent);
        kept_edges.emplace_back(child, parent);
    }

    std::vector<bool> discovered(count, false);
    std::vector<bool> finished(count, false);
    std::vector<std::uint32_t> finish_list;
    std::vector<std::uint32_t> stack;
    for (std::uint32_t v = 0; v < count; ++v)
    {
        if (!kept[v] || discovered[v])
            continue;
        stack.push_back(v);
        while (!stack.empty())
        {
            const std::uint32_t x = stack.back();
            // A node stays on the stack when discovered and is finished when it surfaces again,
            // after everything pushed above it. Two children can push the same holder before it is
            // discovered; `finished` keeps the second copy out of the list.
            if (!discovered[x])
            {
                discovered[x] = true;
                for (std::uint32_t next : out[x])
                    if (!discovered[next])
                        stack.push_back(next);
                continue;
            }
            stack.pop_back();
            if (!finished[x])
            {
                finished[x] = true;
                finish_list.push_back(x);
            }
        }
    }
    std::ranges::reverse(finish_list);

    // A cycle left in the kept graph (a clip holding itself included) puts some child after its holder.
    std::vector<std::uint32_t> position(count, 0);
    // Excluded nodes keep position 0, which is never read because `kept_edges` joins kept nodes
    // only.
    for (std::uint32_t i = 0; i < finish_list.size(); ++i)
        position[finish_list[i]] = i;
    for (const auto& [child, parent] : kept_edges)
        base::check(child != parent && position[child] < position[parent],
                    "compile_order requires `excluded` to cover all cycle members");

    std::vector<ClipId> result;
    result.reserve(finish_list.size());
    for (std::uint32_t node : finish_list)
        result.push_back(nodes[node]);
    return result;
}

} // namespace corvane::document::dependency
