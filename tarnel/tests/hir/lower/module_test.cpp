// Tests of module lowering: every function lowered with the module's parameters, calls to functions defined
// later, and the type error that leaves no module even when other functions were lowered first.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/hir/lower/lower_support.h"

#include <sstream>

namespace tarnel::hir::lower::test
{
namespace hir_lower_module_test
{

HirFunction identity(std::string name, const Ty& ty)
{
    HirBuilder b(std::move(name), {ty});
    const ExprId x = b.add_param(ty, "x");
    return std::move(b).finish({x});
}

std::string text_of(const LowerError& error)
{
    std::ostringstream out;
    out << error;
    return out.str();
}

TEST(LowerModule, LowersEveryFunctionAndCopiesParametersInKeyOrder)
{
    const Ty f32u = scalar(P::f32);
    HirBuilder caller("caller", {f32u});
    const ExprId x = caller.add_param(f32u, "x");
    const ExprId called = caller.push_expr(Call{{x}, std::nullopt, {}, FunctionId(9), std::nullopt});
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(caller).finish({called}));
    functions.emplace_back(FunctionId(9), identity("later", f32u));
    HirModule module = module_of(std::move(functions));
    module.parameters.emplace(ParamId(8), Scalar::i32(2));
    module.parameters.emplace(ParamId(3), Scalar::f32(0.5f));

    Lowered<mir::MirModule> lowered = lower_module(module);
    ASSERT_TRUE(lowered.ok()) << text_of(lowered.error());
    ASSERT_EQ(lowered->functions.size(), 2u);
    for (const auto& [id, function] : lowered->functions)
    {
        SCOPED_TRACE(function.name);
        EXPECT_EQ(function.entry, mir::BlockId(0));
        ASSERT_NE(function.block(mir::BlockId(0)), nullptr);
        EXPECT_EQ(function.block(mir::BlockId(0))->name, "entry");
    }
    std::vector<std::pair<ParamId, Scalar>> params(lowered->params.begin(), lowered->params.end());
    const std::vector<std::pair<ParamId, Scalar>> expected = {{ParamId(3), Scalar::f32(0.5f)},
                                                              {ParamId(8), Scalar::i32(2)}};
    EXPECT_EQ(params, expected);
    EXPECT_EQ(mir::print_function(lowered->functions.at(FunctionId(1))), golden(R"(
function "caller"(%0 "x": f32 uniform) -> (f32 uniform) entry bb0
bb0 "entry":
  %1: f32 uniform = call fn9(%0)
  return (%1)
)"));
}

TEST(LowerModule, IllTypedFunctionGivesTypeErrorAndNoModule)
{
    // The second function in key order lets an F32 literal into an I32 variable.
    HirBuilder bad("bad", {scalar(P::i32)});
    const ExprId wrong = bad.let_in_body(scalar(P::i32), literal_f32(bad, 1.0f), "wrong");
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), identity("good", scalar(P::f32)));
    functions.emplace_back(FunctionId(2), std::move(bad).finish({wrong}));

    Lowered<mir::MirModule> lowered = lower_module(module_of(std::move(functions)));
    ASSERT_FALSE(lowered.ok());
    EXPECT_EQ(text_of(lowered.error()), "Type(LiteralElementMismatch(i32, F32))");
}

TEST(LowerModule, ParameterOutsideVariablesGivesTypeError)
{
    HirFunction function = identity("broken", scalar(P::f32));
    function.params.push_back(VarId(7));
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), std::move(function));

    Lowered<mir::MirModule> lowered = lower_module(module_of(std::move(functions)));
    ASSERT_FALSE(lowered.ok());
    ASSERT_TRUE(std::holds_alternative<LowerError::Type>(lowered.error().kind));
    EXPECT_EQ(text_of(lowered.error()), "Type(UnknownVariable(VarId(7)))");
}

TEST(LowerModuleDeathTest, StopsOnUndefinedSlot)
{
    HirModule module;
    module.declare_function(FunctionId(4));
    EXPECT_DEATH((void)lower_module(module),
                 vessik_testing::stop_pattern("All declared functions must be defined"));
}

} // namespace hir_lower_module_test
} // namespace tarnel::hir::lower::test
