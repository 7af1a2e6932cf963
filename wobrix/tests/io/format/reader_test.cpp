// The reader's own logic over the scripted decoder: opening, conversion, frame-exact reads, declared totals,
// bad packets, rewinding and frame-accurate seeking with every fallback.

#include "base/testing/stop_pattern.h"
#include "wobrix/src/io/format/reader.h"

#include "base/src/log.h"
#include "base/testing/alloc_counter.h"
#include "wobrix/tests/io/format/fake_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace wobrix::io::format
{
namespace io_format_reader_test
{

using testing::FakeBackend;
using testing::FakeEvent;
using testing::FakeScript;
using testing::MemorySource;

// Drives the format reader with a scripted decoder, so that packet sizes, timestamps, declared
// totals and failures are chosen by the test. A FakeScript lists tracks and events, a FakeBackend
// plays it back and logs probes, seeks and decoder resets, and the tests compare both the samples
// and that log. Samples follow a ramp that encodes frame and channel, so a lost, repeated or
// swapped frame shows as a wrong number. Many tests alter a script that works in one place before
// building the backend from it.
constexpr std::uint32_t main_track = 1;

// Sample value of frame i, channel c in every scripted stream: exact in f32.
float ramp(std::size_t frame, std::size_t channel)
{
    // Frame 4 is 4 in channel 0 and 1004 in channel 1. The two channels cannot be confused while a
    // stream has fewer than 1000 frames, which holds wherever the samples are checked against this
    // ramp.
    return static_cast<float>(frame) + 1000.0f * static_cast<float>(channel);
}

// With no total given, the reader can learn the length only by reaching the end of the events, and
// several tests run both ways because the two paths differ.
Track stereo_track(std::optional<std::uint64_t> total = std::nullopt)
{
    Track track;
    track.id = main_track;
    // The mask 0b11 has two bits set, which makes the stream stereo.
    track.audio = CodecParams{44100, PositionedChannels{0b11}, StreamFacts{"fake", 16, std::nullopt}};
    track.total_frames = total;
    return track;
}

// Packets of the given sizes, frames numbered on from 0.
std::vector<FakeEvent> ramp_packets(std::vector<std::size_t> sizes, std::size_t channels = 2)
{
    std::vector<FakeEvent> events;
    std::size_t frame = 0;
    for (std::size_t size : sizes)
    {
        std::vector<std::vector<float>> planes(channels);
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < size; ++i)
                planes[c].push_back(ramp(frame + i, c));
        // Each packet is stamped with the number of its first frame, so a position in the
        // container and a frame number mean the same thing in the seek tests.
        events.push_back(
            testing::audio_packet(main_track, static_cast<std::int64_t>(frame), SampleFormat::f32, planes));
        frame += size;
    }
    return events;
}

// The total is passed on as given and is not checked against the packet sizes. Tests use this to
// declare fewer frames than the packets hold.
FakeScript ramp_script(std::vector<std::size_t> sizes, std::optional<std::uint64_t> total = std::nullopt)
{
    FakeScript script;
    script.tracks = {stereo_track(total)};
    script.events = ramp_packets(std::move(sizes));
    return script;
}

// The 64 zero bytes are filler, since the scripted backend supplies the stream. What matters to
// the tests is whether the source can seek.
std::unique_ptr<MemorySource> memory(bool seekable = true)
{
    return std::make_unique<MemorySource>(std::vector<std::byte>(64), seekable);
}

// The default argument is evaluated at each call, so every reader gets a source of its own. As the
// function returns a value, it can record a failed open only with EXPECT.
FormatReader open_ok(const FakeBackend& backend, std::unique_ptr<MemorySource> source = memory())
{
    auto reader = open_audio_source(std::move(source), "fake", backend);
    EXPECT_TRUE(reader.ok()) << (reader.ok() ? "" : reader.error().message);
    return std::move(reader).value();
}

// Reads up to `frames` frames in chunks of `chunk`; checks each against the ramp from `first`.
std::size_t read_and_check(FormatReader& reader, std::size_t first, std::size_t frames, std::size_t chunk)
{
    core::AudioBuffer buffer(2, chunk);
    std::size_t total = 0;
    while (total < frames)
    {
        // The last slice is cut to what is still wanted, so the reader stops exactly at the
        // requested frame: 7 frames in chunks of 3 are read as 3, 3 and 1. Tests rely on this to
        // set a starting position inside a packet.
        auto got = reader.read_frames(buffer.slice(0, std::min(chunk, frames - total)));
        EXPECT_TRUE(got.ok());
        // Callers that want everything up to the end ask for 100 frames, more than their streams
        // hold, and compare the returned count with the true length.
        if (!got.ok() || *got == 0)
            break;
        for (std::size_t i = 0; i < *got; ++i)
            for (std::size_t c = 0; c < 2; ++c)
                EXPECT_EQ(buffer.channel(c)[i], ramp(first + total + i, c)) << "frame " << first + total + i;
        total += *got;
    }
    return total;
}

class RecordingSink final : public base::log::Sink
{
public:
    // Accepts every level, so a test that counts lines sees all that was logged.
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override { lines.push_back(base::log::format_plain(record)); }
    std::vector<std::string> lines;
};

class ScopedSink
{
public:
    // The sink is global to the process, so it must be taken out again before it dies. The
    // destructor's body runs before the member is destroyed, which gives that order. Scopes must
    // not be nested, as the inner one leaves no sink behind.
    ScopedSink() { base::log::set_sink(&sink); }
    ~ScopedSink() { base::log::set_sink(nullptr); }
    RecordingSink sink;
};

// Opening

struct OpenFailureCase
{
    const char* name;
    friend void PrintTo(const OpenFailureCase& c, std::ostream* out) { *out << c.name; }
    // Breaks a single thing in a script that would otherwise open. Lambdas without captures
    // convert to this pointer type.
    void (*prepare)(FakeScript&);
    DecoderError expected;
};

// The first three errors are worded by the opening code for something the script lacks. The last
// two are put into the script and must come out unchanged, kind and message alike.
const OpenFailureCase open_failures[] = {
    {"NoDefaultAudioTrack", [](FakeScript& s) { s.default_track.reset(); },
     DecoderError::unsupported("stream contains no audio tracks")},
    {"TrackWithoutAudioParameters", [](FakeScript& s) { s.tracks[0].audio.reset(); },
     DecoderError::unsupported("track has no audio codec parameters")},
    {"CodecNotInRegistry", [](FakeScript& s) { s.has_codec = false; },
     DecoderError::unsupported("core (codec): unsupported audio codec")},
    {"ProbeFailurePassesThrough",
     [](FakeScript& s)
     {
         // With no probe allowed, the very first one fails and returns the error set on the next
         // line.
         s.probes_allowed = 0;
         s.probe_error = DecoderError::io(IoErrorKind::permission_denied, "no access");
     },
     DecoderError::io(IoErrorKind::permission_denied, "no access")},
    {"DecoderConstructionPassesThrough",
     [](FakeScript& s) { s.decoder_construction_error = DecoderError::limit_exceeded("too many channels"); },
     DecoderError::limit_exceeded("too many channels")},
};

class FormatReaderOpenFailure : public ::testing::TestWithParam<OpenFailureCase>
{
};

TEST_P(FormatReaderOpenFailure, ReportsTheDecoderError)
{
    FakeScript script = ramp_script({4});
    GetParam().prepare(script);
    FakeBackend backend(script);
    auto reader = open_audio_source(memory(), "wav", backend);
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.error(), GetParam().expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FormatReaderOpenFailure, ::testing::ValuesIn(open_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// Puts a decoy track in front of the wanted one, so a reader that just took the first track would
// report id 7 and no delay.
TEST(FormatReader, KeepsTrackFactsAndHintInItsStreamSpec)
{
    FakeScript script = ramp_script({4}, 4);
    Track other = stereo_track();
    other.id = 7;
    script.tracks.insert(script.tracks.begin(), other);
    // The insertion has moved the main track to index 1, so both this line and the default track
    // now refer to it there.
    script.tracks[1].delay = 3;
    script.default_track = 1;
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend, memory(false));

    EXPECT_EQ(backend.last_hint(), std::optional<std::string>("fake"));
    EXPECT_EQ(reader.track_id(), main_track);
    EXPECT_EQ(reader.delay(), std::optional<std::uint32_t>(3));
    EXPECT_FALSE(reader.is_seekable());
    StreamSpec facts = reader.stream_spec();
    EXPECT_EQ(facts.total_frames, std::optional<std::uint64_t>(4));
    EXPECT_EQ(facts.extension_hint, std::optional<std::string>("fake"));
    EXPECT_EQ(facts.sample_rate, std::optional<std::uint32_t>(44100));
    EXPECT_EQ(facts.channel_layout, ChannelLayout(PositionedChannels{0b11}));
    EXPECT_EQ(facts.facts, (StreamFacts{"fake", 16, std::nullopt}));
}

TEST(FormatReader, OpensWithoutHint)
{
    FakeBackend backend(ramp_script({4}));
    auto reader = open_audio_source(memory(), std::nullopt, backend);
    ASSERT_TRUE(reader.ok());
    // An absent hint must stay absent both towards the backend and in the stream's facts, and not
    // turn into an empty string.
    EXPECT_EQ(backend.last_hint(), std::nullopt);
    EXPECT_EQ(reader->stream_spec().extension_hint, std::nullopt);
}

// Channel layouts

TEST(ChannelCount, FollowsTheLayoutKind)
{
    struct Case
    {
        ChannelLayout layout;
        std::optional<std::size_t> expected;
    };
    const Case cases[] = {
        {PositionedChannels{0b11}, 2},    {PositionedChannels{0x3f}, 6},   {PositionedChannels{0}, 0},
        {DiscreteChannels{5}, 5},         {DiscreteChannels{0}, 0},        {AmbisonicChannels{0}, 1},
        {AmbisonicChannels{1}, 4},        {AmbisonicChannels{255}, 65536}, {LabelledChannels{{4, 9, 2}}, 3},
        {std::monostate{}, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout.index());
        EXPECT_EQ(channel_count(c.layout), c.expected);
    }
}

TEST(FormatReader, ReadsCountsAndSeeksFailWithoutDeclaredChannels)
{
    // An unknown layout and a layout of zero channels must fail alike, although channel_count
    // tells them apart.
    for (ChannelLayout layout : {ChannelLayout(std::monostate{}), ChannelLayout(DiscreteChannels{0})})
    {
        SCOPED_TRACE(layout.index());
        FakeScript script = ramp_script({4});
        script.tracks[0].audio->channel_layout = layout;
        FakeBackend backend(script);
        FormatReader reader = open_ok(backend);
        // A destination of zero channels keeps this a matter of the stream's missing channels, not
        // of a destination that does not match them, which is a different failure.
        core::AudioBuffer buffer(0, 4);
        auto read = reader.read_frames(buffer.whole());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, "cannot read a stream with no declared channels");
        auto counted = reader.count_frames();
        ASSERT_FALSE(counted.ok());
        EXPECT_EQ(counted.error().message, "cannot read a stream with no declared channels");
        auto sought = reader.seek(2);
        ASSERT_FALSE(sought.ok());
        // Seeking has its own wording and wraps it as a Source error, so callers can tell it from
        // a target past the end.
        EXPECT_EQ(sought.error(), (StreamSeekError{StreamSeekError::Source{
                                      base::Error{"cannot seek a stream with no declared channels"}}}));
    }
}

// Conversion to f32

struct ConversionCase
{
    const char* name;
    friend void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }
    // A function and not a ready event, so the packets are built when the test runs and not while
    // static objects are initialised.
    FakeEvent (*packet)();
    std::vector<float> expected;
};

// One plane is passed, so the stream must declare a single channel as well; otherwise the reader
// refuses the packet.
template <class Sample> FakeEvent mono(SampleFormat format, std::vector<Sample> samples)
{
    return testing::audio_packet<Sample>(main_track, 0, format, {samples});
}

const ConversionCase conversions[] = {
    {"Unsigned8",
     [] {
         // Unsigned samples are centred on half their range and divided by it: 255 becomes (255 -
         // 128) / 128 = 0.9921875, so the top value stays just below 1.
         return mono<std::uint8_t>(SampleFormat::u8, {0, 128, 255});
     },
     {-1.0f, 0.0f, 0.9921875f}},
    {"Unsigned16",
     [] {
         return mono<std::uint16_t>(SampleFormat::u16, {0, 32768, 65535});
     },
     {-1.0f, 0.0f, 0.999969482421875f}},
    {"Unsigned24ClampedToRange",
     [] {
         // 24-bit samples travel in 32-bit integers, so a decoder can hand over values outside the
         // range. 0xffffffff is first cut to 16777215 and then gives 8388607 / 8388608, the same
         // as the largest valid sample.
         return mono<std::uint32_t>(SampleFormat::u24, {0, 8388608, 16777215, 0xffffffffu});
     },
     {-1.0f, 0.0f, 0.99999988079071044921875f, 0.99999988079071044921875f}},
    {"Unsigned32",
     [] {
         // 3221225472 is 2147483648 + 1073741824, so it lies half of the positive range above the
         // centre and gives 0.5.
         return mono<std::uint32_t>(SampleFormat::u32, {0, 2147483648u, 3221225472u});
     },
     {-1.0f, 0.0f, 0.5f}},
    {"Signed8",
     [] {
         return mono<std::int8_t>(SampleFormat::s8, {-128, 64, 127});
     },
     {-1.0f, 0.5f, 0.9921875f}},
    {"Signed16",
     [] {
         // Signed samples are divided by the size of the negative range, so -32768 gives exactly
         // -1 while 32767 gives 32767 / 32768.
         return mono<std::int16_t>(SampleFormat::s16, {-32768, 16384, 32767});
     },
     {-1.0f, 0.5f, 0.999969482421875f}},
    {"Signed24ClampedToRange",
     []
     {
         // Both ends are clamped: 0x7fffffff becomes 8388607, and the smallest 32-bit value
         // becomes -8388608, which is exactly -1.
         return mono<std::int32_t>(SampleFormat::s24, {-8388608, 4194304, 8388607, 0x7fffffff,
                                                       std::numeric_limits<std::int32_t>::min()});
     },
     {-1.0f, 0.5f, 0.99999988079071044921875f, 0.99999988079071044921875f, -1.0f}},
    {"Signed32",
     []
     {
         // The divisor is 2 to the power 31, so 1 << 30 gives 0.5 and -(1 << 29) gives -0.25.
         return mono<std::int32_t>(SampleFormat::s32,
                                   {std::numeric_limits<std::int32_t>::min(), 1 << 30, -(1 << 29)});
     },
     {-1.0f, 0.5f, -0.25f}},
    {"Float32Copied",
     [] {
         // Float samples are passed on as they are; 3.5 is not clipped to 1, and tiny values are
         // not flushed to zero.
         return mono<float>(SampleFormat::f32, {-0.25f, 3.5f, 1e-30f});
     },
     {-0.25f, 3.5f, 1e-30f}},
    {"Float64Narrowed",
     [] {
         // Doubles are rounded to the nearest float. 1e300 is too large for a float and becomes
         // infinity, which is accepted and not reported.
         return mono<double>(SampleFormat::f64, {0.1, -2.0, 1e300});
     },
     {0.1f, -2.0f, std::numeric_limits<float>::infinity()}},
};

class FormatReaderConversion : public ::testing::TestWithParam<ConversionCase>
{
};

TEST_P(FormatReaderConversion, FollowsTheDecoderRules)
{
    FakeScript script;
    script.tracks = {stereo_track()};
    // The packets hold one plane, so the declared layout is narrowed to one channel before the
    // backend is built.
    script.tracks[0].audio->channel_layout = DiscreteChannels{1};
    script.events = {GetParam().packet()};
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);
    // Eight frames are more than any case holds, so a single read returns the whole packet and its
    // count can be compared with the expected size.
    core::AudioBuffer buffer(1, 8);
    auto got = reader.read_frames(buffer.whole());
    ASSERT_TRUE(got.ok());
    ASSERT_EQ(*got, GetParam().expected.size());
    for (std::size_t i = 0; i < *got; ++i)
        EXPECT_EQ(buffer.channel(0)[i], GetParam().expected[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatReaderConversion, ::testing::ValuesIn(conversions),
                         [](const auto& info) { return std::string(info.param.name); });

long mixed_value(std::size_t frame, std::size_t channel)
{
    // Values lie between -50 and 50 and jump about from frame to frame: frames 0, 1 and 2 of
    // channel 0 are -50, -13 and 24. A frame put in its neighbour's place therefore shows up.
    return static_cast<long>((frame * 37 + channel * 11) % 101) - 50;
}

// The values are laid out per channel here and handed over for an interleaved packet, so the
// reader has to separate the channels while it converts.
template <class Sample> FakeEvent interleaved_ramp(SampleFormat format, std::size_t frames, long step)
{
    std::vector<std::vector<Sample>> planes(2);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            planes[c].push_back(static_cast<Sample>(mixed_value(i, c) * step));
    return testing::interleaved_packet(main_track, 0, format, planes);
}

// Interleaved packets need both a conversion and a split into channels. The lengths lie at, just
// below and just above multiples of 8, where a loop that takes several frames at once has to deal
// with a remainder.
TEST(FormatReader, ConvertsInterleavedStereoOfAnyLength)
{
    struct Case
    {
        SampleFormat format;
        long step;
        float scale;
    };
    // The step spreads the values over most of each integer format without overflow: 50 * 600 =
    // 30000 fits 16 bits, and 50 * 40000000 = 2000000000 fits 32. The scale is the factor the
    // reader must apply. Every product is exact in a float, so the check can use equality.
    const Case cases[] = {
        {SampleFormat::s8, 2, 0x1p-7f},
        {SampleFormat::s16, 600, 0x1p-15f},
        {SampleFormat::s32, 40000000, 0x1p-31f},
        {SampleFormat::f32, 1, 1.0f},
    };
    for (const Case& c : cases)
        for (std::size_t frames : {1, 7, 8, 9, 16, 17, 33})
        {
            SCOPED_TRACE(::testing::Message()
                         << "format " << static_cast<int>(c.format) << " frames " << frames);
            FakeScript script;
            script.tracks = {stereo_track()};
            // The sample type is a template argument while the format is a value in the table, so
            // the switch has to pair them by hand. The default stands for f32; a new format in the
            // table needs its own case.
            switch (c.format)
            {
            case SampleFormat::s8:
                script.events = {interleaved_ramp<std::int8_t>(c.format, frames, c.step)};
                break;
            case SampleFormat::s16:
                script.events = {interleaved_ramp<std::int16_t>(c.format, frames, c.step)};
                break;
            case SampleFormat::s32:
                script.events = {interleaved_ramp<std::int32_t>(c.format, frames, c.step)};
                break;
            default:
                script.events = {interleaved_ramp<float>(c.format, frames, c.step)};
                break;
            }
            FakeBackend backend(script);
            FormatReader reader = open_ok(backend);
            // 40 frames are more than the longest packet of 33, so one read must return all of it.
            core::AudioBuffer buffer(2, 40);
            auto got = reader.read_frames(buffer.whole());
            ASSERT_TRUE(got.ok());
            ASSERT_EQ(*got, frames);
            for (std::size_t ch = 0; ch < 2; ++ch)
                for (std::size_t i = 0; i < frames; ++i)
                    ASSERT_EQ(buffer.channel(ch)[i],
                              static_cast<float>(mixed_value(i, ch) * c.step) * c.scale)
                        << "channel " << ch << " frame " << i;
        }
}

// Frame-exact reading

TEST(FormatReader, ReadsFrameExactlyAcrossPacketsInAnyChunkSize)
{
    // The packets hold 16 frames in all. Small chunks split packets and need several reads for
    // one, while a chunk of 64 has to join all four in a single read.
    for (std::size_t chunk : {1, 3, 5, 7, 64})
    {
        SCOPED_TRACE(chunk);
        FakeBackend backend(ramp_script({5, 1, 7, 3}));
        FormatReader reader = open_ok(backend);
        EXPECT_EQ(read_and_check(reader, 0, 100, chunk), 16u);
        EXPECT_EQ(reader.frames_delivered(), 16u);
    }
}

// A short read must write only the frames it reports. The first read puts frames 0 to 7 at offsets
// 2 to 9; the second has only frames 8 to 11 left and may touch offsets 2 to 5.
TEST(FormatReader, ReadNearTheEndReturnsFewerAndLeavesTheRestUntouched)
{
    FakeBackend backend(ramp_script({4, 4, 4}));
    FormatReader reader = open_ok(backend);
    core::AudioBuffer buffer(2, 10);
    // The ramp is never negative, so -5 marks the places no read has written to.
    for (float& sample : buffer.samples_mut())
        sample = -5.0f;
    auto first = reader.read_frames(buffer.slice(2, 10));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, 8u);
    auto second = reader.read_frames(buffer.slice(2, 10));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(*second, 4u);
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 10; ++i)
        {
            // Offsets 2 to 5 hold the second read, for example frame 8 at offset 2. Offsets 6 to 9
            // still hold the first, for example frame 5 at offset 7, and offsets 0 and 1 keep the
            // marker.
            float expected = i >= 2 && i < 6 ? ramp(8 + i - 2, c) : i < 2 ? -5.0f : ramp(i - 2, c);
            EXPECT_EQ(buffer.channel(c)[i], expected) << "channel " << c << " frame " << i;
        }
    // The end is a successful read of zero frames, not an error.
    auto third = reader.read_frames(buffer.slice(0, 10));
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(*third, 0u);
}

// The packets hold 12 frames but 10 are declared, so the last packet must be cut after two of its
// four frames.
TEST(FormatReader, HandsOutExactlyTheDeclaredTotal)
{
    FakeBackend backend(ramp_script({4, 4, 4}, 10));
    FormatReader reader = open_ok(backend);
    EXPECT_EQ(read_and_check(reader, 0, 100, 64), 10u);
    EXPECT_EQ(reader.frames_delivered(), 10u);
    core::AudioBuffer buffer(2, 4);
    auto more = reader.read_frames(buffer.whole());
    ASSERT_TRUE(more.ok());
    EXPECT_EQ(*more, 0u);
    // The limit must hold again after rewinding, and counting must apply it just as reading does.
    ASSERT_TRUE(reader.rewind().ok());
    auto counted = reader.count_frames();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, 10u);
}

TEST(FormatReader, CountsEveryFrameWhenNoTotalIsDeclared)
{
    FakeScript script = ramp_script({4096, 4096, 5});
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);
    auto counted = reader.count_frames();
    ASSERT_TRUE(counted.ok());
    // 4096 + 4096 + 5 = 8197. Counting uses up the stream as reading does, so the reader stands at
    // the end afterwards.
    EXPECT_EQ(*counted, 8197u);
    EXPECT_EQ(reader.frames_delivered(), 8197u);
}

// Reading 24 frames at a time from packets of 32 makes reads start and end inside packets, so the
// handling of leftover frames is covered too.
TEST(FormatReader, SteadyReadingAllocatesNothing)
{
    FakeBackend backend(ramp_script({32, 32, 32, 32, 32, 32}));
    FormatReader reader = open_ok(backend);
    core::AudioBuffer buffer(2, 24);
    // The first read may still allocate its working memory, so it is done before the counter
    // starts.
    ASSERT_TRUE(reader.read_frames(buffer.whole()).ok());
    vessik_testing::ScopedAllocationCounter counter;
    // Together with the first read this takes 7 * 24 = 168 of the 192 frames, so none of the
    // counted reads reaches the end of the stream.
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(reader.read_frames(buffer.whole()).ok());
    EXPECT_EQ(counter.count(), 0u);
}

// Packets that are not ours, malformed or failing

TEST(FormatReader, SkipsOtherTracksAndMalformedPacketsAndLogsThemSparingly)
{
    FakeScript script = ramp_script({4, 4, 4});
    Track second = stereo_track();
    second.id = 2;
    script.tracks.push_back(second);
    // The nines would break the ramp check if a packet of the other track got through.
    auto foreign = testing::audio_packet<float>(2, 0, SampleFormat::f32, {{9, 9, 9}, {9, 9, 9}});
    script.events.insert(script.events.begin() + 1, foreign);
    // Inserting at position 2 puts the twelve failures after the foreign packet and before the
    // second good one, so they come in an unbroken run.
    for (int i = 0; i < 12; ++i)
        script.events.insert(script.events.begin() + 2,
                             testing::container_failure(DecoderError::decode("bad crc")));
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);

    // Installed after opening, so the sink holds only what reading logs.
    ScopedSink sink;
    EXPECT_EQ(read_and_check(reader, 0, 100, 5), 12u);
    // Twelve failures produce two lines, at the first and the tenth, so a badly damaged file does
    // not flood the log. The foreign packet is skipped without any line.
    ASSERT_EQ(sink.sink.lines.size(), 2u);
    EXPECT_EQ(sink.sink.lines[0], "WARN wobrix::io::format::reader: decode error error=\"bad crc\" count=1");
    EXPECT_EQ(sink.sink.lines[1], "WARN wobrix::io::format::reader: decode error error=\"bad crc\" count=10");
}

// An unexpected end of file from the container counts as the normal end. The script has another
// good packet behind it, which must not be delivered, so the end has to be remembered.
TEST(FormatReader, EndsAtUnexpectedEndOfFile)
{
    FakeScript script = ramp_script({4, 4});
    script.events.insert(script.events.begin() + 1,
                         testing::container_failure(DecoderError::io(IoErrorKind::unexpected_eof, "eof")));
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);
    EXPECT_EQ(read_and_check(reader, 0, 100, 3), 4u);
    // Asking again gives a successful "nothing more" and not the error that ended the stream.
    auto ready = reader.next_decoded();
    ASSERT_TRUE(ready.ok());
    EXPECT_FALSE(*ready);
}

// Unlike a decode error from the container, which is skipped and logged, these failures reach the
// caller: an input error from the container, and a decode error raised by the decoder for a packet
// that had been read.
TEST(FormatReader, ReturnsContainerAndDecoderFailuresAndGoesOnAfterThem)
{
    struct Case
    {
        const char* name;
        FakeEvent failing;
        const char* message;
    };
    // The container hands this packet over normally; only decoding it fails.
    FakeEvent bad_decode = ramp_packets({4})[0];
    bad_decode.decode_error = DecoderError::decode("invalid residual");
    const Case cases[] = {
        {"container", testing::container_failure(DecoderError::io(IoErrorKind::other, "device gone")),
         "device gone"},
        {"decoder", bad_decode, "invalid residual"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScript script = ramp_script({4, 4});
        script.events.insert(script.events.begin() + 1, c.failing);
        FakeBackend backend(script);
        FormatReader reader = open_ok(backend);
        core::AudioBuffer buffer(2, 8);
        auto failed = reader.read_frames(buffer.whole());
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().message, c.message);
        // The four frames taken before the failure count as delivered although the call returned
        // an error, so the position must be read from here and not added up from successful reads.
        EXPECT_EQ(reader.frames_delivered(), 4u);
        // The failing packet is gone; the next read takes the packet after it.
        auto next = reader.read_frames(buffer.whole());
        ASSERT_TRUE(next.ok());
        EXPECT_EQ(*next, 4u);
        // The buffer is filled from its start again, and its first sample is frame 4: neither
        // repeated nor skipped.
        EXPECT_EQ(buffer.channel(1)[0], ramp(4, 1));
    }
}

TEST(FormatReader, RefusesPacketsWithFewerChannelsThanDeclared)
{
    FakeScript script = ramp_script({4});
    // One plane where the stream declares two. The reader must refuse it and not make up the
    // missing channel.
    script.events.push_back(testing::audio_packet<float>(main_track, 4, SampleFormat::f32, {{1, 2, 3}}));
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);
    core::AudioBuffer buffer(2, 8);
    auto got = reader.read_frames(buffer.whole());
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message, "decoded packet has fewer channels than the stream declares");
    EXPECT_EQ(reader.frames_delivered(), 4u);
}

// Rewinding

TEST(FormatReader, RewindsTwiceInARow)
{
    FakeBackend backend(ramp_script({4, 4, 4}, 12));
    FormatReader reader = open_ok(backend);
    EXPECT_EQ(read_and_check(reader, 0, 6, 4), 6u);
    ASSERT_TRUE(reader.rewind().ok());
    ASSERT_TRUE(reader.rewind().ok());
    // One probe for opening and one for each rewind: rewinding opens the source anew instead of
    // moving the container back.
    EXPECT_EQ(backend.log().probes, 3);
    EXPECT_EQ(reader.frames_delivered(), 0u);
    EXPECT_EQ(read_and_check(reader, 0, 100, 5), 12u);
    // The hint must be kept for that reopening and still be reported afterwards.
    EXPECT_EQ(reader.stream_spec().extension_hint, std::optional<std::string>("fake"));
}

// A rewind can fail at two points, when the source is moved back and when it is opened again.
// Either way the first call returns the real cause, and every later call gets one fixed error.
TEST(FormatReader, FailedRewindLeavesItUnusable)
{
    struct Case
    {
        const char* name;
        bool break_source_seek;
        const char* rewind_error;
    };
    const Case cases[] = {
        {"reopen fails", false, "no container format recognised"},
        {"source seek fails", true, "seek failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScript script = ramp_script({4, 4});
        // A single allowed probe is used up by opening, so the reopening in rewind fails. The
        // large number leaves probing intact for the case in which the source itself refuses to
        // seek.
        script.probes_allowed = c.break_source_seek ? 1000 : 1;
        FakeBackend backend(script);
        auto source = memory();
        // Kept aside before the source is moved into the reader, so the test can still make its
        // seeks fail later. The opening has to succeed first.
        auto fail_seeks = source->fail_seeks;
        FormatReader reader = open_ok(backend, std::move(source));
        EXPECT_EQ(read_and_check(reader, 0, 2, 2), 2u);
        *fail_seeks = c.break_source_seek;

        auto rewound = reader.rewind();
        ASSERT_FALSE(rewound.ok());
        EXPECT_EQ(rewound.error().message, c.rewind_error);

        const DecoderError unusable =
            DecoderError::io(IoErrorKind::other, "stream unusable after failed rewind");
        core::AudioBuffer buffer(2, 4);
        auto read = reader.read_frames(buffer.whole());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message, unusable.message);
        auto ready = reader.next_decoded();
        ASSERT_FALSE(ready.ok());
        EXPECT_EQ(ready.error(), unusable);
        // Rewinding again is no way out: the reader stays unusable and does not try to reopen.
        auto again = reader.rewind();
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error(), unusable);
        auto sought = reader.seek(1);
        ASSERT_FALSE(sought.ok());
        // Seeking reports the same error, but boxed inside a Source error.
        EXPECT_EQ(sought.error(), (StreamSeekError{StreamSeekError::Source{unusable.boxed()}}));
    }
}

// Seeking

TEST(FormatReader, SeekLandsOnTheTargetFrame)
{
    struct Case
    {
        std::uint64_t target;
        std::uint64_t asked; // the timestamp the container is asked for
    };
    const Case cases[] = {{0, 0}, {1, 0}, {4, 3}, {5, 4}, {9, 8}, {11, 10}};
    // Declaring a total must not change where a seek lands or what the container is asked.
    for (std::optional<std::uint64_t> total :
         {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(12)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << "target " << c.target << " total " << total.has_value());
            FakeBackend backend(ramp_script({4, 4, 4}, total));
            FormatReader reader = open_ok(backend);
            // Starting from frame 7, in the middle of the second packet, makes some targets lie
            // behind and others ahead. Frames left over from that packet must not turn up after
            // the seek.
            EXPECT_EQ(read_and_check(reader, 0, 7, 3), 7u);
            ASSERT_TRUE(reader.seek(c.target).ok());
            EXPECT_EQ(reader.frames_delivered(), c.target);
            ASSERT_EQ(backend.log().seeks.size(), 1u);
            EXPECT_EQ(backend.log().seeks[0], c.asked);
            EXPECT_EQ(backend.log().probes, 1); // no rewind needed
            EXPECT_EQ(read_and_check(reader, c.target, 100, 5), 12 - c.target);
        }
}

TEST(FormatReader, SeekAtOrPastTheEnd)
{
    struct Case
    {
        std::optional<std::uint64_t> total;
        std::uint64_t target;
        // The end the error must name, or empty when the seek should succeed. Standing exactly at
        // the end is allowed; one frame further is not.
        std::optional<std::uint64_t> past_end;
    };
    // The decoder delivers 14 frames; a declared total of 12 wins over them.
    const Case cases[] = {
        {12, 12, std::nullopt}, {12, 13, 12},
        {12, 1000, 12},         {std::nullopt, 14, std::nullopt},
        {std::nullopt, 15, 14}, {std::nullopt, std::numeric_limits<std::uint64_t>::max(), 14},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "target " << c.target << " total " << c.total.value_or(0));
        FakeBackend backend(ramp_script({4, 4, 6}, c.total));
        FormatReader reader = open_ok(backend);
        auto sought = reader.seek(c.target);
        if (c.past_end)
        {
            ASSERT_FALSE(sought.ok());
            EXPECT_EQ(sought.error(), (StreamSeekError{StreamSeekError::PastEnd{*c.past_end}}));
            // A refused seek leaves the reader at the end, not where it was before, so the read
            // below finds nothing in either branch.
            EXPECT_EQ(reader.frames_delivered(), *c.past_end);
        }
        else
        {
            EXPECT_TRUE(sought.ok());
            EXPECT_EQ(reader.frames_delivered(), c.target);
        }
        core::AudioBuffer buffer(2, 4);
        auto after = reader.read_frames(buffer.whole());
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(*after, 0u);
    }
}

// When the track has encoder delay or padding, the container's seek is not used at all. The reader
// decodes forwards to the target and starts over when the target lies behind it.
TEST(FormatReader, SeekWithEncoderDelayDecodesInsteadOfAskingTheContainer)
{
    for (bool delay : {true, false})
    {
        SCOPED_TRACE(delay ? "delay" : "padding");
        FakeScript script = ramp_script({4, 4, 4}, 12);
        (delay ? script.tracks[0].delay : script.tracks[0].padding) = 5;
        FakeBackend backend(script);
        FormatReader reader = open_ok(backend);
        ASSERT_TRUE(reader.seek(6).ok());
        EXPECT_EQ(backend.log().probes, 1); // forwards: no rewind
        EXPECT_EQ(read_and_check(reader, 6, 3, 2), 3u);
        // The reader stands at frame 9 by now, so frame 2 can be reached only by opening the
        // source again, which the second probe shows.
        ASSERT_TRUE(reader.seek(2).ok());
        EXPECT_EQ(backend.log().probes, 2); // backwards: rewound
        EXPECT_EQ(read_and_check(reader, 2, 100, 3), 10u);
        EXPECT_TRUE(backend.log().seeks.empty());
        EXPECT_EQ(backend.log().resets, 0);
    }
}

// Some container failures only mean that it cannot find the place: out of range, unexpected end of
// file, or a landing before the start of the stream. The reader then opens the source again and
// decodes up to the target, and the caller sees a normal success.
TEST(FormatReader, SeekFallsBackToDecodingFromTheStart)
{
    struct Case
    {
        const char* name;
        std::optional<DecoderError> seek_error;
        std::optional<std::int64_t> landing_offset;
    };
    const Case cases[] = {
        {"out of range", DecoderError::seek(SeekErrorReason::out_of_range), std::nullopt},
        {"unexpected end of file", DecoderError::io(IoErrorKind::unexpected_eof, "eof"), std::nullopt},
        {"negative landing", std::nullopt, -100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeScript script = ramp_script({4, 4, 4});
        script.seek_error = c.seek_error;
        script.seek_landing_offset = c.landing_offset;
        FakeBackend backend(script);
        FormatReader reader = open_ok(backend);
        EXPECT_EQ(read_and_check(reader, 0, 10, 4), 10u);
        ASSERT_TRUE(reader.seek(7).ok());
        // The second probe is the reopening. Seven frames are decoded and dropped from there,
        // which leaves 5 of the 12.
        EXPECT_EQ(backend.log().probes, 2);
        EXPECT_EQ(read_and_check(reader, 7, 100, 4), 5u);
    }
}

// An error that does not just mean "cannot find the place" is passed on to the caller. The
// container's position is unknown after it, so the reader goes back to frame 0 and stays usable
// from there.
TEST(FormatReader, SeekReportsOtherContainerFailuresAndRewinds)
{
    FakeScript script = ramp_script({4, 4, 4});
    script.seek_error = DecoderError::io(IoErrorKind::other, "broken pipe");
    FakeBackend backend(script);
    FormatReader reader = open_ok(backend);
    EXPECT_EQ(read_and_check(reader, 0, 6, 4), 6u);
    auto sought = reader.seek(9);
    ASSERT_FALSE(sought.ok());
    EXPECT_EQ(sought.error(), (StreamSeekError{StreamSeekError::Source{base::Error{"broken pipe"}}}));
    EXPECT_EQ(debug_text(sought.error()), "Source(broken pipe)");
    EXPECT_EQ(reader.frames_delivered(), 0u);
    EXPECT_EQ(read_and_check(reader, 0, 100, 5), 12u);
}

TEST(FormatReader, SeekOnAnUnseekableSourceFails)
{
    FakeBackend backend(ramp_script({4, 4}));
    FormatReader reader = open_ok(backend, memory(false));
    auto sought = reader.seek(2);
    ASSERT_FALSE(sought.ok());
    EXPECT_EQ(sought.error(),
              (StreamSeekError{StreamSeekError::Source{base::Error{"seek error: unseekable"}}}));
    // The refusal comes from the reader; the container is not asked.
    EXPECT_TRUE(backend.log().seeks.empty());
}

TEST(FormatReader, SeekBeyondSignedRangeDecodesFromTheStart)
{
    FakeBackend backend(ramp_script({4, 4}));
    FormatReader reader = open_ok(backend);
    // One more than 2 to the power 63, because the container would be asked for the frame before
    // the target: even that is too large for a signed 64-bit timestamp. So the container is left
    // out, and decoding from the start finds the real end at frame 8.
    auto sought = reader.seek((std::uint64_t{1} << 63) + 1);
    ASSERT_FALSE(sought.ok());
    EXPECT_EQ(debug_text(sought.error()), "PastEnd { end: 8 }");
    EXPECT_TRUE(backend.log().seeks.empty());
    EXPECT_EQ(backend.log().probes, 2);
}

// A decoder may carry state from packet to packet, so it must be cleared whenever the container
// jumps: two container seeks, two resets. Seeks done by decoding alone leave the count at zero, as
// the encoder delay test checks.
TEST(FormatReader, SeekResetsTheDecoderWhenTheContainerMoves)
{
    FakeBackend backend(ramp_script({4, 4, 4}));
    FormatReader reader = open_ok(backend);
    ASSERT_TRUE(reader.seek(10).ok());
    ASSERT_TRUE(reader.seek(3).ok());
    EXPECT_EQ(backend.log().resets, 2);
    EXPECT_EQ(read_and_check(reader, 3, 100, 4), 9u);
}

// Stops

struct StopCase
{
    const char* name;
    friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
    // Runs in the child process of the death test, so it has to build everything it needs by
    // itself.
    void (*run)();
    const char* message;
};

const StopCase stop_cases[] = {
    {"ReadIntoBufferOfOtherChannelCount",
     []
     {
         FakeBackend backend(ramp_script({4}));
         FormatReader reader = open_ok(backend);
         // One channel for a stereo stream. This is a mistake of the caller and not a property of
         // the input, so it stops the program instead of returning an error.
         core::AudioBuffer mono(1, 4);
         (void)reader.read_frames(mono.whole());
     },
     "wobrix::io::format::reader: the destination's channel count equals the stream's"},
};

// gtest runs suites whose names end in DeathTest before the others, so that their child processes
// start before other tests have created threads.
class FormatReaderDeathTest : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(FormatReaderDeathTest, StopsWithItsMessage)
{
    // Passes only if the statement ends the process and the error output matches the pattern, so
    // stopping for another reason fails the test.
    EXPECT_DEATH(GetParam().run(), vessik_testing::stop_pattern(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(Stops, FormatReaderDeathTest, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace io_format_reader_test
} // namespace wobrix::io::format
