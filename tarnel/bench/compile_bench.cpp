// Cost of a build and of what it yields. The build: a synthetic HIR module (functions with a chain of
// integer arithmetic, an If, a While loop and a call into the previous function) timed stage by stage
// (lowering, optimisation, code generation) and whole, plus a long dead chain through lowering and
// optimisation. The result: a 16-operator F32 chain compiled through the whole path and run by the run
// machine, against plain loops doing the same arithmetic in the same order. Setup is outside the timed loops.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/run/machine_harness.h"

#include <benchmark/benchmark.h>

#include <memory>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace compile_bench
{

using namespace tarnel;
using data_type::ElementVec;
using data_type::PrimitiveType;
using data_type::Timing;
using hir::ExprId;
using hir::HirBlock;
using hir::HirBuilder;
using hir::Ty;
using hir::VarId;

const Ty i32u = Ty::scalar(PrimitiveType::i32, Timing::uniform);
const Ty boolu = Ty::scalar(PrimitiveType::bool_, Timing::uniform);
const Ty f32s = Ty::scalar(PrimitiveType::f32, Timing::stream);

template <class Op> ops::Operator binary(PrimitiveType element, Timing first)
{
    const ops::AtomType lhs{element, std::nullopt, first};
    const ops::AtomType rhs{element, std::nullopt, Timing::uniform};
    return ops::Operator(Op{ops::ElementWiseSignature{{lhs, rhs}, lhs}});
}

template <class T> ExprId literal(HirBuilder& b, T value)
{
    return b.push_expr(hir::Literal{ElementVec::from_elements({value})});
}

ExprId apply(HirBuilder& b, ops::Operator op, ExprId lhs, ExprId rhs)
{
    return b.push_expr(hir::Apply{{lhs, rhs}, std::move(op), hir::StateKey(0)});
}

// `steps` let-bound I32 operations on `from`, appended to `stmts`. Mostly real arithmetic; every eighth
// step is an identity (+0 or *1) so that the optimiser has something to remove.
ExprId i32_chain(HirBuilder& b, std::vector<hir::Stmt>& stmts, ExprId from, int steps)
{
    ExprId current = from;
    for (int i = 0; i < steps; ++i)
    {
        ExprId next;
        switch (i % 8)
        {
        case 7:
            next = apply(b, binary<ops::Add>(PrimitiveType::i32, Timing::uniform), current, literal(b, 0));
            break;
        case 3:
            next = apply(b, binary<ops::Mul>(PrimitiveType::i32, Timing::uniform), current, literal(b, 1));
            break;
        case 1:
        case 5:
            next = apply(b, binary<ops::Mul>(PrimitiveType::i32, Timing::uniform), current, literal(b, 3));
            break;
        case 2:
            next = apply(b, binary<ops::Sub>(PrimitiveType::i32, Timing::uniform), current, literal(b, i));
            break;
        default:
            next =
                apply(b, binary<ops::Add>(PrimitiveType::i32, Timing::uniform), current, literal(b, i + 1));
            break;
        }
        current = b.let_named_str(stmts, i32u, "t", next);
    }
    return current;
}

// (x: I32) -> I32: 40 steps, an If on the sign whose arms take 12 steps each (the then arm also assigns
// `acc`), a While loop of 20 steps per turn counting up to x, and a call into function index − 1. Mutable
// variables get their first value before the construct that assigns them, since the lowering joins only
// variables bound outside it.
hir::HirFunction synthetic_function(std::uint64_t index)
{
    HirBuilder b("synthetic_" + std::to_string(index), {i32u});
    const ExprId x = b.add_param(i32u, "x");
    const ExprId a = i32_chain(b, b.body_stmts(), x, 40);
    const VarId acc = b.declare_mutable("acc", i32u);
    const ExprId acc_value = b.push_expr(hir::Var{acc});
    b.push_stmt(hir::Assign{acc, a});

    const ExprId negative = b.let_named_str(
        b.body_stmts(), boolu, "negative",
        apply(b, binary<ops::LessThan>(PrimitiveType::i32, Timing::uniform), a, literal(b, 0)));
    HirBlock then_block;
    const ExprId t = i32_chain(b, then_block.stmts, a, 12);
    then_block.stmts.emplace_back(hir::Assign{acc, t});
    then_block.values.push_back(t);
    HirBlock else_block;
    else_block.values.push_back(i32_chain(b, else_block.stmts, a, 12));
    const ExprId joined = b.let_in_body(
        i32u, b.push_expr(hir::If{std::move(then_block), std::move(else_block), negative}), "joined");

    const VarId counter = b.declare_mutable("counter", i32u);
    const ExprId counter_value = b.push_expr(hir::Var{counter});
    const VarId total = b.declare_mutable("total", i32u);
    const ExprId total_value = b.push_expr(hir::Var{total});
    b.push_stmt(hir::Assign{counter, literal(b, 0)});
    b.push_stmt(hir::Assign{total, joined});
    HirBlock loop;
    loop.stmts.emplace_back(hir::Assign{total, i32_chain(b, loop.stmts, total_value, 20)});
    loop.stmts.emplace_back(
        hir::Assign{counter, apply(b, binary<ops::Add>(PrimitiveType::i32, Timing::uniform), counter_value,
                                   literal(b, 1))});
    b.push_stmt(
        hir::While{apply(b, binary<ops::LessThan>(PrimitiveType::i32, Timing::uniform), counter_value, x),
                   std::move(loop)});

    ExprId result = b.let_in_body(
        i32u, apply(b, binary<ops::Add>(PrimitiveType::i32, Timing::uniform), total_value, acc_value), "sum");
    if (index > 0)
    {
        const ExprId called = b.let_in_body(
            i32u,
            b.push_expr(hir::Call{{result}, std::nullopt, {}, hir::FunctionId(index - 1), std::nullopt}),
            "called");
        result = b.let_in_body(
            i32u, apply(b, binary<ops::Add>(PrimitiveType::i32, Timing::uniform), called, result), "result");
    }
    return std::move(b).finish({result});
}

hir::HirModule synthetic_module(std::int64_t functions)
{
    hir::HirModule module;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(functions); ++i)
    {
        module.declare_function(hir::FunctionId(i));
        module.define_function(hir::FunctionId(i), synthetic_function(i));
    }
    return module;
}

// (x: I32) -> I32 returning x, with `length` chained multiplications of x that nothing reads.
hir::HirModule dead_chain_module(std::int64_t length)
{
    HirBuilder b("dead_chain", {i32u});
    const ExprId x = b.add_param(i32u, "x");
    ExprId current = x;
    for (std::int64_t i = 0; i < length; ++i)
        current = b.let_in_body(
            i32u, apply(b, binary<ops::Mul>(PrimitiveType::i32, Timing::uniform), current, literal(b, 3)),
            "t");
    hir::HirModule module;
    module.declare_function(hir::FunctionId(0));
    module.define_function(hir::FunctionId(0), std::move(b).finish({x}));
    return module;
}

std::int64_t instruction_count(const mir::MirModule& module)
{
    std::int64_t count = 0;
    for (const auto& [id, function] : module.functions)
        for (const std::optional<mir::Block>& block : function->blocks)
            if (block)
                count += static_cast<std::int64_t>(block->instructions.size());
    return count;
}

// The lowered module, or nothing after reporting the failure on `state`.
std::optional<mir::MirModule> lower_or_skip(benchmark::State& state, const hir::HirModule& module)
{
    hir::lower::Lowered<mir::MirModule> lowered = hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        std::ostringstream text;
        text << "lowering failed: " << lowered.error();
        state.SkipWithError(text.str().c_str());
        return std::nullopt;
    }
    return std::move(*lowered);
}

// The same, optimised; `counted` gets the instruction count before optimisation.
std::optional<mir::MirModule> optimised_or_skip(benchmark::State& state, const hir::HirModule& module,
                                                std::int64_t& counted)
{
    std::optional<mir::MirModule> lowered = lower_or_skip(state, module);
    if (lowered)
    {
        counted = instruction_count(*lowered);
        mir::opt::optimise_module(*lowered, mir::opt::SimplifyOptions{});
    }
    return lowered;
}

// Items are the lowered MIR instructions, so items/s shows whether a stage grows linearly with the module.
void report_size(benchmark::State& state, std::int64_t instructions)
{
    state.counters["mir_instructions"] = static_cast<double>(instructions);
    state.SetItemsProcessed(state.iterations() * instructions);
}

void BM_BuildLower(benchmark::State& state)
{
    const hir::HirModule module = synthetic_module(state.range(0));
    std::optional<mir::MirModule> probe = lower_or_skip(state, module);
    if (!probe)
        return;
    for (auto _ : state)
    {
        hir::lower::Lowered<mir::MirModule> lowered = hir::lower::lower_module(module);
        benchmark::DoNotOptimize(lowered);
        benchmark::ClobberMemory();
    }
    report_size(state, instruction_count(*probe));
}

void BM_BuildOptimise(benchmark::State& state)
{
    const hir::HirModule module = synthetic_module(state.range(0));
    std::optional<mir::MirModule> lowered = lower_or_skip(state, module);
    if (!lowered)
        return;
    for (auto _ : state)
    {
        // The step rewrites its input, so each iteration gets a fresh copy.
        state.PauseTiming();
        mir::MirModule copy = *lowered;
        state.ResumeTiming();
        mir::opt::optimise_module(copy, mir::opt::SimplifyOptions{});
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
    }
    report_size(state, instruction_count(*lowered));
}

void BM_BuildCompile(benchmark::State& state)
{
    const hir::HirModule module = synthetic_module(state.range(0));
    std::int64_t instructions = 0;
    std::optional<mir::MirModule> optimised = optimised_or_skip(state, module, instructions);
    if (!optimised)
        return;
    for (auto _ : state)
    {
        auto compiler = std::make_unique<compile::ModuleCompiler>();
        auto program = compiler->compile_module(*optimised, compile::EngineSetting{512, 48000.0f}, {});
        if (!program.ok())
        {
            state.SkipWithError(("compile failed: " + compile::debug_text(program.error())).c_str());
            break;
        }
        benchmark::DoNotOptimize(program);
        benchmark::ClobberMemory();
        // A retired program is freed later, off the build path; freeing its many small stages costs about
        // a third as much as compiling them, so it stays out of the timing.
        state.PauseTiming();
        {
            auto retired = std::move(program);
            compiler.reset();
        }
        state.ResumeTiming();
    }
    report_size(state, instructions);
}

void BM_BuildWhole(benchmark::State& state)
{
    const hir::HirModule module = synthetic_module(state.range(0));
    std::int64_t instructions = 0;
    if (!optimised_or_skip(state, module, instructions))
        return;
    for (auto _ : state)
    {
        hir::lower::Lowered<mir::MirModule> lowered = hir::lower::lower_module(module);
        mir::opt::optimise_module(*lowered, mir::opt::SimplifyOptions{});
        compile::ModuleCompiler compiler;
        auto program = compiler.compile_module(*lowered, compile::EngineSetting{512, 48000.0f}, {});
        if (!program.ok())
        {
            state.SkipWithError(("compile failed: " + compile::debug_text(program.error())).c_str());
            break;
        }
        benchmark::DoNotOptimize(program);
        benchmark::ClobberMemory();
    }
    report_size(state, instructions);
}

// Lowering and optimisation of one function whose only work is a dead chain.
void BM_BuildDeadChain(benchmark::State& state)
{
    const hir::HirModule module = dead_chain_module(state.range(0));
    std::int64_t instructions = 0;
    std::optional<mir::MirModule> optimised = optimised_or_skip(state, module, instructions);
    if (!optimised)
        return;
    if (instruction_count(*optimised) != 0)
    {
        state.SkipWithError("the dead chain survived optimisation");
        return;
    }
    for (auto _ : state)
    {
        hir::lower::Lowered<mir::MirModule> lowered = hir::lower::lower_module(module);
        mir::opt::optimise_module(*lowered, mir::opt::SimplifyOptions{});
        benchmark::DoNotOptimize(lowered);
        benchmark::ClobberMemory();
    }
    report_size(state, instructions);
}

BENCHMARK(BM_BuildLower)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOptimise)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildCompile)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildWhole)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDeadChain)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The operator chain: each step combines the running value (left) with a constant (right). No step is an
// identity or absorber, so the optimiser keeps all sixteen.
enum class StepKind : std::uint8_t
{
    add,
    sub,
    mul,
    min,
    max,
};

struct Step
{
    StepKind kind;
    float constant;
};

constexpr std::array<Step, 16> chain_steps{{
    {StepKind::mul, 0.999f},
    {StepKind::add, 0.001f},
    {StepKind::min, 4.0f},
    {StepKind::sub, 0.25f},
    {StepKind::max, -4.0f},
    {StepKind::mul, 1.5f},
    {StepKind::add, 0.125f},
    {StepKind::min, 3.0f},
    {StepKind::mul, 0.75f},
    {StepKind::sub, 0.0625f},
    {StepKind::max, -3.0f},
    {StepKind::add, 0.5f},
    {StepKind::mul, 0.999f},
    {StepKind::min, 2.0f},
    {StepKind::sub, 0.001f},
    {StepKind::max, -2.0f},
}};

constexpr std::size_t max_frames = 4096;

// The kernels' rules for F32. Min and Max skip a NaN operand and let the later operand win a tie; with a
// constant that is not NaN that is one compare, which a NaN running value fails, giving the constant.
template <Step S> inline float apply_step(float r) noexcept
{
    constexpr float x = S.constant;
    static_assert(x == x, "a NaN constant needs the full Min and Max rule");
    if constexpr (S.kind == StepKind::add)
        return r + x;
    else if constexpr (S.kind == StepKind::sub)
        return r - x;
    else if constexpr (S.kind == StepKind::mul)
        return r * x;
    else if constexpr (S.kind == StepKind::min)
        return r < x ? r : x;
    else
        return r > x ? r : x;
}

template <std::size_t... I> inline float apply_chain(float v, std::index_sequence<I...>) noexcept
{
    ((v = apply_step<chain_steps[I]>(v)), ...);
    return v;
}

template <Step S> inline void apply_to_lanes(float* __restrict lanes) noexcept
{
    for (std::size_t k = 0; k < 8; ++k)
        lanes[k] = apply_step<S>(lanes[k]);
}

template <std::size_t... I>
inline void apply_chain_to_lanes(float* __restrict lanes, std::index_sequence<I...>) noexcept
{
    (apply_to_lanes<chain_steps[I]>(lanes), ...);
}

// The plain loop: every sample through all sixteen steps before the next group. Eight samples at a time, each
// step over all eight: g++ (under its default trapping math) does not if-convert a loop body holding several
// Min/Max selects, so one sample at a time would stay scalar, while this form vectorises and stays in
// registers.
void chain_reference(const float* __restrict in, float* __restrict out, std::size_t n) noexcept
{
    constexpr auto steps = std::make_index_sequence<chain_steps.size()>();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        float lanes[8];
        for (std::size_t k = 0; k < 8; ++k)
            lanes[k] = in[i + k];
        apply_chain_to_lanes(lanes, steps);
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = lanes[k];
    }
    for (; i < n; ++i)
        out[i] = apply_chain(in[i], steps);
}

// One pass over the block per step, the shape of a chain run stage by stage (the run machine settles this
// one, whose links all take constants, into one pass).
template <Step S> void staged_pass(float* out, std::size_t n) noexcept
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = apply_step<S>(out[i + k]);
    for (; i < n; ++i)
        out[i] = apply_step<S>(out[i]);
}

template <std::size_t... I>
void staged_reference(float* out, std::size_t n, std::index_sequence<I...>) noexcept
{
    (staged_pass<chain_steps[I]>(out, n), ...);
}

ops::Operator chain_operator(StepKind kind)
{
    switch (kind)
    {
    case StepKind::add:
        return binary<ops::Add>(PrimitiveType::f32, Timing::stream);
    case StepKind::sub:
        return binary<ops::Sub>(PrimitiveType::f32, Timing::stream);
    case StepKind::mul:
        return binary<ops::Mul>(PrimitiveType::f32, Timing::stream);
    case StepKind::min:
        return binary<ops::Min>(PrimitiveType::f32, Timing::stream);
    case StepKind::max:
        break;
    }
    return binary<ops::Max>(PrimitiveType::f32, Timing::stream);
}

// (in: F32 stream) -> F32 stream: the sixteen steps, each constant a uniform literal.
hir::HirModule chain_module()
{
    HirBuilder b("chain", {f32s});
    ExprId current = b.add_param(f32s, "in");
    for (const Step& step : chain_steps)
        current = b.let_in_body(f32s, apply(b, chain_operator(step.kind), current, literal(b, step.constant)),
                                "step");
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), std::move(b).finish({current}));
    return module;
}

// Samples in [-8, 8) with a few exact zeros, so that every Min and Max step clips some of them.
std::vector<float> chain_input(std::size_t frames)
{
    std::vector<float> values(frames);
    for (std::size_t i = 0; i < frames; ++i)
        values[i] = static_cast<float>(static_cast<int>((i * 37) % 257) - 128) / 16.0f;
    return values;
}

void BM_OperatorChain_baseline(benchmark::State& state)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = chain_input(frames);
    std::vector<float> out(frames);
    for (auto _ : state)
    {
        chain_reference(in.data(), out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

// The plain loop one pass per step: a reference beside the pair, not its baseline.
void BM_OperatorChain_staged_loop(benchmark::State& state)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const std::vector<float> in = chain_input(frames);
    std::vector<float> out(in), expected(frames);
    staged_reference(out.data(), frames, std::make_index_sequence<chain_steps.size()>());
    chain_reference(in.data(), expected.data(), frames);
    if (out != expected)
    {
        state.SkipWithError("staged loop differs from the plain loop");
        return;
    }
    for (auto _ : state)
    {
        std::memcpy(out.data(), in.data(), frames * sizeof(float));
        staged_reference(out.data(), frames, std::make_index_sequence<chain_steps.size()>());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

void BM_OperatorChain(benchmark::State& state)
{
    const std::size_t frames = static_cast<std::size_t>(state.range(0));
    const hir::HirModule module = chain_module();
    std::int64_t instructions = 0;
    std::optional<mir::MirModule> optimised = optimised_or_skip(state, module, instructions);
    if (!optimised)
        return;
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*optimised, compile::EngineSetting{max_frames, 48000.0f}, {});
    if (!program.ok())
    {
        state.SkipWithError(("compile failed: " + compile::debug_text(program.error())).c_str());
        return;
    }
    const program::PipelineIndex index = program->function_map.at(hir::FunctionId(1));
    run::RunState run_state = run::RunState::create(*program, program->pipeline(index));
    tarnel_test::MachineRun machine;
    // The engine runs every program with its execution plan.
    const run::ExecutionPlan plan(*program);
    machine.context.plan = run::AttachedPlan::attach(&plan, *program);
    tarnel_test::HostStream<float> in(1, frames);
    in.values = chain_input(frames);
    tarnel_test::HostStream<float> out(1, frames);

    // Checked once, untimed: the compiled chain must give the plain loop's bits exactly.
    if (!machine.run(*program, index, run_state, {in.ref()}, {out.mut()}, 0, frames).ok())
    {
        state.SkipWithError("run failed");
        return;
    }
    std::vector<float> expected(frames);
    chain_reference(in.values.data(), expected.data(), frames);
    if (std::memcmp(expected.data(), out.values.data(), frames * sizeof(float)) != 0)
    {
        state.SkipWithError("compiled chain differs from the plain loop");
        return;
    }

    for (auto _ : state)
    {
        if (!machine.run_prepared(*program, index, run_state, 0, frames).ok())
        {
            state.SkipWithError("run failed");
            break;
        }
        benchmark::DoNotOptimize(out.values.data());
        benchmark::ClobberMemory();
    }
    state.counters["mir_instructions"] = static_cast<double>(instruction_count(*optimised));
    state.counters["planned_stages"] = static_cast<double>(plan.planned_stages());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}

BENCHMARK(BM_OperatorChain_baseline)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_OperatorChain_staged_loop)->Arg(64)->Arg(512)->Arg(4096);
BENCHMARK(BM_OperatorChain)->Arg(64)->Arg(512)->Arg(4096);

} // namespace compile_bench
