// Processor stages in the run machine: results against a plain loop across block sizes with no general-heap
// allocation, and the event statistics of sealed call outputs.

#include "tarnel/tests/run/machine_harness.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

namespace run_machine_process_test
{

using namespace tarnel_test;
using tarnel::program::Stage;

PortType stereo()
{
    return f32_stream(std::uint16_t{2});
}

// Root: r0 = in + in + 0.5 through a callee over the middle half, the rest in + 0.5 computed in the root.
Program add_program()
{
    HandProgram p;
    // The order of the first two stages matters. The process stage fills register 0 with in + 0.5
    // over the whole block, then the call writes its result into the same register over the range
    // given by the two parameters, leaving the frames outside that range as they were.
    p.add(
        HandPipeline()
            .inputs({stereo()})
            .outputs({stereo()})
            .stage(process(add_processor(), {input(0), constant<float>({0.5f})}, registers({0}), {stereo()}))
            .stage(Stage::Call{StageOperand::Parameter{0},
                               StageOperand::Parameter{1},
                               {input(0)},
                               registers({0}),
                               {stereo()},
                               {},
                               PipelineIndex{1},
                               0})
            .stage(ret({reg(0)}))
            .build());
    // The callee doubles its input into its own register 0, adds 0.5 into register 1 and returns
    // that. These registers belong to the callee's frame; the caller sees the result only through
    // the register named in its call.
    p.add(HandPipeline()
              .inputs({stereo()})
              .outputs({stereo()})
              .stage(process(add_processor(), {input(0), input(0)}, registers({0}), {stereo()}))
              .stage(process(add_processor(), {reg(0), constant<float>({0.5f})}, registers({1}), {stereo()}))
              .stage(ret({reg(1)}))
              .build());
    p.parameter(1, Scalar::i32(0)).parameter(2, Scalar::i32(0));
    return std::move(p).build(max_block);
}

TEST(MachineProcess, AddThroughACallMatchesAPlainLoopWithoutAllocating)
{
    Program program = add_program();
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
        HostStream<float> in(2, frames);
        // The samples are multiples of 0.25 between -3 and 21, which floats hold exactly, as they
        // do the sums, so the exact comparison below can't fail through rounding.
        for (std::size_t i = 0; i < in.values.size(); ++i)
            in.values[i] = static_cast<float>(i % 97) * 0.25f - 3.0f;
        HostStream<float> out(2, frames);
        // For 16 frames the callee covers frames 4 to 11. A single frame gives offset 0 and length
        // 0, so the call covers nothing and the root's value stands.
        std::size_t offset = frames / 4;
        std::size_t length = frames / 2;
        std::vector<Scalar> parameters{Scalar::i32(static_cast<std::int32_t>(offset)),
                                       Scalar::i32(static_cast<std::int32_t>(length))};
        MachineRun run;
        run.context.parameters = parameters;
        // The first block grows the arena; later blocks reuse its chunks.
        ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, frames));
        {
            // Only the second run lies within the ban. It uses the views kept by the first one,
            // and the scope closes before the checks below, whose messages may allocate.
            vessik_testing::ScopedForbidAllocation forbid;
            ASSERT_TRUE(run.run_prepared(program, PipelineIndex{0}, state, 0, frames));
        }
        for (std::size_t f = 0; f < frames; ++f)
            for (std::size_t c = 0; c < 2; ++c)
            {
                float x = in.values[f * 2 + c];
                float expected = f >= offset && f < offset + length ? (x + x) + 0.5f : x + 0.5f;
                ASSERT_EQ(out.values[f * 2 + c], expected) << "frame " << f << " channel " << c;
            }
    }
}

// The view refers to the caller's two vectors, so they must outlive the run. `offsets` holds the
// frame of each event in ascending order and must be as long as `values`.
io::DataRef atom_events(std::vector<std::uint32_t>& offsets, std::vector<float>& values)
{
    auto view = io::EventDataRef::atom(offsets, io::ElementSlice::of(std::span<const float>(values)), 1, 0,
                                       static_cast<std::uint32_t>(offsets.size()));
    return io::DataRef::event(*view);
}

TEST(MachineProcess, SealedEventBuffersCountDropsAndKeepTheLargestSpan)
{
    PortType events = atom(PrimitiveType::f32, Timing::event);
    HandProgram p;
    // The three calls offer 3, 10 and 3 events in that order, so the largest count has a smaller
    // one on either side. A statistic that kept the first or the last call instead of the largest
    // would be caught.
    p.add(HandPipeline()
              .inputs({events, events})
              .outputs({})
              .stage(call(1, {input(0)}, registers({0}), {events}, 0))
              .stage(call(1, {input(1)}, registers({1}), {events}, 1))
              .stage(call(1, {input(0)}, registers({2}), {events}, 2))
              .stage(ret())
              .build());
    // The callee returns its input untouched, so the number of events offered to a call's output
    // buffer is the number passed in.
    p.add(HandPipeline().inputs({events}).outputs({events}).stage(ret({input(0)})).build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));

    std::vector<std::uint32_t> three_at{1, 2, 3};
    std::vector<float> three(3, 1.0f);
    std::vector<std::uint32_t> ten_at{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<float> ten(10, 2.0f);
    MachineRun run;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state,
                        {atom_events(three_at, three), atom_events(ten_at, ten)}, {}, 0, 16,
                        EventCapacity{8, 0}));
    // Capacity 8: 3 offered leaves span -5; 10 offered drops 2 (span 2) and replaces it; the later 3 does
    // not.
    EXPECT_EQ(run.context.buffer_events_dropped, 2u);
    // The value is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(run.context.largest_event_span.has_value());
    EXPECT_EQ(run.context.largest_event_span->span, 2);
    EXPECT_EQ(run.context.largest_event_span->offered, 10u);
    EXPECT_EQ(run.context.largest_event_span->frame_count, 16u);
}

} // namespace run_machine_process_test
