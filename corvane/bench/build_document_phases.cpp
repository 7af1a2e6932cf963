// The build benchmark's phases, each step of the build run again on its own (build_document_parts.h).

#include "corvane/bench/build_document_parts.h"

#include "corvane/src/build/build.h"
#include "corvane/src/build/optimise.h"
#include "corvane/src/build/timing/root_context.h"
#include "corvane/src/build/timing/timing_walk.h"
#include "corvane/src/document/clip/clip.h"
#include "corvane/src/document/dependency/clip_graph.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <vector>

namespace build_document_parts
{

using corvane::document::ClipId;
using corvane::document::Document;
namespace dependency = corvane::document::dependency;

namespace
{

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

Phases measure_phases(const Document& document, const corvane::build::Build& build)
{
    Phases phases;
    Clock::time_point start = Clock::now();
    const dependency::ClipGraph graph = dependency::build_clip_graph(document);
    const std::unordered_set<ClipId> cycles = dependency::clip_graph_sccs(graph);
    const std::unordered_set<ClipId> blocked = dependency::clip_dependents_closure(graph, cycles);
    benchmark::DoNotOptimize(dependency::compile_order(graph, blocked));
    phases.graph = milliseconds_since(start);

    start = Clock::now();
    auto lowered = tarnel::hir::lower::lower_module(build.hir);
    phases.lowering = milliseconds_since(start);
    if (!lowered.ok())
        return phases;

    const auto passes = tarnel::mir::opt::make_passes(tarnel::mir::opt::SimplifyOptions{false, false});
    std::uint64_t sweeps = 0;
    start = Clock::now();
    for (auto& [id, function] : lowered->functions)
        sweeps += tarnel::mir::opt::optimise_function(function, passes, corvane::build::sweep_limit).sweeps;
    phases.passes = milliseconds_since(start);
    phases.sweeps_per_function = static_cast<double>(sweeps) /
                                 static_cast<double>(std::max<std::size_t>(1, lowered->functions.size()));

    start = Clock::now();
    corvane::build::timing::TimingContext walk(document, build.left_out);
    std::vector<ClipId> ids;
    for (const auto& [id, clip] : document.clips)
        ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    for (const ClipId& id : ids)
    {
        const corvane::document::clip::Clip& clip = document.clips.at(id);
        benchmark::DoNotOptimize(corvane::build::timing::compute_timings(
            walk, id, clip, corvane::build::timing::root_input_context(id, clip, build.tempo)));
    }
    phases.timing = milliseconds_since(start);
    return phases;
}

} // namespace build_document_parts
