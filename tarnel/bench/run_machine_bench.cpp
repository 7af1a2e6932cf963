// The run machine against plain loops doing the same arithmetic: a chain of 32 Add stages over a stereo F32
// block, and 16 segment calls per block into a 4-stage callee.

#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/tests/support/program_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace tarnel::run;
using namespace tarnel_test;

constexpr int chain_length = 32;
constexpr int segment_calls = 16;
constexpr int callee_stages = 4;

PortType stereo()
{
    return atom(PrimitiveType::f32, Timing::stream, std::uint16_t{2});
}

std::shared_ptr<const Processor> add()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<11>));
}

std::vector<float> ramp(std::size_t count, float scale)
{
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = static_cast<float>(i % 31) * scale;
    return values;
}

// Everything a run needs, built once outside the timed loop.
struct Bench
{
    Bench(Program built, std::size_t frames)
        : program(std::move(built)), frames(frames), a(ramp(frames * 2, 0.5f)), b(ramp(frames * 2, 0.25f)),
          out(frames * 2), state(RunState::create(program, program.pipeline(PipelineIndex{0}))),
          arena(1 << 22), context(arena, 8, 8)
    {
        inputs = {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                      io::StreamDataShape::interleaved(2, frames)),
                  io::DataRef::stream(io::ElementSlice::of(std::span<const float>(b)),
                                      io::StreamDataShape::interleaved(2, frames))};
        outputs = {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                       io::StreamDataShape::interleaved(2, frames))};
    }

    bool run()
    {
        arena.reset();
        ArenaList<Frame> frame_stack;
        RunResult result = Machine::run_pipeline(program, PipelineIndex{0}, {inputs, 0, frames},
                                                 {outputs, 0, frames}, state, context, frame_stack, {8, 0},
                                                 CallFrame{std::nullopt, PipelineIndex{0}, {0, frames}});
        return result.ok();
    }

    Program program;
    std::size_t frames;
    std::vector<float> a, b, out;
    RunState state;
    Arena arena;
    RunContext context;
    std::vector<io::DataRef> inputs;
    std::vector<io::DataMut> outputs;
};

Program chain_program()
{
    HandPipeline root;
    root.inputs({stereo(), stereo()}).outputs({stereo()});
    root.stage(process(add(), {input(0), input(1)}, registers({0}), {stereo()}));
    for (std::uint64_t k = 1; k < chain_length; ++k)
        root.stage(process(add(), {reg(k - 1), input(1)}, registers({k}), {stereo()}));
    root.stage(ret({reg(chain_length - 1)}));
    HandProgram p;
    p.add(root.build());
    return std::move(p).build(4096);
}

void BM_AddChain_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> a = ramp(frames * 2, 0.5f), b = ramp(frames * 2, 0.25f), out(frames * 2);
    // Restrict pointers, as the kernels use, so that the compiler vectorises the plain loop as well.
    float* __restrict o = out.data();
    const float* __restrict x = a.data();
    const float* __restrict y = b.data();
    const std::size_t n = out.size();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < n; ++i)
            o[i] = x[i] + y[i];
        for (int k = 1; k < chain_length; ++k)
            for (std::size_t i = 0; i < n; ++i)
                o[i] = o[i] + y[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_AddChain(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    Bench bench(chain_program(), frames);
    for (auto _ : state)
    {
        if (!bench.run())
            state.SkipWithError("run failed");
        benchmark::DoNotOptimize(bench.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

// Root: r0 = input 0, then 16 calls over consecutive segments, each adding input 1 four times to r0.
Program segment_program(std::size_t frames)
{
    std::int32_t length = static_cast<std::int32_t>(frames / segment_calls);
    HandPipeline root;
    root.inputs({stereo(), stereo()}).outputs({stereo()}).stage(copy(input(0), 0));
    for (std::int32_t k = 0; k < segment_calls; ++k)
        root.stage(Stage::Call{constant<std::int32_t>({k * length}),
                               constant<std::int32_t>({length}),
                               {reg(0), input(1)},
                               registers({0}),
                               {stereo()},
                               {},
                               PipelineIndex{1},
                               static_cast<std::uint64_t>(k)});
    root.stage(ret({reg(0)}));
    HandPipeline callee;
    callee.inputs({stereo(), stereo()}).outputs({stereo()});
    callee.stage(process(add(), {input(0), input(1)}, registers({0}), {stereo()}));
    for (std::uint64_t k = 1; k < callee_stages; ++k)
        callee.stage(process(add(), {reg(k - 1), input(1)}, registers({k}), {stereo()}));
    callee.stage(ret({reg(callee_stages - 1)}));
    HandProgram p;
    p.add(root.build());
    p.add(callee.build());
    return std::move(p).build(4096);
}

void BM_SegmentCalls_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::size_t segment = frames / segment_calls * 2;
    std::vector<float> a = ramp(frames * 2, 0.5f), b = ramp(frames * 2, 0.25f), out(frames * 2);
    float* __restrict o = out.data();
    const float* __restrict x = a.data();
    const float* __restrict y = b.data();
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < out.size(); ++i)
            o[i] = x[i];
        for (int call = 0; call < segment_calls; ++call)
        {
            std::size_t first = call * segment;
            for (int k = 0; k < callee_stages; ++k)
                for (std::size_t i = first; i < first + segment; ++i)
                    o[i] = o[i] + y[i];
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_SegmentCalls(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    Bench bench(segment_program(frames), frames);
    for (auto _ : state)
    {
        if (!bench.run())
            state.SkipWithError("run failed");
        benchmark::DoNotOptimize(bench.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

BENCHMARK(BM_AddChain_baseline)->Arg(1)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_AddChain)->Arg(1)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SegmentCalls_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SegmentCalls)->Arg(64)->Arg(512)->Arg(4096);

} // namespace
