// The optimisation pipeline: the fixed recipe, the sweep-until-no-change loop and the optimise switch.

#include "tarnel/src/mir/opt/pipeline.h"

#include "tarnel/tests/mir/opt/mir_builder.h"

#include <string_view>

namespace tarnel::mir::opt::test
{
namespace mir_opt_pipeline_test
{

// Forwards to a real pass and counts its runs.
class CountingPass final : public Pass
{
public:
    CountingPass(std::unique_ptr<Pass> inner, std::uint64_t& runs) : inner_(std::move(inner)), runs_(runs) {}

    std::string_view name() const noexcept override { return inner_->name(); }
    std::uint64_t run(MirFunction& function) const override
    {
        ++runs_;
        return inner_->run(function);
    }

private:
    std::unique_ptr<Pass> inner_;
    std::uint64_t& runs_;
};

std::vector<std::unique_ptr<Pass>> counted(std::uint64_t& runs)
{
    std::vector<std::unique_ptr<Pass>> passes;
    for (std::unique_ptr<Pass>& pass : make_passes(SimplifyOptions{}))
        passes.push_back(std::make_unique<CountingPass>(std::move(pass), runs));
    return passes;
}

// x = Add(in, c) with c a Copy of 0: propagation exposes the identity, which exposes another copy.
MirFunction add_of_copied_zero()
{
    FunctionBuilder f({i32_uniform});
    const ValueId in = f.input(i32_uniform);
    const ValueId c = f.value(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    f.define(entry, {}, {Copy{i32(0), c}, apply(uniform_op<ops::Add>(i32_uniform), {val(in), val(c)}, {x})},
             Return{{val(x)}});
    return f.finish();
}

MirFunction nothing_to_do()
{
    FunctionBuilder f({i32_uniform});
    const ValueId in = f.input(i32_uniform);
    const ValueId x = f.value(i32_uniform);
    const BlockId entry = f.blocks(1)[0];
    f.define(entry, {}, {apply(uniform_op<ops::Mul>(i32_uniform), {val(in), val(in)}, {x})},
             Return{{val(x)}});
    return f.finish();
}

TEST(Pipeline, PassesRunInTheFixedOrder)
{
    const std::vector<std::string_view> expected{
        "const_fold",     "copy_prop",     "identity",
        "absorber",       "branch_fold",   "dead_param_elim",
        "jump_threading", "block_merging", "remove_unreachable_blocks",
        "dead_code"};
    std::vector<std::string_view> names;
    for (const std::unique_ptr<Pass>& pass : make_passes(SimplifyOptions{}))
        names.push_back(pass->name());
    EXPECT_EQ(names, expected);
}

TEST(Pipeline, FunctionThatCannotChangeCostsOneSweep)
{
    std::uint64_t runs = 0;
    const std::vector<std::unique_ptr<Pass>> passes = counted(runs);
    MirFunction function = nothing_to_do();
    const std::string before = print_function(function);
    EXPECT_EQ(optimise_function(function, passes), 1u);
    EXPECT_EQ(runs, 10u);
    EXPECT_EQ(print_function(function), before);
}

// A pass that claims a change on every run, touching nothing.
class AlwaysChanges final : public Pass
{
public:
    std::string_view name() const noexcept override { return "always_changes"; }
    std::uint64_t run(MirFunction&) const override { return 1; }
};

TEST(Pipeline, SweepLimitStopsARunThatNeverSettles)
{
    struct Case
    {
        bool endless;
        std::uint64_t limit;
        SweepOutcome expected;
    };
    // The three-sweep function settles within a limit of 3 or more and is cut short below it; a pass that
    // always reports a change ends at the limit with the function as it stood; a limit of 0 still sweeps
    // once.
    const std::vector<Case> cases{
        {false, 64, {3, true}}, {false, 3, {3, true}}, {false, 2, {2, false}},
        {true, 5, {5, false}},  {true, 0, {1, false}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "endless " << test.endless << ", limit " << test.limit);
        std::uint64_t runs = 0;
        std::vector<std::unique_ptr<Pass>> passes = counted(runs);
        if (test.endless)
            passes.push_back(std::make_unique<AlwaysChanges>());
        MirFunction function = add_of_copied_zero();
        EXPECT_EQ(optimise_function(function, passes, test.limit), test.expected);
        EXPECT_EQ(runs, 10 * test.expected.sweeps);
    }
}

TEST(Pipeline, SweepsUntilAWholeSweepChangesNothing)
{
    std::uint64_t runs = 0;
    const std::vector<std::unique_ptr<Pass>> passes = counted(runs);
    MirFunction function = add_of_copied_zero();
    // Sweep 1 propagates the zero and rewrites the Add into a Copy; sweep 2 propagates that copy and drops
    // it; sweep 3 finds nothing.
    EXPECT_EQ(optimise_function(function, passes), 3u);
    EXPECT_EQ(runs, 30u);
    EXPECT_EQ(print_function(function), "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
                                        "bb0:\n"
                                        "  return (%0)\n");
}

// Primes the function's name until it carries two primes: a real change on its first two runs only.
class PrimesTheName final : public Pass
{
public:
    std::string_view name() const noexcept override { return "primes_the_name"; }
    std::uint64_t run(MirFunction& function) const override
    {
        if (function.name.ends_with("''"))
            return 0;
        function.name += '\'';
        return 1;
    }
};

// The sweep that would only confirm a settled function stops as soon as every pass in a row has changed
// nothing: here the first pass of sweep 3, since the ten after it found nothing in sweep 2.
TEST(Pipeline, StopsMidSweepOnceEveryPassInARowChangedNothing)
{
    std::uint64_t runs = 0;
    std::vector<std::unique_ptr<Pass>> passes;
    passes.push_back(std::make_unique<PrimesTheName>());
    for (std::unique_ptr<Pass>& pass : counted(runs))
        passes.push_back(std::move(pass));
    MirFunction function = nothing_to_do();
    EXPECT_EQ(optimise_function(function, passes, 64), (SweepOutcome{3, true}));
    EXPECT_EQ(runs, 20u);
    EXPECT_EQ(function.name, "f''");
    // Cut at two sweeps, the same run is not settled.
    function = nothing_to_do();
    runs = 0;
    EXPECT_EQ(optimise_function(function, passes, 2), (SweepOutcome{2, false}));
    EXPECT_EQ(runs, 20u);
}

MirModule module_of(std::vector<MirFunction> functions)
{
    MirModule module;
    for (std::size_t i = 0; i < functions.size(); ++i)
        module.functions.emplace(FunctionId(i), std::make_shared<const MirFunction>(std::move(functions[i])));
    return module;
}

TEST(Pipeline, OptimiseModuleRewritesEveryFunction)
{
    MirModule module = module_of({add_of_copied_zero(), nothing_to_do(), add_of_copied_zero()});
    const std::string unchanged_text = print_function(*module.functions.at(FunctionId(1)));
    optimise_module(module, SimplifyOptions{});
    const std::string optimised = "function \"f\"(%0: i32 uniform) -> (i32 uniform) entry bb0\n"
                                  "bb0:\n"
                                  "  return (%0)\n";
    EXPECT_EQ(print_function(*module.functions.at(FunctionId(0))), optimised);
    EXPECT_EQ(print_function(*module.functions.at(FunctionId(1))), unchanged_text);
    EXPECT_EQ(print_function(*module.functions.at(FunctionId(2))), optimised);
}

// Modules share their functions: optimising one module leaves a copy of it, made before, as it was.
TEST(Pipeline, OptimiseModuleLeavesTheModulesThatShareItsFunctionsAlone)
{
    MirModule module = module_of({add_of_copied_zero()});
    const MirModule earlier = module;
    const std::string before = print_function(*earlier.functions.at(FunctionId(0)));
    optimise_module(module, SimplifyOptions{});
    EXPECT_NE(print_function(*module.functions.at(FunctionId(0))), before);
    EXPECT_EQ(print_function(*earlier.functions.at(FunctionId(0))), before);
}

} // namespace mir_opt_pipeline_test
} // namespace tarnel::mir::opt::test
