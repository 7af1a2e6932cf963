// The verifier after each build step: a step that leaves a malformed function stops with the step's name.
// Only builds that verify their steps (the dev and test presets) stop; the others skip these tests.

#include "tarnel/src/mir/opt/pipeline.h"
#include "tarnel/src/mir/verify.h"

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/hir/lower/lower_support.h"
#include "tarnel/tests/support/mir_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarnel::mir
{
namespace mir_verify_death_test
{

using namespace tarnel_test::mir_support;

// A faulty pass: drops the argument of the first Jump that passes one, as a pass that forgot to keep
// an edge in step with its target's parameters would.
class DropEdgeArgument : public opt::Pass
{
public:
    std::string_view name() const noexcept override { return "drop_edge_argument"; }
    std::uint64_t run(MirFunction& function) const override
    {
        for (std::optional<Block>& slot : function.blocks)
            if (Jump* jump = slot ? slot->terminator.as<Jump>() : nullptr; jump && !jump->args.empty())
            {
                jump->args.pop_back();
                return 1;
            }
        return 0;
    }
};

// (c, x) -> if c { x } else { 1 }, joined by one parameter.
MirFunction join()
{
    FunctionBuilder f({i32_uniform});
    const ValueId c = f.input(bool_uniform);
    const ValueId x = f.input(i32_uniform);
    const ValueId joined = f.value(i32_uniform);
    const std::vector<BlockId> b = f.blocks(4);
    f.define(b[0], {}, {}, Branch{b[1], b[2], {}, {}, val(c)});
    f.define(b[1], {}, {}, Jump{b[3], {val(x)}});
    f.define(b[2], {}, {}, Jump{b[3], {i32(1)}});
    f.define(b[3], {joined}, {}, Return{{val(joined)}});
    return f.finish();
}

// let v; if c { v = 5 } ; return v: the variable is first bound inside the branch and read after it.
hir::HirModule bound_only_in_a_branch()
{
    using namespace hir;
    using namespace hir::lower::test;
    const Ty i32u = scalar(P::i32);
    HirBuilder b("late", {i32u});
    const ExprId c = b.add_param(scalar(P::bool_), "c");
    const VarId v = b.declare_mutable("v", i32u);
    HirBlock then_block;
    then_block.stmts.emplace_back(Let{literal_i32(b, 5), {v}});
    b.push_stmt(Eval{b.push_expr(If{std::move(then_block), HirBlock{}, c})});
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(b).finish({b.push_expr(Var{v})}));
    return module_of(std::move(functions));
}

TEST(VerifyDeathTest, AStepThatLeavesAFaultStopsWithItsName)
{
    if (!verifying_steps())
        GTEST_SKIP() << "this build does not verify its steps";
    struct Case
    {
        const char* name;
        void (*stop)();
        const char* message;
    };
    const Case cases[] = {
        {"PassDroppingAnEdgeArgument",
         []
         {
             std::vector<std::unique_ptr<opt::Pass>> passes;
             passes.push_back(std::make_unique<DropEdgeArgument>());
             MirFunction function = join();
             opt::optimise_function(function, passes);
         },
         "after drop_edge_argument: function \"f\", bb1, terminator: edge Jump passes 0 arguments to bb3, "
         "which "
         "has 1 parameters"},
        {"LoweringAVariableBoundOnlyInABranch",
         [] { (void)hir::lower::lower_module(bound_only_in_a_branch()); },
         "after lowering: function \"late\", bb3 \"join\", terminator: %1 is used where its definition in "
         "bb1 does "
         "not reach on every path"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace mir_verify_death_test
} // namespace tarnel::mir
