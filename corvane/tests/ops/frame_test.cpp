// The processor frame: parameter inputs read as one value or one value per frame, audio channels paired for
// the device effects, the NaN-safe clamp, milliseconds to frames, and the runner's host.

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/run_host.h"
#include "corvane/tests/ops/harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ops_frame_test
{

using namespace corvane_test;
namespace io = tarnel::run::io;
using corvane::ops::Piecewise;

// Both are used as clamp inputs. An ordered comparison with nan is false whichever bound it is
// tested against, so nan exercises a different path from inf, which compares as an ordinary very
// large number.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The parameter read from input 0 of a stage over [start, end).
Piecewise<float> parameter(const DataRef& view, std::size_t start, std::size_t end)
{
    // This vector is gone by the time the tests read the returned Piecewise, so the result may
    // point at the caller's samples but not into `inputs`.
    std::vector<DataRef> inputs{view};
    // The same range is given for inputs and outputs, and the output list is empty because reading
    // a parameter writes nothing.
    tarnel::run::ProcessorCtx ctx{inputs, start, end, {}, start, end};
    return corvane::ops::read_parameter<float>(ctx, 0);
}

TEST(ReadParameter, OneValueIsConstantAndFramesAreDense)
{
    std::vector<float> one{0.25f};
    std::vector<float> ramp{1, 2, 3, 4};
    // One channel over four frames, so frame f holds ramp[f]. The cut cases below select from it:
    // [2, 3) leaves the single value 3, and [1, 3) leaves 2 and 3.
    DataRef stream = DataRef::stream(io::ElementSlice::of(std::span<const float>(ramp)),
                                     io::StreamDataShape::interleaved(1, 4));
    // Frame stride 0: one element shown on every frame, as a repeated value is read.
    DataRef broadcast =
        DataRef::stream(io::ElementSlice::of(std::span<const float>(one)), io::StreamDataShape{1, 4, 0, 1});
    struct Case
    {
        const char* name;
        DataRef view;
        std::size_t start, end;
        std::vector<float> dense; // empty for a constant
        float constant;
    };
    const Case cases[] = {
        {"uniform", uniform_ref(one), 0, 4, {}, 0.25f},
        {"one-frame stream",
         DataRef::stream(io::ElementSlice::of(std::span<const float>(one)),
                         io::StreamDataShape::interleaved(1, 1)),
         0,
         1,
         {},
         0.25f},
        {"stream cut to one frame", stream, 2, 3, {}, 3.0f},
        {"broadcast stream", broadcast, 0, 4, {}, 0.25f},
        {"stream", stream, 0, 4, {1, 2, 3, 4}, 0},
        {"stream cut", stream, 1, 3, {2, 3}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Piecewise<float> p = parameter(c.view, c.start, c.end);
        // A range of one frame must come back constant even when the view is a stream, so
        // constancy depends on the range read and not just on the kind of view.
        EXPECT_EQ(p.is_constant(), c.dense.empty());
        if (p.is_constant())
        {
            EXPECT_EQ(p.value(), c.constant);
            // Index 3 lies past the end of the one-frame cases, yet a constant must give its value
            // at any frame asked for.
            EXPECT_EQ(p.at(3), c.constant);
            continue;
        }
        // Fatal on mismatch, since the loop below would otherwise index past the frames that
        // exist. Indices count from the start of the range: for [1, 3), at(0) is ramp[1].
        ASSERT_EQ(p.frames(), c.dense.size());
        for (std::size_t f = 0; f < c.dense.size(); ++f)
            EXPECT_EQ(p.at(f), c.dense[f]);
    }
}

TEST(PairAudio, PairsAtMostTwoChannelsOverTheOutputRange)
{
    struct Case
    {
        const char* name;
        std::uint16_t in_channels, out_channels;
        std::size_t pairs;
    };
    for (Case c : {Case{"mono", 1, 1, 1}, Case{"stereo", 2, 2, 2}, Case{"three channels", 3, 3, 2}})
    {
        SCOPED_TRACE(c.name);
        HostStream<float> in(c.in_channels, 8);
        // Each sample holds its own index in the interleaved buffer, so a wrong channel or frame
        // offset shows up as a wrong number.
        for (std::size_t i = 0; i < in.values.size(); ++i)
            in.values[i] = static_cast<float>(i);
        HostStream<float> out(c.out_channels, 8);
        std::vector<DataRef> inputs{in.ref()};
        std::vector<DataMut> outputs{out.mut()};
        tarnel::run::ProcessorCtx ctx{inputs, 2, 6, outputs, 2, 6};
        corvane::ops::AudioPairs audio = corvane::ops::pair_audio(ctx, corvane::ops::messages::filter);
        // With three channels the count stays at two and the third is left unpaired.
        ASSERT_EQ(audio.count, c.pairs);
        EXPECT_EQ(audio.frames, 4u);
        for (std::size_t p = 0; p < audio.count; ++p)
        {
            // Frame f of the pair is frame 2 + f of channel p in both views.
            EXPECT_EQ(audio.pairs[p].in[1], in.values[3 * c.in_channels + p]);
            // Addresses are compared, not values: the pair has to write straight into the host's
            // buffer. With three channels and p = 1 this is element 3 * 3 + 1 = 10.
            EXPECT_EQ(&audio.pairs[p].out[1], &out.values[3 * c.out_channels + p]);
        }
    }
}

TEST(PairAudio, HoldsAUniformInputOverTheBlock)
{
    // A uniform view has one value per channel, so these are two channels and not two frames. Each
    // must still be readable at all four frames of the block.
    std::vector<float> in{0.5f, -0.5f};
    HostStream<float> out(2, 4);
    std::vector<DataRef> inputs{uniform_ref(in)};
    std::vector<DataMut> outputs{out.mut()};
    tarnel::run::ProcessorCtx ctx{inputs, 0, 4, outputs, 0, 4};
    corvane::ops::AudioPairs audio = corvane::ops::pair_audio(ctx, corvane::ops::messages::filter);
    ASSERT_EQ(audio.count, 2u);
    EXPECT_EQ(audio.frames, 4u);
    for (std::size_t f = 0; f < 4; ++f)
    {
        EXPECT_EQ(audio.pairs[0].in[f], 0.5f);
        EXPECT_EQ(audio.pairs[1].in[f], -0.5f);
    }
}

TEST(Clamp, NanTakesTheLowerBound)
{
    struct Case
    {
        float x, expected;
    };
    // If nan passed through unclamped the comparison would fail, because nan equals nothing,
    // itself included. The case at exactly -1 checks that a value on the bound is kept.
    for (Case c : {Case{0.5f, 0.5f}, Case{-3.0f, -1.0f}, Case{3.0f, 1.0f}, Case{nan, -1.0f},
                   Case{-inf, -1.0f}, Case{inf, 1.0f}, Case{-1.0f, -1.0f}})
    {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(corvane::ops::clamp(c.x, -1.0f, 1.0f), c.expected);
    }
}

TEST(MsToFrames, LandsOnWholeFramesWhereTheProductIsWhole)
{
    struct Case
    {
        float rate, ms, frames;
    };
    for (Case c : {Case{48000, 2000, 96000}, Case{44100, 2000, 88200}, Case{48000, 30, 1440},
                   Case{44100, 10, 441}, Case{48000, 0.5f, 24}, Case{44100, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.ms << " ms");
        // Equality is exact on purpose of the rule: near 96000 neighbouring floats are 0.0078125
        // apart, and even one such step above would become an extra frame if rounded up.
        EXPECT_EQ(corvane::ops::ms_to_frames(c.rate, c.ms), c.frames);
    }
    // What the helper is for: the same product through 0.001f lands above the whole number.
    EXPECT_GT(48000.0f * 2000.0f * 0.001f, 96000.0f);
}

TEST(RunHost, IsTheContextsHostAndGivesPreviewEventsOnce)
{
    // The rate goes in twice: once into the processor, once into the host's sample period, which
    // would otherwise follow the default of 48000.
    ProcessorRun run(processor_of(tarnel::ops::Operator(tarnel::ops::Pan{false}), 44100.0f), 44100.0f);
    corvane::ops::RunHost& host = corvane::ops::run_host(run.context());
    EXPECT_EQ(&host, &run.host());
    EXPECT_EQ(host.sample_period, 1.0f / 44100.0f);
    EXPECT_EQ(host.preview, corvane::ops::PreviewState::ordinary);

    std::vector<corvane::ops::PreviewNoteEvent> queued{{0, 7, 60.0f, 0.5f}, {1, 7, 60.0f, 0.0f}};
    host.preview_events = queued;
    std::span<const corvane::ops::PreviewNoteEvent> taken = host.take_preview_events();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1], queued[1]);
    // Taking empties the queue, so a second call in the same run gets nothing and an event cannot
    // be played twice.
    EXPECT_TRUE(host.take_preview_events().empty());
}

} // namespace ops_frame_test
