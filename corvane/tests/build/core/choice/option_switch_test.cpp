// The option switch run on the run machine: a selector inside the arms picks its branch, every other
// selector the last branch; and the names a picked option's results are bound under.

#include "corvane/src/build/core/choice/option_switch.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/tests/support/host_views.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace build_core_choice_option_switch_test
{

using namespace corvane::build::core::choice;
using tarnel::data_type::ElementVec;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::ExprId;
using tarnel::hir::HirBlock;
using tarnel::hir::HirBuilder;
using tarnel::hir::Ty;

// A function of the selector answering 10 x (k + 1) from branch k.
tarnel::hir::HirFunction switch_function(std::size_t branch_count)
{
    // The selector and the result are both uniform, so one value goes in and one comes out per
    // run.
    const Ty f32 = Ty::scalar(PrimitiveType::f32, Timing::uniform);
    HirBuilder builder("choose", {f32});
    ExprId selector = builder.add_param(Ty::scalar(PrimitiveType::i32, Timing::uniform), "selection");
    std::vector<HirBlock> branches;
    for (std::size_t k = 0; k < branch_count; ++k)
    {
        HirBlock branch;
        // Branch 0 answers 10, branch 1 answers 20 and so on. No branch answers 0, the value the
        // output starts with in the run test, so a result that was never written is noticed.
        branch.values.push_back(builder.push_expr(
            tarnel::hir::Literal{ElementVec::from_elements({10.0f * static_cast<float>(k + 1)})}));
        branches.push_back(std::move(branch));
    }
    // The switch is bound to a name in the body, and that binding is the function's result.
    ExprId picked = builder.let_in_body(f32, option_switch(builder, selector, std::move(branches)), "picked");
    return std::move(builder).finish({picked});
}

// Runs the switch for several branch counts and compares each answer with the branch that the
// selector should reach.
TEST(OptionSwitch, SelectorsInsideTheArmsPickTheirBranchOthersTheLast)
{
    // A count of 1 leaves no arms, so each selector must reach the single branch.
    for (std::size_t branches : {1u, 2u, 3u, 5u})
    {
        SCOPED_TRACE(std::to_string(branches) + " branches");
        // Built once per branch count and reused for all the selectors.
        std::optional<corvane_test::HirRun> run = corvane_test::HirRun::build(switch_function(branches), 8);
        ASSERT_TRUE(run);
        // Covers negative values, each index in reach, and values at and far beyond the last
        // branch.
        for (std::int32_t selector : {-7, -1, 0, 1, 2, 3, 4, 5, 7, 1 << 30})
        {
            SCOPED_TRACE(selector);
            const std::vector<std::int32_t> in{selector};
            tarnel_test::HostUniform<float> out({0.0f});
            ASSERT_TRUE(run->run({corvane_test::uniform_i32(in)}, {out.mut()}, 8).ok());
            // The sign is tested first because a negative selector would become a huge unsigned
            // value. With three branches, 0 and 1 are arms; 2, 7 and -1 all reach the last branch
            // and answer 30.
            const bool in_arm = selector >= 0 && static_cast<std::size_t>(selector) + 1 < branches;
            const std::size_t branch = in_arm ? static_cast<std::size_t>(selector) : branches - 1;
            EXPECT_EQ(out.values[0], 10.0f * static_cast<float>(branch + 1));
        }
    }
}

TEST(OptionSwitch, ArmsMatchTheirIndexInOrder)
{
    HirBuilder builder("choose", {});
    ExprId selector = builder.add_param(Ty::scalar(PrimitiveType::i32, Timing::uniform), "selection");
    // Empty blocks are enough, because the expression is only inspected here and the function is
    // never finished or run.
    ExprId chosen = option_switch(builder, selector, std::vector<HirBlock>(3));
    const auto& expr = std::get<tarnel::hir::Switch>(builder.exprs()[chosen.index()].kind);
    EXPECT_EQ(expr.scrutinee, selector);
    // Three branches give two arms; the last branch is the fallback and has no pattern of its own.
    ASSERT_EQ(expr.arms.size(), 2u);
    EXPECT_EQ(expr.arms[0].pattern, tarnel::data_type::Scalar::i32(0));
    EXPECT_EQ(expr.arms[1].pattern, tarnel::data_type::Scalar::i32(1));
}

TEST(ChoiceResultNames, TailStageThenOneNamePerOutput)
{
    const Ty f32_stream = Ty::scalar(PrimitiveType::f32, Timing::stream);
    const Ty i32_uniform = Ty::scalar(PrimitiveType::i32, Timing::uniform);
    const Ty stereo = Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::stream);

    // The outputs differ in type, so swapped entries would be noticed by type as well as by name.
    auto names = choice_result_names("choice", {stereo, f32_stream});
    // Fatal, because the loop below indexes the names up to this count.
    ASSERT_EQ(names.size(), 4u);
    const std::vector<std::pair<Ty, std::string>> expected = {{f32_stream, "choice_tail"},
                                                              {i32_uniform, "choice_stage"},
                                                              {stereo, "choice_out0"},
                                                              {f32_stream, "choice_out1"}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(names[i].first, expected[i].first) << i;
        EXPECT_EQ(names[i].second, expected[i].second);
    }
    // The tail and the stage are named even when there are no outputs.
    EXPECT_EQ(choice_result_names("p", {}).size(), 2u);
}

} // namespace build_core_choice_option_switch_test
