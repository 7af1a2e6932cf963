// DbToAmp: the conversion against the operator's constant fold, a single input value filling the output,
// dense data value by value, and event payloads mapped lane by lane at their own frames.

#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ops_db_to_amp_test
{

using namespace corvane_test;
namespace ops = tarnel::ops;
using tarnel::data_type::ElementVec;

constexpr float inf = std::numeric_limits<float>::infinity();

// Builds the processor under test. The rate goes only into the processor: reference() takes none,
// so every rate has to give the same amplitudes.
Processor db_to_amp(float rate = 48000.0f)
{
    return processor_of(ops::Operator(ops::DbToAmp{}), rate);
}

// Amplitude of a decibel value: -20 gives 10^-1 = 0.1 and 20 gives 10. The tests below compare
// against it with exact equality, so it has to stay in float and round as the operator does. A
// double version could differ in the last bit.
float reference(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}

class DbToAmp : public testing::Test
{
protected:
    // Runs ahead of each test body, so the engine kinds are in place before a processor is built.
    void SetUp() override { install_test_engine_kinds(); }
};

TEST_F(DbToAmp, MatchesItsFoldAndTheDecibelScale)
{
    struct Case
    {
        float decibels, amplitude;
    };
    // Where the amplitude is 0 the tolerance used below, 1e-6 times the amplitude, is 0 too, so
    // -inf decibels must give exactly 0. For 0.1 it allows 1e-7.
    for (Case c :
         {Case{0, 1}, Case{-20, 0.1f}, Case{20, 10}, Case{-6.0206f, 0.5f}, Case{-inf, 0}, Case{inf, inf}})
    {
        SCOPED_TRACE(c.decibels);
        ProcessorRun run(db_to_amp());
        HostStream<float> out(1, 3);
        std::vector<float> decibels{c.decibels};
        std::vector<DataRef> inputs{uniform_ref(decibels)};
        std::vector<DataMut> outputs{out.mut()};
        ASSERT_TRUE(run.run(inputs, outputs, 3, 3));
        // Infinity needs plain equality: inf - inf is NaN, which meets no tolerance.
        if (std::isinf(c.amplitude))
            EXPECT_EQ(out.values[2], c.amplitude);
        else
            EXPECT_NEAR(out.values[2], c.amplitude, 1e-6f * c.amplitude);
        // The same single value through the constant fold. All three output frames must equal the
        // folded element exactly, although the table above allows a small error.
        auto folded = ops::Operator(ops::DbToAmp{}).try_fold({ElementVec::from_elements({c.decibels})});
        ASSERT_TRUE(folded.has_value());
        EXPECT_EQ(out.values, std::vector<float>(3, (*folded)[0].elements<float>()[0]));
    }
}

TEST_F(DbToAmp, SingleValueFillsTheOutput)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            for (bool uniform : {true, false})
            {
                SCOPED_TRACE(uniform ? "uniform" : "broadcast stream");
                ProcessorRun run(db_to_amp(rate), rate);
                std::vector<float> value{-12.0f};
                // One frame more than three full blocks, so with blocks of 64 frames the run has
                // 193 and ends on a block of one frame.
                std::size_t frames = 3 * block + 1;
                // Filled with -1, which a power of ten can't give, so a frame left unwritten shows
                // up.
                HostStream<float> out(1, frames, -1.0f);
                // A stream of one value shown on every frame (frame stride 0), as a repeated value is read.
                DataRef input =
                    uniform
                        ? uniform_ref(value)
                        : DataRef::stream(tarnel::run::io::ElementSlice::of(std::span<const float>(value)),
                                          tarnel::run::io::StreamDataShape{1, frames, 0, 1});
                std::vector<DataRef> inputs{input};
                std::vector<DataMut> outputs{out.mut()};
                ASSERT_TRUE(run.run(inputs, outputs, frames, block));
                EXPECT_EQ(out.values, std::vector<float>(frames, reference(-12.0f)));
            }
        });
}

TEST_F(DbToAmp, DenseInputMapsValueByValue)
{
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            std::size_t frames = 2 * block + 3;
            HostStream<float> in(1, frames);
            // A ramp from -90 dB at frame 0 to -90 + 0.37 * 399 = 57.63 dB at frame 399, then
            // again from the start. Neighbouring frames differ, so a value written to the wrong
            // frame is caught.
            for (std::size_t f = 0; f < frames; ++f)
                in.values[f] = -90.0f + 0.37f * static_cast<float>(f % 400);
            HostStream<float> out(1, frames);
            std::vector<DataRef> inputs{in.ref()};
            std::vector<DataMut> outputs{out.mut()};
            ProcessorRun run(db_to_amp(rate), rate);
            ASSERT_TRUE(run.run(inputs, outputs, frames, block));
            for (std::size_t f = 0; f < frames; ++f)
                ASSERT_EQ(out.values[f], reference(in.values[f])) << "frame " << f;
        });
}

TEST_F(DbToAmp, EventsKeepTheirFramesWithEveryLaneMapped)
{
    for (std::size_t block : block_sizes())
    {
        SCOPED_TRACE(block);
        // With blocks of 64 frames the run has 130, and the events at 0, 64 and 129 fall on the
        // first frame, on the first frame of the second block and on the last frame of the short
        // third block.
        std::size_t frames = 2 * block + 2;
        Events<float> in{{0, static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(frames - 1)},
                         Values<float>{0, -20, 20, -40, -6, 6},
                         2};
        // Room for eight events where three arrive, so nothing may be dropped.
        EventBuffer<float> out(8, 2);
        std::vector<DataRef> inputs{in.view()};
        std::vector<DataMut> outputs{out.view()};
        ProcessorRun run(db_to_amp());
        ASSERT_TRUE(run.run(inputs, outputs, frames, block));
        ASSERT_EQ(out.cells.count, 3u);
        EXPECT_EQ(out.cells.dropped, 0u);
        EXPECT_TRUE(out.cells.sorted);
        for (std::size_t e = 0; e < 3; ++e)
        {
            // Offsets count from the start of the run, not of the block: the event at frame
            // `block` must not come out at 0.
            EXPECT_EQ(out.offsets[e], in.offsets[e]);
            for (std::size_t lane = 0; lane < 2; ++lane)
                EXPECT_EQ(out.payload[2 * e + lane], reference(in.payload[2 * e + lane]));
        }
    }
}

TEST_F(DbToAmp, FullEventBufferCountsWhatItDrops)
{
    // Three events go to a buffer with room for two. The run still succeeds; the loss shows only
    // in the dropped count, and the events kept are the earliest ones.
    Events<float> in{{0, 1, 2}, Values<float>{0, -20, 20}, 1};
    EventBuffer<float> out(2, 1);
    std::vector<DataRef> inputs{in.view()};
    std::vector<DataMut> outputs{out.view()};
    ProcessorRun run(db_to_amp());
    ASSERT_TRUE(run.run(inputs, outputs, 3, 3));
    EXPECT_EQ(out.cells.count, 2u);
    EXPECT_EQ(out.cells.dropped, 1u);
    EXPECT_EQ(out.payload[1], reference(-20.0f));
}

} // namespace ops_db_to_amp_test
