// The run machine's reductions and search over hand-built programs: ReduceFirst, ReduceLast and ReduceAt over
// uniform, stream and broadcast sources, empty frames and out-of-range indices; FindFirst with its equality
// and its frame-count miss.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/run/machine_harness.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace run_machine_reduce_test
{

using namespace tarnel_test;
using tarnel::program::RegisterIndex;
using tarnel::program::Stage;
using tarnel::program::StageOperand;
using vessik_testing::stop_pattern;

constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();

// This and the three builders after it write register 0, the one run_into_uniform returns. A stage
// that stored its result elsewhere could not be checked through that helper.
Stage reduce_first(StageOperand source, StageOperand fallback)
{
    return Stage::ReduceFirst{std::move(source), std::move(fallback), RegisterIndex(0)};
}
Stage reduce_last(StageOperand source, StageOperand fallback)
{
    return Stage::ReduceLast{std::move(source), std::move(fallback), RegisterIndex(0)};
}
Stage reduce_at(StageOperand source, StageOperand index, StageOperand fallback)
{
    return Stage::ReduceAt{std::move(source), std::move(index), std::move(fallback), RegisterIndex(0)};
}
Stage find_first(StageOperand source, StageOperand comparand)
{
    return Stage::FindFirst{std::move(source), std::move(comparand), RegisterIndex(0)};
}

// Runs `stage` then returns register 0 into a uniform output of `channels` values of T.
template <class T>
std::vector<T> run_into_uniform(Stage stage, std::vector<PortType> input_types,
                                std::vector<io::DataRef> inputs, std::size_t channels, std::size_t frames,
                                MachineRun& run)
{
    HandPipeline pipeline;
    // The output port is built from T and `channels`, so the caller must name the element type the
    // stage really produces: a search gives i32 whatever type it looks through.
    pipeline.inputs(std::move(input_types))
        .outputs({atom(tarnel::data_type::primitive_type_of<T>, Timing::uniform,
                       static_cast<std::uint16_t>(channels))})
        .stage(std::move(stage))
        .stage(ret({reg(0)}));
    HandProgram p;
    p.add(pipeline.build());
    Program program = std::move(p).build(max_block);
    // Program and state are made anew for each call, while the caller's MachineRun may be shared,
    // since its run() resets the arena and the frame stack first.
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<T> out(std::vector<T>(channels, T{}));
    RunResult result = run.run(program, PipelineIndex{0}, state, std::move(inputs), {out.mut()}, 0, frames);
    // EXPECT is used because ASSERT returns without a value and so can't stand in a function that
    // returns a vector.
    EXPECT_TRUE(result);
    return out.values;
}

// Two channels; frame f, channel c holds f × 10 + c.
HostStream<std::int32_t> ramp(std::size_t frames)
{
    HostStream<std::int32_t> in(2, frames);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < 2; ++c)
            in.values[f * 2 + c] = static_cast<std::int32_t>(f * 10 + c);
    return in;
}

PortType i32_stream2()
{
    return atom(PrimitiveType::i32, Timing::stream, 2);
}

TEST(MachineReduce, ReductionsPickTheirFramePerChannelOverStreams)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        HostStream<std::int32_t> in = ramp(frames);
        // For 64 frames this is 630, the last frame's value on channel 0, with 631 on channel 1.
        // It needs at least one frame, since `frames - 1` would wrap at zero; empty blocks have a
        // test of their own.
        auto last = static_cast<std::int32_t>((frames - 1) * 10);
        // The ramp holds no negative value, so a fallback stored by mistake can't pass for a
        // reduced one.
        StageOperand fallback = constant<std::int32_t>({-1, -1});
        MachineRun run;
        EXPECT_EQ(run_into_uniform<std::int32_t>(reduce_first(input(0), fallback), {i32_stream2()},
                                                 {in.ref()}, 2, frames, run),
                  (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(run_into_uniform<std::int32_t>(reduce_last(input(0), fallback), {i32_stream2()}, {in.ref()},
                                                 2, frames, run),
                  (std::vector<std::int32_t>{last, last + 1}));
        // Index -7 clamps to frame 0 on channel 0; an index past the end picks the last frame on channel 1.
        EXPECT_EQ(run_into_uniform<std::int32_t>(
                      reduce_at(input(0), constant<std::int32_t>({-7, 100000}), fallback), {i32_stream2()},
                      {in.ref()}, 2, frames, run),
                  (std::vector<std::int32_t>{0, last + 1}));
        // The two channels ask for different frames at once. With 64 frames, channel 0 reads frame
        // 32 and gives 320, while channel 1 reads frame 0 and gives 1.
        std::int32_t middle = static_cast<std::int32_t>(frames / 2);
        EXPECT_EQ(
            run_into_uniform<std::int32_t>(reduce_at(input(0), constant<std::int32_t>({middle, 0}), fallback),
                                           {i32_stream2()}, {in.ref()}, 2, frames, run),
            (std::vector<std::int32_t>{middle * 10, 1}));
        // A stream index counts only with its first frame.
        HostStream<std::int32_t> index(2, frames, 0);
        index.values[0] = static_cast<std::int32_t>(frames - 1);
        index.values[1] = 0;
        // The index frames after the first all say 1. A reduction that consulted a later one would
        // give 10 and 11 from frame 1 in place of the last frame's value and 1.
        for (std::size_t i = 2; i < index.values.size(); ++i)
            index.values[i] = 1;
        EXPECT_EQ(run_into_uniform<std::int32_t>(reduce_at(input(0), input(1), fallback),
                                                 {i32_stream2(), i32_stream2()}, {in.ref(), index.ref()}, 2,
                                                 frames, run),
                  (std::vector<std::int32_t>{last, 1}));
    }
}

TEST(MachineReduce, ReductionsOfUniformAndBroadcastSourcesGiveTheirValues)
{
    MachineRun run;
    // The fallbacks in this test differ from the source values, so the results also show that a
    // block with frames doesn't take the fallback.
    StageOperand fallback = constant<float>({0.0f, 0.0f});
    StageOperand uniform = constant<float>({2.5f, -1.0f});
    EXPECT_EQ(run_into_uniform<float>(reduce_first(uniform, fallback), {}, {}, 2, 64, run),
              (std::vector<float>{2.5f, -1.0f}));
    EXPECT_EQ(run_into_uniform<float>(reduce_last(uniform, fallback), {}, {}, 2, 64, run),
              (std::vector<float>{2.5f, -1.0f}));
    // Over uniform data the index is never consulted, even far out of range.
    EXPECT_EQ(run_into_uniform<float>(reduce_at(uniform, constant<std::int32_t>({-50, 900}), fallback), {},
                                      {}, 2, 64, run),
              (std::vector<float>{2.5f, -1.0f}));
    StageOperand broadcast = StageOperand::SplatConstant{Scalar::i64(-3), 2};
    StageOperand i64_fallback = constant<std::int64_t>({0, 0});
    EXPECT_EQ(run_into_uniform<std::int64_t>(reduce_last(broadcast, i64_fallback), {}, {}, 2, 64, run),
              (std::vector<std::int64_t>{-3, -3}));
    // Both indices are within the 64 frames, 63 being the last, and since a splat has the same
    // value everywhere the frame picked can't change the result.
    EXPECT_EQ(run_into_uniform<std::int64_t>(
                  reduce_at(broadcast, constant<std::int32_t>({63, 5}), i64_fallback), {}, {}, 2, 64, run),
              (std::vector<std::int64_t>{-3, -3}));
    // Zero channels give zero channels.
    EXPECT_TRUE(
        run_into_uniform<float>(reduce_first(constant(ElementVec::from_elements<float>({})), fallback), {},
                                {}, 0, 64, run)
            .empty());
}

TEST(MachineReduce, EmptyFramesStoreTheFallbackAsRead)
{
    HostStream<std::int32_t> in(2, 0);
    MachineRun run;
    // The fallback has three values although the source has two channels. All three must arrive,
    // which shows that the fallback is stored with its own width and not cut to the source's.
    StageOperand fallback = constant<std::int32_t>({42, 43, 44});
    // The index 5 lies outside an empty block; with no frame to pick, reduce_at has to give the
    // fallback like the other two.
    for (Stage stage : {reduce_first(input(0), fallback), reduce_last(input(0), fallback),
                        reduce_at(input(0), constant<std::int32_t>({5, 5}), fallback)})
    {
        SCOPED_TRACE(stage.kind_name());
        EXPECT_EQ(run_into_uniform<std::int32_t>(stage, {i32_stream2()}, {in.ref()}, 3, 0, run),
                  (std::vector<std::int32_t>{42, 43, 44}));
    }
}

TEST(MachineReduce, FindFirstGivesTheFirstMatchOrTheFrameCount)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        HostStream<float> in(2, frames, 1.0f);
        in.values[(frames - 1) * 2] = 0.0f; // channel 0's last frame
        // With a single frame, `frames / 2` is frame 0, and a zero there would remove the 1.0 that
        // channel 1 must find at frame 0 in the second search. With more frames the zero lands at
        // frame 1 or later.
        if (frames > 1)
            in.values[(frames / 2) * 2 + 1] = 0.0f;
        // A search that finds nothing gives the frame count, one past the last valid frame. With 8
        // frames the zeros are at frame 7 of channel 0 and frame 4 of channel 1, and the first
        // search expects 7 and 8. Had channel 1 been compared with channel 0's comparand, it would
        // give 4.
        auto count = static_cast<std::int32_t>(frames);
        MachineRun run;
        // -0.0 matches 0.0; a value absent from channel 1 gives the frame count.
        EXPECT_EQ(run_into_uniform<std::int32_t>(find_first(input(0), constant<float>({-0.0f, 2.0f})),
                                                 {f32_stream(2)}, {in.ref()}, 2, frames, run),
                  (std::vector<std::int32_t>{count - 1, count}));
        // A NaN comparand finds nothing, even in a NaN frame; channel c compares with comparand c only.
        in.values[0] = f32_nan;
        EXPECT_EQ(run_into_uniform<std::int32_t>(find_first(input(0), constant<float>({f32_nan, 1.0f})),
                                                 {f32_stream(2)}, {in.ref()}, 2, frames, run),
                  (std::vector<std::int32_t>{count, 0}));
        // A broadcast source matches at frame 0 or not at all.
        EXPECT_EQ(run_into_uniform<std::int32_t>(find_first(StageOperand::SplatConstant{Scalar::i32(4), 2},
                                                            constant<std::int32_t>({4, 5})),
                                                 {}, {}, 2, frames, run),
                  (std::vector<std::int32_t>{0, count}));
        // So does a uniform one.
        EXPECT_EQ(run_into_uniform<std::int32_t>(
                      find_first(constant<std::int64_t>({9, 8}), constant<std::int64_t>({8, 8})), {}, {}, 2,
                      frames, run),
                  (std::vector<std::int32_t>{count, 0}));
    }
}

// A Bool channel is searched a run of bytes at a time where it is contiguous (one channel) and frame by frame
// where it is not (two interleaved channels); both must find the first of two matches, the frame count when
// none is there, and compare with the sought value, true or false.
TEST(MachineReduce, FindFirstOverBoolStreamsGivesTheFirstMatch)
{
    for (std::size_t frames : block_sizes())
        for (std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}})
            for (bool sought : {true, false})
                for (std::size_t first : {std::size_t{0}, frames / 2, frames - 1, frames})
                {
                    SCOPED_TRACE(testing::Message()
                                 << frames << " frames, " << channels << " channels, sought " << sought
                                 << ", first match " << first);
                    // Channel c's matches are at `first` (none when it is the frame count) and at the last
                    // frame; every other channel matches at its frame 0 only.
                    std::unique_ptr<bool[]> values(new bool[channels * frames]);
                    // The array is first filled with true where a match belongs. The second match
                    // in the last frame catches a search that returns the last hit instead of the
                    // first, and it is left out when channel 0 is meant to have none.
                    for (std::size_t f = 0; f < frames; ++f)
                        for (std::size_t c = 0; c < channels; ++c)
                            values[f * channels + c] =
                                c == 0 ? f == first || (first != frames && f == frames - 1) : f == 0;
                    // Looking for false uses the same layout turned over, so the matches stay at
                    // the same frames and one set of expected results serves both values.
                    if (!sought)
                        for (std::size_t i = 0; i < channels * frames; ++i)
                            values[i] = !values[i];
                    // The view needs a real array of bools, which std::vector<bool> can't give
                    // because it packs its elements. The array must stay alive until the run below
                    // is over.
                    io::DataRef in = io::DataRef::stream(
                        io::ElementSlice::of(std::span<const bool>(values.get(), channels * frames)),
                        io::StreamDataShape::interleaved(channels, frames));
                    std::vector<std::int32_t> expected{static_cast<std::int32_t>(first)};
                    // Channel 1 has its match at frame 0 even when channel 0 has none, so a result
                    // or an early stop carried from one channel to the other would show.
                    if (channels == 2)
                        expected.push_back(0);
                    MachineRun run;
                    EXPECT_EQ(run_into_uniform<std::int32_t>(
                                  find_first(input(0),
                                             StageOperand::SplatConstant{Scalar::boolean(sought), channels}),
                                  {atom(PrimitiveType::bool_, Timing::stream, channels)}, {in}, channels,
                                  frames, run),
                              expected);
                }
}

TEST(MachineReduce, FindFirstOverNoFramesWritesZeroWithoutReadingAStreamComparand)
{
    HostStream<float> in(2, 0);
    HostStream<float> comparand(2, 0);
    MachineRun run;
    // The expected zero is also the frame count of an empty block, so it agrees with the rule for
    // a miss. The stream comparand has no first frame, so there is no value that could be read
    // from it.
    EXPECT_EQ(run_into_uniform<std::int32_t>(find_first(input(0), input(1)), {f32_stream(2), f32_stream(2)},
                                             {in.ref(), comparand.ref()}, 2, 0, run),
              (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(run_into_uniform<std::int32_t>(
                  find_first(input(0), StageOperand::SplatConstant{Scalar::f32(1.0f), 2}), {f32_stream(2)},
                  {in.ref()}, 2, 0, run),
              (std::vector<std::int32_t>{0, 0}));
    // A uniform source equal to its comparand gives 0 as well, which here is both frame 0 and the
    // frame count.
    EXPECT_EQ(run_into_uniform<std::int32_t>(find_first(constant<float>({1.0f}), constant<float>({1.0f})), {},
                                             {}, 1, 0, run),
              (std::vector<std::int32_t>{0}));
}

TEST(MachineReduce, ASecondBlockAllocatesNothing)
{
    HostStream<std::int32_t> in = ramp(256);
    MachineRun run;
    HandPipeline pipeline;
    // The first two stages undo each other. ReduceAt takes frame 3 of channel 0 and frame 4 of
    // channel 1 from the ramp, which are 30 and 41; FindFirst then looks for these in the same
    // stream and overwrites register 0 with the frames 3 and 4. The Cast, ToStream and Splat
    // stages write registers that are not returned and are there so that they too run under the
    // ban on allocation.
    pipeline.inputs({i32_stream2()})
        .outputs({atom(PrimitiveType::i32, Timing::uniform, 2)})
        .stage(reduce_at(input(0), constant<std::int32_t>({3, 4}), constant<std::int32_t>({0, 0})))
        .stage(find_first(input(0), reg(0)))
        .stage(Stage::Cast{reg(0), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::f64, std::nullopt}})
        .stage(Stage::ToStream{reg(1), RegisterIndex(2)})
        .stage(Stage::Splat{constant<std::int32_t>({1}), RegisterIndex(3), 2})
        .stage(ret({reg(0)}));
    HandProgram p;
    p.add(pipeline.build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<std::int32_t> out({0, 0});
    // The first run is outside the ban because it may still grow the arena; the second repeats the
    // same block with the views kept from it.
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {in.ref()}, {out.mut()}, 0, 256));
    {
        vessik_testing::ScopedForbidAllocation forbid;
        ASSERT_TRUE(run.run_prepared(program, PipelineIndex{0}, state, 0, 256));
    }
    // Checked after the second run, which wrote to the same output, so the values must still be
    // right in the block that allocated nothing.
    EXPECT_EQ(out.values, (std::vector<std::int32_t>{3, 4}));
}

struct StopCase
{
    const char* name;
    Stage stage;
    std::string message;
};

// The whole setup is made inside this function because EXPECT_DEATH runs its statement in a child
// process. The pipeline returns a constant, so its result doesn't depend on the stage under test
// and the stop has to come from running that stage.
void run_to_stop(const Stage& stage)
{
    HandPipeline pipeline;
    pipeline.inputs({i32_stream2(), atom(PrimitiveType::i32, Timing::stream, 1)})
        .outputs({atom(PrimitiveType::i32, Timing::uniform)})
        .stage(stage)
        .stage(ret({constant<std::int32_t>({0})}));
    HandProgram p;
    p.add(pipeline.build());
    Program program = std::move(p).build(max_block);
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostStream<std::int32_t> in = ramp(8);
    HostStream<std::int32_t> narrow(1, 8);
    HostUniform<std::int32_t> out({0});
    // The result is discarded: the run is expected to end the process, and if it returned at all,
    // even with an error, EXPECT_DEATH would fail.
    MachineRun run;
    (void)run.run(program, PipelineIndex{0}, state, {in.ref(), narrow.ref()}, {out.mut()}, 0, 8);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the suffix should be
// kept when this suite is renamed.
TEST(MachineReduceDeathTest, BrokenGuaranteesStopWithTheirMessage)
{
    // Input 0 is the i32 ramp, so the i64 comparand breaks the rule that both sides of a search
    // have one element type, and the f32 index breaks the one that indices are i32. The event
    // cases hand a reduction and a search a source for which a channel count has no meaning.
    const std::vector<StopCase> cases = {
        {"f32 index", reduce_at(input(0), constant<float>({1.0f, 1.0f}), constant<std::int32_t>({0})),
         "expected i32, got f32"},
        {"i64 comparand", find_first(input(0), constant<std::int64_t>({1, 1})), "expected i32, got i64"},
        {"event source",
         reduce_first(StageOperand::EmptyEvent{atom(PrimitiveType::i32, Timing::event)},
                      constant<std::int32_t>({0})),
         "typecheck-unreachable: channels are a Uniform/Stream concept"},
        {"event source of a search",
         find_first(StageOperand::EmptyEvent{atom(PrimitiveType::i32, Timing::event)},
                    constant<std::int32_t>({0})),
         "typecheck-unreachable: channels are a Uniform/Stream concept"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The message goes through stop_pattern because EXPECT_DEATH matches the child's error
        // output against a pattern, not a plain string.
        EXPECT_DEATH(run_to_stop(c.stage), stop_pattern(c.message));
    }
}

} // namespace run_machine_reduce_test
