// Collecting a document for a save against a deep copy of the same live document, and tidying the collected
// stored form after a read against a deep copy of that stored form: a save and a read must cost about as
// much as copying what they convert. Generated documents of 1,000 and 4,000 clips.
//
// Every benchmark here times making its result and drops the previous one outside the timing: freeing tens
// of thousands of blocks costs what the C library's free path costs, which is neither copying nor converting,
// and grows with how the blocks lie across pages rather than with the work. The drop still happens before
// each call, so the allocator starts each call in the same state as before.

#include "base/src/log.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/errors.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/generated_live_document.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace document_save_bench
{

using corvane::document::Document;
namespace records = corvane::document::storage::records;

// Times `make` once per iteration and keeps its result until the next one, dropping it untimed. `prepare`
// runs untimed too and gives `make` its argument.
template <typename Prepare, typename Make>
void time_making(benchmark::State& state, Prepare prepare, Make make)
{
    std::optional<decltype(make(prepare()))> held;
    for (auto _ : state)
    {
        state.PauseTiming();
        held.reset();
        auto input = prepare();
        state.ResumeTiming();
        held.emplace(make(std::move(input)));
        benchmark::DoNotOptimize(*held);
    }
}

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
    time_making(
        state, [&] { return &document; }, [](const Document* live) { return Document(*live); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_collect_for_save(benchmark::State& state)
{
    const Document document = corvane_test::generated_live_document(state.range(0));
    time_making(
        state, [&] { return &document; }, [](const Document* live) { return live->collect_for_save(); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_tidy_after_read_baseline(benchmark::State& state)
{
    const records::StoredDocument stored(
        corvane_test::generated_live_document(state.range(0)).collect_for_save());
    time_making(
        state, [&] { return &stored; },
        [](const records::StoredDocument* collected) { return records::StoredDocument(*collected); });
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
    // The tidy consumes its input, so each call gets a copy made outside the timing.
    time_making(
        state, [&] { return stored; },
        [](records::StoredDocument copy) { return Document::tidy_after_read(std::move(copy)); });
    state.SetItemsProcessed(state.iterations() * state.range(0));
    base::log::set_sink(nullptr);
}

BENCHMARK(BM_collect_for_save_baseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_collect_for_save)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tidy_after_read_baseline)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tidy_after_read)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace document_save_bench
