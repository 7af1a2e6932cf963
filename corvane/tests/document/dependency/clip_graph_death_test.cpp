// The clip graph's stops: an edge to a clip that is no node, and a cycle that reaches the build order (the
// caller must exclude every cycle group).

#include "base/testing/stop_pattern.h"
#include "corvane/src/document/dependency/clip_graph.h"
#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace document_dependency_clip_graph_death_test
{

using namespace corvane::document;
using namespace corvane::document::dependency;
using corvane_test::id_of;
using vessik_testing::stop_pattern;

// Checks that compile_order ends the process when a cycle is left outside the excluded set, and
// that add_edge ends it when one end of the edge was not added as a node. Each case pairs a
// callable, which builds its own graph and then breaks one rule, with the message expected from
// the stop. The test runs the callables one by one under EXPECT_DEATH, so a stop happens in a
// child process and the next case still runs.
struct StopCase
{
    const char* name;
    std::function<void()> stop;
    std::string message;
};

TEST(ClipGraphDeathTest, StopsOnBrokenInvariants)
{
    const ClipId a = id_of<ClipId>(0x0a);
    const ClipId b = id_of<ClipId>(0x0b);
    const ClipId c = id_of<ClipId>(0x0c);
    const std::string text = "compile_order requires `excluded` to cover all cycle members";
    const std::vector<StopCase> cases = {
        {"two clips holding each other",
         [&]
         {
             ClipGraph graph;
             for (const ClipId& id : {a, b, c})
                 graph.add_node(id);
             graph.add_edge(a, b);
             graph.add_edge(b, a);
             graph.add_edge(a, c);
             // Nothing is excluded, so the cycle of a and b reaches the order; c only hangs off
             // it.
             compile_order(graph, {});
         },
         text},
        {"a clip holding itself",
         [&]
         {
             ClipGraph graph;
             graph.add_node(a);
             graph.add_node(b);
             graph.add_edge(a, a);
             // The excluded set is not empty, but it names b, which has no edges, so the loop on a
             // remains.
             compile_order(graph, {b});
         },
         text},
        {"one member of a group excluded, a longer cycle kept",
         [&]
         {
             ClipGraph graph;
             for (const ClipId& id : {a, b, c})
                 graph.add_node(id);
             graph.add_edge(a, b);
             graph.add_edge(b, c);
             graph.add_edge(c, a);
             graph.add_edge(c, b);
             // Excluding a breaks the cycle a, b, c, yet b and c still form one through the edge
             // from c to b.
             compile_order(graph, {a});
         },
         text},
        {"an edge to a clip that is no node",
         [&]
         {
             ClipGraph graph;
             graph.add_node(a);
             // b was not added, so the stop comes from add_edge itself, before any order is asked
             // for.
             graph.add_edge(a, b);
         },
         "a clip graph edge joins two nodes"},
    };
    for (const StopCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_DEATH(test.stop(), stop_pattern(test.message));
    }
}

} // namespace document_dependency_clip_graph_death_test
