// Run cost of one 512-frame stereo block of a stack of 64 audio layers, each an audio clip on the engine's
// audio processor reading a preloaded stereo buffer of its own, the clip function summing the 64 layer
// outputs as its mixer would; against a plain loop summing the next 512 frames of 64 preloaded stereo
// buffers. Every layer plays its body in the timed blocks; the state goes back to the start, untimed, before
// the buffers run out. Single-threaded.

#include "corvane/bench/stack_core_program.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/plan.h"
#include "wobrix/src/core/audio.h"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace stack_core_bench
{

using namespace stack_bench;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;

template <class T> DataRef stream_ref(const std::vector<T>& values, std::uint16_t channels)
{
    return DataRef::stream(tarnel::run::io::ElementSlice::of(std::span<const T>(values)),
                           tarnel::run::io::StreamDataShape::interleaved(channels, values.size() / channels));
}

template <class T> DataMut stream_mut(std::vector<T>& values, std::uint16_t channels)
{
    return DataMut::stream(tarnel::run::io::ElementSliceMut::of(std::span<T>(values)),
                           tarnel::run::io::StreamDataShape::interleaved(channels, values.size() / channels));
}

// The layers' buffers are as long as the stack's, and each block mixes their next frames, as playing layers
// read them: a mix of the same block again and again would find every buffer in the cache.
void BM_stack_of_64_audio_layers_baseline(benchmark::State& state)
{
    std::vector<std::shared_ptr<const wobrix::core::AudioBuffer>> buffers;
    for (std::size_t i = 0; i < layers; ++i)
        buffers.push_back(layer_buffer(layer_frames, i));
    std::vector<float> out(2 * block);
    std::size_t at = 0;
    for (auto _ : state)
    {
        if (at + block > layer_frames)
            at = 0;
        std::fill(out.begin(), out.end(), 0.0f);
        for (const auto& buffer : buffers)
            for (std::size_t c = 0; c < 2; ++c)
            {
                const auto in = buffer->channel(c).subspan(at, block);
                for (std::size_t k = 0; k < block; ++k)
                    out[2 * k + c] += in[k];
            }
        at += block;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_stack_of_64_audio_layers(benchmark::State& state)
{
    const tarnel::program::Program program = stack_program();
    const auto index = program.function_map.at(tarnel::hir::FunctionId(1));
    tarnel::run::RunState run_state = tarnel::run::RunState::create(program, program.pipeline(index));
    tarnel::run::Arena arena(1 << 22);
    tarnel::run::RunContext context(arena, 4 * layers, 8);
    // The engine runs every voice with its program's execution plan.
    const tarnel::run::ExecutionPlan plan(program);
    context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    tarnel::run::ArenaList<tarnel::run::Frame> frames;

    const std::vector<float> distance(block, -1.0f);
    const std::vector<std::int64_t> keys(block, 1);
    const std::vector<float> tempo(block, 120.0f);
    std::vector<float> tail(block);
    std::vector<std::int32_t> stage(1);
    std::vector<float> out(2 * block);
    const std::vector<DataRef> inputs{stream_ref(distance, 1), stream_ref(keys, 1), stream_ref(keys, 1),
                                      stream_ref(tempo, 1)};
    const std::vector<DataMut> outputs{
        stream_mut(tail, 1),
        DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<std::int32_t>(stage))),
        stream_mut(out, 2)};
    const auto run_block = [&]
    {
        arena.reset();
        frames = tarnel::run::ArenaList<tarnel::run::Frame>();
        context.emitted_events.clear();
        return tarnel::run::Machine::run_pipeline(
            program, index, {inputs, 0, block}, {outputs, 0, block}, run_state, context, frames,
            {4 * layers, 0},
            tarnel::run::CallFrame{std::nullopt, index, tarnel::run::FrameSegment{0, block}});
    };
    // The first block starts every layer; the timed ones find them all playing their bodies.
    constexpr std::size_t blocks_per_pass = layer_frames / block;
    std::size_t played = 0;
    for (auto _ : state)
    {
        if (played == 0 || played == blocks_per_pass)
        {
            state.PauseTiming();
            run_state.reset(program, index);
            if (!run_block().ok())
                state.SkipWithError("the first block failed");
            played = 1;
            state.ResumeTiming();
        }
        if (!run_block().ok())
        {
            state.SkipWithError("a block failed");
            break;
        }
        ++played;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (stage[0] != 2)
        state.SkipWithError("the stack stopped playing");
    state.counters["planned_stages"] = static_cast<double>(plan.planned_stages());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_stack_of_64_audio_layers_baseline);
BENCHMARK(BM_stack_of_64_audio_layers);

} // namespace stack_core_bench
