// The report path: a compiled clip program emitting 100 two-float probe values per 128-frame block at 48 kHz,
// played by the runtime's audio loop on a fake device pumped by hand; each block's event parts go through the
// update ring to the loop's worker thread, which credits, reassembles and resolves them into readings for a
// subscriber. An iteration is a burst of one or four blocks, from the first callback to the last of their
// readings delivered; nothing may be dropped. Against a plain loop copying the same payload words once. The
// handler's share alone (hand-made parts pushed and drained on one thread) is measured beside them.

#include "audio_runtime/bench/probe_program.h"
#include "audio_runtime/src/runtime/audio_runtime.h"
#include "parvo/src/host/fake_host.h"
#include "wobrix/src/core/spsc_ring.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace runtime_bench
{

using namespace audio_runtime::runtime;
using namespace audio_runtime_bench;
using corvane::run::RunnerUpdate;
namespace updates = corvane::run::updates;

constexpr std::uint32_t rate = block_rate;
constexpr std::uint64_t generation = 1;

void BM_report_path_baseline(benchmark::State& state)
{
    std::vector<std::uint32_t> payload(events_per_block * 2);
    for (std::size_t i = 0; i < events_per_block; ++i)
    {
        const std::array<float, 2> value = probe_value(i);
        payload[i * 2] = std::bit_cast<std::uint32_t>(value[0]);
        payload[i * 2 + 1] = std::bit_cast<std::uint32_t>(value[1]);
    }
    std::vector<std::uint32_t> words(events_per_block * 2);
    // A burst of blocks, as BM_report_path's argument says.
    const auto burst = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
    {
        for (std::size_t b = 0; b < burst; ++b)
        {
            for (std::size_t i = 0; i < events_per_block; ++i)
                std::memcpy(&words[i * 2], &payload[i * 2], 2 * sizeof(std::uint32_t));
            benchmark::DoNotOptimize(words.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * burst * events_per_block));
}

parvo::host::FakeDeviceScript device()
{
    parvo::host::FakeDeviceScript device;
    device.id = "bench";
    device.default_config = parvo::host::DefaultOutputConfig{2, rate, parvo::host::BufferRange{64, 2048}};
    device.ranges = std::vector<parvo::host::OutputConfigRange>{
        {2, rate, rate, std::nullopt, parvo::host::SampleFormat::f32}};
    device.reported_buffer_size = block_frames;
    return device;
}

void BM_report_path(benchmark::State& state)
{
    std::string error;
    std::optional<ProbingVoice> voice = probing_voice(generation, error);
    if (!voice)
    {
        state.SkipWithError(error.c_str());
        return;
    }

    // Both outlive the runtime, whose worker calls the subscriber until it ends.
    parvo::host::FakeHost host(parvo::host::FakeHostScript{{device()}, 0, std::nullopt});
    std::atomic<std::uint64_t> readings = 0;
    std::unique_ptr<AudioRuntime> runtime = AudioRuntime::create(host, 1).value();
    runtime->subscribe(
        [&](std::uint64_t, const std::vector<RuntimeUpdate>& list)
        {
            std::uint64_t read = 0;
            for (const RuntimeUpdate& update : list)
                read += std::holds_alternative<Reading>(update) ? 1 : 0;
            // Pairs with the bench thread's acquire load: the reading is delivered.
            readings.fetch_add(read, std::memory_order_release);
        });
    corvane::run::RunnerConfig config;
    config.voice_slots = 1;
    config.stream_lanes = 1;
    if (!runtime->start(std::nullopt, parvo::output::SampleRateRequest{}, block_frames, config).ok())
    {
        state.SkipWithError("the loop did not start");
        return;
    }
    const std::shared_ptr<parvo::host::FakeStreamControl> stream = host.streams().back();

    // As a build is set: its resolver first, then its program, then a voice of its clip.
    runtime->resolver_sender().send(generation, std::move(voice->resolver));
    (void)runtime->audio_loop().send_command(corvane::run::RunnerCommand(std::move(voice->swap)));
    (void)runtime->audio_loop().send(corvane::run::VoiceCommand(std::move(voice->start)));

    // Waits for `count` readings in all; false after a second without them.
    const auto wait_for = [&](std::uint64_t count)
    {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (readings.load(std::memory_order_acquire) < count)
        {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::yield(); // the worker may need this core
        }
        return true;
    };
    stream->pump(block_frames);
    if (!wait_for(events_per_block))
    {
        state.SkipWithError("the first block's readings did not arrive");
        return;
    }
    // Blocks pumped back to back before waiting: one gives the round trip of a block, four keep the worker
    // busy while the callbacks run (five would pass the 512 events the loop lets wait for credit).
    const auto burst = static_cast<std::size_t>(state.range(0));
    std::uint64_t expected = events_per_block;
    std::chrono::steady_clock::duration callbacks{};
    for (auto _ : state)
    {
        const auto pumped = std::chrono::steady_clock::now();
        for (std::size_t b = 0; b < burst; ++b)
            stream->pump(block_frames);
        callbacks += std::chrono::steady_clock::now() - pumped;
        expected += burst * events_per_block;
        if (!wait_for(expected))
        {
            state.SkipWithError("readings were dropped");
            break;
        }
    }
    runtime->stop();
    if (readings.load(std::memory_order_acquire) != expected)
        state.SkipWithError("more readings than probe values");
    // The audio thread's share: the callbacks that run the program and push the parts.
    state.counters["callback_us"] = std::chrono::duration<double, std::micro>(callbacks).count() /
                                    static_cast<double>(state.iterations() * burst);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * burst * events_per_block));
}

updates::EventPart probe_part(std::size_t probe, std::uint64_t frame)
{
    updates::EventPart part;
    part.kind = corvane::run::EventPartKind::first_with_atoms;
    part.element_type = 2;
    part.voice_serial = 1;
    part.event_id = probe_event(probe);
    part.payload_word_count = 2;
    part.place = {0, 0, frame, frame + 1};
    const std::array<float, 2> value = probe_value(probe);
    part.frames.payload_words[0] = std::bit_cast<std::uint32_t>(value[0]);
    part.frames.payload_words[1] = std::bit_cast<std::uint32_t>(value[1]);
    return part;
}

// The worker's share alone: hand-made parts of one block pushed into an update ring, drained, credited,
// reassembled and resolved on one thread.
void BM_report_handler(benchmark::State& state)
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
    shared->resolvers.send(0, hand_resolver());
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
    producer.push(RunnerUpdate(updates::ProgramSwapped{0, true, 0}));
    drain_and_handle();
    for (auto _ : state)
    {
        producer.push(RunnerUpdate(corvane::run::BlockTiming{static_cast<std::int64_t>(block), 0, block, 0,
                                                             block * block_frames, rate}));
        for (std::size_t i = 0; i < events_per_block; ++i)
            producer.push(RunnerUpdate(probe_part(i, i)));
        drain_and_handle();
        ++block;
    }
    if (readings != state.iterations() * events_per_block)
        state.SkipWithError("readings were dropped");
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events_per_block));
}

BENCHMARK(BM_report_path_baseline)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_report_path)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_report_handler);

} // namespace runtime_bench
