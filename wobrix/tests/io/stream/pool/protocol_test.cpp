// Tests of the pool's shared vocabulary: sequence-number order across the wrap and the error texts.

#include "wobrix/src/io/stream/pool/protocol.h"

#include "wobrix/src/io/stream/pool/messages.h"
#include "wobrix/src/io/stream/pool/mismatch.h"

#include <gtest/gtest.h>

namespace wobrix::io::stream::pool
{
namespace io_stream_pool_protocol_test
{

TEST(SequenceNumber, NewerSurvivesTheWrap)
{
    struct Case
    {
        std::uint32_t a;
        std::uint32_t b;
        bool newer;
    };
    // The expected order follows the unsigned difference a - b modulo 2^32: 0 - 4,294,967,295
    // wraps to 1 and 3 - 4,294,967,290 wraps to 9, so both are newer. A difference of 0 is not
    // newer, 0x7fffffff is the largest that still is, and 0x80000000 is already too far.
    const Case cases[] = {
        {1, 0, true},
        {0, 1, false},
        {5, 5, false},
        {0, 4'294'967'295u, true}, // the wrap
        {4'294'967'295u, 0, false},
        {3, 4'294'967'290u, true},
        {0x7fff'ffff, 0, true},
        {0x8000'0000, 0, false}, // half the circle away counts as older
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(is_newer(c.a, c.b), c.newer);
    }
}

TEST(ScratchFrames, FitTheRingAndTheLimit)
{
    // The expected values equal 24,576 divided by the channel count, rounded down and kept between
    // 1 and 4,096. Two channels would give 12,288 and are capped, 7 give 3,510, 255 give 96, and
    // 30,000 would give 0 but still get one frame.
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 4'096}, {2, 4'096}, {6, 4'096},  {7, 3'510},
                                                         {8, 3'072}, {255, 96},  {24'576, 1}, {30'000, 1}};
    for (const auto& [channels, frames] : cases)
        EXPECT_EQ(scratch_frames_for(channels), frames) << channels << " channels";
}

TEST(StreamPoolText, ReadsExactly)
{
    using Shape = AssetShapeMismatch;
    struct Case
    {
        std::string got;
        const char* expected;
    };
    // The found value comes first and the declared one second. Counts 1 and 2 read as words, while
    // others, 0 included, read as numbers. A missing rate has its own sentence in the shape text
    // but reads "unknown" in the rate text.
    const Case cases[] = {
        {Shape{Shape::SampleRate{44'100, 48'000}}.text(), "it is 44100 Hz, not 48000 Hz"},
        {Shape{Shape::SampleRate{std::nullopt, 48'000}}.text(),
         "it has no sample rate, but 48000 Hz was declared"},
        {Shape{Shape::Channels{1, AssetChannels::stereo}}.text(), "it is mono, not stereo"},
        {Shape{Shape::Channels{2, AssetChannels::mono}}.text(), "it is stereo, not mono"},
        {Shape{Shape::Channels{6, AssetChannels::stereo}}.text(), "it is 6 channels, not stereo"},
        {Shape{Shape::Channels{0, AssetChannels::mono}}.text(), "it is 0 channels, not mono"},
        {Shape{Shape::Length{10, 12}}.text(), "it is 10 frames long, not 12"},
        {RateMismatch{44'100, 48'000}.text(),
         "the source runs at 44100 Hz, but the kernel converts from 48000 Hz"},
        {RateMismatch{std::nullopt, 48'000}.text(),
         "the source runs at unknown Hz, but the kernel converts from 48000 Hz"},
        {format_count(messages::too_many_channels, 300), "source reports too many channels (300)"},
        {format_count(messages::too_many_for_ring, 30'000),
         "source has too many channels (30000) for the ring"},
    };
    // `got` is a `std::string`, so this compares the characters and not the pointers.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

} // namespace io_stream_pool_protocol_test
} // namespace wobrix::io::stream::pool
