// End to end: HIR functions lowered, optimised, compiled by the module compiler and run by the run machine
// for several 512-frame blocks at 48 kHz, against values computed by hand: straight-line arithmetic, and a
// function with a memory, a while loop, an if and a call over a segment of the block.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/tests/hir/lower/lower_support.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarnel_test
{
namespace compile_end_to_end_test
{

using namespace tarnel;
using hir::ExprId;
using hir::HirBuilder;
using hir::Ty;

// Only `mul` is tested for, and any other kind falls through to Add. A test that needs a third
// operator must add its own case, or it will silently compile an addition. The signature is
// uniform F32 on both inputs and on the result, so these operators don't fit stream operands.
ops::Operator f32_op(ops::OperatorKind kind)
{
    ops::AtomType f32u{PrimitiveType::f32, std::nullopt, Timing::uniform};
    ops::ElementWiseSignature signature{{f32u, f32u}, f32u};
    if (kind == ops::OperatorKind::mul)
        return ops::Operator(ops::Mul{signature});
    return ops::Operator(ops::Add{signature});
}

// The whole build path: lowered, optimised with the default settings and compiled for 512-frame blocks at
// 48 kHz; a failing step is reported and gives nothing.
std::optional<program::Program> build(const hir::HirModule& module)
{
    auto lowered = hir::lower::lower_module(module);
    if (!lowered.ok())
    {
        ADD_FAILURE() << lowered.error();
        return std::nullopt;
    }
    // Rewrites the lowered module in place, so it has to come between the lowering and the compile
    // below, which reads the same object. Both tests therefore check optimised code.
    mir::opt::optimise_module(*lowered, mir::opt::SimplifyOptions{});
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, compile::EngineSetting{512, 48000.0f}, {});
    if (!program.ok())
    {
        ADD_FAILURE() << compile::debug_text(program.error());
        return std::nullopt;
    }
    return std::move(*program);
}

// Covers straight-line arithmetic and the sample rate as an operand. An input of 1.5 gives 1.5 * 2
// + 48000 = 48003, and -24000 gives exactly 0.
TEST(EndToEnd, InputTimesTwoPlusSampleRate)
{
    Ty f32u = Ty::scalar(PrimitiveType::f32, Timing::uniform);
    HirBuilder b("gain", {f32u});
    ExprId in = b.add_param(f32u, "in");
    ExprId two = b.push_expr(hir::Literal{ElementVec::from_elements({2.0f})});
    ExprId doubled = b.let_in_body(
        f32u, b.push_expr(hir::Apply{{in, two}, f32_op(ops::OperatorKind::mul), hir::StateKey(1)}),
        "doubled");
    ExprId rate = b.push_expr(hir::SampleRate{});
    ExprId sum = b.let_in_body(
        f32u, b.push_expr(hir::Apply{{doubled, rate}, f32_op(ops::OperatorKind::add), hir::StateKey(2)}),
        "sum");
    hir::HirModule module;
    // The id is declared before its body is defined, and the same id later finds the compiled
    // pipeline in `function_map`.
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), std::move(b).finish({sum}));

    std::optional<program::Program> program = build(module);
    ASSERT_TRUE(program);

    PipelineIndex index = program->function_map.at(hir::FunctionId(1));
    // One state and one machine serve all four blocks, as in a running engine. The function keeps
    // no memory, so each result depends on that block's input alone.
    RunState state = RunState::create(*program, program->pipeline(index));
    MachineRun run;
    for (float input : {0.0f, 1.5f, -24000.0f, 0.25f})
    {
        SCOPED_TRACE(input);
        std::vector<float> in_values{input};
        HostUniform<float> out({0.0f});
        RunResult ran =
            run.run(*program, index, state,
                    {io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(in_values)))},
                    {out.mut()}, 0, 512);
        ASSERT_TRUE(ran.ok());
        // Exact comparison works because every product and sum here is representable in F32, the
        // finest being 48000.5 for the input 0.25.
        EXPECT_EQ(out.values[0], input * 2.0f + 48000.0f);
    }
}

// fn2 "ramp"(level: f32 uniform) -> f32 stream: level + the frame count of the segment it runs over.
hir::HirFunction ramp_function()
{
    using namespace hir::lower::test;
    HirBuilder b("ramp", {scalar(P::f32, Timing::stream)});
    ExprId level = b.add_param(scalar(P::f32), "level");
    // The length is that of the segment the function is called over, not of the whole block.
    // Called from `main` over 256 of the 512 frames, it yields 256, so the output is level + 256.
    ExprId length = b.let_in_body(scalar(P::i32), b.push_expr(hir::SegmentLength{}), "length");
    ExprId frames = b.let_in_body(scalar(P::f32),
                                  b.push_expr(hir::Cast{hir::Atom{P::f32, std::nullopt}, length}), "frames");
    ExprId sum = b.let_in_body(
        scalar(P::f32),
        b.push_expr(
            hir::Apply{{level, frames}, element_wise<ops::Add>(P::f32, Timing::uniform), hir::StateKey(1)}),
        "sum");
    // The sum is a uniform value while the function's declared output is a stream, so it is spread
    // over the frames before being returned.
    ExprId stream = b.let_in_body(scalar(P::f32, Timing::stream), b.push_expr(hir::ToStream{sum}), "stream");
    return std::move(b).finish({stream});
}

// fn1 "main"(in: f32 uniform) -> (f32 stream, i32 uniform): counts its blocks in a memory, doubles-and-adds
// `in` (3 + block) times in a while loop, flips the sign with an if when `in` is negative, and calls ramp
// over frames [128, 384) with 0.5 everywhere else.
hir::HirFunction looping_function()
{
    using namespace hir::lower::test;
    const Ty f32u = scalar(P::f32);
    const Ty i32u = scalar(P::i32);
    const Ty f32s = scalar(P::f32, Timing::stream);
    // Takes the builder as an argument and only pushes the expression. The caller decides whether
    // the result is bound in the function body, bound in the loop body or used inline.
    auto apply = [](HirBuilder& b, ops::Operator op, std::vector<ExprId> args) {
        return b.push_expr(hir::Apply{std::move(args), std::move(op), hir::StateKey(0)});
    };
    ops::Operator add_f = element_wise<ops::Add>(P::f32, Timing::uniform);
    ops::Operator mul_f = element_wise<ops::Mul>(P::f32, Timing::uniform);
    ops::Operator add_i = element_wise<ops::Add>(P::i32, Timing::uniform);

    HirBuilder b("main", {f32s, i32u});
    ExprId in = b.add_param(f32u, "in");
    hir::MemoryId blocks = b.add_index_memory(0, "blocks");
    // Loaded before the store below, so `block` is the number of blocks already run: 0 on the
    // first. Loading after the store would make every loop one iteration longer.
    ExprId block = b.let_in_body(i32u, b.push_expr(hir::Load{blocks}), "block");
    ExprId next_block = b.let_in_body(i32u, apply(b, add_i, {block, literal_i32(b, 1)}), "next_block");
    b.push_stmt(hir::Store{blocks, next_block});
    // The loop bound grows with the memory: 3 iterations in block 0 and 7 in block 4. A memory
    // that failed to persist would show up as a wrong count.
    ExprId bound = b.let_in_body(i32u, apply(b, add_i, {literal_i32(b, 3), block}), "bound");

    hir::VarId count = b.declare_mutable("count", i32u);
    hir::VarId acc = b.declare_mutable("acc", f32u);
    b.push_stmt(hir::Assign{count, literal_i32(b, 0)});
    b.push_stmt(hir::Assign{acc, in});
    // These two variable reads are built once and shared by the loop condition, the loop body and
    // the code after the loop. Each use has to see the variable's current value: the same
    // `count_value` that is compared with the bound is returned at the end as the final count.
    ExprId count_value = b.push_expr(hir::Var{count});
    ExprId acc_value = b.push_expr(hir::Var{acc});
    hir::HirBlock body;
    // Bound in the loop body's own statement list rather than the function body, so it is
    // recomputed on every iteration from the current `acc`.
    ExprId doubled =
        b.let_named_str(body.stmts, f32u, "doubled", apply(b, mul_f, {acc_value, literal_f32(b, 2.0f)}));
    body.stmts.emplace_back(hir::Assign{acc, apply(b, add_f, {doubled, literal_f32(b, 1.0f)})});
    body.stmts.emplace_back(hir::Assign{count, apply(b, add_i, {count_value, literal_i32(b, 1)})});
    b.push_stmt(
        hir::While{apply(b, element_wise<ops::LessThan>(P::i32, Timing::uniform), {count_value, bound}),
                   std::move(body)});

    // Tests the original input, not the accumulator, and the two can differ in sign. In block 1
    // the input -0.75 goes through -0.5, 0 and 1 to 3, yet the sign is still flipped, giving -3.
    ExprId negative = b.let_in_body(
        scalar(P::bool_),
        apply(b, element_wise<ops::LessThan>(P::f32, Timing::uniform), {in, literal_f32(b, 0.0f)}),
        "negative");
    // The first block is the result when `negative` holds, the second when it doesn't. Neither has
    // statements, only a value.
    ExprId sign = b.let_in_body(f32u,
                                b.push_expr(hir::If{hir::HirBlock{{}, {literal_f32(b, -1.0f)}},
                                                    hir::HirBlock{{}, {literal_f32(b, 1.0f)}}, negative}),
                                "sign");
    ExprId level = b.let_in_body(f32u, apply(b, mul_f, {acc_value, sign}), "level");
    ExprId rest = b.let_in_body(f32s, b.push_expr(hir::ToStream{literal_f32(b, 0.5f)}), "rest");
    // The two literals are an offset and a length, not a start and an end: 128 + 256 gives the end
    // frame 384. `rest` supplies the frames outside that range.
    hir::CallSegment segment{{rest}, literal_i32(b, 128), literal_i32(b, 256)};
    // Function 2 is `ramp` only because the test defines it under that id, so the two places must
    // change together.
    ExprId ramp = b.let_in_body(
        f32s, b.push_expr(hir::Call{{level}, segment, {}, hir::FunctionId(2), std::nullopt}), "ramp");
    return std::move(b).finish({ramp, count_value});
}

TEST(EndToEnd, LoopBranchAndSegmentCallOverSeveralBlocks)
{
    hir::HirModule module;
    module.declare_function(hir::FunctionId(1));
    // Both ids are declared before either body is defined, since the body defined first, `main`,
    // already refers to function 2.
    module.declare_function(hir::FunctionId(2));
    module.define_function(hir::FunctionId(1), looping_function());
    module.define_function(hir::FunctionId(2), ramp_function());

    std::optional<program::Program> program = build(module);
    ASSERT_TRUE(program);

    PipelineIndex index = program->function_map.at(hir::FunctionId(1));
    // Created once, outside the loop, because it carries the block counter from run to run. A
    // fresh state per block would keep the loop at 3 iterations.
    RunState state = RunState::create(*program, program->pipeline(index));
    MachineRun run;
    // Mixes signs, zero and a large value. The last one is doubled 7 times to about 1.28e32, still
    // well inside the F32 range.
    const std::vector<float> inputs{1.5f, -0.75f, 0.0f, -3.0f, 1e30f};
    for (std::size_t block = 0; block < inputs.size(); ++block)
    {
        const float input = inputs[block];
        SCOPED_TRACE(testing::Message() << "block " << block << ", in " << input);
        std::vector<float> in_values{input};
        // Prefilled with -1, which no expected frame equals, so a frame the run leaves unwritten
        // fails the comparison. The count starts at -1 for the same reason.
        HostStream<float> out(1, 512, -1.0f);
        HostUniform<std::int32_t> count({-1});
        RunResult ran =
            run.run(*program, index, state,
                    {io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(in_values)))},
                    {out.mut(), count.mut()}, 0, 512);
        ASSERT_TRUE(ran.ok());

        const std::int32_t iterations = 3 + static_cast<std::int32_t>(block);
        float acc = input;
        for (std::int32_t i = 0; i < iterations; ++i)
            acc = acc * 2.0f + 1.0f;
        // Repeats the function's operations in F32 and in the same order, so exact equality can be
        // asked for. Block 0 goes 1.5, 4, 9, 19 and gives 19 + 256 = 275; block 1 gives -3 + 256 =
        // 253.
        const float level = acc * (input < 0.0f ? -1.0f : 1.0f) + 256.0f;
        EXPECT_EQ(count.values[0], iterations);
        std::vector<float> expected(512, 0.5f);
        std::fill(expected.begin() + 128, expected.begin() + 384, level);
        EXPECT_EQ(out.values, expected);
    }
}

} // namespace compile_end_to_end_test
} // namespace tarnel_test
