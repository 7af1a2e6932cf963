// The report path of one 128-frame block emitting 100 two-float probe values: the event parts pushed into an
// update ring, drained, credited, reassembled, resolved against the build and handed to a subscriber as
// readings, against a plain loop copying the same payload words once. Single-threaded: the worker's park and
// wake are left out.

#include "audio_runtime/src/runtime/report_handler.h"
#include "tarnel/src/program/program.h"
#include "wobrix/src/core/spsc_ring.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>

namespace
{

using namespace audio_runtime::runtime;
using corvane::run::RunnerUpdate;
namespace updates = corvane::run::updates;

constexpr std::size_t events_per_block = 100;
constexpr std::uint64_t block_frames = 128;

std::shared_ptr<corvane::run::BuildResolver> probe_resolver()
{
    using tarnel::program::Stage;
    auto program = std::make_shared<tarnel::program::Program>();
    tarnel::program::Pipeline pipeline;
    pipeline.stages.emplace_back(Stage::EmitEvent{
        tarnel::program::StageOperand{tarnel::program::StageOperand::StreamConstant{0}}, std::nullopt, {}});
    program->pipelines.emplace_back(std::move(pipeline));
    auto resolver = std::make_shared<corvane::run::BuildResolver>();
    resolver->program = std::move(program);
    const corvane::document::ClipId clip{base::Uuid({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})};
    for (std::size_t i = 0; i < events_per_block; ++i)
        resolver->probes.push_back({0, clip, 0, {}, {}, {}});
    resolver->instance_clips = corvane::run::new_instance_clips();
    return resolver;
}

updates::EventPart probe_part(std::size_t probe, std::uint64_t frame)
{
    updates::EventPart part;
    part.kind = corvane::run::EventPartKind::first_with_atoms;
    part.element_type = 2;
    part.voice_serial = 1;
    part.event_id = static_cast<std::uint32_t>(1024 + probe);
    part.payload_word_count = 2;
    part.place = {0, 0, frame, frame + 1};
    part.frames.payload_words[0] = std::bit_cast<std::uint32_t>(0.25f * static_cast<float>(probe));
    part.frames.payload_words[1] = std::bit_cast<std::uint32_t>(1.0f);
    return part;
}

void BM_report_path_baseline(benchmark::State& state)
{
    std::vector<updates::EventPart> parts;
    for (std::size_t i = 0; i < events_per_block; ++i)
        parts.push_back(probe_part(i, i));
    std::vector<std::uint32_t> words(events_per_block * 2);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < events_per_block; ++i)
            std::memcpy(&words[i * 2], parts[i].frames.payload_words.data(), 2 * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events_per_block));
}

void BM_report_path(benchmark::State& state)
{
    auto shared = std::make_shared<RuntimeShared>();
    const corvane::run::RunnerServiceLink link{std::make_shared<std::atomic<std::uint64_t>>(0), 4,
                                               std::make_shared<std::atomic<std::uint64_t>>(0)};
    shared->registry.running = 1;
    shared->service_link.link.emplace(0, link);
    std::uint64_t readings = 0;
    shared->subscribers.callbacks.emplace(0, [&](std::uint64_t, const std::vector<RuntimeUpdate>& list)
                                          { readings += list.size(); });
    ReportHandler handler(shared);
    shared->resolvers.send(0, probe_resolver());
    auto [producer, consumer] = wobrix::core::make_spsc_ring<RunnerUpdate>(608);
    std::vector<RunnerUpdate> drained;
    drained.reserve(608);
    std::uint64_t block = 0;
    const auto drain_and_handle = [&]
    {
        RunnerUpdate record;
        while (consumer.pop(record))
            drained.push_back(std::move(record));
        parvo::loop::ReportBatch batch{drained, 0};
        handler.handle_reports(batch);
        drained.clear();
    };
    producer.push(RunnerUpdate(updates::ProgramSwapped{0, true}));
    drain_and_handle();
    for (auto _ : state)
    {
        producer.push(RunnerUpdate(corvane::run::BlockTiming{static_cast<std::int64_t>(block), 0, block, 0,
                                                             block * block_frames, 48000}));
        for (std::size_t i = 0; i < events_per_block; ++i)
            producer.push(RunnerUpdate(probe_part(i, i)));
        drain_and_handle();
        ++block;
    }
    if (readings != state.iterations() * events_per_block)
        state.SkipWithError("readings were dropped");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events_per_block));
}

BENCHMARK(BM_report_path_baseline);
BENCHMARK(BM_report_path);

} // namespace
