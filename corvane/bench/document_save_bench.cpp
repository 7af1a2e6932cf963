// Collecting a document for a save against a deep copy of the same live document, and tidying the collected
// stored form after a read against a deep copy of that stored form: a save and a read must cost about as
// much as copying what they convert. Generated documents of 1,000 and 4,000 clips.

#include "base/src/log.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/generated_live_document.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace document_save_bench
{

using corvane::document::Document;
namespace records = corvane::document::storage::records;

// Takes every record and drops it, so that logging costs what it costs without a file behind it.
class DroppingSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record&) override {}
};

void BM_collect_for_save_baseline(benchmark::State& state)
{
    const Document document = corvane_test::generated_live_document(state.range(0));
    for (auto _ : state)
    {
        Document copy = document;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_collect_for_save(benchmark::State& state)
{
    const Document document = corvane_test::generated_live_document(state.range(0));
    for (auto _ : state)
    {
        records::StoredDocumentV14 stored = document.collect_for_save();
        benchmark::DoNotOptimize(stored);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_tidy_after_read_baseline(benchmark::State& state)
{
    const records::StoredDocument stored(
        corvane_test::generated_live_document(state.range(0)).collect_for_save());
    for (auto _ : state)
    {
        records::StoredDocument copy = stored;
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_tidy_after_read(benchmark::State& state)
{
    DroppingSink sink;
    base::log::set_sink(&sink);
    const records::StoredDocument stored(
        corvane_test::generated_live_document(state.range(0)).collect_for_save());
    if (!Document::tidy_after_read(stored).ok())
        state.SkipWithError("the benchmark's document is expected to read back");
    for (auto _ : state)
    {
        // The tidy consumes its input: the copy it takes is made outside the timing, each call milliseconds
        // long.
        state.PauseTiming();
        records::StoredDocument copy = stored;
        state.ResumeTiming();
        auto document = Document::tidy_after_read(std::move(copy));
        benchmark::DoNotOptimize(document);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    base::log::set_sink(nullptr);
}

BENCHMARK(BM_collect_for_save_baseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_collect_for_save)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tidy_after_read_baseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tidy_after_read)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace document_save_bench
