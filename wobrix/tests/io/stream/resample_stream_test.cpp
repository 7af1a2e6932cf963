// Tests of the resample stream: identity and converted reads across block sizes, seeking (bit-equal to a
// continuous read), the end of the source, failed seeks, overflowing targets and reader errors.

#include "wobrix/src/io/stream/resample_stream.h"

#include "base/testing/alloc_counter.h"
#include "base/testing/fixture_dirs.h"
#include "wobrix/tests/io/stream/resample_fake_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace wobrix::io::stream
{
namespace io_stream_resample_stream_test
{

using core::resample::RationalResampler;
using Planar = std::vector<std::vector<float>>;
using format::StreamSeekError;

// Checks resampled output largely against itself: a continuous read from the start gives the
// reference, and seeks and other block sizes have to reproduce it exactly. Source owns the
// samples, the fake backend and the resampler and hands out fresh streams over them; read_all
// drains a stream, and tail cuts the reference down to the frame a seek went to. Streams of one
// Source share its failure counters, so a reference is read before a failure is scripted. Equal
// rates are often run beside real conversions, because such a stream keeps no window.
constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

// Stops the test program if the rates have no design, so callers use the result without a check.
std::shared_ptr<const RationalResampler> make_resampler(std::uint32_t source, std::uint32_t target)
{
    auto design = RationalResampler::design(source, target, core::resample::system_design_parameters,
                                            core::resample::coefficient_size);
    base::check(design.ok(), "test rates design");
    return std::make_shared<const RationalResampler>(design.value());
}

// One source in memory and the streams made over it.
struct Source
{
    Source(Planar channels, std::uint32_t source_rate, std::uint32_t target_rate, bool declares_total = true)
        : audio(std::make_shared<fake::FakeAudio>()), backend(audio),
          resampler(make_resampler(source_rate, target_rate))
    {
        // The backend already holds this FakeAudio, so filling it here is enough. It has to happen
        // before stream(), because opening a reader fixes the track's rate, channel count and
        // total. The member audio must also stay declared before backend, which is built from it.
        audio->channels = std::move(channels);
        audio->sample_rate = source_rate;
        audio->declares_total = declares_total;
    }

    ResampleStream stream(std::uint64_t source_offset = 0)
    {
        // The reader is newly opened and is not moved to source_offset here; the offset says which
        // source frame counts as frame zero. With a non-zero offset, a test therefore seeks before
        // it reads. The Source has to outlive the stream, as the reader depends on its backend.
        return ResampleStream(fake::open_fake_reader(backend), resampler, source_offset);
    }

    std::shared_ptr<fake::FakeAudio> audio;
    fake::FakeDecoderBackend backend;
    std::shared_ptr<const RationalResampler> resampler;
};

// Block sizes cycled through by read_all: 0 stands for a pseudo-random size in 1..3000.
const std::size_t block_sizes[] = {1, 64, 512, 4096, 0};

// Reads to the end (or `limit` frames) in blocks of `block` frames.
Planar read_all(ResampleStream& stream, std::size_t block, std::size_t limit = max_u64)
{
    Planar out(stream.channels());
    // 3,000 is the largest pseudo-random size, so one buffer serves all the reads.
    core::AudioBuffer buffer(stream.channels(), block == 0 ? 3000 : block);
    // The fixed start gives the same block sizes in each run, so a failure can be repeated.
    std::uint32_t state = 12345;
    for (std::size_t total = 0; total < limit;)
    {
        std::size_t want = block;
        if (block == 0)
        {
            state = state * 1'664'525u + 1'013'904'223u;
            // Adding 1 keeps the size above zero; a read of no frames would return 0 and look like
            // the end.
            want = 1 + (state >> 8) % 3000;
        }
        want = std::min(want, limit - total);
        auto read = stream.read(buffer.slice(0, want));
        EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error().message);
        // Only a read of 0 frames counts as the end; a short read just goes round again. An error
        // is recorded above and ends the loop too, returning what was read so far.
        if (!read.ok() || *read == 0)
            break;
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert(out[c].end(), buffer.channel(c).begin(), buffer.channel(c).begin() + *read);
        total += *read;
    }
    return out;
}

Planar tail(const Planar& frames, std::size_t from)
{
    // A start beyond the end is clamped and gives empty channels, the same shape read_all returns
    // when nothing is left.
    Planar out;
    for (const auto& channel : frames)
        out.emplace_back(channel.begin() + static_cast<std::ptrdiff_t>(std::min(from, channel.size())),
                         channel.end());
    return out;
}

std::size_t frame_count(const Planar& frames)
{
    return frames.empty() ? 0 : frames[0].size();
}

TEST(ResampleStream, IdentityOutputEqualsInput)
{
    for (bool declares_total : {true, false})
        for (std::size_t block : block_sizes)
        {
            SCOPED_TRACE(::testing::Message() << "block " << block << ", total declared " << declares_total);
            // 5,000 is no multiple of 64, 512 or 4,096, so those runs end on a partly filled
            // block.
            Source source(fake::noise(2, 5000, 1), 44'100, 44'100, declares_total);
            ResampleStream stream = source.stream();
            // A capacity of 0 shows that no window is kept at equal rates; the samples pass
            // through unchanged, so the next check can ask for exact equality.
            EXPECT_EQ(stream.window().capacity(), 0u);
            EXPECT_EQ(read_all(stream, block), source.audio->channels);
            EXPECT_EQ(stream.output_position(), 5000u);
        }
}

struct RatePair
{
    std::uint32_t source;
    std::uint32_t target;
};

// A 1 kHz full-scale sine (and cosine) read in every block size: the same frames each time, as many as have
// their source position before the end, and within -90 dBFS of the ideal signal away from the edges.
TEST(ResampleStream, ConvertsASineWithinMinus90DbfsInAnyBlockSize)
{
    for (const RatePair rates : {RatePair{44'100, 48'000}, RatePair{48'000, 44'100}})
    {
        SCOPED_TRACE(::testing::Message() << rates.source << " -> " << rates.target);
        // Half a second of input, which comes out as 24,000 frames at 48 kHz and 22,050 at 44.1
        // kHz.
        const std::size_t frames = rates.source / 2;
        const double w = 2.0 * std::numbers::pi * 1000.0;
        Planar input(2, std::vector<float>(frames));
        for (std::size_t k = 0; k < frames; ++k)
        {
            input[0][k] = static_cast<float>(std::sin(w * static_cast<double>(k) / rates.source));
            input[1][k] = static_cast<float>(std::cos(w * static_cast<double>(k) / rates.source));
        }
        Source source(input, rates.source, rates.target);
        // Output frame m lies at source position m * source / target, so the count is the number
        // of m below frames * target / source, rounded up: 22,050 * 48,000 / 44,100 = 24,000.
        const std::size_t expected_frames = (frames * rates.target + rates.source - 1) / rates.source;

        Planar first;
        for (std::size_t block : block_sizes)
        {
            SCOPED_TRACE(::testing::Message() << "block " << block);
            ResampleStream stream = source.stream();
            const Planar out = read_all(stream, block);
            ASSERT_EQ(frame_count(out), expected_frames);
            // The one-frame blocks come first in block_sizes and set the reference. The other
            // sizes have to match it exactly, so a block border may leave no trace in the output.
            if (first.empty())
                first = out;
            else
                EXPECT_EQ(out, first);
        }

        // Near both ends the kernel reaches past the signal, where the source stops but the ideal
        // sine goes on. Two half widths, converted from source to output frames, keep that region
        // out of the comparison, with 2 more frames to cover rounding.
        const std::size_t margin = 2 * source.resampler->half_width() * rates.target / rates.source + 2;
        double worst = 0.0;
        // Written as a sum because expected_frames - margin is unsigned and would wrap if the
        // margin were the larger.
        for (std::size_t m = margin; m + margin < expected_frames; ++m)
        {
            // The phase comes from the output frame's own time, m / target, so a drift in the
            // source position would show up as an error.
            const double t = w * static_cast<double>(m) / rates.target;
            worst =
                std::max({worst, std::fabs(first[0][m] - std::sin(t)), std::fabs(first[1][m] - std::cos(t))});
        }
        // -90 dB is an error of about 0.00003 against a full scale of 1.
        EXPECT_LT(20.0 * std::log10(worst), -90.0);
    }
}

// After seek(o) the stream reads exactly what a continuous read from the start gives from frame o, whether
// it seeks forwards or backwards and whether or not the source declares its length.
TEST(ResampleStream, SeekThenReadEqualsContinuousRead)
{
    for (const RatePair rates :
         {RatePair{44'100, 48'000}, RatePair{48'000, 44'100}, RatePair{44'100, 44'100}})
        for (bool declares_total : {true, false})
        {
            SCOPED_TRACE(::testing::Message()
                         << rates.source << " -> " << rates.target << ", total declared " << declares_total);
            Source source(fake::noise(2, 50'000, 2), rates.source, rates.target, declares_total);
            ResampleStream continuous = source.stream();
            const Planar reference = read_all(continuous, 512);

            // One stream takes all the seeks. The first goes forward from a fresh stream; the
            // later ones start at the end, where read_all left it, and go backward.
            ResampleStream stream = source.stream();
            const std::uint64_t chunk = stream.chunk_frames();
            // 40,009 fits even the shortest output, ceil(50000 * 147 / 160) = 45,938 frames. chunk
            // - 1 and chunk lie on the two sides of a chunk border, and the second 40,009 shows
            // that the seeks in between leave nothing behind.
            for (std::uint64_t offset : {std::uint64_t{40'009}, std::uint64_t{0}, chunk, std::uint64_t{1},
                                         std::uint64_t{512}, chunk - 1, std::uint64_t{40'009}})
            {
                SCOPED_TRACE(::testing::Message() << "seek to " << offset);
                ASSERT_TRUE(stream.seek(offset).ok());
                EXPECT_EQ(stream.output_position(), offset);
                // Blocks of 700 start at other frames than the reference's blocks of 512, so the
                // match does not depend on equal block borders.
                EXPECT_EQ(read_all(stream, 700), tail(reference, offset));
            }
        }
}

// The same through the platform decoder: a 1,200-frame FLAC file (coarse container seeks, made frame-exact by
// the reader) at 44.1 kHz read at 48 kHz.
TEST(ResampleStream, SeeksARealFileLikeAContinuousRead)
{
    // Opens the file anew on each call, so the two streams have separate read positions.
    const auto open = []
    {
        auto file = format::FileSource::open(vessik_testing::test_dir() + "/fixtures/flac16.flac");
        base::check(file.ok(), "the FLAC fixture opens");
        auto reader = format::open_audio_source(std::move(file).value(), "flac");
        base::check(reader.ok(), "the FLAC fixture decodes");
        return ResampleStream(std::move(reader).value(), make_resampler(44'100, 48'000));
    };
    ResampleStream continuous = open();
    const Planar reference = read_all(continuous, 256);
    ASSERT_EQ(frame_count(reference), 1'307u); // ceil(1200 * 160 / 147)

    ResampleStream stream = open();
    for (std::uint64_t offset :
         {std::uint64_t{1'000}, std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{277}})
    {
        SCOPED_TRACE(::testing::Message() << "seek to " << offset);
        ASSERT_TRUE(stream.seek(offset).ok());
        EXPECT_EQ(read_all(stream, 100), tail(reference, offset));
    }
    // The end in the error is counted in output frames, 1,307, and not in the file's 1,200.
    auto past = stream.seek(2'000);
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(past.error(), (StreamSeekError{StreamSeekError::PastEnd{1'307}}));
}

// A stream whose reader stands at source frame 100 reads, after a seek, as a stream over the source without
// its first 100 frames would; its window may start before frame 0, never before the file's first frame.
TEST(ResampleStream, SourceOffsetShiftsFrameZero)
{
    const Planar whole = fake::noise(1, 20'000, 4);
    Source shifted(whole, 44'100, 48'000);
    // With its first 100 frames erased, this source has as frame 0 what the whole one has as frame
    // 100.
    Planar cut = whole;
    cut[0].erase(cut[0].begin(), cut[0].begin() + 100);
    Source plain(cut, 44'100, 48'000);

    ResampleStream with_offset = shifted.stream(100);
    ResampleStream without = plain.stream();
    ASSERT_TRUE(with_offset.seek(0).ok());
    // The window starts at -33, counted from the shifted frame zero. In the file that is frame 100
    // - 33 = 67, which is why the reader has passed 67 frames.
    EXPECT_EQ(with_offset.window().start(), 1 - 34);
    EXPECT_EQ(with_offset.reader().frames_delivered(), 67u);
    ASSERT_TRUE(without.seek(0).ok());
    // No frames exist before this source's frame 0, so the window cannot start any earlier.
    EXPECT_EQ(without.window().start(), 0);

    // The comparison starts at 2,000 and not at 0: near frame 0 the shifted stream filters real
    // samples from before its zero, where the cut source has none. Output frame 2,000 reads source
    // frame 2000 * 147 div 160 = 1,837, far from that edge.
    ASSERT_TRUE(with_offset.seek(2'000).ok());
    ASSERT_TRUE(without.seek(2'000).ok());
    EXPECT_EQ(read_all(with_offset, 512), read_all(without, 512));
}

TEST(ResampleStream, ShortSourceYieldsTheFramesBeforeItsEnd)
{
    for (bool declares_total : {true, false})
    {
        SCOPED_TRACE(::testing::Message() << "total declared " << declares_total);
        Source source(fake::noise(1, 10, 5), 44'100, 48'000, declares_total);
        ResampleStream stream = source.stream();
        core::AudioBuffer buffer(1, 64);
        // 7 lies outside the noise's range of [-1, 1), so samples the read wrote can be told from
        // those it left alone.
        std::fill(buffer.samples_mut().begin(), buffer.samples_mut().end(), 7.0f);
        // Output frame o reads source frame o * 147 div 160: frames 0..10 lie below frame 10.
        auto read = stream.read(buffer.whole());
        ASSERT_TRUE(read.ok());
        // Frame 11 would read source frame 11 * 147 div 160 = 10, one past the last of the ten.
        EXPECT_EQ(*read, 11u);
        // The rest of the block keeps its old contents and is not zeroed, so a caller has to go by
        // the returned count.
        for (std::size_t i = 11; i < 64; ++i)
            ASSERT_EQ(buffer.channel(0)[i], 7.0f) << "frame " << i;
        // The end is a successful read of 0 frames, and asking again does not move the position.
        auto after = stream.read(buffer.whole());
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(*after, 0u);
        EXPECT_EQ(stream.output_position(), 11u);
    }
}

// 1,000 source frames at 44.1 kHz end at 48 kHz frame ceil(1000 * 160 / 147) = 1,089.
TEST(ResampleStream, SeekPastTheEndStopsAtTheEnd)
{
    // The first target is just one frame past the end. The last two are so large that multiplying
    // them by 147 does not fit 64 bits, and the answer still has to be the end.
    const std::uint64_t targets[] = {1'090, 5'000, 100'000, std::uint64_t{1} << 63, max_u64};
    for (bool declares_total : {true, false})
    {
        Source source(fake::noise(1, 1'000, 6), 44'100, 48'000, declares_total);
        ResampleStream continuous = source.stream();
        const Planar reference = read_all(continuous, 512);
        ASSERT_EQ(frame_count(reference), 1'089u);

        ResampleStream stream = source.stream();
        // The stream is not reopened between targets, so it also has to stay usable after each
        // refused one.
        for (std::uint64_t target : targets)
        {
            // Without a declared total, the largest target's source frame does not fit a signed 64-bit value.
            if (!declares_total && target == max_u64)
                continue;
            SCOPED_TRACE(::testing::Message()
                         << "seek to " << target << ", total declared " << declares_total);
            auto seeked = stream.seek(target);
            ASSERT_FALSE(seeked.ok());
            EXPECT_EQ(seeked.error(), (StreamSeekError{StreamSeekError::PastEnd{1'089}}));
            // A target past the end differs from a failed seek: the position is known, the stream
            // stands at its end, and reads give 0 frames instead of an error.
            EXPECT_TRUE(stream.is_position_valid());
            EXPECT_EQ(stream.output_position(), 1'089u);
            EXPECT_TRUE(read_all(stream, 64)[0].empty());
        }
        SCOPED_TRACE(::testing::Message() << "total declared " << declares_total);
        // The end itself is a valid target that leaves nothing to read; the error starts one frame
        // later.
        ASSERT_TRUE(stream.seek(1'089).ok());
        EXPECT_TRUE(read_all(stream, 64)[0].empty());
        // Frame 1,088 reads source frame 1088 * 147 div 160 = 999, the last one, so a single frame
        // is left.
        ASSERT_TRUE(stream.seek(1'088).ok());
        EXPECT_EQ(read_all(stream, 64), tail(reference, 1'088));
        ASSERT_TRUE(stream.seek(0).ok());
        EXPECT_EQ(read_all(stream, 64), reference);
    }
}

TEST(ResampleStream, IdentitySeekPastTheEndStopsAtTheEnd)
{
    Source source(fake::noise(1, 1'000, 7), 48'000, 48'000);
    ResampleStream stream = source.stream();
    // At equal rates source and output frames are the same, so the end reported is the source's
    // own 1,000.
    auto seeked = stream.seek(5'000);
    ASSERT_FALSE(seeked.ok());
    EXPECT_EQ(seeked.error(), (StreamSeekError{StreamSeekError::PastEnd{1'000}}));
    EXPECT_EQ(stream.output_position(), 1'000u);
    EXPECT_TRUE(read_all(stream, 64)[0].empty());
}

TEST(ResampleStream, FailedSeekLeavesThePositionUnknownUntilASeekSucceeds)
{
    for (const RatePair rates : {RatePair{44'100, 48'000}, RatePair{44'100, 44'100}})
    {
        SCOPED_TRACE(::testing::Message() << rates.source << " -> " << rates.target);
        Source source(fake::noise(2, 20'000, 8), rates.source, rates.target);
        ResampleStream continuous = source.stream();
        const Planar reference = read_all(continuous, 512);

        ResampleStream stream = source.stream();
        // Set once the stream is open and good for one container seek, so the second seek to the
        // same frame gets through.
        source.audio->container_seeks_to_fail = 1;
        auto seeked = stream.seek(5'000);
        ASSERT_FALSE(seeked.ok());
        // A non-null source() marks an error that came up from the reader, as opposed to PastEnd.
        ASSERT_NE(seeked.error().source(), nullptr);
        EXPECT_EQ(seeked.error().source()->error.message, "fake seek failure");
        EXPECT_FALSE(stream.is_position_valid());

        core::AudioBuffer buffer(2, 64);
        // A read between the two seeks is refused, so no frames from an unknown position reach the
        // caller.
        auto read = stream.read(buffer.whole());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "the source position is unknown after a failed seek; seek again");

        ASSERT_TRUE(stream.seek(5'000).ok());
        EXPECT_TRUE(stream.is_position_valid());
        EXPECT_EQ(read_all(stream, 512), tail(reference, 5'000));
    }
}

TEST(ResampleStream, RefusesSeekTargetsThatOverflow)
{
    struct Case
    {
        const char* name;
        RatePair rates;
        std::uint64_t source_offset;
        const char* message;
    };
    // In the first case max_u64 + 10 does not fit an unsigned 64-bit value. In the second the
    // source frame is max_u64 * 160 / 147, about 1.09 * 2^64, which is beyond the signed limit of
    // 2^63 - 1.
    const Case cases[] = {
        {"identity target plus offset", {48'000, 48'000}, 10, "the seek target overflows u64"},
        {"source frame beyond 2^63", {48'000, 44'100}, 0, "the seek target overflows isize"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No total is declared, because a converted stream that knows its length answers such a
        // target with PastEnd and the overflow would not show.
        Source source(fake::noise(1, 1'000, 9), c.rates.source, c.rates.target, false);
        ResampleStream stream = source.stream(c.source_offset);
        auto seeked = stream.seek(max_u64);
        ASSERT_FALSE(seeked.ok());
        EXPECT_EQ(seeked.error(), (StreamSeekError{StreamSeekError::Source{base::Error{c.message}}}));
        // A target refused for overflow leaves the position unknown, just as a failed container
        // seek does.
        EXPECT_FALSE(stream.is_position_valid());
    }
}

TEST(ResampleStream, PassesReaderErrorsOnFromReads)
{
    // Both kinds of stream are run, with and without a window, since either has to hand the error
    // on.
    for (const RatePair rates : {RatePair{44'100, 48'000}, RatePair{44'100, 44'100}})
    {
        SCOPED_TRACE(::testing::Message() << rates.source << " -> " << rates.target);
        Source source(fake::noise(1, 1'000, 10), rates.source, rates.target);
        ResampleStream stream = source.stream();
        // Set after the stream is open, so the next packet to be decoded fails inside read, and
        // its message has to arrive unchanged.
        source.audio->decodes_to_fail = 1;
        core::AudioBuffer buffer(1, 64);
        auto read = stream.read(buffer.whole());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "fake decode failure");
    }
}

TEST(ResampleStream, SteadyReadsAllocateNothing)
{
    for (const RatePair rates :
         {RatePair{44'100, 48'000}, RatePair{48'000, 44'100}, RatePair{44'100, 44'100}})
    {
        SCOPED_TRACE(::testing::Message() << rates.source << " -> " << rates.target);
        Source source(fake::noise(2, 30'000, 11), rates.source, rates.target);
        ResampleStream stream = source.stream();
        core::AudioBuffer buffer(2, 512);
        ASSERT_TRUE(stream.read(buffer.whole()).ok()); // the reader sizes its decoded planes once
        // The guard lasts to the end of this loop turn, so the next rate pair can set up its
        // source and stream again.
        vessik_testing::ScopedForbidAllocation forbid;
        // Reading to the end covers the partly filled last block and the final empty read as well
        // as the full blocks.
        for (;;)
        {
            auto read = stream.read(buffer.whole());
            ASSERT_TRUE(read.ok());
            if (*read == 0)
                break;
        }
    }
}

TEST(ResampleStream, SizesChunksAndWindowsFromTheRates)
{
    struct Case
    {
        RatePair rates;
        std::size_t chunk;
        std::size_t window;
    };
    // A chunk is 1,024 output frames, or fewer when the source is the faster side: 940 is 1024 *
    // 147 div 160. At 2,049 to 2 that division, 1024 * 2 div 2049, gives 0, and the chunk expected
    // is 1. A slower source does not enlarge it, as 1 to 3 shows. Equal rates need no window, so
    // theirs is 0.
    const Case cases[] = {
        {{44'100, 48'000}, 1'024, 1'008}, {{48'000, 44'100}, 940, 1'097},
        {{44'100, 44'100}, 1'024, 0},     {{1, 3}, 1'024, 409},
        {{2'049, 2}, 1, 69'020},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rates.source << " -> " << c.rates.target);
        const auto resampler = make_resampler(c.rates.source, c.rates.target);
        const std::size_t chunk = ResampleStream::chunk_frames_for(*resampler);
        EXPECT_EQ(chunk, c.chunk);
        EXPECT_EQ(ResampleStream::window_capacity_for(*resampler, chunk), c.window);
    }
}

TEST(ResampleStreamDeathTest, StopsOnBrokenPreconditions)
{
    struct Case
    {
        const char* name;
        void (*run)();
        const char* message;
    };
    const Case cases[] = {
        {"destination with another channel count",
         []
         {
             Source source(fake::noise(2, 100, 12), 44'100, 48'000);
             ResampleStream stream = source.stream();
             core::AudioBuffer mono(1, 16);
             (void)stream.read(mono.whole());
         },
         "wobrix::io::stream: a resample stream reads into a destination of its own channel count"},
        {"no resampler",
         []
         {
             Source source(fake::noise(2, 100, 12), 44'100, 48'000);
             // The reader comes from a good source, so the null resampler is the only broken
             // precondition.
             ResampleStream stream(fake::open_fake_reader(source.backend), nullptr);
         },
         "wobrix::io::stream: a resample stream has a resampler"},
        {"window wider than a signed 64-bit count",
         []
         {
             // No design comes out this way; a hand-made one steps 2^62 source frames per output frame.
             core::resample::ResamplerDesign design;
             // The fields are filled in by hand, so nothing in RationalResampler::design can turn
             // the values down. The taps are twice the half width and the rates are equal, which
             // leaves the step as the extreme value.
             design.source_rate = 1;
             design.target_rate = 1;
             design.integer_step = std::uint64_t{1} << 62;
             design.half_width = 1;
             design.taps_per_phase = 2;
             design.table_length = 2;
             Source source(fake::noise(1, 100, 12), 44'100, 48'000);
             // The reader is opened over an ordinary source, so only the hand-made resampler can
             // cause the stop.
             ResampleStream stream(fake::open_fake_reader(source.backend),
                                   std::make_shared<const RationalResampler>(design));
         },
         "the window spans the kernel's taps and resample_window::SPAN more frames"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case runs in a child process, so the loop goes on after a stop. The message is used
        // as a regular expression and may match part of the output; characters with a special
        // meaning there would need escaping.
        EXPECT_DEATH(c.run(), c.message);
    }
}

} // namespace io_stream_resample_stream_test
} // namespace wobrix::io::stream
