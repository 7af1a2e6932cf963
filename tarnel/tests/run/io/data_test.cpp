// Tests of the dense port views: frame slicing, channels, scalars, fills and copies over interleaved,
// planar-strided and broadcast layouts, and every stop of the dense views.

#include "tarnel/src/run/io/data.h"

#include "base/testing/alloc_counter.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace run_io_data_test
{

using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Scalar;
using tarnel::data_type::Timing;
using namespace tarnel::run::io;

// Element i holds 1000 + i, so any element read or left untouched names its own position.
std::vector<float> numbered(std::size_t count)
{
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), 1000.0f);
    return values;
}

// The expected side of numbered(). float holds whole numbers of this size exactly, so the tests
// compare with EXPECT_EQ and need no tolerance.
float at(std::size_t position)
{
    return 1000.0f + static_cast<float>(position);
}

// One shape with a backing that ends one past the last element the shape addresses. For the planar
// form that is a channel step of 10, plus 7 frame steps of 1, plus 1, so 18.
struct Layout
{
    const char* name;
    // Braced shapes in these tests list channel stride, frames, frame stride and channels, in that
    // order. Frame f of channel c lies at f × frame_stride + c × channel_stride, so {10, 8, 1, 2}
    // puts frame 3 of channel 1 at position 13.
    StreamDataShape shape;
    std::size_t backing;
};

// Two channels of 8 frames in the three forms stream data takes.
const Layout layouts[] = {
    {"Interleaved", StreamDataShape::interleaved(2, 8), 16},
    {"PlanarStrided", {10, 8, 1, 2}, 18}, // channel 1 starts at 10; positions 8 and 9 lie between
    {"Broadcast", {1, 8, 0, 2}, 2},       // one element per channel shown on every frame
};

// Cuts one backing through a read-only and a writable view and holds both to the same table. The
// cut is judged by address and element count, which shows that slicing narrows the view in place
// and copies nothing.
TEST(DataRefSlice, NarrowsStreamDataToTheFrameRange)
{
    struct Case
    {
        const char* name;
        StreamDataShape shape;
        std::size_t backing, start, end;
        std::size_t position, count;
        bool whole; // the cut is the view itself
    };
    // The span is the step to the last channel, plus the step to the last frame, plus 1. A
    // broadcast has frame stride 0, so 5..9 still starts at 0 and spans 2. Asking for the full
    // frame range is not enough for a whole cut: with 13 elements behind a shape of 12, the cut
    // leaves out the spare one and covers_frames says false.
    const Case cases[] = {
        // Interleaved stereo: 16..32 starts at element 32 and spans 1 + 2 × 15 + 1 elements.
        {"InterleavedStereo", StreamDataShape::interleaved(2, 64), 128, 16, 32, 32, 32, false},
        {"EmptyRange", StreamDataShape::interleaved(2, 64), 128, 0, 0, 0, 0, false},
        {"EmptyRangeAtEnd", StreamDataShape::interleaved(2, 64), 128, 64, 64, 0, 0, false},
        {"WholeRange", StreamDataShape::interleaved(3, 4), 12, 0, 4, 0, 12, true},
        {"WholeRangeOfALargerBacking", StreamDataShape::interleaved(3, 4), 13, 0, 4, 0, 12, false},
        {"WholeRangeOfABroadcast", {1, 64, 0, 2}, 2, 0, 64, 0, 2, true},
        {"PlanarStrided", {64, 64, 1, 2}, 128, 10, 20, 10, 64 + 9 + 1, false},
        {"Broadcast", {1, 64, 0, 2}, 2, 5, 9, 0, 2, false},
        {"NoChannels", {1, 64, 0, 0}, 0, 3, 9, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> backing = numbered(c.backing);
        DataRef view = DataRef::stream(ElementSlice::of<float>(backing), c.shape);
        DataRef cut = view.slice_frames(c.start, c.end);
        EXPECT_EQ(view.covers_frames(c.start, c.end), c.whole);
        ASSERT_EQ(cut.timing(), Timing::stream);
        const UntypedStreamRef& data = *cut.stream_data();
        EXPECT_EQ(data.values.size(), c.count);
        if (c.count > 0)
        {
            EXPECT_EQ(static_cast<const float*>(data.values.data()) - backing.data(),
                      static_cast<std::ptrdiff_t>(c.position));
        }
        // Slicing changes the frame count alone. Strides and channel count survive even an empty
        // cut, so 0..0 of interleaved stereo still has frame stride 2 and 2 channels.
        StreamDataShape expected = c.shape;
        expected.frames = c.end - c.start;
        EXPECT_EQ(data.shape, expected);

        // The writable view cuts the same way.
        DataMut writable = DataMut::stream(ElementSliceMut::of<float>(backing), c.shape);
        DataMut cut_view = writable.slice_frames(c.start, c.end);
        EXPECT_EQ(writable.covers_frames(c.start, c.end), c.whole);
        const UntypedStreamMut& cut_mut = *cut_view.stream_data();
        EXPECT_EQ(cut_mut.values.data(), data.values.data());
        EXPECT_EQ(cut_mut.values.size(), c.count);
        EXPECT_EQ(cut_mut.shape, expected);
    }
}

// Uniform data has one value per channel and no frames to cut. The reversed 5..3 and the far
// 100..200 therefore pass here, although a stream view stops on a reversed range or one past its
// end.
TEST(DataRefSlice, LeavesUniformDataUnchanged)
{
    std::vector<float> values = {1.0f, 2.0f};
    DataRef view = DataRef::uniform(ElementSlice::of<float>(values));
    for (auto [start, end] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{100, 200}})
    {
        DataRef cut = view.slice_frames(start, end);
        EXPECT_TRUE(view.covers_frames(start, end));
        ASSERT_EQ(cut.timing(), Timing::uniform);
        EXPECT_EQ(cut.uniform_values()->data(), values.data());
        EXPECT_EQ(cut.uniform_values()->size(), 2u);
    }
}

TEST(DataRefChannel, ReadsEveryFrameOfEveryChannelInEachLayout)
{
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        std::vector<float> backing = numbered(layout.backing);
        DataRef view = DataRef::stream(ElementSlice::of<float>(backing), layout.shape);
        std::size_t c = 0;
        for (ChannelRef<float> channel : view.iter_channels<float>())
        {
            ASSERT_EQ(channel.frames(), 8u);
            EXPECT_EQ(view.channel<float>(c).data(), channel.data());
            for (std::size_t f = 0; f < 8; ++f)
                EXPECT_EQ(channel[f], at(f * layout.shape.frame_stride + c * layout.shape.channel_stride));
            ++c;
        }
        // Without this count, an iteration that yields no channels would pass, as the checks in
        // the loop body would not run.
        EXPECT_EQ(c, 2u);
    }
}

// In uniform data each element is a channel of its own, so channel 2 of {7, 8, 9} is the single
// value 9, shown as one frame with stride 1.
TEST(DataRefChannel, UniformChannelIsOneFrame)
{
    std::vector<std::int32_t> values = {7, 8, 9};
    DataRef view = DataRef::uniform(ElementSlice::of<std::int32_t>(values));
    ChannelRef<std::int32_t> channel = view.channel<std::int32_t>(2);
    EXPECT_EQ(channel.frames(), 1u);
    EXPECT_EQ(channel.stride(), 1u);
    EXPECT_EQ(channel[0], 9);
    std::vector<std::int32_t> seen;
    for (ChannelRef<std::int32_t> each : view.iter_channels<std::int32_t>())
        seen.push_back(each[0]);
    EXPECT_EQ(seen, values);
}

// Channel 1 of interleaved data would start at element 1, and here the backing has no elements.
// With no frames nothing is read, so the bounds check must let the view through and keep the
// shape's stride of 2.
TEST(DataRefChannel, ChannelOfNoFramesIsEmpty)
{
    std::vector<float> backing;
    DataRef view = DataRef::stream(ElementSlice::of<float>(backing), StreamDataShape::interleaved(2, 0));
    ChannelRef<float> channel = view.channel<float>(1);
    EXPECT_EQ(channel.frames(), 0u);
    EXPECT_EQ(channel.stride(), 2u);
}

TEST(DataMutChannel, WritesOnlyItsOwnElements)
{
    // Writable layouts only: a broadcast channel of several frames is refused.
    for (const Layout& layout : {layouts[0], layouts[1]})
    {
        SCOPED_TRACE(layout.name);
        // Each target channel gets a freshly numbered backing, so what one round writes can't hide
        // a stray write of the next.
        for (std::size_t target = 0; target < 2; ++target)
        {
            std::vector<float> backing = numbered(layout.backing);
            DataMut view = DataMut::stream(ElementSliceMut::of<float>(backing), layout.shape);
            ChannelMut<float> channel = view.channel_mut<float>(target);
            for (std::size_t f = 0; f < channel.frames(); ++f)
                channel[f] = -1.0f;
            for (std::size_t p = 0; p < backing.size(); ++p)
            {
                // The expected set is worked out from the strides, not from the channel under
                // test. For planar channel 0 it is 0 to 7, so the gap at 8 and 9 and channel 1 at
                // 10 to 17 must keep their numbers.
                bool written = false;
                for (std::size_t f = 0; f < 8; ++f)
                    written |= p == f * layout.shape.frame_stride + target * layout.shape.channel_stride;
                EXPECT_EQ(backing[p], written ? -1.0f : at(p)) << "position " << p << ", channel " << target;
            }
        }
    }
}

TEST(DataMutChannel, IntoChannelAndIterationCoverTheSameChannels)
{
    std::vector<double> backing(6, 0.0);
    DataMut view = DataMut::stream(ElementSliceMut::of<double>(backing), StreamDataShape::interleaved(2, 3));
    double next = 1.0;
    // Channels come in index order and are filled one after the other: channel 0 puts 1, 2, 3 at
    // positions 0, 2, 4, then channel 1 puts 4, 5, 6 at 1, 3, 5.
    for (ChannelMut<double> channel : view.iter_channels_mut<double>())
        for (std::size_t f = 0; f < channel.frames(); ++f)
            channel[f] = next++;
    EXPECT_EQ(backing, (std::vector<double>{1, 4, 2, 5, 3, 6}));

    // into_channel takes no index and gives channel 0, which starts at the first element. Its
    // stride of 2 steps over the other channel.
    ChannelMut<double> first = view.into_channel<double>();
    EXPECT_EQ(first.data(), backing.data());
    EXPECT_EQ(first.frames(), 3u);
    EXPECT_EQ(first.stride(), 2u);

    // A broadcast stream of exactly one frame may be written.
    std::vector<double> single(2, 0.0);
    // Frame stride 0 makes several frames share one element, which is why writable channels refuse
    // it. With a single frame nothing is shared, so the view is accepted, and the channel stride
    // of 1 puts channel 1 at element 1.
    DataMut broadcast = DataMut::stream(ElementSliceMut::of<double>(single), {1, 1, 0, 2});
    broadcast.channel_mut<double>(1)[0] = 9.0;
    EXPECT_EQ(single, (std::vector<double>{0.0, 9.0}));
}

std::vector<std::size_t> positions(std::size_t count)
{
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), std::size_t{0});
    return all;
}

TEST(StreamDataMutFill, SetsExactlyTheElementsTheViewReaches)
{
    struct Case
    {
        const char* name;
        StreamDataShape shape;
        std::size_t backing;
        std::vector<std::size_t> reached;
    };
    // One channel of interleaved stereo has 4 frames 2 apart, so the neighbours at 1, 3 and 5 must
    // stay. A broadcast with channel stride 2 reaches 0 and 2 however many frames it shows. With
    // no frames nothing changes, although the backing holds 4 elements.
    const Case cases[] = {
        {"WholeBacking", StreamDataShape::interleaved(2, 3), 6, {0, 1, 2, 3, 4, 5}},
        {"WholeBackingPastOneGroup", StreamDataShape::interleaved(3, 7), 21, positions(21)},
        {"OneChannelOfInterleavedStereo", {1, 4, 2, 1}, 7, {0, 2, 4, 6}},
        {"PlanarWithGap", {10, 3, 1, 2}, 13, {0, 1, 2, 10, 11, 12}},
        {"Broadcast", {1, 8, 0, 2}, 2, {0, 1}},
        {"BroadcastInWiderBacking", {2, 8, 0, 2}, 4, {0, 2}},
        {"NoFrames", StreamDataShape::interleaved(2, 0), 4, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> backing = numbered(c.backing);
        StreamDataMut<float>{backing, c.shape}.fill(-5.0f);
        for (std::size_t p = 0; p < backing.size(); ++p)
        {
            bool reached = std::find(c.reached.begin(), c.reached.end(), p) != c.reached.end();
            EXPECT_EQ(backing[p], reached ? -5.0f : at(p)) << "position " << p;
        }
    }
}

TEST(StreamDataMutCopy, CopiesTheCommonChannelsAndFrames)
{
    struct Case
    {
        const char* name;
        StreamDataShape dst_shape;
        std::size_t dst_backing;
        StreamDataShape src_shape;
        std::size_t src_backing;
        std::vector<float> expected; // source elements are 1..n, destination starts at 0
    };
    // Planar {3, 3, 1, 2} holds channel 0 as 1, 2, 3 and channel 1 as 4, 5, 6, which interleaves
    // to 1, 4, 2, 5, 3, 6. In {0, 2, 0, 2} both strides are 0, so the four reads land on one
    // element. A short source is not repeated: 2 frames into 4 leave the last two at zero.
    const Case cases[] = {
        {"SameLayout",
         StreamDataShape::interleaved(2, 2),
         4,
         StreamDataShape::interleaved(2, 2),
         4,
         {1, 2, 3, 4}},
        {"BroadcastOneElement", StreamDataShape::interleaved(2, 2), 4, {0, 2, 0, 2}, 1, {1, 1, 1, 1}},
        {"TwoChannelsIntoFour",
         StreamDataShape::interleaved(4, 2),
         8,
         StreamDataShape::interleaved(2, 2),
         4,
         {1, 2, 0, 0, 3, 4, 0, 0}},
        {"PlanarIntoInterleaved", StreamDataShape::interleaved(2, 3), 6, {3, 3, 1, 2}, 6, {1, 4, 2, 5, 3, 6}},
        {"ShorterSource",
         StreamDataShape::interleaved(1, 4),
         4,
         StreamDataShape::interleaved(1, 2),
         2,
         {1, 2, 0, 0}},
        {"BroadcastChannelsIntoFrames",
         StreamDataShape::interleaved(2, 3),
         6,
         {1, 3, 0, 2},
         2,
         {1, 2, 1, 2, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> dst(c.dst_backing, 0.0f);
        std::vector<float> src(c.src_backing);
        std::iota(src.begin(), src.end(), 1.0f);
        UntypedStreamMut{ElementSliceMut::of<float>(dst), c.dst_shape}.copy_from(
            {ElementSlice::of<float>(src), c.src_shape});
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(ChannelMutFillFrom, TakesEachFrameOrTheOneFrame)
{
    std::vector<std::int64_t> dst(8, 0);
    ChannelMut<std::int64_t> strided(dst.data() + 1, 4, 2);
    std::int64_t one = 7;
    // A source of one frame is repeated over the target's 4 frames. A source of several frames
    // needs the target's count, as the stop case of 3 frames for 4 shows.
    strided.fill_from(ChannelRef<std::int64_t>(&one, 1, 1));
    EXPECT_EQ(dst, (std::vector<std::int64_t>{0, 7, 0, 7, 0, 7, 0, 7}));

    std::vector<std::int64_t> src = {1, 2, 3, 4};
    strided.fill_from(ChannelRef<std::int64_t>(src.data(), 4, 1));
    EXPECT_EQ(dst, (std::vector<std::int64_t>{0, 1, 0, 2, 0, 3, 0, 4}));

    ChannelMut<std::int64_t> contiguous(dst.data(), 3, 1);
    contiguous.fill_from(ChannelRef<std::int64_t>(src.data() + 1, 3, 1));
    EXPECT_EQ(dst, (std::vector<std::int64_t>{2, 3, 4, 2, 0, 3, 0, 4}));
}

// scalar_mut and into_scalar give a reference into the backing, so an assignment shows in flag at
// once, and a later read through the view sees a change made to flag directly.
TEST(DataScalar, ReadsAndWritesTheOneChannelOfUniformData)
{
    // A plain bool viewed as a span of one, since std::vector<bool> packs its bits and has no bool
    // elements to point at.
    bool flag = false;
    DataMut writable = DataMut::uniform(ElementSliceMut::of<bool>(std::span<bool>(&flag, 1)));
    writable.scalar_mut<bool>() = true;
    EXPECT_TRUE(flag);
    writable.into_scalar<bool>() = false;
    EXPECT_FALSE(flag);
    EXPECT_FALSE(writable.as_ref().scalar<bool>());
    flag = true;
    EXPECT_TRUE(writable.into_ref().scalar<bool>());
}

// The variant holds a plain span for uniform data in slot 0 and a strided stream view in slot 1.
// The holds_alternative assertions come before std::get, which throws on the wrong alternative.
TEST(DataRefPiecewise, GivesUniformValuesOrStreamData)
{
    std::vector<float> values = {1.0f, 2.0f, 3.0f, 4.0f};
    Piecewise<float> uniform = DataRef::uniform(ElementSlice::of<float>(values)).as_piecewise<float>();
    ASSERT_TRUE(std::holds_alternative<std::span<const float>>(uniform));
    EXPECT_EQ(std::get<0>(uniform).size(), 4u);

    Piecewise<float> stream =
        DataRef::stream(ElementSlice::of<float>(values), StreamDataShape::interleaved(2, 2))
            .as_piecewise<float>();
    ASSERT_TRUE(std::holds_alternative<StreamDataRef<float>>(stream));
    EXPECT_EQ(std::get<1>(stream).shape, StreamDataShape::interleaved(2, 2));

    DataMut writable =
        DataMut::stream(ElementSliceMut::of<float>(values), StreamDataShape::interleaved(2, 2));
    std::get<1>(writable.as_piecewise_mut<float>()).fill(0.5f);
    EXPECT_EQ(values, std::vector<float>(4, 0.5f));
    // Frame 1 of interleaved stereo starts at 1 × 2 = 2 and spans its 2 channels, so the flat span
    // covers elements 2 and 3.
    std::span<float> flat = writable.slice_frames(1, 2).flat_mut<float>();
    EXPECT_EQ(flat.data(), values.data() + 2);
    EXPECT_EQ(flat.size(), 2u);
}

TEST(DataRefShape, MatchesTheViewForAllocation)
{
    std::vector<std::int32_t> values(6);
    EXPECT_EQ(DataRef::uniform(ElementSlice::of<std::int32_t>(values)).shape(), DataShape::uniform(6));
    StreamDataShape shape = StreamDataShape::interleaved(3, 2);
    EXPECT_EQ(DataRef::stream(ElementSlice::of<std::int32_t>(values), shape).shape(),
              DataShape::stream(shape));
    EXPECT_EQ(DataMut::stream(ElementSliceMut::of<std::int32_t>(values), shape).channels(), 3u);
}

// A slice gives a single value when it holds exactly one element, and the Scalar carries the
// element type. Unit slices are built from a count alone and follow the same rule.
TEST(ElementSlice, SingleValueAndFlatCopy)
{
    std::vector<double> one = {2.5};
    std::vector<double> two = {1.0, 2.0};
    EXPECT_EQ(ElementSlice::of<double>(one).single_value(), Scalar::f64(2.5));
    EXPECT_EQ(ElementSlice::of<double>(two).single_value(), std::nullopt);
    EXPECT_EQ(ElementSlice::unit(1).single_value(), Scalar::unit());
    EXPECT_EQ(ElementSlice::unit(2).single_value(), std::nullopt);

    std::vector<double> target = {0.0, 0.0};
    ElementSliceMut::of<double>(target).copy_from(ElementSlice::of<double>(two));
    EXPECT_EQ(target, two);
    ElementSliceMut::unit(3).copy_from(ElementSlice::unit(3)); // counts agree: nothing to move
}

TEST(DataViews, AllocateNothing)
{
    std::vector<float> backing = numbered(16);
    DataMut view = DataMut::stream(ElementSliceMut::of<float>(backing), StreamDataShape::interleaved(2, 8));
    // Declared after the backing is built, because that vector does allocate, and alive until the
    // test ends, so the slicing, copying and filling below run under it.
    vessik_testing::ScopedForbidAllocation forbid;
    DataMut cut = view.slice_frames(2, 6);
    for (ChannelMut<float> channel : cut.iter_channels_mut<float>())
        channel.fill_from(cut.as_ref().channel<float>(0));
    cut.stream_data()->copy_from(view.as_ref().slice_frames(0, 4).stream_data()[0]);
    std::get<1>(cut.as_piecewise_mut<float>()).fill(1.0f);
}

struct StopCase
{
    const char* name;
    void (*stop)();
    const char* message;
};

// Static storage that the capture-free lambdas of the stop table can reach. Its 16 elements are
// what interleaved stereo of 8 frames needs. The helpers below lend out parts of it, so a case may
// not ask them for more than 16.
std::vector<float> shared_backing = numbered(16);

DataRef stereo_ref(std::size_t frames)
{
    return DataRef::stream(ElementSlice::of<float>(shared_backing), StreamDataShape::interleaved(2, frames));
}

DataMut stream_mut(StreamDataShape shape, std::size_t backing)
{
    return DataMut::stream(ElementSliceMut::of<float>(std::span<float>(shared_backing).first(backing)),
                           shape);
}

DataMut uniform_mut(std::size_t channels)
{
    return DataMut::uniform(ElementSliceMut::of<float>(std::span<float>(shared_backing).first(channels)));
}

// Where a case breaks two rules, its text fixes which one is reported. On a stream accessed with
// the wrong type, scalar and into_scalar name the type, whereas scalar_mut names the shape.
// Reordering those checks makes a case here fail.
const StopCase stop_cases[] = {
    {"SliceOutOfRange",
     [] {
         DataRef::stream(ElementSlice::unit(64), {1, 64, 1, 1}).slice_frames(10, 70);
     },
     "frame range 10..70 out of range for 64 frames"},
    {"SliceReversed", [] { stereo_ref(8).slice_frames(6, 2); }, "frame range 6..2 is reversed"},
    {"SliceSpanOverflow",
     [] {
         // With 64-bit sizes the channel stride is 2^63, and the last of 3 channels starts two
         // strides in, at 2^64, one more than SIZE_MAX. The range 0..1 itself is valid, so the
         // span is what stops the call.
         DataRef::stream(ElementSlice::unit(4), {SIZE_MAX / 2 + 1, 2, 1, 3}).slice_frames(0, 1);
     },
     "shape spans more than usize::MAX elements"},
    {"TypedAccessOfOtherType", [] { stereo_ref(8).channel<double>(0); }, "expected f64, got f32"},
    {"FlatOfOtherType", [] { uniform_mut(2).flat_mut<bool>(); }, "expected bool, got f32"},
    {"PiecewiseOfOtherType", [] { stereo_ref(8).as_piecewise<std::int32_t>(); }, "expected i32, got f32"},
    {"OneChannelIndex",
     []
     {
         DataRef::stream(ElementSlice::of<float>(shared_backing), StreamDataShape::interleaved(1, 16))
             .channel<float>(1);
     },
     "one-channel block accessed by channel(1); pre-broadcast the operand at compile time, or read its "
     "single channel at index 0"},
    {"OneChannelIndexMut", [] { stream_mut(StreamDataShape::interleaved(1, 16), 16).channel_mut<float>(2); },
     "one-channel block accessed by channel_mut(2); pre-broadcast the operand at compile time, or read its "
     "single channel at index 0"},
    {"ChannelIndexOutOfRange", [] { stereo_ref(8).channel<float>(3); },
     "channel index 3 out of range for 2 channels"},
    {"IntoChannelWithoutChannels",
     [] {
         stream_mut({1, 4, 0, 0}, 0).into_channel<float>();
     },
     "channel index 0 out of range for 0 channels"},
    {"ChannelPastBacking",
     []
     {
         // Channel 1 ends at position 1 + 3 × 2 = 7, which needs 8 elements, and the backing has
         // 7. Channel 0 ends at 6 and would fit.
         DataRef::stream(ElementSlice::of<float>(std::span(shared_backing).first(7)), {1, 4, 2, 2})
             .channel<float>(1);
     },
     "channel extends past the end of its backing"},
    {"IterationPastBacking",
     []
     {
         DataRef view =
             DataRef::stream(ElementSlice::of<float>(std::span(shared_backing).first(7)), {1, 4, 2, 2});
         for (ChannelRef<float> channel : view.iter_channels<float>())
             (void)channel;
     },
     "channel extends past the end of its backing"},
    {"CopyFromPastBacking",
     []
     {
         // The destination fits its backing: two planar channels of 4 frames in 8 elements. It is
         // the source whose channel 1 needs an eighth element from a backing of 7.
         stream_mut({4, 4, 1, 2}, 8)
             .stream_data()
             ->copy_from({ElementSlice::of<float>(std::span(shared_backing).first(7)), {1, 4, 2, 2}});
     },
     "channel extends past the end of its backing"},
    {"WritableBroadcastChannel",
     [] {
         // Eight frames with stride 0 would write one and the same element, so a writable channel
         // refuses them, whereas reading such a channel is allowed.
         stream_mut({1, 8, 0, 2}, 2).channel_mut<float>(0);
     },
     "channel stride must be > 0 across multiple frames"},
    {"IntoChannelOfBroadcast",
     [] {
         stream_mut({1, 8, 0, 1}, 1).into_channel<float>();
     },
     "channel stride must be > 0 across multiple frames"},
    {"ScalarOfTwoChannels",
     [] { DataRef::uniform(ElementSlice::of<float>(std::span(shared_backing).first(2))).scalar<float>(); },
     "scalar() requires single-channel data; dispatch on shape with as_piecewise, or read one channel with "
     "channel()"},
    {"ScalarOfStream",
     []
     {
         // One channel of one frame holds a single element, yet a stream is no scalar: the timing
         // decides, not the element count.
         DataRef::stream(ElementSlice::of<float>(std::span(shared_backing).first(1)),
                         StreamDataShape::interleaved(1, 1))
             .scalar<float>();
     },
     "DataRef is not a scalar"},
    {"ScalarOfOtherTypeFirst", [] { stereo_ref(8).scalar<double>(); }, "expected f64, got f32"},
    {"ScalarMutOfTwoChannels", [] { uniform_mut(2).scalar_mut<float>(); },
     "scalar_mut() requires single-channel data; dispatch on shape with as_piecewise_mut, or write one "
     "channel with channel_mut()"},
    {"ScalarMutOfStreamBeforeType",
     [] { stream_mut(StreamDataShape::interleaved(1, 1), 1).scalar_mut<double>(); },
     "DataMut is not a scalar"},
    {"IntoScalarOfTwoChannels", [] { uniform_mut(2).into_scalar<float>(); },
     "into_scalar() requires single-channel data; dispatch on shape with into_piecewise_mut, or write one "
     "channel with into_channel()"},
    {"IntoScalarTypeBeforeShape",
     [] { stream_mut(StreamDataShape::interleaved(1, 1), 1).into_scalar<double>(); },
     "expected f64, got f32"},
    {"IntoScalarOfStream", [] { stream_mut(StreamDataShape::interleaved(1, 1), 1).into_scalar<float>(); },
     "DataMut is not a scalar"},
    {"StreamCopyOfOtherType",
     []
     {
         std::vector<std::int32_t> source(16);
         stream_mut(StreamDataShape::interleaved(2, 8), 16)
             .stream_data()
             ->copy_from({ElementSlice::of<std::int32_t>(source), StreamDataShape::interleaved(2, 8)});
     },
     "copy_from element type mismatch: dst f32, src i32"},
    {"FlatCopyOfOtherType",
     [] { ElementSliceMut::of<float>(shared_backing).copy_from(ElementSlice::unit(16)); },
     "copy_from element type mismatch: dst f32, src ()"},
    {"FlatCopyOfOtherLength",
     []
     {
         ElementSliceMut::of<float>(std::span(shared_backing).first(4))
             .copy_from(ElementSlice::of<float>(std::span(shared_backing).first(3)));
     },
     "copy between slices of 4 and 3 elements"},
    {"FillFromOtherFrameCount",
     [] {
         ChannelMut<float>(shared_backing.data(), 4, 1)
             .fill_from(ChannelRef<float>(shared_backing.data(), 3, 1));
     },
     "fill_from: a source of 3 frames for a channel of 4 frames"},
    {"UniformChannelIndex", [] { uniform_mut(2).channel_mut<float>(2); },
     "index 2 out of range for 2 elements"},
};

TEST(DataViewsDeathTest, StopsWithExactMessage)
{
    for (const StopCase& c : stop_cases)
    {
        SCOPED_TRACE(c.name);
        // EXPECT_DEATH runs the call in a child process and matches what it prints to stderr. The
        // test process survives, so a single loop can go through the table, and writes made by a
        // case stay in its child.
        EXPECT_DEATH(c.stop(), vessik_testing::stop_pattern(c.message));
    }
}

} // namespace run_io_data_test
