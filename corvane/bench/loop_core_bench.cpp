// Run cost of one 512-frame stereo block of a forever loop over an audio clip with a 16-frame body on the
// engine's audio processor, 32 iterations taking over from one another each block; against a function that
// makes the 64 calls of that child the loop makes in a steady block, directly: the previous block's last
// voice over the whole block, each voice from its start to the block's end, and each voice after the first
// over the 16 frames before its start, its state reset first. Single-threaded.

#include "corvane/bench/loop_core_program.h"
#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/plan.h"

#include <benchmark/benchmark.h>

#include <span>
#include <vector>

namespace loop_core_bench
{

using namespace loop_bench;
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

// Runs `entry` block after block from its first block on; the stage it gives must stay 2.
void run_blocks(benchmark::State& state, tarnel::hir::FunctionId entry)
{
    const tarnel::program::Program program = loop_program();
    const auto index = program.function_map.at(entry);
    tarnel::run::RunState run_state = tarnel::run::RunState::create(program, program.pipeline(index));
    tarnel::run::Arena arena(1 << 22);
    tarnel::run::RunContext context(arena, 256, 8);
    // The engine runs every voice with its program's execution plan.
    const tarnel::run::ExecutionPlan plan(program);
    context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    tarnel::run::ArenaList<tarnel::run::Frame> frames;

    // The loop's body has begun: every iteration plays from where it takes over.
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
            program, index, {inputs, 0, block}, {outputs, 0, block}, run_state, context, frames, {256, 0},
            tarnel::run::CallFrame{std::nullopt, index, tarnel::run::FrameSegment{0, block}});
    };
    if (!run_block().ok())
        state.SkipWithError("the first block failed");
    for (auto _ : state)
    {
        if (!run_block().ok())
        {
            state.SkipWithError("a block failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Every frame of the last block sounds: the child's samples are never 0.
    if (stage[0] != 2 || out[0] == 0.0f || out[2 * block - 1] == 0.0f)
        state.SkipWithError("the child stopped playing");
    state.SetItemsProcessed(state.iterations());
}

void BM_loop_baseline(benchmark::State& state)
{
    run_blocks(state, direct_function);
}

void BM_loop_over_a_16_frame_child(benchmark::State& state)
{
    run_blocks(state, loop_function);
}

BENCHMARK(BM_loop_baseline);
BENCHMARK(BM_loop_over_a_16_frame_child);

} // namespace loop_core_bench
