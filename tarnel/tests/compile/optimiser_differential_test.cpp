// The optimiser against no optimiser: random well-typed HIR modules (random_program.h) lowered once, one
// copy optimised with the default settings and one not, each compiled by its own module compiler and run
// over the same blocks with the same awkward inputs (NaN payloads, signed zeros, infinities, denormals,
// integer extremes). Every output must match bit for bit, block after block, so memories carry state across
// blocks. A failure names the seed and prints both MIR modules. The same programs, optimised, also run with
// their execution plan and without it: outputs match bit for bit block after block, and a last run missing
// an input fails with the same error, call stacks and stage indices included, or succeeds alike.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/mir/print.h"
#include "tarnel/src/run/plan.h"
#include "tarnel/tests/compile/random_program.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace compile_optimiser_differential_test
{

using namespace tarnel;
using random_program::Kind;

constexpr std::uint32_t first_seed = 1;
constexpr std::uint32_t seed_count = 150;
constexpr std::size_t max_frames = 512;

std::string module_text(const mir::MirModule& module)
{
    std::string text;
    for (const auto& [id, function] : module.functions)
        text += "; FunctionId(" + std::to_string(id.value) + ")\n" + mir::print_function(*function) + "\n";
    return text;
}

// Host data of one entry parameter or output: 32-bit elements, one channel, kept as bit patterns.
struct HostData
{
    Kind kind;
    std::vector<float> floats;
    std::vector<std::int32_t> ints;

    io::DataRef ref(std::size_t frames) const
    {
        if (kind.element == PrimitiveType::f32)
            return view(io::ElementSlice::of(std::span<const float>(floats)), frames);
        return view(io::ElementSlice::of(std::span<const std::int32_t>(ints)), frames);
    }
    io::DataMut mut(std::size_t frames)
    {
        io::ElementSliceMut slice = kind.element == PrimitiveType::f32
                                        ? io::ElementSliceMut::of(std::span<float>(floats))
                                        : io::ElementSliceMut::of(std::span<std::int32_t>(ints));
        if (kind.timing == Timing::uniform)
            return io::DataMut::uniform(slice);
        return io::DataMut::stream(slice, io::StreamDataShape::interleaved(1, frames));
    }
    std::vector<std::uint32_t> bits() const
    {
        std::vector<std::uint32_t> out;
        for (float f : floats)
            out.push_back(std::bit_cast<std::uint32_t>(f));
        for (std::int32_t i : ints)
            out.push_back(static_cast<std::uint32_t>(i));
        return out;
    }

private:
    io::DataRef view(io::ElementSlice slice, std::size_t frames) const
    {
        if (kind.timing == Timing::uniform)
            return io::DataRef::uniform(slice);
        return io::DataRef::stream(slice, io::StreamDataShape::interleaved(1, frames));
    }
};

inline HostData input_data(random_program::Random& random, Kind kind, std::size_t frames)
{
    HostData data{kind, {}, {}};
    const std::size_t count = kind.timing == Timing::uniform ? 1 : frames;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (kind.element == PrimitiveType::f32)
            data.floats.push_back(random_program::quieted(random.any_float()));
        else
            data.ints.push_back(random.any_int());
    }
    return data;
}

inline HostData output_data(Kind kind, std::size_t frames)
{
    HostData data{kind, {}, {}};
    const std::size_t count = kind.timing == Timing::uniform ? 1 : frames;
    // A pattern no run writes by accident, the same for both programs.
    if (kind.element == PrimitiveType::f32)
        data.floats.assign(count, std::bit_cast<float>(0x7fa5a5a5u));
    else
        data.ints.assign(count, 0x5a5a5a5a);
    return data;
}

// One program with its state and its own run context, arena and frame stack; with a plan, the run uses it.
struct Runner
{
    Runner(const program::Program& program, PipelineIndex index, const ExecutionPlan* plan = nullptr)
        : program(program), index(index), state(RunState::create(program, program.pipeline(index))),
          arena(4 << 20), context(arena, 8, 16)
    {
        context.plan = tarnel::run::AttachedPlan::attach(plan, program);
    }

    RunResult run(std::vector<io::DataRef> inputs, std::vector<io::DataMut> outputs, std::size_t frames)
    {
        arena.reset();
        frames_ = ArenaList<Frame>();
        return Machine::run_pipeline(program, index, {inputs, 0, frames}, {outputs, 0, frames}, state,
                                     context, frames_, EventCapacity{8, 0},
                                     CallFrame{std::nullopt, index, FrameSegment{0, frames}});
    }

    const program::Program& program;
    PipelineIndex index;
    RunState state;
    Arena arena;
    RunContext context;
    ArenaList<Frame> frames_;
};

void check_seed(std::uint32_t seed)
{
    random_program::Generated generated = random_program::generate(seed);
    auto lowered = hir::lower::lower_module(generated.module);
    ASSERT_TRUE(lowered.ok()) << "seed " << seed
                              << ": the generator made an ill-typed program: " << lowered.error();
    mir::MirModule plain = *lowered;
    mir::MirModule optimised = std::move(*lowered);
    mir::opt::optimise_module(optimised, mir::opt::SimplifyOptions{});
    const auto dump = [&]
    {
        return "seed " + std::to_string(seed) + "\n--- not optimised ---\n" + module_text(plain) +
               "--- optimised ---\n" + module_text(optimised);
    };

    if (std::getenv("DIFF_DUMP")) // both modules of every seed, for reading a generated program
        std::fprintf(stderr, "%s\n", dump().c_str());
    compile::ModuleCompiler plain_compiler;
    compile::ModuleCompiler optimised_compiler;
    auto plain_program =
        plain_compiler.compile_module(plain, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(plain_program.ok()) << compile::debug_text(plain_program.error()) << "\n" << dump();
    auto optimised_program =
        optimised_compiler.compile_module(optimised, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(optimised_program.ok()) << compile::debug_text(optimised_program.error()) << "\n" << dump();

    const hir::FunctionId entry(generated.entry);
    Runner plain_run(*plain_program, plain_program->function_map.at(entry));
    Runner optimised_run(*optimised_program, optimised_program->function_map.at(entry));

    random_program::Random random(seed ^ 0x9e3779b9u);
    const random_program::FunctionShape& shape = generated.shapes.at(generated.entry);
    const std::vector<std::size_t> block_frames{512, 1, 512, 2 + random.below(509), 512};
    for (std::size_t block = 0; block < block_frames.size(); ++block)
    {
        const std::size_t frames = block_frames[block];
        std::vector<HostData> inputs;
        for (const Kind& kind : shape.params)
            inputs.push_back(input_data(random, kind, frames));
        std::vector<io::DataRef> refs;
        for (const HostData& input : inputs)
            refs.push_back(input.ref(frames));

        std::vector<HostData> plain_out;
        std::vector<HostData> optimised_out;
        for (const Kind& kind : shape.outputs)
        {
            plain_out.push_back(output_data(kind, frames));
            optimised_out.push_back(output_data(kind, frames));
        }
        std::vector<io::DataMut> plain_views;
        std::vector<io::DataMut> optimised_views;
        for (std::size_t o = 0; o < shape.outputs.size(); ++o)
        {
            plain_views.push_back(plain_out[o].mut(frames));
            optimised_views.push_back(optimised_out[o].mut(frames));
        }

        RunResult plain_ran = plain_run.run(refs, plain_views, frames);
        RunResult optimised_ran = optimised_run.run(refs, optimised_views, frames);
        ASSERT_TRUE(plain_ran.ok()) << "block " << block << "\n" << dump();
        ASSERT_TRUE(optimised_ran.ok()) << "block " << block << "\n" << dump();
        for (std::size_t o = 0; o < shape.outputs.size(); ++o)
        {
            const std::vector<std::uint32_t> expected = plain_out[o].bits();
            const std::vector<std::uint32_t> actual = optimised_out[o].bits();
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(expected[i], actual[i])
                    << std::hex << "output " << o << " element " << std::dec << i << " of block " << block
                    << " (" << frames << " frames)\n"
                    << dump();
        }
    }
}

// Found by the test above (seed 1): a stream constant reaches a kernel as a broadcast view (frame stride 0,
// one element), which the kernels' operand reader took for a one-element slice; a fold stopped when it came
// first and combined only frame 0 when it came later.
TEST(OptimiserDifferential, StreamConstantOperandsCoverEveryFrame)
{
    using random_program::detail::element_wise;
    const Kind f32s{PrimitiveType::f32, Timing::stream};
    hir::HirBuilder b("broadcast", {f32s.ty(), f32s.ty()});
    const hir::ExprId in = b.add_param(f32s.ty(), "in");
    const hir::ExprId half = b.push_expr(hir::Literal{ElementVec::from_elements({0.5f})});
    const hir::ExprId first = b.let_in_body(
        f32s.ty(),
        b.push_expr(hir::Apply{{half, in}, element_wise<ops::Add>({f32s, f32s}, f32s), hir::StateKey(1)}),
        "first");
    const hir::ExprId later = b.let_in_body(
        f32s.ty(),
        b.push_expr(hir::Apply{{in, half}, element_wise<ops::Min>({f32s, f32s}, f32s), hir::StateKey(2)}),
        "later");
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), std::move(b).finish({first, later}));
    auto lowered = hir::lower::lower_module(module);
    ASSERT_TRUE(lowered.ok()) << lowered.error();
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, compile::EngineSetting{max_frames, 48000.0f}, {});
    ASSERT_TRUE(program.ok()) << compile::debug_text(program.error());

    Runner runner(*program, program->function_map.at(hir::FunctionId(1)));
    HostData input{f32s, {}, {}};
    for (std::size_t f = 0; f < max_frames; ++f)
        input.floats.push_back(static_cast<float>(f));
    HostData sum = output_data(f32s, max_frames);
    HostData least = output_data(f32s, max_frames);
    ASSERT_TRUE(
        runner.run({input.ref(max_frames)}, {sum.mut(max_frames), least.mut(max_frames)}, max_frames).ok());
    for (std::size_t f = 0; f < max_frames; ++f)
    {
        ASSERT_EQ(sum.floats[f], static_cast<float>(f) + 0.5f) << "frame " << f;
        ASSERT_EQ(least.floats[f], f == 0 ? 0.0f : 0.5f) << "frame " << f;
    }
}

TEST(OptimiserDifferential, OptimisedRunsBitIdenticalToUnoptimised)
{
    // DIFF_FIRST_SEED and DIFF_SEED_COUNT widen or move the range for a longer hunt.
    const char* first_text = std::getenv("DIFF_FIRST_SEED");
    const char* count_text = std::getenv("DIFF_SEED_COUNT");
    const std::uint32_t first =
        first_text ? static_cast<std::uint32_t>(std::strtoul(first_text, nullptr, 10)) : first_seed;
    const std::uint32_t count =
        count_text ? static_cast<std::uint32_t>(std::strtoul(count_text, nullptr, 10)) : seed_count;
    for (std::uint32_t seed = first; seed < first + count; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        check_seed(seed);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

constexpr std::uint32_t planned_seed_count = 80;

// Both runs alike: success or the same error text, the same stage last run and the same output bits.
void expect_same_run(const RunResult& planned, const RunResult& plain, const Runner& planned_run,
                     const Runner& plain_run, const std::vector<HostData>& planned_out,
                     const std::vector<HostData>& plain_out)
{
    ASSERT_EQ(planned.ok(), plain.ok())
        << (planned.ok() ? debug_text(plain.error()) : debug_text(planned.error()));
    if (!plain.ok())
    {
        EXPECT_EQ(debug_text(planned.error()), debug_text(plain.error()));
    }
    EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    for (std::size_t o = 0; o < plain_out.size(); ++o)
        ASSERT_EQ(planned_out[o].bits(), plain_out[o].bits()) << "output " << o;
}

// Runs one block through both runners; `missing` leaves out that many of the last inputs.
void run_block(random_program::Random& random, const random_program::FunctionShape& shape,
               Runner& planned_run, Runner& plain_run, std::size_t frames, std::size_t missing)
{
    std::vector<HostData> inputs;
    for (const Kind& kind : shape.params)
        inputs.push_back(input_data(random, kind, frames));
    std::vector<io::DataRef> refs;
    for (std::size_t i = 0; i + missing < inputs.size(); ++i)
        refs.push_back(inputs[i].ref(frames));
    std::vector<HostData> planned_out;
    std::vector<HostData> plain_out;
    for (const Kind& kind : shape.outputs)
    {
        planned_out.push_back(output_data(kind, frames));
        plain_out.push_back(output_data(kind, frames));
    }
    std::vector<io::DataMut> planned_views;
    std::vector<io::DataMut> plain_views;
    for (std::size_t o = 0; o < shape.outputs.size(); ++o)
    {
        planned_views.push_back(planned_out[o].mut(frames));
        plain_views.push_back(plain_out[o].mut(frames));
    }
    RunResult planned = planned_run.run(refs, planned_views, frames);
    RunResult plain = plain_run.run(refs, plain_views, frames);
    expect_same_run(planned, plain, planned_run, plain_run, planned_out, plain_out);
}

// How many stages of each shape the plans settled.
struct PlannedCounts
{
    std::size_t scalar = 0;
    std::size_t stream = 0;
    std::size_t comparison = 0; // scalar stages reading another type than they write
    std::size_t memory = 0;     // Loads and Stores
    std::size_t control = 0;    // Copies, Casts, Branches and Switches
    std::size_t folded = 0;     // scalar stages of more than two inputs
    std::size_t threaded = 0;   // stages that go on past a Jump
};

// Adds the seed's planned stages to `counts`.
void check_planned_seed(std::uint32_t seed, PlannedCounts& counts)
{
    random_program::Generated generated = random_program::generate(seed);
    auto lowered = hir::lower::lower_module(generated.module);
    EXPECT_TRUE(lowered.ok()) << lowered.error();
    if (!lowered.ok())
        return;
    mir::MirModule module = std::move(*lowered);
    mir::opt::optimise_module(module, mir::opt::SimplifyOptions{});
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(module, compile::EngineSetting{max_frames, 48000.0f}, {});
    EXPECT_TRUE(program.ok()) << compile::debug_text(program.error());
    if (!program.ok())
        return;

    const ExecutionPlan plan(*program);
    const PipelineIndex entry = program->function_map.at(hir::FunctionId(generated.entry));
    Runner planned_run(*program, entry, &plan);
    Runner plain_run(*program, entry);
    random_program::Random random(seed ^ 0x51ed270bu);
    const random_program::FunctionShape& shape = generated.shapes.at(generated.entry);
    const std::vector<std::size_t> block_frames{512, 1, 512, 2 + random.below(509), 512};
    for (std::size_t block = 0; block < block_frames.size(); ++block)
    {
        SCOPED_TRACE(testing::Message() << "block " << block << " of " << block_frames[block] << " frames");
        run_block(random, shape, planned_run, plain_run, block_frames[block], 0);
        if (testing::Test::HasFatalFailure())
            return;
    }
    if (!shape.params.empty())
    {
        SCOPED_TRACE("a run missing its last input");
        run_block(random, shape, planned_run, plain_run, 64, 1);
    }
    for (std::size_t p = 0; p < program->pipelines.size(); ++p)
        for (const StagePlan& stage : plan.stages(*program, PipelineIndex{p}))
        {
            // The kernels share their bytes: the action says which one the plan holds.
            counts.scalar += stage.action == PlannedAction::scalar || stage.action == PlannedAction::cast;
            counts.stream += stage.action == PlannedAction::stream || stage.action == PlannedAction::elide;
            counts.comparison +=
                stage.action == PlannedAction::scalar && stage.element != stage.operand_element;
            counts.memory += stage.action == PlannedAction::load || stage.action == PlannedAction::store;
            counts.control += stage.action == PlannedAction::copy || stage.action == PlannedAction::cast ||
                              stage.action == PlannedAction::branch || stage.action == PlannedAction::switch_;
            counts.folded += stage.action == PlannedAction::scalar && stage.else_target != 0;
        }
    for (std::size_t p = 0; p < program->pipelines.size(); ++p)
    {
        std::span<const PlannedStep> steps = plan.steps(*program, PipelineIndex{p});
        for (std::size_t s = 0; s < steps.size(); ++s)
            counts.threaded += steps[s].action != PlannedAction::find && steps[s].next != s + 1;
    }
}

TEST(PlanDifferential, PlannedRunsMatchInterpretationBitForBit)
{
    PlannedCounts planned;
    for (std::uint32_t seed = 1; seed <= planned_seed_count; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        check_planned_seed(seed, planned);
        if (testing::Test::HasFatalFailure())
            return;
    }
    // The programs exercise the plan's scalar (comparisons and folds of more inputs among them), stream,
    // memory and control stages and its threading of Jumps, not only the interpreter both runners share.
    // They make no ReduceAt or FindFirst, which the plan's own tests cover.
    EXPECT_GT(planned.scalar, 0u);
    EXPECT_GT(planned.stream, 0u);
    EXPECT_GT(planned.comparison, 0u);
    EXPECT_GT(planned.memory, 0u);
    EXPECT_GT(planned.control, 0u);
    EXPECT_GT(planned.folded, 0u);
    EXPECT_GT(planned.threaded, 0u);
}

} // namespace compile_optimiser_differential_test
} // namespace tarnel_test
