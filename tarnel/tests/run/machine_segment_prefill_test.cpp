// A Call's output register keeps its earlier value outside the segment and wherever the callee's Return does
// not write inside it: a scalar, a stream of the segment's shape, a stream of fewer channels and a Return
// without the value, each over a register that already holds a stream of the buffer's layout. A register
// without an earlier value holds zeros there instead.

#include "tarnel/tests/run/machine_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace tarnel_test
{
namespace run_machine_segment_prefill_test
{

constexpr std::size_t max_block = 64;
constexpr std::size_t frames = 8;
constexpr std::int32_t offset = 2;
constexpr std::int32_t length = 4;

// Root: r0 = input 0 (`width` channels) when `earlier`, then a call of pipeline 1 over [at, at + count) with
// input 1 as its argument writes r0; returns r0.
Program prefill_program(std::uint16_t width, std::uint16_t argument_width, Stage callee_return, bool earlier,
                        std::int32_t at = offset, std::int32_t count = length)
{
    HandProgram p;
    HandPipeline root;
    root.inputs({f32_stream(width), f32_stream(argument_width)}).outputs({f32_stream(width)});
    if (earlier)
        root.stage(copy(input(0), 0));
    p.add(root.stage(Stage::Call{constant<std::int32_t>({at}),
                                 constant<std::int32_t>({count}),
                                 {input(1)},
                                 registers({0}),
                                 {f32_stream(width)},
                                 {},
                                 PipelineIndex{1},
                                 0})
              .stage(ret({reg(0)}))
              .build());
    p.add(HandPipeline()
              .inputs({f32_stream(argument_width)})
              .outputs({f32_stream(width)})
              .stage(std::move(callee_return))
              .build());
    return std::move(p).build(max_block);
}

struct Case
{
    std::string name;
    std::uint16_t width;
    std::uint16_t argument_width;
    Stage callee_return;
    std::vector<float> expected; // interleaved frames
};

// Input 0 holds 10 + element index, the argument 100 + element index.
void check_cases(std::vector<Case>& cases, bool earlier, std::int32_t at = offset,
                 std::int32_t count = length)
{
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Program program =
            prefill_program(c.width, c.argument_width, std::move(c.callee_return), earlier, at, count);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostStream<float> in(c.width, frames);
        HostStream<float> argument(c.argument_width, frames);
        for (std::size_t i = 0; i < in.values.size(); ++i)
            in.values[i] = 10.0f + static_cast<float>(i);
        for (std::size_t i = 0; i < argument.values.size(); ++i)
            argument.values[i] = 100.0f + static_cast<float>(i);
        HostStream<float> out(c.width, frames, -99.0f);
        MachineRun run;
        // Junk in the arena: a buffer region the machine leaves unwritten would show it.
        for (int pass = 0; pass < 2; ++pass)
        {
            run.arena.reset();
            std::span<float> junk = run.arena.allocate<float>(4096);
            for (float& value : junk)
                value = 7777.0f;
            run.arena.reset();
            RunResult result =
                run.run(program, PipelineIndex{0}, state, {in.ref(), argument.ref()}, {out.mut()}, 0, frames);
            ASSERT_TRUE(result) << debug_text(result.error());
            EXPECT_EQ(out.values, c.expected);
        }
    }
}

TEST(MachineSegmentPrefill, TheRegisterKeepsWhatTheReturnDoesNotWrite)
{
    std::vector<Case> cases;
    cases.push_back({"scalar", 1, 1, ret({constant<float>({-5.0f})}), {10, 11, -5, -5, -5, -5, 16, 17}});
    cases.push_back(
        {"stream of the segment's shape", 1, 1, ret({input(0)}), {10, 11, 102, 103, 104, 105, 16, 17}});
    cases.push_back({"two channels",
                     2,
                     2,
                     ret({input(0)}),
                     {10, 11, 12, 13, 104, 105, 106, 107, 108, 109, 110, 111, 22, 23, 24, 25}});
    // The second channel is left to the register's earlier value.
    cases.push_back({"one channel into two",
                     2,
                     1,
                     ret({input(0)}),
                     {10, 11, 12, 13, 102, 15, 103, 17, 104, 19, 105, 21, 22, 23, 24, 25}});
    cases.push_back({"no value", 1, 1, ret({}), {10, 11, 12, 13, 14, 15, 16, 17}});
    check_cases(cases, true);
}

// A fresh buffer is zeroed only outside the segment; the Return zeroes the frames its value leaves.
TEST(MachineSegmentPrefill, AFreshRegisterHoldsZerosWhereTheReturnDoesNotWrite)
{
    std::vector<Case> cases;
    cases.push_back({"scalar", 1, 1, ret({constant<float>({-5.0f})}), {0, 0, -5, -5, -5, -5, 0, 0}});
    cases.push_back(
        {"stream of the segment's shape", 1, 1, ret({input(0)}), {0, 0, 102, 103, 104, 105, 0, 0}});
    cases.push_back({"two channels",
                     2,
                     2,
                     ret({input(0)}),
                     {0, 0, 0, 0, 104, 105, 106, 107, 108, 109, 110, 111, 0, 0, 0, 0}});
    cases.push_back({"one channel into two",
                     2,
                     1,
                     ret({input(0)}),
                     {0, 0, 0, 0, 102, 0, 103, 0, 104, 0, 105, 0, 0, 0, 0, 0}});
    cases.push_back({"no value", 1, 1, ret({}), {0, 0, 0, 0, 0, 0, 0, 0}});
    check_cases(cases, false);
}

// A fresh buffer is zeroed on each side of the segment, however many frames that side has: none, one or
// more, at the frame's start and end, with the segment empty, one frame long or the whole frame.
TEST(MachineSegmentPrefill, AFreshRegisterIsZeroOnEachSideOfTheSegmentWhereverItLies)
{
    struct Segment
    {
        std::int32_t at;
        std::int32_t count;
    };
    const Segment segments[] = {{0, 8}, {0, 7}, {1, 7}, {1, 6}, {0, 1},
                                {7, 1}, {3, 2}, {0, 0}, {3, 0}, {8, 0}};
    for (const Segment& segment : segments)
        for (std::uint16_t width : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << "[" << segment.at << ", " << segment.at + segment.count
                                            << "), " << width << " channels");
            // The argument's elements in the segment, zeros around it.
            std::vector<float> expected(frames * width, 0.0f);
            for (std::size_t f = static_cast<std::size_t>(segment.at);
                 f < static_cast<std::size_t>(segment.at + segment.count); ++f)
                for (std::size_t c = 0; c < width; ++c)
                    expected[f * width + c] = 100.0f + static_cast<float>(f * width + c);
            std::vector<Case> cases;
            cases.push_back({"a stream of the segment's shape", width, width, ret({input(0)}), expected});
            check_cases(cases, false, segment.at, segment.count);
        }
}

} // namespace run_machine_segment_prefill_test
} // namespace tarnel_test
