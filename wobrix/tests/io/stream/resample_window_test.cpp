// Tests of the resample window: sliding over a reader, recording the source's end, and its overflow.

#include "wobrix/src/io/stream/resample_window.h"

#include "wobrix/tests/io/stream/resample_fake_decoder.h"

#include <gtest/gtest.h>

namespace wobrix::io::stream
{
namespace io_stream_resample_window_test
{

class ResampleWindowTest : public ::testing::Test
{
protected:
    ResampleWindowTest() : audio_(make_audio()), backend_(audio_), reader_(fake::open_fake_reader(backend_))
    {
    }

    // The tests rely on two channels of 1000 frames. Since 1000 is not a multiple of the packet
    // length 70, packet edges do not line up with the end of the source.
    static std::shared_ptr<fake::FakeAudio> make_audio()
    {
        auto audio = std::make_shared<fake::FakeAudio>();
        audio->channels = fake::noise(2, 1000, 3);
        audio->packet_frames = 70;
        return audio;
    }

    // The window holds exactly source frames [start, start + filled) of every channel.
    void expect_holds_source(const ResampleWindow& window)
    {
        // A failed ASSERT leaves only this helper, so the calling test goes on to its next span.
        for (std::size_t c = 0; c < 2; ++c)
            for (std::int64_t i = 0; i < window.filled(); ++i)
                ASSERT_EQ(window.held(c)[static_cast<std::size_t>(i)],
                          audio_->channels[c][static_cast<std::size_t>(window.start() + i)])
                    << "channel " << c << ", frame " << window.start() + i;
    }

    // The order of these members matters: the backend is built from the audio and the reader from
    // the backend, and they are destroyed in reverse.
    std::shared_ptr<fake::FakeAudio> audio_;
    fake::FakeDecoderBackend backend_;
    format::FormatReader reader_;
};

TEST_F(ResampleWindowTest, SlidesForwardKeepingTheNeededFrames)
{
    ResampleWindow window(2, 128);
    // Both ends are inclusive, so {0, 100} needs 101 frames. The first span starts before the
    // source, and the last jumps past everything held.
    const std::pair<std::int64_t, std::int64_t> spans[] = {
        {-33, 34}, {0, 100}, {40, 127}, {90, 200}, {500, 560}};
    for (auto [first, last] : spans)
    {
        SCOPED_TRACE(::testing::Message() << first << ".." << last);
        ASSERT_TRUE(window.refill(reader_, first, last).ok());
        EXPECT_LE(window.start(), std::max<std::int64_t>(first, 0));
        EXPECT_GT(window.start() + window.filled(), last);
        EXPECT_FALSE(window.ended());
        expect_holds_source(window);
    }
}

TEST_F(ResampleWindowTest, RecordsTheEndOfTheSource)
{
    ResampleWindow window(2, 128);
    // Reaching the end before frame 1100 is a success with fewer frames, not an error.
    ASSERT_TRUE(window.refill(reader_, 950, 1100).ok());
    EXPECT_TRUE(window.ended());
    EXPECT_EQ(window.end(), 1000);
    EXPECT_EQ(window.start() + window.filled(), 1000);
    expect_holds_source(window);
    // Once ended, later refills read nothing more.
    ASSERT_TRUE(window.refill(reader_, 990, 2000).ok());
    // Frames 990 to 999 stay held, which leaves 10.
    EXPECT_EQ(window.start(), 990);
    EXPECT_EQ(window.filled(), 10);
}

TEST_F(ResampleWindowTest, FailsWhenFullBeforeTheLastNeededFrame)
{
    // A capacity of 64 holds frames 0 to 63, but the inclusive last frame 64 needs a 65th.
    ResampleWindow window(2, 64);
    auto refilled = window.refill(reader_, 0, 64);
    ASSERT_FALSE(refilled.ok());
    EXPECT_EQ(refilled.error().message, "the resample window overflowed");
    EXPECT_EQ(window.filled(), 64);
}

TEST_F(ResampleWindowTest, PassesReaderErrorsOn)
{
    // Set after the fixture has opened the reader, so the failure meets the refill and not the
    // opening.
    audio_->decodes_to_fail = 1;
    ResampleWindow window(2, 64);
    auto refilled = window.refill(reader_, 0, 10);
    ASSERT_FALSE(refilled.ok());
    EXPECT_EQ(refilled.error().message, "fake decode failure");
}

} // namespace io_stream_resample_window_test
} // namespace wobrix::io::stream
