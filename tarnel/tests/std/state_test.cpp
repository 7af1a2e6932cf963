// The Latch processor across runs, driven as the run machine drives it: a state from
// ProcessorState::new_state, Processor::process per run, ProcessorState::reset between; and its stops.

#include "tarnel/src/data_type/timing.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"
#include "tarnel/src/std/processors.h"
#include "tarnel/tests/std/processor_stage.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace processor_test
{
namespace std_state_test
{

using tarnel::data_type::Timing;
using tarnel::run::LatchState;
using tarnel::run::Processor;
using tarnel::run::ProcessorState;
using tarnel::run::RunContext;
namespace processors = tarnel::run::processors;

// One Latch stage and its state slot; each run gets fresh port buffers.
class LatchStage
{
public:
    // The processor and its state are made once and kept for the life of the object, so a value
    // latched in one run is still there in the next.
    LatchStage(PrimitiveType element, std::uint16_t width, Timing timing)
        : processor_(processors::Latch{width, element, timing}),
          state_(ProcessorState::new_state(processor_)), width_(width)
    {
    }

    // A stream-timed latch over `frames` frames of a one- or two-channel input, the initial value beside.
    std::vector<float> run_stream(std::vector<float> input, std::uint16_t channels, std::size_t frames,
                                  std::initializer_list<float> initial)
    {
        // A stream-timed latch takes two inputs: the stream to latch from at index 0 and the
        // uniform initial value at index 1. The span views `input`, which lives until this
        // function returns.
        Stage stage{
            {ports_.stream<float>(channels, std::span<const float>(input)), ports_.uniform<float>(initial)},
            {ports_.uniform_out<float>(width_)}};
        stage.frames(0, frames);
        return run(stage);
    }

    // Makes one process call on the kept state and copies output 0. It reads the output as f32, so
    // the i32 test below makes its own call.
    std::vector<float> run(Stage& stage)
    {
        RunContext context(ports_.arena, 0, 0);
        tarnel::run::ProcessorCtx ctx = stage.ctx();
        {
            // Only process() runs under the ban, as copying the output into a vector allocates.
            vessik_testing::ScopedForbidAllocation forbid;
            EXPECT_TRUE(processor_.process(ctx, state_.get(), context).ok());
        }
        std::span<float> out = stage.outputs[0].flat_mut<float>();
        return {out.begin(), out.end()};
    }

    Ports& ports() { return ports_; }
    // The cast is unchecked and holds because state_ was made for a Latch processor.
    LatchState& state() { return static_cast<LatchState&>(*state_); }
    void reset() { state_->reset(); }

private:
    Ports ports_;
    // Must stay declared before state_: members are initialised in declaration order, and
    // new_state reads processor_.
    Processor processor_;
    std::unique_ptr<ProcessorState> state_;
    std::uint16_t width_;
};

TEST(Latch, StreamLatchWaitsForItsFirstFrame)
{
    LatchStage latch(PrimitiveType::f32, 2, Timing::stream);

    // An empty first run shows the initial value and stays unlatched.
    EXPECT_EQ(latch.run_stream({}, 2, 0, {-1, -2}), (std::vector<float>{-1, -2}));
    // The flag, and not the output, shows that an empty run did not latch. Had the initial value
    // been latched, the next run would write -1 and -2 again.
    EXPECT_FALSE(latch.state().latched);

    // The next run over frames latches frame 0 of each channel.
    EXPECT_EQ(latch.run_stream({5, 6, 7, 8, 9, 10}, 2, 3, {-1, -2}), (std::vector<float>{5, 6}));
    // Frame 0 of the interleaved input {5, 6, 7, 8, 9, 10} is 5 and 6, one element per channel;
    // frames 1 and 2 are ignored.
    EXPECT_TRUE(latch.state().latched);

    // Later runs, empty or not, write the held value.
    EXPECT_EQ(latch.run_stream({1, 1}, 2, 1, {-1, -2}), (std::vector<float>{5, 6}));
    // An empty run falls back to the initial value only while unlatched, so here it writes 5 and 6
    // and not -1 and -2.
    EXPECT_EQ(latch.run_stream({}, 2, 0, {-1, -2}), (std::vector<float>{5, 6}));

    // A reset relatches: an empty run shows the initial value again, then the next frames latch afresh.
    latch.reset();
    // The initial value differs from the earlier one, which shows that it is read afresh from its
    // port on each unlatched run.
    EXPECT_EQ(latch.run_stream({}, 2, 0, {-3, -4}), (std::vector<float>{-3, -4}));
    EXPECT_EQ(latch.run_stream({11, 12}, 2, 1, {-3, -4}), (std::vector<float>{11, 12}));
}

TEST(Latch, UniformLatchHoldsItsFirstRunUntilReset)
{
    LatchStage latch(PrimitiveType::i32, 2, Timing::uniform);
    Ports& ports = latch.ports();
    // Builds a new Processor for each call but passes the same state. The value still holds from
    // run to run, so it lives in the state and not in the processor.
    auto run = [&](std::initializer_list<std::int32_t> value, std::size_t frames)
    {
        // The output buffer is new each time, so a held value must have been written by this run
        // and cannot be left over from the last one.
        Stage stage{{ports.uniform<std::int32_t>(value)}, {ports.uniform_out<std::int32_t>(2)}};
        stage.frames(0, frames);
        RunContext context(ports.arena, 0, 0);
        tarnel::run::ProcessorCtx ctx = stage.ctx();
        EXPECT_TRUE(Processor(processors::Latch{2, PrimitiveType::i32, Timing::uniform})
                        .process(ctx, &latch.state(), context)
                        .ok());
        std::span<std::int32_t> out = stage.outputs[0].flat_mut<std::int32_t>();
        return std::vector<std::int32_t>(out.begin(), out.end());
    };
    // A uniform value is there even on an empty run.
    EXPECT_EQ(run({3, 4}, 0), (std::vector<std::int32_t>{3, 4}));
    // The first run latched 3 and 4, although it was empty, so 8 and 9 are ignored until the reset
    // below.
    EXPECT_EQ(run({8, 9}, 16), (std::vector<std::int32_t>{3, 4}));
    latch.reset();
    EXPECT_EQ(run({8, 9}, 16), (std::vector<std::int32_t>{8, 9}));
}

TEST(Latch, WiderThanItsInputKeepsTheRestOfItsValue)
{
    // The latch is two elements wide but is fed one channel. The 5 in {4, 5} is therefore frame 1
    // of that channel, not a value for channel 1.
    LatchStage latch(PrimitiveType::f32, 2, Timing::stream);
    // One input channel latches element 0 only; element 1 stays zero and is written to channel 1.
    EXPECT_EQ(latch.run_stream({4, 5}, 1, 2, {0}), (std::vector<float>{4, 0}));

    // After a reset, element 1 keeps its earlier value through the next latch.
    latch.state().value.elements_mut<float>()[1] = 9;
    // Resetting clears the latched flag but leaves the stored elements alone. The next latch
    // overwrites element 0 with 6, and the 9 planted in element 1 survives.
    latch.reset();
    EXPECT_EQ(latch.run_stream({6}, 1, 1, {0}), (std::vector<float>{6, 9}));
}

TEST(Latch, WritesEveryFrameOfAStreamOutputOverItsRange)
{
    LatchStage latch(PrimitiveType::f32, 1, Timing::uniform);
    Ports& ports = latch.ports();
    Stage stage{{ports.uniform<float>({2.5f})}, {ports.stream_out<float>(1, 16)}};
    // The held value is spread over frames 4 to 11. Frames outside the range must keep the zero
    // that the buffer started with.
    stage.frames(4, 12);
    std::vector<float> out = latch.run(stage);
    for (std::size_t f = 0; f < 16; ++f)
        EXPECT_EQ(out[f], f >= 4 && f < 12 ? 2.5f : 0.0f) << "frame " << f;
}

// A processor state of another type than LatchState.
class OtherState final : public ProcessorState
{
public:
    // Returns the id of another kind of state, which lets latch() tell this object from a
    // LatchState before it uses it as one.
    tarnel::run::StateTypeId type_id() const noexcept override { return tarnel::run::state_type_ids::filter; }
    void reset() noexcept override {}
};

struct DeathCase
{
    const char* name;
    void (*run)();
    const char* message;

    friend void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }
};

class LatchDeathTest : public testing::TestWithParam<DeathCase>
{
};

TEST_P(LatchDeathTest, StopsWithItsMessage)
{
    EXPECT_DEATH(GetParam().run(), stop_pattern(GetParam().message));
}

// The cases call latch() directly and not through Processor::process, so they can pass states and
// ports that LatchStage would not put together.
const DeathCase latch_death_cases[] = {
    {"WithoutState",
     []
     {
         // The stage has no ports at all, so the state must be checked before any port is read.
         Stage stage;
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), nullptr);
     },
     "Latch requires state"},
    {"WithAnotherState",
     []
     {
         Stage stage;
         OtherState state;
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), &state);
     },
     "Latch state must be LatchState"},
    {"OfUnit",
     []
     {
         Stage stage;
         // Built directly with the unit type, since the expected message says that a Latch refuses
         // Unit when it is constructed.
         LatchState state(PrimitiveType::unit, 1);
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), &state);
     },
     "internal error: entered unreachable code: Latch rejects Unit at construction"},
    {"InputWithoutAFrame",
     []
     {
         Ports ports;
         std::vector<float> input(4, 1.0f);
         // The buffer holds four elements, but no frame range is set on the stage. A uniform-timed
         // latch needs frame 0 on its first run and has no initial value to fall back on, so it
         // stops.
         Stage stage{{ports.stream<float>(1, std::span<const float>(input))}, {ports.uniform_out<float>(1)}};
         LatchState state(PrimitiveType::f32, 1);
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), &state);
     },
     "a non-empty input holds frame 0"},
    {"InitialWithoutAFrame",
     []
     {
         Ports ports;
         std::vector<float> input(4, 1.0f);
         DataRef stream = ports.stream<float>(1, std::span<const float>(input));
         // The same stream serves as input and as initial value. With no frames to latch, the
         // stream-timed path turns to the initial value, which must be uniform to have an element
         // per channel.
         Stage stage{{stream, stream}, {ports.uniform_out<float>(1)}};
         LatchState state(PrimitiveType::f32, 1);
         (void)tarnel::standard::latch(Timing::stream, stage.ctx(), &state);
     },
     "a uniform initial holds one frame per channel"},
    {"IntoEvents",
     []
     {
         Ports ports;
         // The input is valid and matches the state's type, so the stop comes from writing the
         // held value to an event output.
         Stage stage{{ports.uniform<float>({1})}, {ports.events_out<float>(4)}};
         LatchState state(PrimitiveType::f32, 1);
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), &state);
     },
     "typecheck-unreachable: channels are a Uniform/Stream concept"},
    {"OfAnotherInputType",
     []
     {
         Ports ports;
         // The input is read as the state's element type, f32, which the message names first; the
         // port's own type comes second.
         Stage stage{{ports.uniform<double>({1})}, {ports.uniform_out<float>(1)}};
         LatchState state(PrimitiveType::f32, 1);
         (void)tarnel::standard::latch(Timing::uniform, stage.ctx(), &state);
     },
     "expected f32, got f64"},
};

INSTANTIATE_TEST_SUITE_P(Latch, LatchDeathTest, testing::ValuesIn(latch_death_cases),
                         [](const testing::TestParamInfo<DeathCase>& info)
                         { return std::string(info.param.name); });

} // namespace std_state_test
} // namespace processor_test
