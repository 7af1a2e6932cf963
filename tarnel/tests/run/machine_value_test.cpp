// The run machine's value stages over hand-built programs: the Cast table with its edges, Cast over streams,
// broadcasts and events, ToStream, Splat, and EmitEvent with its call-site chain, payload copy and drops.

#include "base/testing/stop_pattern.h"
#include "tarnel/tests/run/machine_harness.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace run_machine_value_test
{

using namespace tarnel_test;
using tarnel::program::RegisterIndex;
using tarnel::program::Stage;
using tarnel::program::StageOperand;
using vessik_testing::stop_pattern;

// A NaN input should cast to 0 for either integer width, and the limits below are what
// out-of-range floats clamp to, so the tables use these constants both as inputs and as expected
// results.
constexpr float f32_nan = std::numeric_limits<float>::quiet_NaN();
constexpr double f64_nan = std::numeric_limits<double>::quiet_NaN();
constexpr float f32_inf = std::numeric_limits<float>::infinity();
constexpr double f64_inf = std::numeric_limits<double>::infinity();
constexpr std::int32_t i32_max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t i32_min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t i64_max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t i64_min = std::numeric_limits<std::int64_t>::min();

// The element type comes from T, which callers write out in full, so a list of literals can't
// silently pick another type: vec<std::int64_t>({1, 0}) holds 64-bit elements.
template <class T> ElementVec vec(std::initializer_list<T> values)
{
    return ElementVec::from_elements<T>(values);
}

// The source's element type is not passed here. The stage names only the target, and the run
// machine takes the other half of the (from, to) pair from the operand itself.
Stage cast(StageOperand source, std::uint64_t dest, PrimitiveType to)
{
    return Stage::Cast{std::move(source), RegisterIndex(dest), tarnel::hir::Atom{to, std::nullopt}};
}

// Host memory of any element type seen as a uniform or interleaved stream output.
struct AnyOutput
{
    // One 64-bit word per element gives room and alignment for element types up to eight bytes.
    // The extra word keeps the buffer non-empty at zero elements, so its pointer stays usable. The
    // 0xAB fill leaves a recognisable value in words that no run has written.
    AnyOutput(PrimitiveType type, std::size_t elements)
        : type(type), storage(elements + 1, 0xAB), size(elements)
    {
    }
    // The returned view points into storage, so this object must outlive the run that writes
    // through it. Elements lie packed from the start: three i32 values take the first 12 bytes,
    // not three words.
    io::DataMut uniform() { return io::DataMut::uniform(io::ElementSliceMut(type, storage.data(), size)); }
    // The caller keeps channels * frames equal to size. The casts below, for example, make 2 *
    // frames elements for two channels.
    io::DataMut stream(std::uint16_t channels, std::size_t frames)
    {
        return io::DataMut::stream(io::ElementSliceMut(type, storage.data(), size),
                                   io::StreamDataShape::interleaved(channels, frames));
    }
    // Copies just the bytes the typed elements cover, so the filler after them never enters a
    // comparison. Five i32 elements give 20 bytes out of the 48 allocated.
    std::vector<std::byte> bytes() const
    {
        std::size_t length = size * tarnel::data_type::element_size(type);
        const auto* first = reinterpret_cast<const std::byte*>(storage.data());
        return {first, first + length};
    }
    // T must have the size of the element type given at construction, because the offset is i *
    // sizeof(T). The memcpy reads the value without accessing a 64-bit word through a pointer to
    // another type. The index is not checked against size.
    template <class T> T at(std::size_t i) const
    {
        T value;
        std::memcpy(&value, reinterpret_cast<const std::byte*>(storage.data()) + i * sizeof(T), sizeof(T));
        return value;
    }
    PrimitiveType type;
    std::vector<std::uint64_t> storage;
    std::size_t size;
};

// Stages keep the order of the vector, so a stage's position there is its index in the pipeline.
// The pipeline is the only one added, which is why callers run PipelineIndex{0}.
Program one_pipeline(std::vector<Stage> stages, std::vector<PortType> inputs, std::vector<PortType> outputs)
{
    HandPipeline pipeline;
    pipeline.inputs(std::move(inputs)).outputs(std::move(outputs));
    for (Stage& stage : stages)
        pipeline.stage(std::move(stage));
    HandProgram p;
    p.add(pipeline.build());
    return std::move(p).build(max_block);
}

// Runs `stages` over `frames` frames and returns the run's result.
RunResult run_stages(std::vector<Stage> stages, std::vector<PortType> input_types,
                     std::vector<io::DataRef> inputs, PortType output_type, io::DataMut output,
                     std::size_t frames, MachineRun& run)
{
    // The program and its state are local and end with this call, so callers check results in the
    // host memory behind output or in run. The output type is declared separately from the buffer,
    // and the two have to agree in element type, timing and channels.
    Program program = one_pipeline(std::move(stages), std::move(input_types), {output_type});
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    return run.run(program, PipelineIndex{0}, state, std::move(inputs), {output}, 0, frames);
}

// The expected values also configure the run: their element type is the cast's target, and their
// count is the channel count of the uniform output.
struct CastCase
{
    const char* name;
    ElementVec source;
    ElementVec expected;
};

TEST(MachineValue, CastConvertsEveryPairOfTheTableWithItsEdges)
{
    // Casts from float to integer truncate towards zero, then clamp, with NaN giving 0: -1.9
    // becomes -1 and 3.0e9f becomes i32_max. The input 2147483520.0f is the largest float below
    // 2^31, so it must convert exactly while 2147483648.0f clamps. Casting i64 to i32 keeps the
    // low 32 bits instead: 4294967297 is 2^32 + 1 and gives 1, and i64_min gives 0. Integer to
    // float rounds ties to even: 16777217 becomes 16777216.0f, but 16777219 becomes 16777220.0f.
    const std::vector<CastCase> cases = {
        {"f32 to i32",
         vec<float>({f32_nan, 3.0e9f, -3.0e9f, -1.9f, 2147483520.0f, f32_inf, -f32_inf, 2147483648.0f,
                     -2147483648.0f}),
         vec<std::int32_t>({0, i32_max, i32_min, -1, 2147483520, i32_max, i32_min, i32_max, i32_min})},
        {"f64 to i32",
         vec<double>({2147483647.9, -2147483648.7, f64_nan, 1e300, -0.5, f64_inf, -2147483649.0}),
         vec<std::int32_t>({i32_max, i32_min, 0, i32_max, 0, i32_max, i32_min})},
        {"f32 to i64",
         vec<float>({9223371487098961920.0f, 9223372036854775808.0f, -9223372036854775808.0f, -1e30f, f32_nan,
                     -f32_inf, 2.9f}),
         vec<std::int64_t>({9223371487098961920LL, i64_max, i64_min, i64_min, 0, i64_min, 2})},
        {"f64 to i64",
         vec<double>(
             {1.0e19, -1.0e19, 9223372036854774784.0, 9223372036854775808.0, f64_nan, f64_inf, -7.99}),
         vec<std::int64_t>({i64_max, i64_min, 9223372036854774784LL, i64_max, 0, i64_max, -7})},
        {"i64 to i32", vec<std::int64_t>({4294967297LL, -1, 2147483648LL, i64_min}),
         vec<std::int32_t>({1, -1, i32_min, 0})},
        {"i64 to f64", vec<std::int64_t>({9007199254740993LL, i64_min}),
         vec<double>({9007199254740992.0, -9223372036854775808.0})},
        {"i64 to f32", vec<std::int64_t>({16777217, 16777219, -3}),
         vec<float>({16777216.0f, 16777220.0f, -3.0f})},
        {"i32 to f32", vec<std::int32_t>({16777217, 16777219, i32_min}),
         vec<float>({16777216.0f, 16777220.0f, -2147483648.0f})},
        {"i32 to f64", vec<std::int32_t>({i32_max, i32_min}), vec<double>({2147483647.0, -2147483648.0})},
        {"i32 to i64", vec<std::int32_t>({-5, i32_min, i32_max}), vec<std::int64_t>({-5, i32_min, i32_max})},
        {"bool to i32", vec<bool>({true, false}), vec<std::int32_t>({1, 0})},
        {"bool to i64", vec<bool>({true, false}), vec<std::int64_t>({1, 0})},
        {"bool to f32", vec<bool>({true, false}), vec<float>({1.0f, 0.0f})},
        {"bool to f64", vec<bool>({true, false}), vec<double>({1.0, 0.0})},
        {"f32 to f64", vec<float>({0.1f, -f32_inf, -0.0f}),
         vec<double>({static_cast<double>(0.1f), -f64_inf, -0.0})},
        {"f64 to f32", vec<double>({1e300, -1e300, 0.1, -0.0}), vec<float>({f32_inf, -f32_inf, 0.1f, -0.0f})},
        {"bool copy", vec<bool>({false, true}), vec<bool>({false, true})},
        {"i32 copy", vec<std::int32_t>({i32_min, 7}), vec<std::int32_t>({i32_min, 7})},
        {"i64 copy", vec<std::int64_t>({i64_max}), vec<std::int64_t>({i64_max})},
        {"f32 copy", vec<float>({f32_nan, -0.0f}), vec<float>({f32_nan, -0.0f})},
        {"f64 copy", vec<double>({f64_nan, -f64_inf}), vec<double>({f64_nan, -f64_inf})},
    };
    for (const CastCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        PrimitiveType to = c.expected.element_type();
        AnyOutput out(to, c.expected.size());
        MachineRun run;
        // The source is a uniform constant with one channel per table entry, so a single run
        // covers a whole row of edges. The four frames don't change how many elements come out.
        ASSERT_TRUE(run_stages({cast(constant(c.source), 0, to), ret({reg(0)})}, {}, {},
                               atom(to, Timing::uniform, static_cast<std::uint16_t>(c.expected.size())),
                               out.uniform(), 4, run));
        std::span<const std::byte> expected = c.expected.bytes();
        // Comparing bytes rather than values lets a NaN match a NaN and tells -0.0 from 0.0.
        // Comparing with == would fail on the first and miss the second.
        EXPECT_EQ(out.bytes(), std::vector<std::byte>(expected.begin(), expected.end()));
    }
}

TEST(MachineValue, CastOfAStreamConvertsEveryFrameAndABroadcastOnce)
{
    for (std::size_t frames : block_sizes())
    {
        SCOPED_TRACE(frames);
        HostStream<float> in(2, frames);
        // The values cycle from -4.0 to 5.0 in steps of 0.75, so both signs have fractions: -3.25
        // must become -3, where rounding down would give -4.
        for (std::size_t i = 0; i < in.values.size(); ++i)
            in.values[i] = static_cast<float>(i % 13) * 0.75f - 4.0f;
        // Writing element 0 needs a non-empty stream, so every block size here has to be at least
        // one frame.
        in.values[0] = f32_nan;
        AnyOutput out(PrimitiveType::i32, 2 * frames);
        MachineRun run;
        ASSERT_TRUE(run_stages({cast(input(0), 0, PrimitiveType::i32), ret({reg(0)})}, {f32_stream(2)},
                               {in.ref()}, atom(PrimitiveType::i32, Timing::stream, 2), out.stream(2, frames),
                               frames, run));
        // Element 0 gets its expected 0 by hand, because converting a NaN with static_cast is
        // undefined in C++. The other values fit in an i32, so the plain conversion is a valid
        // reference.
        for (std::size_t i = 0; i < in.values.size(); ++i)
            ASSERT_EQ(out.at<std::int32_t>(i), i == 0 ? 0 : static_cast<std::int32_t>(in.values[i])) << i;

        // A splat constant has stream timing but holds one value for all frames and channels. Its
        // cast must still read as -2 in each of the 3 * frames elements once returned, -2.5 being
        // truncated towards zero.
        AnyOutput broadcast(PrimitiveType::i64, 3 * frames);
        ASSERT_TRUE(run_stages(
            {cast(StageOperand::SplatConstant{Scalar::f64(-2.5), 3}, 0, PrimitiveType::i64), ret({reg(0)})},
            {}, {}, atom(PrimitiveType::i64, Timing::stream, 3), broadcast.stream(3, frames), frames, run));
        for (std::size_t i = 0; i < 3 * frames; ++i)
            ASSERT_EQ(broadcast.at<std::int64_t>(i), -2) << i;
    }
}

// The reference is built over the caller's vectors, which must stay alive and unresized until the
// run has read them. There is one offset per event and lanes values for each: three offsets with
// two lanes go with six values.
io::DataRef atom_events(std::vector<std::uint32_t>& offsets, std::vector<float>& values, std::uint16_t lanes)
{
    auto view = io::EventDataRef::atom(offsets, io::ElementSlice::of(std::span<const float>(values)), lanes,
                                       0, static_cast<std::uint32_t>(offsets.size()));
    return io::DataRef::event(*view);
}

TEST(MachineValue, CastOfEventsKeepsOffsetsAndLanesAndConvertsEveryLane)
{
    // Two events share offset 5, so the cast must keep duplicates as separate events and not merge
    // them by frame.
    std::vector<std::uint32_t> offsets{1, 5, 5};
    std::vector<float> values{1.9f, -1.9f, f32_nan, 4.0f, 3.0e9f, -0.5f};
    HostUniform<std::int32_t> unused({0});
    MachineRun run(4);
    // Emitting each cast register as a payload is how the test gets at event data. The i32 output
    // exists only to give the pipeline something to return, and its value is not checked. Codes 1
    // and 2 follow stage order, so emitted event 0 carries the first cast and event 1 the second.
    Program program = one_pipeline(
        {cast(input(0), 0, PrimitiveType::i32), Stage::EmitEvent{constant<std::int32_t>({1}), reg(0), {}},
         cast(input(1), 1, PrimitiveType::f64), Stage::EmitEvent{constant<std::int32_t>({2}), reg(1), {}},
         ret({constant<std::int32_t>({0})})},
        {atom(PrimitiveType::f32, Timing::event, 2), atom(PrimitiveType::f32, Timing::event, 2)},
        {atom(PrimitiveType::i32, Timing::uniform)});
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    std::vector<std::uint32_t> no_offsets;
    std::vector<float> no_values;
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state,
                        {atom_events(offsets, values, 2), atom_events(no_offsets, no_values, 2)},
                        {unused.mut()}, 0, 8));
    ASSERT_EQ(run.context.emitted_events.size(), 2u);
    const io::EventDataRef& cast_events = *run.context.emitted_events[0].payload->events();
    EXPECT_EQ(cast_events.element_type(), PrimitiveType::i32);
    EXPECT_EQ(cast_events.lanes(), 2);
    EXPECT_EQ(std::vector<std::uint32_t>(cast_events.offsets().begin(), cast_events.offsets().end()),
              offsets);
    // Three events of two lanes give six values, which follow the same rules as the table: NaN
    // becomes 0, 3.0e9f clamps to i32_max and -0.5f truncates to 0.
    std::span<const std::int32_t> lanes = cast_events.values().typed<std::int32_t>();
    EXPECT_EQ(std::vector<std::int32_t>(lanes.begin(), lanes.begin() + 6),
              (std::vector<std::int32_t>{1, -1, 0, 4, i32_max, 0}));
    // With no events to convert, the result must still have the target type f64. An empty input
    // passed through unconverted would show f32 here.
    const io::EventDataRef& empty = *run.context.emitted_events[1].payload->events();
    EXPECT_EQ(empty.element_type(), PrimitiveType::f64);
    EXPECT_EQ(empty.count(), 0u);
}

TEST(MachineValue, ToStreamRepeatsTheValuesOnEveryFrame)
{
    std::vector<std::size_t> sizes = block_sizes();
    sizes.push_back(4);
    for (std::size_t frames : sizes)
    {
        SCOPED_TRACE(frames);
        // The -9.0f fill differs from both expected values, so an element the run leaves unwritten
        // fails the check.
        HostStream<float> out(2, frames, -9.0f);
        MachineRun run;
        ASSERT_TRUE(
            run_stages({Stage::ToStream{constant<float>({1.5f, -2.0f}), RegisterIndex(0)}, ret({reg(0)})}, {},
                       {}, f32_stream(2), out.mut(), frames, run));
        for (std::size_t f = 0; f < frames; ++f)
        {
            // Frames are interleaved, so frame f has its first channel at 2 * f and its second at
            // 2 * f + 1. Swapped channels or a layout with one channel after the other would fail.
            ASSERT_EQ(out.values[f * 2], 1.5f) << f;
            ASSERT_EQ(out.values[f * 2 + 1], -2.0f) << f;
        }
        // A broadcast stream stores one value for its three channels.
        AnyOutput wide(PrimitiveType::i32, 3 * frames);
        ASSERT_TRUE(run_stages(
            {Stage::ToStream{StageOperand::SplatConstant{Scalar::i32(7), 3}, RegisterIndex(0)},
             ret({reg(0)})},
            {}, {}, atom(PrimitiveType::i32, Timing::stream, 3), wide.stream(3, frames), frames, run));
        for (std::size_t i = 0; i < 3 * frames; ++i)
            ASSERT_EQ(wide.at<std::int32_t>(i), 7) << i;
    }
    // No frames: an empty two-channel stream, and the run goes on.
    HostStream<float> none(2, 0);
    // With zero frames there is no element to compare, so the test rests on the run's result
    // alone.
    MachineRun run;
    EXPECT_TRUE(run_stages({Stage::ToStream{constant<float>({1.5f, -2.0f}), RegisterIndex(0)}, ret({reg(0)})},
                           {}, {}, f32_stream(2), none.mut(), 0, run));
}

// The channel count is part of the stage, while the operand has to hold a single value. The 16
// frames have no effect on a uniform output, which has one element per channel.
TEST(MachineValue, SplatWidensAScalarToEveryChannel)
{
    HostUniform<float> out({0.0f, 0.0f, 0.0f});
    MachineRun run;
    ASSERT_TRUE(run_stages({Stage::Splat{constant<float>({0.5f}), RegisterIndex(0), 3}, ret({reg(0)})}, {},
                           {}, atom(PrimitiveType::f32, Timing::uniform, 3), out.mut(), 16, run));
    EXPECT_EQ(out.values, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    // The value i64_min needs all 64 bits, so a splat that went through a narrower integer would
    // show up here.
    AnyOutput wide(PrimitiveType::i64, 2);
    ASSERT_TRUE(
        run_stages({Stage::Splat{constant<std::int64_t>({i64_min}), RegisterIndex(0), 2}, ret({reg(0)})}, {},
                   {}, atom(PrimitiveType::i64, Timing::uniform, 2), wide.uniform(), 16, run));
    EXPECT_EQ(wide.at<std::int64_t>(0), i64_min);
    EXPECT_EQ(wide.at<std::int64_t>(1), i64_min);
}

// Root calls pipeline 1, which calls pipeline 2; each emits one event.
Program nested_emit_program()
{
    PortType unit_out = atom(PrimitiveType::i32, Timing::uniform);
    // Pipelines are numbered in the order they are added, and the calls below use those numbers,
    // so reordering the add calls would change who calls whom.
    HandProgram p;
    p.add(HandPipeline()
              .outputs({unit_out})
              .stage(Stage::EmitEvent{constant<std::int32_t>({10}), std::nullopt, {}})
              .stage(call(1, {}, {}, {}, 0))
              .stage(ret({constant<std::int32_t>({0})}))
              .build());
    // The call comes before this pipeline's own event, so the codes arrive as 10, 12, 11. The copy
    // puts the payload in register 0 first, which makes stage 0 the copy, stage 1 the call and
    // stage 2 the emit. The test relies on these indices.
    p.add(HandPipeline()
              .stage(copy(constant<float>({0.25f, 0.75f}), 0))
              .stage(call(2, {}, {}, {}, 0))
              .stage(Stage::EmitEvent{constant<std::int32_t>({11}), reg(0), {}})
              .stage(ret())
              .build());
    p.add(HandPipeline()
              .stage(Stage::EmitEvent{constant<std::int32_t>({12}), std::nullopt, {}})
              .stage(ret())
              .build());
    return std::move(p).build(max_block);
}

TEST(MachineValue, EmitEventCarriesTheCallSitesOutermostFirstAndACopiedPayload)
{
    Program program = nested_emit_program();
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<std::int32_t> out({0});
    // There is room for eight events where the program emits three, so nothing is dropped and the
    // indices below are valid.
    MachineRun run(8);
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, 32));
    std::span<const EmittedEvent> events = run.context.emitted_events.items();
    ASSERT_EQ(events.size(), 3u);

    EXPECT_EQ(events[0].code, 10);
    EXPECT_EQ(events[0].stage, 0u);
    EXPECT_TRUE(events[0].call_sites.empty());
    EXPECT_FALSE(events[0].payload.has_value());

    // The innermost event comes second because pipeline 1 calls before it emits. Its chain has two
    // entries, each naming the calling pipeline and the index of the call stage within it: stage 1
    // of the root, then stage 1 of pipeline 1.
    EXPECT_EQ(events[1].code, 12);
    EXPECT_EQ(events[1].pipeline, PipelineIndex{2});
    ASSERT_EQ(events[1].call_sites.size(), 2u);
    EXPECT_EQ(events[1].call_sites[0], (CallSite{PipelineIndex{0}, 1}));
    EXPECT_EQ(events[1].call_sites[1], (CallSite{PipelineIndex{1}, 1}));

    // By now pipeline 2 has returned, so its call site must be gone from the chain. Only the
    // root's call at stage 1 remains, and the event's own stage is 2, after the copy and the call.
    EXPECT_EQ(events[2].code, 11);
    EXPECT_EQ(events[2].stage, 2u);
    ASSERT_EQ(events[2].call_sites.size(), 1u);
    EXPECT_EQ(events[2].call_sites[0], (CallSite{PipelineIndex{0}, 1}));
    ASSERT_TRUE(events[2].payload.has_value());
    const io::ElementSlice& payload = *events[2].payload->uniform_values();
    std::span<const float> values = payload.typed<float>();
    EXPECT_EQ(std::vector<float>(values.begin(), values.end()), (std::vector<float>{0.25f, 0.75f}));
    // The payload lives in the run's arena, not in the program's constant.
    const auto* copy = static_cast<const std::byte*>(payload.data());
    // Stage 0 of pipeline 1 must remain the copy for this lookup to find the constant. The null
    // check guards the dereference below if the program is rearranged.
    const tarnel::program::Stage::Copy* source =
        program.pipeline(PipelineIndex{1}).stages[0].as<tarnel::program::Stage::Copy>();
    ASSERT_NE(source, nullptr);
    // The values were already found equal, so different addresses show that the payload has its
    // own storage.
    EXPECT_NE(copy, source->source.as<StageOperand::Constant>()->values.bytes().data());

    // A later block with the same run allocates nothing.
    {
        // The guard lasts only for this inner block, which leaves the final check outside it. The
        // list is emptied first so that the count of three belongs to this block alone. The event
        // span and payload reference taken earlier must not be read after that.
        vessik_testing::ScopedForbidAllocation forbid;
        run.context.emitted_events.clear();
        ASSERT_TRUE(run.run_prepared(program, PipelineIndex{0}, state, 0, 32));
    }
    EXPECT_EQ(run.context.emitted_events.size(), 3u);
}

// The order inside the stage matters: the check for room comes before the code or payload is read.
// If operands were read first, the missing input would end the run instead of adding to the drop
// count.
TEST(MachineValue, EmitEventIntoAFullListCountsADropWithoutReadingOperands)
{
    // Reading input 3 would fail the run: the pipeline is given no inputs.
    Program program = one_pipeline({Stage::EmitEvent{input(3), input(3), {}},
                                    Stage::EmitEvent{input(3), {}, {}}, ret({constant<std::int32_t>({0})})},
                                   {}, {atom(PrimitiveType::i32, Timing::uniform)});
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    HostUniform<std::int32_t> out({0});
    MachineRun run(0);
    // A drop is not a failure: the run succeeds, and each of the two emit stages adds one to the
    // counter.
    ASSERT_TRUE(run.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, 8));
    EXPECT_EQ(run.context.events_dropped, 2u);
    EXPECT_TRUE(run.context.emitted_events.empty());

    // With room the same operand is read, and its failure ends the run.
    MachineRun roomy(4);
    EXPECT_FALSE(roomy.run(program, PipelineIndex{0}, state, {}, {out.mut()}, 0, 8));
}

// The stages leave out the final return, which run_to_stop appends. The inputs are the pipeline's
// declared input types, and stay empty when no stage reads an input.
struct StopCase
{
    const char* name;
    std::vector<Stage> stages;
    std::vector<PortType> inputs;
    std::string message;
};

// Builds and runs one case, and is meant to be called inside a death assertion because the run
// should not come back. The stages are copied since the case is const and the return stage has to
// be added.
void run_to_stop(const StopCase& c)
{
    std::vector<Stage> stages = c.stages;
    stages.push_back(ret({constant<std::int32_t>({0})}));
    Program program = one_pipeline(std::move(stages), c.inputs, {atom(PrimitiveType::i32, Timing::uniform)});
    RunState state = RunState::create(program, program.pipeline(PipelineIndex{0}));
    // This stream is passed for every case, though only those declaring an input read it. Eight
    // frames on one channel make it neither uniform, one-frame nor broadcast, which is what the
    // ToStream case needs to be refused.
    HostStream<float> dense(1, 8, 1.0f);
    HostUniform<std::int32_t> out({0});
    MachineRun run;
    (void)run.run(program, PipelineIndex{0}, state, {dense.ref()}, {out.mut()}, 0, 8);
}

TEST(MachineValueDeathTest, BrokenGuaranteesStopWithTheirMessage)
{
    // A splat constant with one channel still has stream timing, so Splat and the event code
    // refuse it although it stores a single value. The two-channel cases fail for the opposite
    // reason, as uniforms with too many values. A bool target is refused from f32 and i32 here,
    // while the conversion table accepts bool to bool.
    const std::vector<StopCase> cases = {
        {"cast f32 to bool",
         {cast(constant<float>({1.0f}), 0, PrimitiveType::bool_)},
         {},
         "internal error: entered unreachable code: Cast: unsupported (from, to) pair (F32, Bool)"},
        {"cast i32 to bool",
         {cast(constant<std::int32_t>({1}), 0, PrimitiveType::bool_)},
         {},
         "internal error: entered unreachable code: Cast: unsupported (from, to) pair (I32, Bool)"},
        {"cast i64 to unit",
         {cast(constant<std::int64_t>({1}), 0, PrimitiveType::unit)},
         {},
         "internal error: entered unreachable code: Cast: unsupported (from, to) pair (I64, Unit)"},
        {"cast bool to unit",
         {cast(constant<bool>({true}), 0, PrimitiveType::unit)},
         {},
         "internal error: entered unreachable code: Cast: unsupported (from, to) pair (Bool, Unit)"},
        {"splat of two channels",
         {Stage::Splat{constant<float>({1.0f, 2.0f}), RegisterIndex(0), 3}},
         {},
         "Splat input must be a scalar"},
        {"splat of a stream",
         {Stage::Splat{StageOperand::SplatConstant{Scalar::f32(1.0f), 1}, RegisterIndex(0), 3}},
         {},
         "Splat input must be a scalar"},
        {"to stream of distinct frames",
         {Stage::ToStream{input(0), RegisterIndex(0)}},
         {f32_stream(1)},
         "ToStream needs a uniform, one-frame or broadcast source; the compiler never gives it a stream of "
         "distinct frames"},
        {"to stream of events",
         {Stage::ToStream{StageOperand::EmptyEvent{atom(PrimitiveType::f32, Timing::event)},
                          RegisterIndex(0)}},
         {},
         "typecheck-unreachable: channels are a Uniform/Stream concept"},
        {"emit a stream code",
         {Stage::EmitEvent{StageOperand::SplatConstant{Scalar::i32(1), 1}, std::nullopt, {}}},
         {},
         "DataRef is not a scalar"},
        {"emit a stream payload",
         {Stage::EmitEvent{constant<std::int32_t>({1}), input(0), {}}},
         {f32_stream(1)},
         "EmitEvent payload must be uniform-timed (decision 0016)"},
        {"emit a two-channel code",
         {Stage::EmitEvent{constant<std::int32_t>({1, 2}), std::nullopt, {}}},
         {},
         "scalar() requires single-channel data; dispatch on shape with as_piecewise, or read one channel "
         "with "
         "channel()"},
        {"emit an f32 code",
         {Stage::EmitEvent{constant<float>({1.0f}), std::nullopt, {}}},
         {},
         "expected i32, got f32"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case runs in a child process, so one stop doesn't end the loop. The message must
        // match as well, so a case that dies for some other reason still fails.
        EXPECT_DEATH(run_to_stop(c), stop_pattern(c.message));
    }
}

} // namespace run_machine_value_test
