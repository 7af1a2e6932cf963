// One audio callback with 16 playing voices of a one-stage pass-through pipeline on a stereo device at
// 48 kHz, against plain loops doing the same copies on raw arrays: zero the buffer, copy each voice's input
// to its output and add it to both channels, apply the gain, interleave. Single-threaded; the stream pool's
// worker idles.

#include "corvane/src/run/audio_callback.h"

#include "tarnel/src/program/builder.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/program/stage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace run_callback_bench
{

using namespace corvane::run;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::ops::AtomType;
using tarnel::program::Stage;
using tarnel::program::StageOperand;

constexpr std::size_t voice_count = 16;
constexpr std::size_t channels = 2;
constexpr float gain = 0.5f;
constexpr std::uint64_t program_id = 1;

// Returns body_dist as its tail and its audio, active throughout.
std::shared_ptr<const tarnel::program::Program> pass_through_program(std::uint64_t block)
{
    const AtomType f32{PrimitiveType::f32, 1, Timing::stream};
    const AtomType i64{PrimitiveType::i64, 1, Timing::stream};
    tarnel::program::PipelineBuilder pipeline;
    pipeline.set_input_port_types({f32, i64, i64, f32});
    pipeline.set_output_port_types({f32, AtomType{PrimitiveType::i32, 1, Timing::uniform}, f32});
    pipeline.push(Stage::Return{
        {StageOperand::PipelineInput{0},
         StageOperand::Constant{tarnel::data_type::ElementVec::from_elements<std::int32_t>({1})},
         StageOperand::PipelineInput{0}}});
    tarnel::program::ProgramBuilder program(1);
    program.place(tarnel::program::PipelineIndex{0}, std::move(pipeline).finish({}, {}));
    return std::make_shared<const tarnel::program::Program>(std::move(program).finish(block));
}

void BM_callback_baseline(benchmark::State& state)
{
    const auto frames = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<float>> inputs(voice_count, std::vector<float>(frames));
    for (std::size_t v = 0; v < voice_count; ++v)
        for (std::size_t f = 0; f < frames; ++f)
            inputs[v][f] = static_cast<float>(v + f);
    std::vector<float> voice(frames);
    std::vector<float> planar(frames * channels);
    std::vector<float> device(frames * channels);
    for (auto _ : state)
    {
        std::fill(planar.begin(), planar.end(), 0.0f);
        for (std::size_t v = 0; v < voice_count; ++v)
        {
            std::copy(inputs[v].begin(), inputs[v].end(), voice.begin());
            for (std::size_t c = 0; c < channels; ++c)
                for (std::size_t f = 0; f < frames; ++f)
                    planar[c * frames + f] += voice[f];
        }
        for (float& sample : planar)
            sample *= gain;
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t f = 0; f < frames; ++f)
                device[f * channels + c] = planar[c * frames + f];
        benchmark::DoNotOptimize(device.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_callback(benchmark::State& state)
{
    const auto frames = static_cast<std::size_t>(state.range(0));
    RunnerConfig config;
    config.voice_slots = voice_count;
    auto [loop, service] = RunnerAudioLoop::create(48'000, config, 512);
    auto [control_producer, control] = wobrix::core::make_spsc_ring<RunnerCommand>(64);
    auto [link, updates] = wobrix::core::make_spsc_ring<RunnerUpdate>(loop.update_ring_capacity());
    auto [retire, retired] = wobrix::core::make_spsc_ring<RetiredValue>(1024);
    CallbackState callback(std::move(loop), std::move(control), std::move(link),
                           RetireSink(std::move(retire)), channels, nullptr);

    SwapProgram swap;
    // Programs compile for the device's buffer size, so each voice runs in one chunk.
    swap.program = RunnerProgram{pass_through_program(frames), {}};
    swap.voice_tables = VoiceTables::with_random_keys();
    swap.voice_tables.body_lengths.emplace(0, std::uint64_t{1} << 40);
    swap.program_id = program_id;
    (void)control_producer.push(RunnerCommand(std::move(swap)));
    (void)control_producer.push(RunnerCommand(VoiceCommand(voice_commands::SetGain{gain})));
    for (std::uint64_t v = 0; v < voice_count; ++v)
        (void)control_producer.push(RunnerCommand(VoiceCommand(voice_commands::Start{
            tarnel::run::RunState{}, {}, 0, v, program_id, std::make_unique<tarnel::run::RunError>()})));
    std::vector<float> device(frames * channels);
    const DeviceBuffer buffer{device.data(), device.size(), SampleFormat::f32};
    audio_callback(callback, buffer, {}); // applies the commands
    if (callback.loop.runner().playing_voices() != voice_count)
        state.SkipWithError("the voices did not start");

    for (auto _ : state)
    {
        audio_callback(callback, buffer, {});
        benchmark::DoNotOptimize(device.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_callback_baseline)->Arg(256)->Arg(512);
BENCHMARK(BM_callback)->Arg(256)->Arg(512);

} // namespace run_callback_bench
