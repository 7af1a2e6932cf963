// End to end: HIR functions lowered, optimised, compiled by the module compiler and run by the run machine
// for several 512-frame blocks at 48 kHz, against values computed by hand.

#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/src/hir/lower/module.h"
#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

namespace tarnel_test
{
namespace
{

using namespace tarnel;
using hir::ExprId;
using hir::HirBuilder;
using hir::Ty;

ops::Operator f32_op(ops::OperatorKind kind)
{
    ops::AtomType f32u{PrimitiveType::f32, std::nullopt, Timing::uniform};
    ops::ElementWiseSignature signature{{f32u, f32u}, f32u};
    if (kind == ops::OperatorKind::mul)
        return ops::Operator(ops::Mul{signature});
    return ops::Operator(ops::Add{signature});
}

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
    module.declare_function(hir::FunctionId(1));
    module.define_function(hir::FunctionId(1), std::move(b).finish({sum}));

    auto lowered = hir::lower::lower_module(module);
    ASSERT_TRUE(lowered.ok()) << lowered.error();
    mir::opt::optimise_module(*lowered, hir::lower::BuildSettings{});
    compile::ModuleCompiler compiler;
    auto program = compiler.compile_module(*lowered, compile::EngineSetting{512, 48000.0f}, {});
    ASSERT_TRUE(program.ok()) << compile::debug_text(program.error());

    PipelineIndex index = program->function_map.at(hir::FunctionId(1));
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
        EXPECT_EQ(out.values[0], input * 2.0f + 48000.0f);
    }
}

} // namespace
} // namespace tarnel_test
