// The clip graph from documents, its cycle groups, the dependents closure and the build order, checked
// against plain references on random documents.

#include "corvane/src/document/dependency/clip_graph.h"

#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace document_dependency_clip_graph_test
{

using namespace corvane::document;
using namespace corvane::document::dependency;
using corvane_test::id_of;

// Builds small hand-written and seeded random documents, turns each into a clip graph with
// build_clip_graph, and compares edges, cycle groups, dependents closure and build order with
// expected lists or with slow, plain computations kept here. A test describes its clips as
// holders, document_of makes a Document of them, and the graph is queried from there. Edges run
// from child to parent, so the build order puts a child before its holders. compile_order needs
// the cycle members excluded, so they are taken from clip_graph_sccs first, or an empty set is
// passed for a document without cycles.
std::array<std::uint8_t, 16> bytes_of(std::uint64_t high, std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
    {
        // Each number is written most significant byte first, so comparing the bytes from the
        // front gives numeric order. With high 0x1111 and low 1, bytes 6 and 7 are 0x11, byte 15
        // is 1 and the rest are 0.
        bytes[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return bytes;
}

// A clip per id, holding one instance per listed child (a child may stand twice), added to the document in
// the given order of ids.
struct Holder
{
    ClipId clip;
    std::vector<ClipId> children;
};

Document document_of(const std::vector<Holder>& holders, std::size_t buckets = 0)
{
    Document document;
    // Zero leaves the map at its default size. Another value asks for more buckets, which can
    // change the iteration order that the graph must not depend on.
    if (buckets != 0)
        document.clips.reserve(buckets);
    // The counter runs over the whole document, not per clip, so a child listed twice gets two
    // instances with different ids.
    std::uint64_t next_instance = 1;
    for (const Holder& entry : holders)
    {
        clip::Clip clip =
            clip::Clip::create(std::nullopt, clip::core::AnyClipCore(clip::core::sequence::SequenceCore{}));
        for (const ClipId& child : entry.children)
            clip.instances.emplace(InstanceId{base::Uuid(bytes_of(0x1111, next_instance++))},
                                   clip::ClipInstance{child, {}, {}});
        document.clips.emplace(entry.clip, std::move(clip));
    }
    return document;
}

std::vector<ClipId> sorted(std::vector<ClipId> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// An unordered set has no order to compare, so its ids are copied out and sorted first.
std::vector<ClipId> sorted(const std::unordered_set<ClipId>& ids)
{
    return sorted(std::vector<ClipId>(ids.begin(), ids.end()));
}

// The id bytes rise in the order of declaration, from 0x0a to 0xee; the expected edges, groups and
// orders below rest on that.
const ClipId a = id_of<ClipId>(0x0a);
const ClipId b = id_of<ClipId>(0x0b);
const ClipId c = id_of<ClipId>(0x0c);
const ClipId d = id_of<ClipId>(0x0d);
const ClipId p = id_of<ClipId>(0x50);
const ClipId x = id_of<ClipId>(0x78);
const ClipId absent = id_of<ClipId>(0xee);

// The small documents worth naming, each with its graph, groups and order (cycle groups excluded).
struct GraphCase
{
    const char* name;
    std::vector<Holder> holders;
    // Child first, then parent, listed by ascending parent whatever the order of the holders.
    std::vector<ClipEdge> edges;
    // The clips that hold an absent child, not the absent child itself.
    std::vector<ClipId> missing;
    std::vector<std::vector<ClipId>> groups;
    std::vector<ClipId> order;
};

TEST(ClipGraph, SmallDocumentsGiveTheirEdgesGroupsAndOrder)
{
    // In the third case the holders go in as c, b, a, but the edges come out by parent: a, then b,
    // then c. In the fifth, the depth-first rule of reference_order starts at c, finishes its
    // parent p, then c, then x; the finish order p, c, x reversed gives x, c, p.
    const std::vector<GraphCase> cases = {
        {"empty document", {}, {}, {}, {}, {}},
        {"a clip holding itself", {{a, {a}}, {b, {}}}, {{a, a}}, {}, {{a}}, {b}},
        {"two clips holding each other and a holder of one",
         {{c, {b}}, {b, {a}}, {a, {b}}},
         {{b, a}, {a, b}, {b, c}},
         {},
         {{a, b}},
         {c}},
        {"one edge for two instances of the same child", {{a, {p, p}}, {p, {}}}, {{p, a}}, {}, {}, {p, a}},
        {"child before parent, unrelated clip first",
         {{p, {c}}, {x, {}}, {c, {}}},
         {{c, p}},
         {},
         {},
         {x, c, p}},
        {"unrelated clips in descending order", {{b, {}}, {c, {}}, {a, {}}}, {}, {}, {}, {c, b, a}},
        {"an absent child adds no edge", {{a, {absent, b}}, {b, {}}}, {{b, a}}, {a}, {}, {b, a}},
    };
    for (const GraphCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        const ClipGraph graph = build_clip_graph(document_of(test.holders));
        EXPECT_EQ(std::vector<ClipEdge>(graph.edges().begin(), graph.edges().end()), test.edges);
        EXPECT_EQ(sorted(graph.missing), test.missing);
        EXPECT_FALSE(graph.contains(absent));
        EXPECT_EQ(clip_cycle_groups(graph), test.groups);
        // The cycle members must be handed to compile_order; with an empty set the cyclic cases
        // would stop the process.
        const std::unordered_set<ClipId> members = clip_graph_sccs(graph);
        EXPECT_EQ(compile_order(graph, members), test.order);
    }
}

TEST(ClipGraph, NodesAndEntriesKeepInsertionOrder)
{
    // Parents are visited in ascending order, so a child's Outgoing entries list its parents ascending.
    const ClipGraph graph = build_clip_graph(document_of({{d, {a}}, {b, {a}}, {a, {}}, {c, {a, b}}}));
    // The document was filled as d, b, a, c, so the ascending order comes from building the graph,
    // not from the document.
    EXPECT_EQ(std::vector<ClipId>(graph.nodes().begin(), graph.nodes().end()),
              (std::vector<ClipId>{a, b, c, d}));
    const std::vector<AdjacencyEntry> of_a(graph.adjacency(a).begin(), graph.adjacency(a).end());
    EXPECT_EQ(of_a, (std::vector<AdjacencyEntry>{
                        {b, Direction::outgoing}, {c, Direction::outgoing}, {d, Direction::outgoing}}));
    const std::vector<AdjacencyEntry> of_b(graph.adjacency(b).begin(), graph.adjacency(b).end());
    // An edge is entered at both of its ends. The edge from a to b is added when b is visited as a
    // parent, before c is, so the incoming entry stands first.
    EXPECT_EQ(of_b, (std::vector<AdjacencyEntry>{{a, Direction::incoming}, {c, Direction::outgoing}}));
    // Asking for a clip that is no node gives an empty range and does not stop the process.
    EXPECT_TRUE(graph.adjacency(absent).empty());
}

TEST(ClipGraph, DependentsClosureReachesEveryHolder)
{
    // a <-> b, c holds a, d holds c, e holds d twice over different paths; f is unrelated.
    const ClipId e = id_of<ClipId>(0x0e);
    const ClipId f = id_of<ClipId>(0x0f);
    const ClipGraph graph =
        build_clip_graph(document_of({{a, {b}}, {b, {a}}, {c, {a}}, {d, {c}}, {e, {d, c}}, {f, {}}}));
    // The starting clips belong to the result, and the walk ends although a and b lead back to
    // each other.
    EXPECT_EQ(sorted(clip_dependents_closure(graph, {a, b})), (std::vector<ClipId>{a, b, c, d, e}));
    // The walk goes only from child to holder, so c, which d holds, is not reached.
    EXPECT_EQ(sorted(clip_dependents_closure(graph, {d})), (std::vector<ClipId>{d, e}));
    // A start that is no node is still returned.
    EXPECT_EQ(sorted(clip_dependents_closure(graph, {absent, f})), (std::vector<ClipId>{f, absent}));
    EXPECT_TRUE(clip_dependents_closure(graph, {}).empty());
    // The group's holder is in the closure of the group but not in the group.
    EXPECT_EQ(clip_cycle_groups(graph), (std::vector<std::vector<ClipId>>{{a, b}}));
}

// Random documents: ids drawn at random, instances pointing anywhere (a DAG when `acyclic`, children then
// drawn from earlier clips), clips inserted in a shuffled order into maps of different bucket counts.
struct RandomDocument
{
    std::vector<ClipId> ids; // in creation order
    // Has an entry for a clip without children too, so its keys are the whole document.
    std::map<ClipId, std::vector<ClipId>> children;
    std::vector<Holder> holders;
};

RandomDocument random_document(std::mt19937_64& random, std::size_t count, bool acyclic, double density)
{
    RandomDocument doc;
    // The ids are unrelated to the creation order, so even in an acyclic document a child may sort
    // before or after its holder.
    for (std::size_t i = 0; i < count; ++i)
        doc.ids.push_back(ClipId{base::Uuid(bytes_of(random(), random()))});
    std::bernoulli_distribution edge(density);
    for (std::size_t i = 0; i < count; ++i)
    {
        std::vector<ClipId>& list = doc.children[doc.ids[i]];
        // Holding only earlier clips rules out cycles: clip 3 can hold 0, 1 and 2. Otherwise j
        // also takes the value i, so a clip may hold itself.
        for (std::size_t j = 0; j < (acyclic ? i : count); ++j)
            if (edge(random))
                list.push_back(doc.ids[j]);
        if (!list.empty() && edge(random))
            list.push_back(list.front()); // a child played twice
    }
    for (const auto& [id, list] : doc.children)
        doc.holders.push_back(Holder{id, list});
    return doc;
}

// The depth-first rule written plainly: roots in ascending id order, parents in ascending id order taken
// from a stack (so the last one first), each clip finished after its parents; the reversed finish order.
std::vector<ClipId> reference_order(const std::map<ClipId, std::vector<ClipId>>& children)
{
    std::map<ClipId, std::set<ClipId>> parents;
    for (const auto& [id, list] : children)
    {
        // Makes an entry for a clip that nothing holds; without it the clip would not become a
        // root and parents.at would throw for it.
        parents[id];
        for (const ClipId& child : list)
            parents[child].insert(id);
    }
    std::set<ClipId> seen;
    std::vector<ClipId> finish;
    std::function<void(const ClipId&)> visit = [&](const ClipId& clip)
    {
        seen.insert(clip);
        const std::set<ClipId>& up = parents.at(clip);
        // If b and c both hold a, c is visited first, and the finish order c, b, a reversed gives
        // a, b, c. Unrelated a, b and c are roots taken in ascending order, so they come out as c,
        // b, a.
        for (auto it = up.rbegin(); it != up.rend(); ++it)
            if (!seen.contains(*it))
                visit(*it);
        finish.push_back(clip);
    };
    for (const auto& [id, unused] : parents)
        if (!seen.contains(id))
            visit(id);
    std::reverse(finish.begin(), finish.end());
    return finish;
}

TEST(ClipGraph, OrderOfRandomDagsFollowsTheDepthFirstRuleWhateverTheInsertionOrder)
{
    // The fixed seed repeats the same draws, so a round named in a failure trace can be run again.
    std::mt19937_64 random(44);
    for (int round = 0; round < 16; ++round)
    {
        // The first round has the full 200 clips; later ones have 1 to 200, so no document is
        // empty.
        const std::size_t count = round == 0 ? 200 : 1 + random() % 200;
        const double density = round % 2 == 0 ? 0.02 : 0.2;
        RandomDocument doc = random_document(random, count, true, density);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << count << " clips");
        const std::vector<ClipId> expected = reference_order(doc.children);
        for (int shuffle = 0; shuffle < 2; ++shuffle)
        {
            std::shuffle(doc.holders.begin(), doc.holders.end(), random);
            const ClipGraph graph = build_clip_graph(document_of(doc.holders, shuffle * 97));
            EXPECT_TRUE(clip_cycle_groups(graph).empty());
            const std::vector<ClipId> order = compile_order(graph, {});
            // The positions below are read with at, which throws for a clip missing from the
            // order, so a mismatch must end the test here.
            ASSERT_EQ(order, expected);
            std::map<ClipId, std::size_t> position;
            for (std::size_t i = 0; i < order.size(); ++i)
                position[order[i]] = i;
            // Checks the purpose of the order directly, without leaning on reference_order.
            for (const auto& [id, list] : doc.children)
                for (const ClipId& child : list)
                    EXPECT_LT(position.at(child), position.at(id));
        }
    }
}

TEST(ClipGraph, CycleGroupsOfRandomGraphsAreTheMutuallyReachableClips)
{
    std::mt19937_64 random(4402);
    for (int round = 0; round < 40; ++round)
    {
        const std::size_t count = 1 + random() % 40;
        RandomDocument doc = random_document(random, count, false, round % 3 == 0 ? 0.15 : 0.04);
        SCOPED_TRACE(testing::Message() << "round " << round << ", " << count << " clips");

        // Reachability by repeated relaxation over child -> parent edges.
        std::map<ClipId, std::set<ClipId>> reach;
        for (const auto& [id, list] : doc.children)
            for (const ClipId& child : list)
                reach[child].insert(id);
        for (bool changed = true; changed;)
        {
            changed = false;
            // reach[mid] may add an empty entry for a clip without holders; inserting into a
            // std::map leaves the running iteration valid. The |= always performs the insert,
            // where a short-circuiting || would skip it once changed is true.
            for (auto& [from, to] : reach)
                for (const ClipId& mid : std::set<ClipId>(to))
                    for (const ClipId& next : reach[mid])
                        changed |= to.insert(next).second;
        }
        // The same group is found again from each of its members; the set keeps one copy.
        std::set<std::vector<ClipId>> expected;
        for (const ClipId& id : doc.ids)
        {
            std::vector<ClipId> group;
            for (const ClipId& other : doc.ids)
                if (other == id || (reach[id].contains(other) && reach[other].contains(id)))
                    group.push_back(other);
            // The clip itself is always in its list, so a list of one counts as a cycle only if
            // the clip holds itself.
            if (group.size() >= 2 || reach[id].contains(id))
                expected.insert(sorted(group));
        }

        std::shuffle(doc.holders.begin(), doc.holders.end(), random);
        const ClipGraph graph = build_clip_graph(document_of(doc.holders));
        const std::vector<std::vector<ClipId>> groups = clip_cycle_groups(graph);
        for (const std::vector<ClipId>& group : groups)
            EXPECT_TRUE(std::is_sorted(group.begin(), group.end()));
        EXPECT_EQ(std::set<std::vector<ClipId>>(groups.begin(), groups.end()), expected);
        // Comparing as sets would hide a group listed twice; the count shows it.
        EXPECT_EQ(groups.size(), expected.size());

        // Without the groups the rest orders, every child before its holders.
        const std::vector<ClipId> order = compile_order(graph, clip_graph_sccs(graph));
        std::map<ClipId, std::size_t> position;
        for (std::size_t i = 0; i < order.size(); ++i)
            position[order[i]] = i;
        for (const ClipEdge& edge : graph.edges())
        {
            // An edge that touches an excluded clip has no position at that end and says nothing
            // about the order.
            if (position.contains(edge.child) && position.contains(edge.parent))
            {
                EXPECT_LT(position.at(edge.child), position.at(edge.parent));
            }
        }
    }
}

TEST(ClipGraph, LongChainsNeedNoDeepRecursion)
{
    // Each clip holds the next and the last holds the first: one group of every clip.
    std::vector<Holder> holders;
    std::vector<ClipId> ids;
    // The ids rise with i, so the list is already sorted and can be compared with the group as it
    // stands.
    for (std::uint64_t i = 0; i < 3000; ++i)
        ids.push_back(ClipId{base::Uuid(bytes_of(0, i + 1))});
    // The remainder closes the ring: clip 2999 holds clip 0. A traversal that called itself once
    // per clip would go thousands of calls deep here.
    for (std::size_t i = 0; i < ids.size(); ++i)
        holders.push_back(Holder{ids[i], {ids[(i + 1) % ids.size()]}});
    const ClipGraph graph = build_clip_graph(document_of(holders));
    const std::vector<std::vector<ClipId>> groups = clip_cycle_groups(graph);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0], ids);
    EXPECT_TRUE(compile_order(graph, clip_graph_sccs(graph)).empty());
}

} // namespace document_dependency_clip_graph_test
