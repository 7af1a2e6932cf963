// Tests of module lowering: every function lowered with the module's parameters, calls to functions defined
// later, the type error that leaves no module even when other functions were lowered first, and the
// functions kept from an earlier lowering left out.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/hir/lower/lower_support.h"

#include <sstream>
#include <unordered_set>
#include <vector>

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
        SCOPED_TRACE(function->name);
        EXPECT_EQ(function->entry, mir::BlockId(0));
        ASSERT_NE(function->block(mir::BlockId(0)), nullptr);
        EXPECT_EQ(function->block(mir::BlockId(0))->name, "entry");
    }
    std::vector<std::pair<ParamId, Scalar>> params(lowered->params.begin(), lowered->params.end());
    const std::vector<std::pair<ParamId, Scalar>> expected = {{ParamId(3), Scalar::f32(0.5f)},
                                                              {ParamId(8), Scalar::i32(2)}};
    EXPECT_EQ(params, expected);
    EXPECT_EQ(mir::print_function(*lowered->functions.at(FunctionId(1))), golden(R"(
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

// Binds four parameters, more variables than `branch_local` has.
HirFunction four_params()
{
    const Ty f32u = scalar(P::f32);
    HirBuilder b("four_params", {f32u});
    ExprId last;
    for (int i = 0; i < 4; ++i)
        last = b.add_param(f32u, "p" + std::to_string(i));
    return std::move(b).finish({last});
}

// Its variable 2 is first assigned inside the branch, so the join must not carry it.
HirFunction branch_local()
{
    const Ty f32u = scalar(P::f32);
    HirBuilder b("branch_local", {f32u});
    const ExprId c = b.add_param(scalar(P::bool_), "c");
    const ExprId x = b.add_param(f32u, "x");
    const VarId local = b.declare_mutable("local", f32u);
    HirBlock then_block;
    then_block.stmts.emplace_back(Assign{local, literal_f32(b, 5.0f)});
    then_block.values.push_back(b.push_expr(Var{local}));
    const ExprId chosen = b.push_expr(If{std::move(then_block), HirBlock{{}, {x}}, c});
    return std::move(b).finish({chosen});
}

HirModule module_with(std::vector<HirFunction> functions)
{
    std::vector<std::pair<FunctionId, HirFunction>> keyed;
    for (HirFunction& function : functions)
        keyed.emplace_back(FunctionId(static_cast<FunctionId::rep>(keyed.size() + 1)), std::move(function));
    return module_of(std::move(keyed));
}

// The environment's storage passes from function to function and from call to call: a function lowered
// after one that bound more variables must still find its own unbound until it binds them.
TEST(LowerModule, ReusedScratchLowersLikeAFreshOne)
{
    const std::string alone = lower_and_print(branch_local());
    ASSERT_NE(alone.find("join\"(%3"), std::string::npos) << alone;
    std::vector<HirFunction> both;
    both.push_back(four_params());
    both.push_back(branch_local());
    const HirModule after_wider = module_with(std::move(both));
    EXPECT_EQ(lower_and_print(after_wider, FunctionId(2)), alone);

    std::vector<HirFunction> one;
    one.push_back(four_params());
    const HirModule wide = module_with(std::move(one));
    one.clear();
    one.push_back(branch_local());
    const HirModule narrow = module_with(std::move(one));
    const std::string wide_alone = lower_and_print(wide);

    struct Call
    {
        const HirModule* module;
        FunctionId shown;
        const std::string* expected;
    };
    const Call calls[] = {{&wide, FunctionId(1), &wide_alone},
                          {&narrow, FunctionId(1), &alone},
                          {&after_wider, FunctionId(2), &alone},
                          {&after_wider, FunctionId(1), &wide_alone},
                          {&narrow, FunctionId(1), &alone}};
    LoweringScratch scratch;
    for (std::size_t i = 0; i < std::size(calls); ++i)
    {
        SCOPED_TRACE(i);
        Lowered<mir::MirModule> lowered = lower_module(*calls[i].module, scratch);
        ASSERT_TRUE(lowered.ok()) << text_of(lowered.error());
        EXPECT_EQ(mir::print_function(*lowered->functions.at(calls[i].shown)), *calls[i].expected);
    }
}

// A function of `ty` calling `callee` with its parameter.
HirFunction calling(std::string name, const Ty& ty, FunctionId callee)
{
    HirBuilder b(std::move(name), {ty});
    const ExprId x = b.add_param(ty, "x");
    const ExprId called = b.push_expr(Call{{x}, std::nullopt, {}, callee, std::nullopt});
    return std::move(b).finish({called});
}

// Functions kept from an earlier lowering are left out, but a function that calls one is lowered as in the
// whole module: the kept callee's signature is still read, also where the callee comes before or after it.
TEST(LowerModule, KeptFunctionsAreLeftOutAndStillServeTheirCallers)
{
    const Ty f32u = scalar(P::f32);
    const Ty i32u = scalar(P::i32);
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), calling("calls_later", f32u, FunctionId(9)));
    functions.emplace_back(FunctionId(2), identity("int", i32u));
    functions.emplace_back(FunctionId(5), calling("calls_earlier", i32u, FunctionId(2)));
    functions.emplace_back(FunctionId(9), identity("float", f32u));
    HirModule module = module_of(std::move(functions));
    module.parameters.emplace(ParamId(3), Scalar::f32(0.5f));
    Lowered<mir::MirModule> whole = lower_module(module);
    ASSERT_TRUE(whole.ok()) << text_of(whole.error());

    struct Case
    {
        std::unordered_set<FunctionId> kept;
        std::vector<FunctionId> lowered;
    };
    const Case cases[] = {
        {{}, {FunctionId(1), FunctionId(2), FunctionId(5), FunctionId(9)}},
        {{FunctionId(9)}, {FunctionId(1), FunctionId(2), FunctionId(5)}},
        {{FunctionId(2), FunctionId(9)}, {FunctionId(1), FunctionId(5)}},
        {{FunctionId(1), FunctionId(2), FunctionId(9)}, {FunctionId(5)}},
        {{FunctionId(1), FunctionId(2), FunctionId(5), FunctionId(9)}, {}},
    };
    LoweringScratch scratch;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lowered.size());
        Lowered<LoweredMap> changed = lower_changed_functions(module, scratch, c.kept);
        ASSERT_TRUE(changed.ok()) << text_of(changed.error());
        std::vector<FunctionId> ids;
        for (const auto& [id, function] : *changed)
        {
            ids.push_back(id);
            EXPECT_EQ(mir::print_function(function), mir::print_function(*whole->functions.at(id)));
        }
        EXPECT_EQ(ids, c.lowered);

        // The hook meets each function lowered, in id order, and the result holds what it changed.
        std::vector<FunctionId> handed;
        const auto mark = [&](FunctionId id, mir::MirFunction& function)
        {
            handed.push_back(id);
            function.name += " (seen)";
        };
        Lowered<LoweredFunctions> with_params = lower_functions(module, scratch, c.kept, mark);
        ASSERT_TRUE(with_params.ok()) << text_of(with_params.error());
        EXPECT_EQ(with_params->functions.size(), c.lowered.size());
        EXPECT_EQ(with_params->params, module.parameters);
        EXPECT_EQ(handed, c.lowered);
        for (const auto& [id, function] : with_params->functions)
            EXPECT_EQ(function.name, whole->functions.at(id)->name + " (seen)");
    }
}

// A function lowered again is checked as in the whole module, its calls to kept functions included.
TEST(LowerModule, ChangedFunctionBesideKeptOnesGivesTheWholeModulesTypeError)
{
    // Calls the kept I32 function with an F32 value.
    std::vector<std::pair<FunctionId, HirFunction>> functions;
    functions.emplace_back(FunctionId(1), identity("int", scalar(P::i32)));
    functions.emplace_back(FunctionId(2), calling("wrong_call", scalar(P::f32), FunctionId(1)));
    const HirModule module = module_of(std::move(functions));
    Lowered<mir::MirModule> whole = lower_module(module);
    ASSERT_FALSE(whole.ok());

    LoweringScratch scratch;
    Lowered<LoweredMap> changed = lower_changed_functions(module, scratch, {FunctionId(1)});
    ASSERT_FALSE(changed.ok());
    EXPECT_EQ(text_of(changed.error()), text_of(whole.error()));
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
