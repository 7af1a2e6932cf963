// The report path: a compiled clip program emitting 100 two-float probe values per 128-frame block at 48 kHz,
// played by the runtime's audio loop on a fake device pumped by hand; each block's event parts go through the
// update ring to the loop's worker thread, which credits, reassembles and resolves them into readings for a
// subscriber. An iteration is a burst of one or four blocks, from the first callback to the last of their
// readings delivered; nothing may be dropped. Against a plain loop copying the same payload words once. The
// handler's share alone (hand-made parts pushed and drained on one thread) is measured beside them.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/ops/kinds.h"
#include "parvo/src/host/fake_host.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/program/program.h"
#include "wobrix/src/core/spsc_ring.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{

using namespace audio_runtime::runtime;
using corvane::run::RunnerUpdate;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
namespace hir = tarnel::hir;
namespace updates = corvane::run::updates;

constexpr std::size_t events_per_block = 100;
constexpr std::uint32_t block_frames = 128;
constexpr std::uint32_t rate = 48000;
constexpr std::uint64_t generation = 1;

const corvane::document::ClipId probed_clip{
    base::Uuid({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})};

// The payload words of probe value i: (i / 4, 1) as floats.
std::array<float, 2> probe_value(std::size_t i)
{
    return {0.25f * static_cast<float>(i), 1.0f};
}

// A clip function that emits each probe value once per block under its probe's event id, its voice active
// throughout.
hir::HirFunction probing_clip()
{
    const hir::Ty f32_stream = hir::Ty::scalar(PrimitiveType::f32, Timing::stream);
    hir::HirBuilder b("clip", {f32_stream, hir::Ty::scalar(PrimitiveType::i32, Timing::uniform)});
    const hir::ExprId body = b.add_param(f32_stream, "body_dist");
    b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "trigger_key");
    b.add_param(hir::Ty::scalar(PrimitiveType::i64, Timing::stream), "instance_key");
    b.add_param(f32_stream, "tempo");
    for (std::size_t i = 0; i < events_per_block; ++i)
    {
        const std::array<float, 2> value = probe_value(i);
        const hir::ExprId id =
            b.push_expr(hir::Literal{tarnel::data_type::ElementVec::from_elements<std::int32_t>(
                {corvane::build::probe_event_id(0, i)})});
        const hir::ExprId payload = b.push_expr(
            hir::Literal{tarnel::data_type::ElementVec::from_elements<float>({value[0], value[1]})});
        b.push_stmt(hir::Stmt(hir::EmitEvent{id, payload, hir::Origin{}}));
    }
    const hir::ExprId stage =
        b.push_expr(hir::Literal{tarnel::data_type::ElementVec::from_elements<std::int32_t>({2})});
    return std::move(b).finish({body, stage});
}

std::shared_ptr<const tarnel::program::Program> probing_program(std::string& error)
{
    corvane::ops::install_engine_kinds();
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), probing_clip());
    auto lowered = hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        error = "the clip did not lower";
        return nullptr;
    }
    tarnel::compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, tarnel::compile::EngineSetting{block_frames, rate}, {});
    if (!program.ok())
    {
        error = tarnel::compile::debug_text(program.error());
        return nullptr;
    }
    return std::make_shared<const tarnel::program::Program>(std::move(*program));
}

// The build's side of the probes: one playhead probe (kind 0) of the clip per event.
std::shared_ptr<corvane::run::BuildResolver>
probe_resolver(std::shared_ptr<const tarnel::program::Program> program)
{
    auto resolver = std::make_shared<corvane::run::BuildResolver>();
    resolver->program = std::move(program);
    for (std::size_t i = 0; i < events_per_block; ++i)
        resolver->probes.push_back({0, probed_clip, 0, {}, {}, {}});
    resolver->instance_clips = corvane::run::new_instance_clips();
    return resolver;
}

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
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < events_per_block; ++i)
            std::memcpy(&words[i * 2], &payload[i * 2], 2 * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events_per_block));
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
    std::shared_ptr<const tarnel::program::Program> program = probing_program(error);
    if (!program)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const tarnel::program::PipelineIndex pipeline = program->function_map.at(hir::FunctionId(1));

    // Both outlive the runtime, whose worker calls the subscriber until it ends.
    parvo::host::FakeHost host(parvo::host::FakeHostScript{{device()}, 0, std::nullopt});
    std::atomic<std::uint64_t> readings = 0;
    std::unique_ptr<AudioRuntime> runtime = AudioRuntime::create(host, 1);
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
    runtime->resolver_sender().send(generation, probe_resolver(program));
    corvane::run::SwapProgram swap;
    swap.program = corvane::run::RunnerProgram{program, {}};
    swap.voice_tables = corvane::run::VoiceTables::with_random_keys();
    swap.program_id = generation;
    swap.generation = generation;
    (void)runtime->audio_loop().send_command(corvane::run::RunnerCommand(std::move(swap)));
    (void)runtime->audio_loop().send(corvane::run::VoiceCommand(corvane::run::voice_commands::Start{
        tarnel::run::RunState::create(*program, program->pipeline(pipeline)),
        {},
        pipeline.value,
        1,
        generation,
        std::make_unique<tarnel::run::RunError>()}));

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
    part.event_id = static_cast<std::uint32_t>(corvane::build::probe_event_id(0, probe));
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
    auto program = std::make_shared<tarnel::program::Program>();
    tarnel::program::Pipeline stages;
    stages.stages.emplace_back(tarnel::program::Stage::EmitEvent{
        tarnel::program::StageOperand{tarnel::program::StageOperand::StreamConstant{0}}, std::nullopt, {}});
    program->pipelines.emplace_back(std::move(stages));
    shared->resolvers.send(0, probe_resolver(std::move(program)));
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

BENCHMARK(BM_report_path_baseline);
BENCHMARK(BM_report_path)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_report_handler);

} // namespace
