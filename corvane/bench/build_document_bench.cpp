// Building a whole document against writing the same document's project files as pretty JSON: a build should
// cost at most a few times what saving the document costs. Every build starts from a fresh state and a cold
// heap, as when a project opens: the memory earlier builds freed is handed back to the system first, so that
// the build pays for the pages it touches as a process that has not built before does. The first builds of
// a process cost several times what later ones do, whose allocations land on pages already mapped
// (build_edit_bench's full build measures that warm case); without the trim the time of an iteration would
// depend on how many builds ran before it. Only the build and the release of its result are timed, by the
// processor time of the calling thread; the steps' counters add up to it. Generated documents of 100 and
// 1,000 clips: groups of a notes clip under three nested stacks, sequences of two stack trees each, and one
// timeline of 500 items playing the sequences; every sequence and the timeline mix through 8 channels of 6
// devices. Probes on. The documents' ids are the same on every run, and the label is a hash of the built
// module's text: a change meant to leave every program as it was is checked by the label staying the same
// between the two builds of the benchmark.

#include "base/src/log.h"
#include "base/src/thread_clock.h"
#include "corvane/bench/build_document_parts.h"
#include "corvane/src/build/build.h"
#include "tarnel/src/mir/print.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace build_document_bench
{

using build_document_parts::make_document;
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

using Clock = base::ThreadCpuClock;

// FNV-1a over each function's id and printed text, in id order, then each parameter's id, type and bits.
std::string module_hash(const tarnel::mir::MirModule& module)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto add = [&](std::string_view bytes)
    {
        for (const char c : bytes)
        {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ull;
        }
    };
    const auto add_number = [&](std::uint64_t number) { add(std::to_string(number) + ';'); };
    for (const auto& [id, function] : module.functions)
    {
        add_number(id.value);
        add(tarnel::mir::print_function(*function));
    }
    for (const auto& [id, value] : module.params)
    {
        add_number(id.value);
        add_number(static_cast<std::uint64_t>(value.element_type()));
        add_number(value.bits());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("module ") + text;
}

// The calling thread's page faults so far that needed no read from disk: a page first touched, or mapped
// ahead of its first write (the build maps its large arenas that way: counted here, without the trap that a
// first write takes).
long first_touches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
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
        state.SetLabel(module_hash(build->module));
    }
    // The build times its own steps as it runs them; with the result's release they add up to the whole.
    corvane::build::BuildPhaseTimes once;
    corvane::build::BuildPhaseTimes sum;
    double release_ms = 0.0;
    double page_faults = 0.0;
    // Each build starts from a fresh state: a state kept from the last build would let it reuse every clip of
    // the unchanged document. Making and dropping the state and handing back the heap's free memory are not
    // timed.
    std::optional<corvane::build::BuildState> fresh;
    for (auto _ : state)
    {
        state.PauseTiming();
        fresh.emplace();
        fresh->phase_times = &once;
        malloc_trim(0);
        const long faults_before = first_touches();
        state.ResumeTiming();
        std::optional<base::Result<corvane::build::Build, corvane::build::BuildError>> build;
        build.emplace(corvane::build::compile_document(document, *fresh));
        benchmark::DoNotOptimize(build);
        const Clock::time_point released = Clock::now();
        build.reset();
        release_ms += std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        page_faults += static_cast<double>(first_touches() - faults_before);
        sum.graph_ms += once.graph_ms;
        sum.hir_ms += once.hir_ms;
        sum.lowering_ms += once.lowering_ms;
        sum.passes_ms += once.passes_ms;
        sum.timing_ms += once.timing_ms;
        sum.other_ms += once.other_ms;
        sum.sweeps += once.sweeps;
        sum.functions += once.functions;
    }
    const auto per_build = [&](double value) { return value / static_cast<double>(state.iterations()); };
    state.counters["graph_ms"] = per_build(sum.graph_ms);
    state.counters["hir_ms"] = per_build(sum.hir_ms);
    state.counters["lowering_ms"] = per_build(sum.lowering_ms);
    state.counters["passes_ms"] = per_build(sum.passes_ms);
    state.counters["timing_ms"] = per_build(sum.timing_ms);
    state.counters["other_ms"] = per_build(sum.other_ms);
    state.counters["release_ms"] = per_build(release_ms);
    state.counters["page_faults"] = per_build(page_faults);
    state.counters["sweeps_per_function"] =
        static_cast<double>(sum.sweeps) / static_cast<double>(std::max<std::size_t>(1, sum.functions));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    base::log::set_sink(nullptr);
}

BENCHMARK(BM_build_document_baseline)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_document)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace build_document_bench
