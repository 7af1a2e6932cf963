// Audio buffers and slices: layout, zero fill, views and the stops that guard their ranges.

#include "base/testing/stop_pattern.h"
#include "wobrix/src/core/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

namespace wobrix::core
{
namespace core_audio_test
{

TEST(AudioBuffer, IsZeroFilledAndChannelMajor)
{
    AudioBuffer buffer(3, 5);
    ASSERT_EQ(buffer.samples().size(), 15u);
    for (float sample : buffer.samples())
        EXPECT_EQ(sample, 0.0f);
    // The two writes land side by side, at 1 * 5 + 4 = 9 and 2 * 5 + 0 = 10. In an interleaved
    // layout the first would be at 4 * 3 + 1 = 13.
    buffer.channel_mut(1)[4] = 7.0f;
    buffer.channel_mut(2)[0] = 9.0f;
    // Channel c starts at c × frames.
    EXPECT_EQ(buffer.samples()[1 * 5 + 4], 7.0f);
    EXPECT_EQ(buffer.samples()[2 * 5 + 0], 9.0f);
    EXPECT_EQ(buffer.channel(1).size(), 5u);
}

TEST(AudioBuffer, AllowsEmptyShapes)
{
    AudioBuffer no_channels(0, 4096);
    EXPECT_TRUE(no_channels.samples().empty());
    // Channel 1 remains a valid index without frames, because the index is checked against the
    // channel count.
    AudioBuffer no_frames(2, 0);
    EXPECT_TRUE(no_frames.channel(1).empty());
}

TEST(AudioSlice, ViewsOnlyItsFrameRange)
{
    AudioBuffer buffer(2, 6);
    // The range is half open: frames 2, 3 and 4. Index 0 of the slice is therefore frame 2 of the
    // buffer, and writes go through to it.
    AudioSlice slice = buffer.slice(2, 5);
    EXPECT_EQ(slice.frames(), 3u);
    EXPECT_EQ(slice.channels(), 2u);
    slice.channel(1)[0] = 1.0f;
    slice.channel(1)[2] = 2.0f;
    EXPECT_EQ(buffer.channel(1)[2], 1.0f);
    EXPECT_EQ(buffer.channel(1)[4], 2.0f);
    EXPECT_EQ(buffer.channel(0)[2], 0.0f);
    // A start equal to the frame count is allowed as long as the slice is empty.
    EXPECT_TRUE(buffer.slice(6, 6).channel(0).empty());
    EXPECT_EQ(buffer.whole().frames(), 6u);
}

struct StopCase
{
    const char* name;
    // GoogleTest finds this overload by argument-dependent lookup and prints the name instead of
    // the struct's raw bytes.
    friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
    void (*run)();
    const char* message;
};

// In the last two rows the sample count itself fits a 64-bit size_t. The byte count does not: 2^62
// floats of 4 bytes make 2^64, which would wrap to zero.
const StopCase stop_cases[] = {
    {"ChannelPastCount", [] { AudioBuffer(2, 4).channel(2); },
     "wobrix::core::audio: channel index beyond the buffer's channels"},
    {"SliceChannelPastCount",
     []
     {
         AudioBuffer buffer(1, 4);
         buffer.slice(0, 4).channel(1);
     },
     "wobrix::core::audio: channel index beyond the buffer's channels"},
    {"SlicePastFrames",
     []
     {
         AudioBuffer buffer(1, 4);
         buffer.slice(2, 5);
     },
     "wobrix::core::audio: slice outside the buffer's frames"},
    {"SliceEndBeforeStart",
     []
     {
         // Both ends lie within the 4 frames, so only their order is wrong.
         AudioBuffer buffer(1, 4);
         buffer.slice(3, 2);
     },
     "wobrix::core::audio: slice outside the buffer's frames"},
    {"BytesOverflowAddressSpace", [] { AudioBuffer(std::numeric_limits<std::size_t>::max() / 2, 2); },
     "capacity overflow"},
    {"SamplesOverflowAddressSpace", [] { AudioBuffer(std::size_t{1} << 62, 1); }, "capacity overflow"},
};

class AudioDeathTest : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(AudioDeathTest, StopsWithItsMessage)
{
    EXPECT_DEATH(GetParam().run(), vessik_testing::stop_pattern(GetParam().message));
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stops, AudioDeathTest, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace core_audio_test
} // namespace wobrix::core
