// The run machine against plain loops doing the same arithmetic: a chain of 32 Add stages and one of 16 mixed
// operators over a stereo F32 block, 16 segment calls per block into a 4-stage callee, and a build-shaped
// program of 100 small functions of uniform stages called from a root.

#include "tarnel/src/run/machine.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/tests/support/program_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace run_machine_bench
{

using namespace tarnel::run;
using namespace tarnel_test;

constexpr int chain_length = 32;
// This also divides the block: a 64-frame block gives segments of 4 frames. Frame counts for the
// segment benchmarks must be multiples of it.
constexpr int segment_calls = 16;
constexpr int callee_stages = 4;
constexpr int chain_operators = 16;
constexpr int build_functions = 100;
// With 100 functions this makes 4000 arithmetic stages per run, the number of items counted per
// iteration. The copy, call and return stages are not counted.
constexpr int function_stages = 40;

PortType stereo()
{
    return atom(PrimitiveType::f32, Timing::stream, std::uint16_t{2});
}

// Picks the payload alternative by its position and default-constructs it. The positions used here
// depend on the order of the alternatives: 11 is paired with addition in the plain loops, 22 with
// multiplication and 28 with subtraction. If that order changes, these numbers must change too.
template <std::size_t Kind> std::shared_ptr<const Processor> kernel()
{
    return std::make_shared<const Processor>(Processor::Payload(std::in_place_index<Kind>));
}

std::shared_ptr<const Processor> add()
{
    return kernel<11>();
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
    // Members are initialised in the order of their declaration, not of this list. The state and
    // the plan read the program and the context takes the arena, so the program and the arena have
    // to be declared before them.
    Bench(Program built, std::size_t frames)
        : program(std::move(built)), frames(frames), a(ramp(frames * 2, 0.5f)), b(ramp(frames * 2, 0.25f)),
          out(frames * 2), state(RunState::create(program, program.pipeline(PipelineIndex{0}))),
          arena(1 << 22), context(arena, 8, 8), plan(program)
    {
        // The plan is attached by address and belongs to this object's own program, so both have
        // to stay in place for as long as the context is used.
        context.plan = AttachedPlan::attach(&plan, program);
        inputs = {io::DataRef::stream(io::ElementSlice::of(std::span<const float>(a)),
                                      io::StreamDataShape::interleaved(2, frames)),
                  io::DataRef::stream(io::ElementSlice::of(std::span<const float>(b)),
                                      io::StreamDataShape::interleaved(2, frames))};
        // The output view covers the storage of `out`, which is where the benchmarks look for the
        // result. `a`, `b` and `out` must not be resized after this point.
        outputs = {io::DataMut::stream(io::ElementSliceMut::of(std::span<float>(out)),
                                       io::StreamDataShape::interleaved(2, frames))};
    }

    // Runs pipeline 0 over the whole block, from frame 0 to `frames`. The run state and context
    // carry over from one call to the next, while the frame stack is new each time. The return
    // value says only whether the run succeeded; the samples are left in `out`.
    bool run()
    {
        // The reset comes before the frame stack is created, so that nothing allocated from the
        // arena for this run is wiped by it. It also keeps repeated runs from using up the arena.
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
    ExecutionPlan plan;
    std::vector<io::DataRef> inputs;
    std::vector<io::DataMut> outputs;
};

// Runs `program` on stereo blocks of the benchmark's frame count, with the program's execution plan or,
// when `planned` is false, interpreting every stage.
void run_bench(benchmark::State& state, Program program, bool planned = true)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    Bench bench(std::move(program), frames);
    // The constructor has already built and attached a plan. Replacing it with an empty one leaves
    // the rest of the setup identical, so the two modes differ only in how the stages are run.
    if (!planned)
        bench.context.plan = AttachedPlan{};
    for (auto _ : state)
    {
        // A failed run is reported as an error, so its time is not mistaken for a result.
        if (!bench.run())
            state.SkipWithError("run failed");
        benchmark::DoNotOptimize(bench.out.data());
        benchmark::ClobberMemory();
    }
    // An item is one stereo frame taken through the whole program, not one float or one stage.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

// Register 0 receives input 0 plus input 1, and each later stage adds input 1 to the register
// before it, so the result is a + 32 × b. For a = 0.5 and b = 0.25 that is 8.5. Each stage writes
// a register of its own, which makes the last one `chain_length - 1`.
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
        // The first addition reads `a` and overwrites `out`, which drops the previous iteration's
        // result. The other 31 then work in place, where the program moves from register to
        // register.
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
    run_bench(state, chain_program());
}

// Root: r0 = input 0, then 16 calls over consecutive segments, each adding input 1 four times to r0.
Program segment_program(std::size_t frames)
{
    // The segment length is fixed when the program is built, so the program must run on blocks of
    // this same frame count. For 64 frames the length is 4, and call 15 starts at frame 60 and
    // ends with the block. A remainder would be left out of the calls.
    std::int32_t length = static_cast<std::int32_t>(frames / segment_calls);
    HandPipeline root;
    // Register 0 is filled for the whole block first, because each call then reads and rewrites
    // only its own segment of it.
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
    // The order of these two calls fixes the indices: the root becomes pipeline 0, which is the
    // one run, and the callee becomes pipeline 1, which the call stages name.
    p.add(root.build());
    p.add(callee.build());
    return std::move(p).build(4096);
}

void BM_SegmentCalls_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    // Counted in floats, so both channels are included: 64 frames give 4 frames or 8 floats per
    // segment, and call 3 starts at float 24.
    std::size_t segment = frames / segment_calls * 2;
    std::vector<float> a = ramp(frames * 2, 0.5f), b = ramp(frames * 2, 0.25f), out(frames * 2);
    float* __restrict o = out.data();
    const float* __restrict x = a.data();
    const float* __restrict y = b.data();
    for (auto _ : state)
    {
        // The input is copied on every iteration because the additions below work in place.
        // Otherwise each iteration would continue from the sums of the last.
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
    run_bench(state, segment_program(static_cast<std::size_t>(state.range(0))));
}

// Without the execution plan: what the plan saves (no baseline of its own).
void BM_SegmentCalls_interpreted(benchmark::State& state)
{
    run_bench(state, segment_program(static_cast<std::size_t>(state.range(0))), false);
}

// The mixed chain: four operators in turn, each reading the running value: + b, × 0.5, − a, × 0.5 (the
// halvings keep the values bounded).
Program operator_chain_program()
{
    HandPipeline root;
    root.inputs({stereo(), stereo()}).outputs({stereo()});
    root.stage(copy(input(0), 0));
    for (std::uint64_t k = 0; k < chain_operators; ++k)
    {
        StageOperand running = reg(k);
        // Odd stages both fall to the halving. Starting from a = 0.5 and b = 0.25, the first four
        // stages give 0.75, 0.375, −0.125 and −0.0625. The order has to match the branches in the
        // baseline, or the two would do different arithmetic.
        switch (k % 4)
        {
        case 0:
            root.stage(process(kernel<11>(), {running, input(1)}, registers({k + 1}), {stereo()}));
            break;
        case 2:
            root.stage(process(kernel<28>(), {running, input(0)}, registers({k + 1}), {stereo()}));
            break;
        default:
            root.stage(
                process(kernel<22>(), {running, constant<float>({0.5f})}, registers({k + 1}), {stereo()}));
            break;
        }
    }
    // The copy took register 0, so stage k writes register k + 1 and the last of the 16 results is
    // in register 16.
    root.stage(ret({reg(chain_operators)}));
    HandProgram p;
    p.add(root.build());
    return std::move(p).build(4096);
}

// One pass of the plain loop, in groups of eight so that g++ at -O2 vectorises it as it does the kernels.
template <class F> void pass(float* __restrict o, const float* __restrict x, std::size_t n, F f)
{
    // The index is shared by both loops: the first takes full groups of eight, the second whatever
    // is left. For n = 13 that is 8 values and then 5.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            o[i + k] = f(o[i + k], x[i + k]);
    for (; i < n; ++i)
        o[i] = f(o[i], x[i]);
}

void BM_MixedChain_baseline(benchmark::State& state)
{
    std::size_t frames = static_cast<std::size_t>(state.range(0));
    std::vector<float> a = ramp(frames * 2, 0.5f), b = ramp(frames * 2, 0.25f), out(frames * 2);
    float* o = out.data();
    const float* x = a.data();
    const float* y = b.data();
    const std::size_t n = out.size();
    for (auto _ : state)
    {
        // This pass ignores the old content of `o` and copies `x`, like the program's opening copy
        // stage. It also stops one iteration's result from leaking into the next.
        pass(o, x, n, [](float, float v) { return v; });
        for (int k = 0; k < chain_operators; ++k)
        {
            if (k % 4 == 0)
                pass(o, y, n, [](float r, float v) { return r + v; });
            else if (k % 4 == 2)
                pass(o, x, n, [](float r, float v) { return r - v; });
            else
                pass(o, x, n, [](float r, float) { return r * 0.5f; });
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_MixedChain(benchmark::State& state)
{
    run_bench(state, operator_chain_program());
}

// Without the execution plan: what the plan saves (no baseline of its own).
void BM_MixedChain_interpreted(benchmark::State& state)
{
    run_bench(state, operator_chain_program(), false);
}

PortType uniform_f32()
{
    return atom(PrimitiveType::f32, Timing::uniform);
}

// The scalar arithmetic of function `f`'s stage `k`: one of four operators with a constant that depends on
// both, so that no two functions are alike.
float stage_constant(int f, int k)
{
    // The remainder runs from 0 to 10, so the constant lies between 0.25 and 1.5 in steps of
    // 0.125. For f = 1 and k = 2 it is 13 % 11 = 2, giving 0.5.
    return 0.25f + static_cast<float>((f * 7 + k * 3) % 11) * 0.125f;
}

// The last case halves without reading `c`. Callers still pass 0.5 for those stages, so the
// constants line up one to one with the stages and agree with the program's multiplication by 0.5.
float apply_stage(int k, float running, float c)
{
    switch (k % 4)
    {
    case 0:
        return running + c;
    case 1:
        return running * c;
    case 2:
        return running - c;
    default:
        return running * 0.5f;
    }
}

// A document's shape: a root calls 100 functions in turn over the whole block, each a chain of 40 uniform
// stages on the running scalar, which it returns for the next.
Program build_shaped_program()
{
    HandProgram p;
    HandPipeline root;
    root.inputs({uniform_f32()}).outputs({uniform_f32()}).stage(copy(input(0), 0));
    // Function f is pipeline f + 1, since the root takes index 0. It reads register f and writes
    // register f + 1, so the scalar passes through the functions in order and ends in register
    // 100.
    for (int f = 0; f < build_functions; ++f)
        root.stage(call(static_cast<std::size_t>(f + 1), {reg(static_cast<std::uint64_t>(f))},
                        registers({static_cast<std::uint64_t>(f + 1)}), {uniform_f32()},
                        static_cast<std::uint64_t>(f)));
    root.stage(ret({reg(build_functions)}));
    p.add(root.build());
    for (int f = 0; f < build_functions; ++f)
    {
        HandPipeline function;
        function.inputs({uniform_f32()}).outputs({uniform_f32()}).stage(copy(input(0), 0));
        for (int k = 0; k < function_stages; ++k)
        {
            // Add, multiply, subtract, multiply: the same cycle as `apply_stage`, whose last case
            // is the multiplication by 0.5. A change to one must be made in the other, or the
            // check in `build_shaped` reports a disagreement.
            static constexpr std::size_t kinds[] = {11, 22, 28, 22};
            // The payload's index has to be known at compile time, so the value read from the
            // table is turned into one of three fixed constructions.
            auto processor = std::make_shared<const Processor>(
                kinds[k % 4] == 11   ? Processor::Payload(std::in_place_index<11>)
                : kinds[k % 4] == 22 ? Processor::Payload(std::in_place_index<22>)
                                     : Processor::Payload(std::in_place_index<28>));
            float c = k % 4 == 3 ? 0.5f : stage_constant(f, k);
            auto running = static_cast<std::uint64_t>(k);
            function.stage(process(processor, {reg(running), constant<float>({c})}, registers({running + 1}),
                                   {uniform_f32()}));
        }
        function.stage(ret({reg(function_stages)}));
        p.add(function.build());
    }
    return std::move(p).build(4096);
}

void BM_BuildShaped_baseline(benchmark::State& state)
{
    std::vector<float> constants;
    // The constants are laid out function by function in the order the timed loop reads them, so
    // one moving pointer is enough. The constant for f = 2 and k = 5 is entry 85.
    for (int f = 0; f < build_functions; ++f)
        for (int k = 0; k < function_stages; ++k)
            constants.push_back(k % 4 == 3 ? 0.5f : stage_constant(f, k));
    float input = 1.0f;
    for (auto _ : state)
    {
        // Hides the input's value from the compiler, which could otherwise work out the whole
        // chain ahead of time and leave nothing to measure.
        benchmark::DoNotOptimize(input);
        float running = input;
        const float* c = constants.data();
        for (int f = 0; f < build_functions; ++f)
            for (int k = 0; k < function_stages; ++k)
                running = apply_stage(k, running, *c++);
        benchmark::DoNotOptimize(running);
    }
    state.SetItemsProcessed(state.iterations() * build_functions * function_stages);
}

// Items are uniform stages, so the time per item is the run machine's cost per stage; the frame count (128)
// changes nothing for them. With the program's execution plan, or interpreting every stage when `planned`
// is false.
void build_shaped(benchmark::State& state, bool planned)
{
    const std::size_t frames = 128;
    Program program = build_shaped_program();
    RunState run_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    Arena arena(1 << 22);
    RunContext context(arena, 8, 8);
    const ExecutionPlan plan(program);
    if (planned)
        context.plan = AttachedPlan::attach(&plan, program);
    // These two locals are the whole input and output of the program. The views below refer to
    // them directly, so each run overwrites `output`.
    float input = 1.0f, output = 0.0f;
    std::vector<io::DataRef> inputs = {
        io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(&input, 1)))};
    std::vector<io::DataMut> outputs = {
        io::DataMut::uniform(io::ElementSliceMut::of(std::span<float>(&output, 1)))};
    // The expected value comes from the same float operations in the same order as the program's
    // stages, which is why it can be compared exactly, without a tolerance.
    float expected = input;
    for (int f = 0; f < build_functions; ++f)
        for (int k = 0; k < function_stages; ++k)
            expected = apply_stage(k, expected, k % 4 == 3 ? 0.5f : stage_constant(f, k));
    // Limits the comparison to the first iteration; the later ones repeat the same input, so they
    // pay only for testing the flag.
    bool checked = false;
    for (auto _ : state)
    {
        arena.reset();
        ArenaList<Frame> frame_stack;
        RunResult result = Machine::run_pipeline(
            program, PipelineIndex{0}, {inputs, 0, frames}, {outputs, 0, frames}, run_state, context,
            frame_stack, {8, 0}, CallFrame{std::nullopt, PipelineIndex{0}, {0, frames}});
        if (!result.ok())
            state.SkipWithError("run failed");
        else if (!checked && output != expected)
            state.SkipWithError("the run and the plain loop disagree");
        checked = true;
        benchmark::DoNotOptimize(output);
    }
    state.SetItemsProcessed(state.iterations() * build_functions * function_stages);
}

void BM_BuildShaped(benchmark::State& state)
{
    build_shaped(state, true);
}

// Without the execution plan: what the plan saves (no baseline of its own).
void BM_BuildShaped_interpreted(benchmark::State& state)
{
    build_shaped(state, false);
}

// The single-frame case has just two floats per stage, so it shows mostly the cost of moving from
// stage to stage rather than the arithmetic.
BENCHMARK(BM_AddChain_baseline)->Arg(1)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_AddChain)->Arg(1)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SegmentCalls_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SegmentCalls)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_SegmentCalls_interpreted)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_MixedChain_baseline)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_MixedChain)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
BENCHMARK(BM_MixedChain_interpreted)->Arg(64)->Arg(128)->Arg(512)->Arg(4096);
// These three take no argument: their work is set by the number of functions and stages, and they
// never read `state.range`.
BENCHMARK(BM_BuildShaped_baseline);
BENCHMARK(BM_BuildShaped);
BENCHMARK(BM_BuildShaped_interpreted);

} // namespace run_machine_bench
