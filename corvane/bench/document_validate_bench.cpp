// Whole-document validation of a sound document against one plain pass over the same document's clips,
// instances, channels, steps and modulation entries: the least any whole-document check must do.

#include "corvane/src/document/diagnostic.h"
#include "corvane/src/document/document.h"
#include "corvane/tests/document/generated_live_document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace document_validate_bench
{

using namespace corvane::document;
// One pass touching every clip, instance, channel, step and modulation entry with its sources.
std::uint64_t plain_pass(const Document& document)
{
    std::uint64_t seen = 0;
    for (const auto& [id, clip] : document.clips)
    {
        seen += id.uuid.bytes()[0];
        for (const auto& [instance_id, instance] : clip.instances)
            seen += instance.clip.uuid.bytes()[0];
        for (const ChannelId& channel_id : clip.mixer.channels)
            for (const clip::mixer::Step& step : clip.mixer.channel(channel_id)->steps)
                seen += step.id.uuid.bytes()[0] + (step.bypassed ? 1 : 0);
        for (const auto& [target, modulation] : clip.connections.modulations)
            seen += target.value.index() + modulation.sources.size() + (modulation.base ? 1 : 0);
    }
    return seen;
}

void BM_validate_baseline(benchmark::State& state)
{
    const Document document = corvane_test::generated_live_document(state.range(0));
    for (auto _ : state)
    {
        std::uint64_t seen = plain_pass(document);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_validate(benchmark::State& state)
{
    const Document document = corvane_test::generated_live_document(state.range(0));
    if (!document.validate(nullptr).empty())
        state.SkipWithError("the benchmark's document is expected to be sound");
    for (auto _ : state)
    {
        std::vector<Diagnostic> findings = document.validate(nullptr);
        benchmark::DoNotOptimize(findings);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_validate_baseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_validate)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

} // namespace document_validate_bench
