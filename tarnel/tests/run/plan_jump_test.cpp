// The execution plan's threading of Jumps: every planned stage goes on, and every planned target leads,
// straight to where the chain of Jumps after it ends, and a run through the threaded plan is the
// interpreter's.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_jump_test
{

using namespace run_plan_harness;

// Chains of Jumps after planned arithmetic, a copy, a branch's arms and a switch's arms and default: the
// plan's steps and targets skip them, and the outputs and the context's stage index are the interpreter's
// for awkward scrutinees on both arms of the branch.
TEST(ExecutionPlan, PlannedStagesGoOnPastTheJumpsThatFollowThem)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType flag = uniform(PrimitiveType::bool_);
    HandPipeline pipeline;
    pipeline.inputs({i32, flag})
        .outputs({i32, i32, i32})
        .stage(
            process(kind_processor(11), {input(0), constant<std::int32_t>({1})}, registers({0}), {i32})) // 0
        .stage(jump(2))                                                                                  // 1
        .stage(jump(3))                                                                                  // 2
        .stage(branch(input(1), 4, 7))                                                                   // 3
        .stage(jump(5))                                                                                  // 4
        .stage(jump(9))                                                                                  // 5
        .stage(copy(constant<std::int32_t>({99}), 1))                                                    // 6
        .stage(copy(constant<std::int32_t>({30}), 1))                                                    // 7
        .stage(jump(12))                                                                                 // 8
        .stage(copy(constant<std::int32_t>({20}), 1))                                                    // 9
        .stage(jump(11))                                                                                 // 10
        .stage(jump(12))                                                                                 // 11
        .stage(Stage::Switch{reg(0), {{Scalar::i32(1), 13}, {Scalar::i32(2), 15}}, 17})                  // 12
        .stage(jump(14))                                                                                 // 13
        .stage(jump(19))                                                                                 // 14
        .stage(copy(constant<std::int32_t>({5}), 2))                                                     // 15
        .stage(jump(20))                                                                                 // 16
        .stage(copy(constant<std::int32_t>({6}), 2))                                                     // 17
        .stage(jump(20))                                                                                 // 18
        .stage(copy(constant<std::int32_t>({7}), 2))                                                     // 19
        .stage(ret({reg(0), reg(1), reg(2)}));                                                           // 20
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 21u);
    ASSERT_EQ(steps.size(), 21u);
    for (std::size_t s = 0; s < steps.size(); ++s)
        EXPECT_EQ(steps[s].action, stages[s].action) << "stage " << s;

    struct Goes
    {
        std::size_t stage;
        std::uint32_t next;
    };
    for (const Goes& goes : {Goes{0, 3}, Goes{3, 9}, Goes{7, 12}, Goes{9, 12}, Goes{15, 20}, Goes{17, 20},
                             Goes{19, 20}, Goes{20, 21}})
        EXPECT_EQ(steps[goes.stage].next, goes.next) << "stage " << goes.stage;
    EXPECT_EQ(stages[3].then_target, 9u);
    EXPECT_EQ(stages[3].else_target, 7u);
    EXPECT_EQ(stages[1].then_target, 3u);
    EXPECT_EQ(stages[12].then_target, 17u);
    const std::span<const PlannedArm> arms = plan.switch_arms().subspan(stages[12].memory, 2);
    EXPECT_EQ(arms[0].target, 19u);
    EXPECT_EQ(arms[1].target, 15u);

    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    std::array<std::int32_t, 1> scrutinee{};
    std::array<bool, 1> taken{};
    auto run = [&](MachineRun& runner, RunState& state, std::array<std::int32_t, 3>& out)
    {
        std::vector<io::DataMut> outputs;
        for (std::size_t o = 0; o < out.size(); ++o)
            outputs.push_back(
                io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out).subspan(o, 1))));
        return runner.run(
            program, PipelineIndex{0}, state,
            {io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(scrutinee))),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const bool>(taken)))},
            std::move(outputs), 0, 4);
    };
    for (std::int32_t x : awkward<std::int32_t>())
        for (bool b : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "scrutinee " << x << ", branch " << b);
            scrutinee[0] = x;
            taken[0] = b;
            // Unlike sentinels, so that an output one run leaves unwritten shows.
            std::array<std::int32_t, 3> planned_out{11, 11, 11};
            std::array<std::int32_t, 3> plain_out{13, 13, 13};
            ASSERT_TRUE(run(plain_run, plain_state, plain_out).ok());
            ASSERT_TRUE(run(planned_run, planned_state, planned_out).ok());
            EXPECT_EQ(planned_out, plain_out);
            EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
        }
}

// A comparison whose Bool the Branch it goes on to tests (past a Jump, or right after it) takes the Branch's
// jump in its own step; one followed by a Branch on another register does not. Outputs (the compared Bools
// too, which a later stage reads) and the context's stage index are the interpreter's for awkward operands
// on both arms, and a run that reaches the comparison with an operand of two elements takes the
// interpreter's path and its error.
TEST(ExecutionPlan, AComparisonTestedByTheNextBranchJumpsInItsOwnStep)
{
    const PortType f32 = uniform(PrimitiveType::f32);
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType flag = uniform(PrimitiveType::bool_);
    HandPipeline pipeline;
    pipeline.inputs({f32, f32, i32})
        .outputs({i32, flag, i32, flag, flag})
        .stage(process(kind_processor(33), {input(0), input(1)}, registers({0}), {flag})) // 0
        .stage(jump(2))                                                                   // 1
        .stage(branch(reg(0), 3, 5))                                                      // 2
        .stage(copy(constant<std::int32_t>({10}), 1))                                     // 3
        .stage(jump(6))                                                                   // 4
        .stage(copy(constant<std::int32_t>({20}), 1))                                     // 5
        .stage(process(kind_processor(31), {input(2), constant<std::int32_t>({0})}, registers({2}), {flag}))
        .stage(branch(reg(2), 8, 10))                                                     // 7
        .stage(copy(constant<std::int32_t>({1}), 3))                                      // 8
        .stage(jump(11))                                                                  // 9
        .stage(copy(constant<std::int32_t>({2}), 3))                                      // 10
        .stage(process(kind_processor(36), {input(1), input(0)}, registers({4}), {flag})) // 11
        .stage(branch(reg(2), 13, 13))                                                    // 12
        .stage(ret({reg(1), reg(0), reg(3), reg(2), reg(4)}));                            // 13
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
    ASSERT_EQ(steps.size(), 14u);
    EXPECT_EQ(steps[0].action, PlannedAction::tested_scalar);
    EXPECT_EQ(steps[0].next, 2u);
    EXPECT_EQ(steps[6].action, PlannedAction::tested_scalar);
    EXPECT_EQ(steps[11].action, PlannedAction::scalar);

    RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    MachineRun planned_run;
    MachineRun plain_run;
    planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
    std::array<float, 2> left{};
    std::array<float, 1> right{};
    std::array<std::int32_t, 1> count{};
    struct Outputs
    {
        std::array<std::int32_t, 1> first{};
        std::array<bool, 1> less{};
        std::array<std::int32_t, 1> second{};
        std::array<bool, 1> zero{};
        std::array<bool, 1> later{};
        bool operator==(const Outputs&) const = default;
    };
    auto run = [&](MachineRun& runner, RunState& state, Outputs& out, std::size_t left_size)
    {
        return runner.run(
            program, PipelineIndex{0}, state,
            {io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(left).first(left_size))),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const float>(right))),
             io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(count)))},
            {io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.first))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out.less))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out.second))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out.zero))),
             io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out.later)))},
            0, 4);
    };
    const std::vector<std::int32_t> counts = awkward<std::int32_t>();
    std::size_t turn = 0;
    for (float a : awkward<float>())
        for (float b : awkward<float>())
        {
            SCOPED_TRACE(testing::Message()
                         << "operands " << bits_of(std::array{a})[0] << " and " << bits_of(std::array{b})[0]);
            left[0] = a;
            right[0] = b;
            count[0] = counts[turn++ % counts.size()];
            // Unlike sentinels, so that an output one run leaves unwritten shows.
            Outputs planned_out{{11}, {true}, {11}, {true}, {true}};
            Outputs plain_out{{13}, {false}, {13}, {false}, {false}};
            ASSERT_TRUE(run(plain_run, plain_state, plain_out, 1).ok());
            ASSERT_TRUE(run(planned_run, planned_state, planned_out, 1).ok());
            EXPECT_EQ(planned_out, plain_out);
            EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
        }

    // A left operand of two elements goes through the interpreter's path. One row's comparison holds and
    // the other's does not, so a jump taken on the register's earlier bits shows in one of them.
    struct TwoElementRow
    {
        std::array<float, 2> left;
        float right;
    };
    for (const TwoElementRow& row : {TwoElementRow{{-1.0f, 0.0f}, 1.0f}, TwoElementRow{{2.0f, 0.0f}, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << "a left operand of two elements, first " << row.left[0]);
        left = row.left;
        right[0] = row.right;
        Outputs planned_out{{11}, {true}, {11}, {true}, {true}};
        Outputs plain_out{{13}, {false}, {13}, {false}, {false}};
        const RunResult plain_result = run(plain_run, plain_state, plain_out, 2);
        const RunResult planned_result = run(planned_run, planned_state, planned_out, 2);
        ASSERT_EQ(planned_result.ok(), plain_result.ok());
        if (plain_result.ok())
            EXPECT_EQ(planned_out, plain_out);
        else
            EXPECT_EQ(debug_text(planned_result.error()), debug_text(plain_result.error()));
        EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
    }
}

// A chain of Jumps that comes back on itself is left to loop as it would, and building the plan ends.
TEST(ExecutionPlan, JumpsInACycleKeepTheirTargets)
{
    HandPipeline pipeline;
    pipeline.stage(jump(1)).stage(jump(2)).stage(jump(1)).stage(ret());
    const Program program = one_pipeline(std::move(pipeline));
    const ExecutionPlan plan(program);
    const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
    const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages[0].then_target, 1u);
    EXPECT_EQ(stages[1].then_target, 2u);
    EXPECT_EQ(stages[2].then_target, 1u);
    EXPECT_EQ(steps[2].next, 3u);
}

// A join's flag: one arm copies a constant Bool into the register that the Branch after the join tests, the
// other copies a comparison. The constant's Copy goes on to the Branch's target; when nothing else reads
// the flag and every way into the Branch writes it first, the arm's Branch goes there at once. A flag that
// is also returned, one that the other arm leaves as the pipeline's first stage wrote it, or one whose other
// arm reaches the join through a Branch rather than straight from its Copy, keeps the Copy; either way the
// outputs are the interpreter's.
TEST(ExecutionPlan, AConstantFlagCopiedIntoAJoinSettlesTheBranchAfterIt)
{
    const PortType i32 = uniform(PrimitiveType::i32);
    const PortType flag = uniform(PrimitiveType::bool_);
    struct Case
    {
        const char* name;
        bool constant;
        bool flag_returned;
        bool other_arm_writes_flag;
        bool copy_skipped;
        bool other_arm_branches = false;
    };
    for (const Case& c :
         {Case{"true flag", true, false, true, true}, Case{"false flag", false, false, true, true},
          Case{"flag returned", true, true, true, false},
          Case{"other arm leaves the first value", true, false, false, false},
          Case{"other arm branches into the join", true, false, true, false, true}})
    {
        SCOPED_TRACE(c.name);
        const std::uint64_t first = c.other_arm_writes_flag ? 3 : 0;
        HandPipeline pipeline;
        pipeline.inputs({i32, flag})
            .outputs(c.flag_returned ? std::vector<PortType>{i32, flag} : std::vector<PortType>{i32})
            .stage(copy(constant<bool>({false}), first))  // 0
            .stage(branch(input(1), 2, 4))                // 1
            .stage(copy(constant<bool>({c.constant}), 0)) // 2
            .stage(jump(7))                               // 3
            .stage(process(kind_processor(31), {input(0), constant<std::int32_t>({5})}, registers({2}),
                           {flag}))                                          // 4
            .stage(copy(reg(2), c.other_arm_writes_flag ? 0 : 3))            // 5
            .stage(c.other_arm_branches ? branch(input(1), 7, 7) : jump(7))  // 6
            .stage(branch(reg(0), 8, 10))                                    // 7
            .stage(copy(constant<std::int32_t>({20}), 1))                    // 8
            .stage(jump(11))                                                 // 9
            .stage(copy(constant<std::int32_t>({30}), 1))                    // 10
            .stage(c.flag_returned ? ret({reg(1), reg(0)}) : ret({reg(1)})); // 11
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        const std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        const std::span<const PlannedStep> steps = plan.steps(program, PipelineIndex{0});
        ASSERT_EQ(steps.size(), 12u);
        const std::uint32_t settled = c.constant ? 8 : 10;
        EXPECT_EQ(steps[2].next, settled);
        EXPECT_EQ(stages[1].then_target, c.copy_skipped ? settled : 2u);
        EXPECT_EQ(stages[1].else_target, 4u);

        RunState planned_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        RunState plain_state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        MachineRun planned_run;
        MachineRun plain_run;
        planned_run.context.plan = tarnel::run::AttachedPlan::attach(&plan, program);
        std::array<std::int32_t, 1> x{};
        std::array<bool, 1> taken{};
        auto run = [&](MachineRun& runner, RunState& state, std::int32_t sentinel)
        {
            std::array<std::int32_t, 1> out{sentinel};
            std::array<bool, 1> out_flag{};
            std::vector<io::DataMut> outputs{
                io::DataMut::uniform(io::ElementSliceMut::of(std::span<std::int32_t>(out)))};
            if (c.flag_returned)
                outputs.push_back(io::DataMut::uniform(io::ElementSliceMut::of(std::span<bool>(out_flag))));
            auto result =
                runner.run(program, PipelineIndex{0}, state,
                           {io::DataRef::uniform(io::ElementSlice::of(std::span<const std::int32_t>(x))),
                            io::DataRef::uniform(io::ElementSlice::of(std::span<const bool>(taken)))},
                           std::move(outputs), 0, 4);
            if (!result.ok())
                return debug_text(result.error());
            return std::to_string(out[0]) + (c.flag_returned ? (out_flag[0] ? " true" : " false") : "");
        };
        for (std::int32_t value : {5, 6})
            for (bool b : {false, true})
            {
                SCOPED_TRACE(testing::Message() << "x " << value << ", branch " << b);
                x[0] = value;
                taken[0] = b;
                EXPECT_EQ(run(planned_run, planned_state, 11), run(plain_run, plain_state, 13));
                EXPECT_EQ(planned_run.context.current_stage, plain_run.context.current_stage);
            }
    }
}

} // namespace run_plan_jump_test
} // namespace tarnel_test
