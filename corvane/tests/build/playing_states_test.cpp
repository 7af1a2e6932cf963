// The clip's stopped-playing report: event 5 in the first block whose stage is not 2, once per run,
// whatever the stage does afterwards.

#include "corvane/src/build/tail_gates.h"
#include "corvane/tests/build/support/run_clip.h"
#include "tarnel/src/hir/builder.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace build_playing_states_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using tarnel::hir::Ty;

// A function of a uniform I32 stage that reports the playing states and passes the stage on.
tarnel::hir::HirFunction playing_states_function()
{
    const Ty i32 = Ty::scalar(PrimitiveType::i32, Timing::uniform);
    tarnel::hir::HirBuilder builder("playing", {i32});
    const tarnel::hir::ExprId stage = builder.add_param(i32, "stage");
    corvane::build::compile_playing_states(builder, stage);
    return std::move(builder).finish({stage});
}

TEST(PlayingStates, ReportTheStopInTheFirstQuietBlockOnlyOncePerRun)
{
    struct Case
    {
        std::vector<std::int32_t> stages;
        // The block that reports, if any.
        std::optional<std::size_t> reported;
    };
    const std::vector<Case> cases = {
        {{2, 2, 1, 1, 0}, 2},      {{0, 0, 2}, 0},    {{2, 0, 2, 0, 2, 1}, 1},
        {{2, 2, 2}, std::nullopt}, {{1, 2, 2, 0}, 0}, {{2, -1}, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::PrintToString(test.stages));
        std::optional<corvane_test::HirRun> run = corvane_test::HirRun::build(playing_states_function(), 8);
        ASSERT_TRUE(run);
        std::vector<std::size_t> reports;
        for (std::size_t k = 0; k < test.stages.size(); ++k)
        {
            const std::vector<std::int32_t> in{test.stages[k]};
            tarnel_test::HostUniform<std::int32_t> out({-7});
            ASSERT_TRUE(run->run({corvane_test::uniform_i32(in)}, {out.mut()}, 8).ok());
            EXPECT_EQ(out.values[0], test.stages[k]);
            for (const std::int32_t code : run->take_event_codes())
            {
                EXPECT_EQ(code, 5);
                reports.push_back(k);
            }
        }
        EXPECT_EQ(reports, test.reported ? std::vector{*test.reported} : std::vector<std::size_t>{});
    }
}

} // namespace build_playing_states_test
