// Timing a diamond of clips (each playing the next through two instances, 2^25 paths without the memo)
// against a chain of as many clips playing the next once: the memo keeps the diamond to one record per clip.

#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace build_timing_bench
{

using namespace corvane::document;

constexpr int depth = 25;

// Clips 0 to depth, each playing the next through `ways` instances; clip 0 is the root.
struct Graph
{
    Document document;
    ClipId root;
};

Graph make_graph(int ways)
{
    Graph graph;
    std::vector<ClipId> ids;
    for (int i = 0; i <= depth; ++i)
        ids.push_back(ClipId::new_v4());
    for (int i = 0; i <= depth; ++i)
    {
        clip::core::stack::StackCore stack;
        std::vector<std::pair<InstanceId, clip::ClipInstance>> instances;
        if (i < depth)
            for (int n = 0; n < ways; ++n)
            {
                const InstanceId instance = InstanceId::new_v4();
                stack.layers.push_back(instance);
                instances.emplace_back(instance, clip::ClipInstance{ids[i + 1], {}, {}});
            }
        clip::Clip clip = clip::Clip::create(std::nullopt, clip::core::AnyClipCore(std::move(stack)));
        for (auto& [id, instance] : instances)
            clip.instances.emplace(id, std::move(instance));
        graph.document.clips.emplace(ids[i], std::move(clip));
    }
    graph.root = ids[0];
    return graph;
}

void time_graph(benchmark::State& state, int ways)
{
    const Graph graph = make_graph(ways);
    const clip::Clip& root = graph.document.clips.at(graph.root);
    const corvane::build::timing::InputContext context =
        corvane::build::timing::root_input_context(graph.root, root, 120.0f);
    const corvane::build::LeftOutMap left_out;
    for (auto _ : state)
    {
        corvane::build::timing::TimingContext walk(graph.document, left_out);
        benchmark::DoNotOptimize(corvane::build::timing::compute_timings(walk, graph.root, root, context));
        if (walk.records.size() != depth + 1)
            state.SkipWithError("one record per clip");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (depth + 1));
}

void BM_timing_walk_baseline(benchmark::State& state)
{
    time_graph(state, 1);
}
BENCHMARK(BM_timing_walk_baseline);

void BM_timing_walk(benchmark::State& state)
{
    time_graph(state, 2);
}
BENCHMARK(BM_timing_walk);

} // namespace build_timing_bench
