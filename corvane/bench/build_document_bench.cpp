// Building a whole document against writing the same document's project files as pretty JSON: a build should
// cost at most a few times what saving the document costs. Generated documents of 100 and 1,000 clips: groups
// of a notes clip under three nested stacks, sequences of two stack trees each, and one timeline of 500 items
// playing the sequences; every sequence and the timeline mix through 8 channels of 6 devices. Probes on.

#include "base/src/log.h"
#include "corvane/bench/build_document_parts.h"
#include "corvane/src/build/build.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>

namespace build_document_bench
{

using build_document_parts::make_document;
using build_document_parts::Phases;
using build_document_parts::saved_bytes;
using corvane::document::Document;

// Takes every record and drops it: the build logs nothing for a sound document, but a warning must not cost
// a file write.
class DroppingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record&) override {}
};

void BM_build_document_baseline(benchmark::State& state)
{
    const Document document = make_document(state.range(0));
    if (saved_bytes(document) == 0)
        state.SkipWithError("the benchmark's document is expected to save");
    for (auto _ : state)
        benchmark::DoNotOptimize(saved_bytes(document));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_build_document(benchmark::State& state)
{
    DroppingSink sink;
    base::log::set_sink(&sink);
    const Document document = make_document(state.range(0));
    corvane::build::BuildState build_state;
    {
        auto build = corvane::build::compile_document(document, build_state);
        if (!build.ok() || !build->left_out.empty() ||
            build->compiled_clips.size() != static_cast<std::size_t>(state.range(0)) || build->probes.empty())
        {
            state.SkipWithError("every clip of the benchmark's document is expected to build, with probes");
            base::log::set_sink(nullptr);
            return;
        }
    }
    Phases phases;
    double total = 0.0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        auto build = corvane::build::compile_document(document, build_state);
        total += milliseconds_since(start);
        // The phases are timed again outside the measured time, once per build, to average with it; HIR
        // construction is what the whole build takes beyond the others.
        state.PauseTiming();
        const Phases once = build_document_parts::measure_phases(document, *build);
        phases.graph += once.graph;
        phases.lowering += once.lowering;
        phases.passes += once.passes;
        phases.timing += once.timing;
        phases.sweeps_per_function = once.sweeps_per_function;
        state.ResumeTiming();
        benchmark::DoNotOptimize(build);
    }
    const auto per_build = [&](double value) { return value / static_cast<double>(state.iterations()); };
    state.counters["graph_ms"] = per_build(phases.graph);
    state.counters["hir_ms"] =
        per_build(total - phases.graph - phases.lowering - phases.passes - phases.timing);
    state.counters["lowering_ms"] = per_build(phases.lowering);
    state.counters["passes_ms"] = per_build(phases.passes);
    state.counters["timing_ms"] = per_build(phases.timing);
    state.counters["sweeps_per_function"] = phases.sweeps_per_function;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    base::log::set_sink(nullptr);
}

BENCHMARK(BM_build_document_baseline)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_document)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace build_document_bench
