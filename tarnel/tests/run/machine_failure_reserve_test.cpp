// A failure two calls deep built in a failure reserve: nothing allocated on the run's thread while the
// reserve has room, the same error and call stacks as a run without one, and the heap again once it is used
// up.

#include "base/testing/alloc_counter.h"
#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnel_test
{
namespace run_machine_failure_reserve_test
{

constexpr std::size_t max_block = 256;

Stage call_segment(std::size_t callee, std::int32_t offset, std::int32_t length)
{
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    return Stage::Call{constant<std::int32_t>({offset}),
                       constant<std::int32_t>({length}),
                       {},
                       registers({0}),
                       {i32_uniform},
                       {},
                       PipelineIndex{callee},
                       0};
}

// Root calls mid over 8..16, mid calls a leaf over 2..6 of that; the leaf's Branch on parameter 0 fails
// unless the parameter is a Bool.
Program failing_program()
{
    PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform);
    HandProgram p;
    p.add(HandPipeline().outputs({i32_uniform}).stage(call_segment(1, 8, 8)).stage(ret({reg(0)})).build());
    p.add(HandPipeline().outputs({i32_uniform}).stage(call_segment(2, 2, 4)).stage(ret({reg(0)})).build());
    p.add(HandPipeline()
              .outputs({i32_uniform})
              .stage(branch(parameter(0), 1, 1))
              .stage(ret({segment_length()}))
              .build());
    p.parameter(1, Scalar::boolean(true));
    return std::move(p).build(max_block);
}

struct Runner
{
    Runner()
        : program(failing_program()), state(RunState::create(program, program.pipeline(PipelineIndex{0})))
    {
        run.context.parameters = parameters;
    }

    // Allocates nothing itself: the views, the arena and the context are made beforehand.
    RunResult run_once(FailureReserve* reserve)
    {
        run.arena.reset();
        run.frames = ArenaList<Frame>();
        return Machine::run_pipeline(program, PipelineIndex{0}, {{}, 64, 128}, {outputs, 64, 128}, state,
                                     run.context, run.frames, {8, 0},
                                     CallFrame{std::nullopt, PipelineIndex{0}, {64, 128}}, reserve);
    }

    Program program;
    RunState state;
    MachineRun run;
    std::vector<Scalar> parameters{Scalar::i32(1)};
    HostUniform<std::int32_t> out{{0}};
    std::vector<io::DataMut> outputs{out.mut()};
};

TEST(MachineFailureReserve, FailureIsBuiltWithoutAllocatingAndMatchesTheHeapForm)
{
    Runner runner;
    RunResult reference = runner.run_once(nullptr);
    ASSERT_FALSE(reference);
    ASSERT_EQ(unwrap(reference.error()).stacks.size(), 3u);
    const std::string expected = debug_text(reference.error());

    struct Case
    {
        std::string name;
        std::size_t max_frames;
        bool use_up_first; // an earlier failure has taken the reserve
        bool allocation_free;
    };
    const Case cases[] = {
        {"room for every frame", 3, false, true},
        {"room to spare", 8, false, true},
        {"used up by an earlier failure", 3, true, false},
        {"stacks too short for the deeper layers", 1, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FailureReserve reserve(c.max_frames);
        if (c.use_up_first)
        {
            RunResult earlier = runner.run_once(&reserve);
            ASSERT_FALSE(earlier);
        }
        std::optional<RunResult> failed;
        {
            vessik_testing::ScopedAllocationCounter counter;
            failed.emplace(runner.run_once(&reserve));
            if (c.allocation_free)
            {
                EXPECT_EQ(counter.count(), 0u);
            }
            else
            {
                EXPECT_GT(counter.count(), 0u);
            }
        }
        ASSERT_FALSE(*failed);
        EXPECT_EQ(debug_text(failed->error()), expected);
        EXPECT_EQ(runner.run.context.call_stack.size(), 0u);
        EXPECT_NE(runner.state.call_states[0], nullptr);
    }
}

TEST(MachineFailureReserve, RefillMakesTheNextFailureAllocationFreeAgain)
{
    Runner runner;
    FailureReserve reserve(3);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        std::optional<RunResult> failed;
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            failed.emplace(runner.run_once(&reserve));
        }
        ASSERT_FALSE(*failed);
        EXPECT_EQ(unwrap(failed->error()).stacks.size(), 3u);
        reserve.refill();
    }
}

} // namespace run_machine_failure_reserve_test
} // namespace tarnel_test
