// The reader over the platform decoder on committed fixture files: exact decodes of lossless formats,
// lossy ones against a reference decode, seeking against a full decode, and failures of real inputs.

#include "wobrix/src/io/format/reader.h"

#include "base/testing/fixture_dirs.h"
#include "wobrix/tests/io/format/fake_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace wobrix::io::format
{
namespace io_format_reader_files_test
{

// Runs the format reader on real encoded files, with the platform decoder underneath. Helpers load
// a fixture, open it as a FormatReader and drain it into one float vector per channel. The
// parameterised suites compare those planes with a formula, with a stored decode from another
// decoder, or with a second decode by the reader itself. Tests that need altered or invented bytes
// build them in memory and open them through a MemorySource. A full decode leaves the reader at
// its end, so tests that then count frames rewind first.
constexpr std::size_t fixture_frames = 1200;

std::string fixture(const std::string& name)
{
    return vessik_testing::test_dir() + "/fixtures/" + name;
}

// A file that cannot be opened comes back as an empty vector, with no error of its own, so a wrong
// name shows up only in the caller's checks.
std::vector<std::byte> fixture_bytes(const std::string& name)
{
    std::ifstream in(fixture(name), std::ios::binary);
    // The extra parentheses round the first argument keep the line from being parsed as a function
    // declaration.
    std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// The integer ramp the fixture script wrote, as the reader must convert it.
float ramp(std::size_t frame, std::size_t channel, int bits)
{
    // The step runs from -2000 to 2000, at a different slope per channel (97 and 128), so swapped
    // channels do not compare equal for long. Frame 1 of channel 1 gives 128 - 2000 = -1872, which
    // at 16 bits is -14976 / 32768 = -0.45703125.
    long step = static_cast<long>((frame * (97 + 31 * channel)) % 4001) - 2000;
    if (bits == 16)
        return static_cast<float>(step * 8) / 32768.0f;
    // The added 3 sets the lowest bits of channel 1, which a decode cut down to 16 bits would
    // lose: frame 1 is -1872 * 2048 + 3 = -3833853. The values stay within 24 bits, so a float
    // holds them exactly and the tests can compare with equality.
    return static_cast<float>(step * 2048 + 3 * static_cast<long>(channel)) / 8388608.0f;
}

// Failures are recorded with EXPECT because gtest's ASSERT macros return void and do not compile
// in a function that returns a value.
FormatReader open_fixture(const std::string& name, std::optional<std::string> hint)
{
    auto source = FileSource::open(fixture(name));
    EXPECT_TRUE(source.ok()) << name;
    auto reader = open_audio_source(std::move(source).value(), std::move(hint));
    EXPECT_TRUE(reader.ok()) << name << ": " << (reader.ok() ? "" : reader.error().message);
    return std::move(reader).value();
}

using Planes = std::vector<std::vector<float>>;

// Reads until the reader reports zero frames or an error. An error is recorded as a test failure
// and the frames gathered so far are returned, so callers still have to check the size. With no
// declared channels the result has no planes at all, and callers must rule that out before they
// index it.
Planes decode_all(FormatReader& reader, std::size_t chunk = 1000)
{
    std::size_t channels = channel_count(reader.codec_params().channel_layout).value_or(0);
    Planes planes(channels);
    core::AudioBuffer buffer(channels, chunk);
    for (;;)
    {
        auto got = reader.read_frames(buffer.whole());
        EXPECT_TRUE(got.ok()) << (got.ok() ? "" : got.error().message);
        if (!got.ok() || *got == 0)
            return planes;
        // Only the first *got frames of the reused buffer belong to this read; the rest are left
        // over from the one before. With 1200 frames and a chunk of 1000 the reads give 1000, 200
        // and then 0. The planes grow together, so checking the length of one is enough.
        for (std::size_t c = 0; c < channels; ++c)
            planes[c].insert(planes[c].end(), buffer.channel(c).begin(), buffer.channel(c).begin() + *got);
    }
}

// Lossless formats

struct LosslessCase
{
    const char* file;
    const char* hint;
    int bits;
    // Empty when the container gives no exact length; the decode must still yield every fixture
    // frame.
    std::optional<std::uint64_t> declared_total;
    SampleFormat declared_format;
    // gtest finds this by argument-dependent lookup and prints the file name in failure messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const LosslessCase& c, std::ostream* out) { *out << c.file; }
};

// The test also demands 44100 Hz, two channels and the fixture length of every row, so a new
// fixture has to be made with the same settings.
const LosslessCase lossless_cases[] = {
    {"pcm16.wav", "wav", 16, fixture_frames, SampleFormat::s16},
    {"pcm24.wav", "wav", 24, fixture_frames, SampleFormat::s24},
    {"flac16.flac", "flac", 16, fixture_frames, SampleFormat::s16},
    {"flac24.flac", "flac", 24, fixture_frames, SampleFormat::s24},
    // Matroska timestamps are rounded to milliseconds, so no exact total is declared; its second track's
    // packets are skipped.
    {"two_tracks.mka", "mka", 16, std::nullopt, SampleFormat::s16},
    // A wrong hint only weighs the probe; the content decides.
    {"flac16.flac", "wav", 16, fixture_frames, SampleFormat::s16},
};

class FormatReaderLossless : public ::testing::TestWithParam<LosslessCase>
{
};

// Checks first what the reader declares and then what it delivers, since a container can state the
// right facts and still decode to the wrong samples. Equality without tolerance is possible
// because the expected values are exact floats.
TEST_P(FormatReaderLossless, DecodesExactlyTheSamplesWritten)
{
    const LosslessCase& c = GetParam();
    FormatReader reader = open_fixture(c.file, c.hint);
    StreamSpec facts = reader.stream_spec();
    EXPECT_EQ(facts.sample_rate, std::optional<std::uint32_t>(44100));
    EXPECT_EQ(channel_count(facts.channel_layout), std::optional<std::size_t>(2));
    EXPECT_EQ(facts.total_frames, c.declared_total);
    EXPECT_EQ(facts.facts.sample_format, std::optional<SampleFormat>(c.declared_format));

    // 333 does not divide 1200, so the reads come as 333, 333, 333 and 201, and the last one is a
    // partial read.
    Planes planes = decode_all(reader, 333);
    // These sizes are asserted, not just expected, because the loop below indexes the planes
    // without further checks.
    ASSERT_EQ(planes.size(), 2u);
    ASSERT_EQ(planes[0].size(), fixture_frames);
    for (std::size_t ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < fixture_frames; ++i)
            ASSERT_EQ(planes[ch][i], ramp(i, ch, c.bits)) << "channel " << ch << " frame " << i;

    // The decode above used up the stream, so counting has to start again from frame 0. The count
    // must agree with the decode even where no total is declared.
    ASSERT_TRUE(reader.rewind().ok());
    auto counted = reader.count_frames();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, fixture_frames);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatReaderLossless, ::testing::ValuesIn(lossless_cases));

// Lossy formats

struct LossyCase
{
    const char* file;
    const char* reference; // interleaved little-endian f32 from the command-line tool
    // The largest difference allowed per sample; zero demands equality. The 1e-5 used for Vorbis
    // is about a third of a 16-bit step, which is 1/32768 or roughly 3.05e-5.
    float tolerance;
    friend void PrintTo(const LossyCase& c, std::ostream* out) { *out << c.file; }
};

const LossyCase lossy_cases[] = {
    // ADPCM decoding is integer arithmetic: any decoder gives the same samples.
    {"adpcm_ms.wav", "adpcm_ms.f32", 0.0f},
    {"adpcm_ima.wav", "adpcm_ima.f32", 0.0f},
    // Vorbis's inverse transform is floating point; allow rounding differences well below 16-bit steps.
    {"vorbis.ogg", "vorbis.f32", 1e-5f},
};

class FormatReaderLossy : public ::testing::TestWithParam<LossyCase>
{
};

TEST_P(FormatReaderLossy, MatchesTheReferenceDecode)
{
    const LossyCase& c = GetParam();
    std::vector<std::byte> raw = fixture_bytes(c.reference);
    // The bytes are copied into floats instead of being read through a cast pointer, which avoids
    // alignment and aliasing trouble. The copy keeps the byte order, so it relies on a
    // little-endian host like the file.
    std::vector<float> reference(raw.size() / sizeof(float));
    std::memcpy(reference.data(), raw.data(), reference.size() * sizeof(float));

    FormatReader reader = open_fixture(c.file, std::nullopt);
    Planes planes = decode_all(reader);
    ASSERT_EQ(planes.size(), 2u);
    std::size_t frames = planes[0].size();
    // The stream's declared total may stop short of a decode that keeps the encoder's padding.
    EXPECT_EQ(frames, reader.total_frames().value_or(reference.size() / 2));
    // The reference may be longer than the decode but not shorter, otherwise the comparison would
    // read past its end.
    ASSERT_LE(frames, reference.size() / 2);
    // Without a lower bound, a decode that stopped after a few good frames would pass the
    // comparison.
    ASSERT_GE(frames, fixture_frames);
    // The reference is interleaved while the planes are separate, so frame 3 of channel 1 is
    // compared with reference[7].
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t ch = 0; ch < 2; ++ch)
            ASSERT_NEAR(planes[ch][i], reference[i * 2 + ch], c.tolerance)
                << "channel " << ch << " frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatReaderLossy, ::testing::ValuesIn(lossy_cases));

// Vorbis from another encoder against the reference decoder

struct VorbisCase
{
    const char* file; // the reference decode sits beside it as <name>.s16
    std::uint32_t rate;
    std::size_t channels;
    // Counted per channel: the 300 frames of the stereo case need 600 values in the reference.
    std::size_t frames;
    friend void PrintTo(const VorbisCase& c, std::ostream* out) { *out << c.file; }
};

// The first three fit on a single Ogg page, the last two span several.
const VorbisCase vorbis_cases[] = {
    {"vorbis_one_frame", 44100, 1, 1},       {"vorbis_stereo_300", 48000, 2, 300},
    {"vorbis_tenth", 44100, 1, 4410},        {"vorbis_pages_mono", 16000, 1, 9600},
    {"vorbis_pages_stereo", 32000, 2, 6400},
};

class FormatReaderVorbis : public ::testing::TestWithParam<VorbisCase>
{
};

// The tolerance is one 16-bit step. Rounding the reference can account for half a step, which
// leaves the other half for floating-point differences between the two decoders.
TEST_P(FormatReaderVorbis, ReadsEveryDeclaredFrameAsTheReferenceDecoderDoes)
{
    const VorbisCase& c = GetParam();
    std::vector<std::byte> raw = fixture_bytes(std::string(c.file) + ".s16");
    std::vector<std::int16_t> reference(raw.size() / sizeof(std::int16_t));
    std::memcpy(reference.data(), raw.data(), reference.size() * sizeof(std::int16_t));
    // Checks the reference file itself before it is used, so a missing or stale one is reported as
    // such and not as a decoding fault.
    ASSERT_EQ(reference.size(), c.frames * c.channels);

    FormatReader reader = open_fixture(std::string(c.file) + ".ogg", "ogg");
    EXPECT_EQ(reader.codec_params().sample_rate, std::optional<std::uint32_t>(c.rate));
    EXPECT_EQ(reader.total_frames(), std::optional<std::uint64_t>(c.frames));
    Planes planes = decode_all(reader, 1000);
    ASSERT_EQ(planes.size(), c.channels);
    ASSERT_EQ(planes[0].size(), c.frames);
    // The reference is rounded to 16 bits; both decoders compute in floating point.
    for (std::size_t i = 0; i < c.frames; ++i)
        for (std::size_t ch = 0; ch < c.channels; ++ch)
            ASSERT_NEAR(planes[ch][i], reference[i * c.channels + ch] / 32768.0f, 1.0f / 32768.0f)
                << "channel " << ch << " frame " << i;

    // The import counts the frames by decoding and refuses a count that differs from the declared one.
    ASSERT_TRUE(reader.rewind().ok());
    auto counted = reader.count_frames();
    ASSERT_TRUE(counted.ok());
    EXPECT_EQ(*counted, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatReaderVorbis, ::testing::ValuesIn(vorbis_cases));

// ADPCM lengths from the "fact" chunk

TEST(FormatReaderFiles, AdpcmFilesAreAsLongAsTheirFactChunkSays)
{
    struct Case
    {
        const char* name;
        std::vector<std::byte> bytes;
        std::optional<std::uint64_t> declared;
        std::size_t frames;
    };
    // The same one-frame file with its fact chunk renamed: the decoder's whole block is all it knows.
    std::vector<std::byte> no_fact = fixture_bytes("adpcm_ima_one_frame.wav");
    // Checks that the chunk id really sits at offset 40 before overwriting it, so a regenerated
    // fixture with another header fails here and does not get other bytes changed. Only the id is
    // replaced; the chunk's length stays valid and the chunks after it can still be found.
    ASSERT_EQ(std::memcmp(no_fact.data() + 40, "fact", 4), 0);
    std::memcpy(no_fact.data() + 40, "junk", 4);
    const Case cases[] = {
        {"shorter than one block", fixture_bytes("adpcm_ima_one_frame.wav"), 1, 1},
        {"several blocks, the last one partial", fixture_bytes("adpcm_ima_blocks.wav"), 2400, 2400},
        {"without a fact chunk", no_fact, std::nullopt, 505},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto reader = open_audio_source(std::make_unique<testing::MemorySource>(c.bytes), "wav");
        ASSERT_TRUE(reader.ok()) << reader.error().message;
        EXPECT_EQ(reader->total_frames(), c.declared);
        Planes planes = decode_all(*reader);
        ASSERT_FALSE(planes.empty());
        ASSERT_EQ(planes[0].size(), c.frames);
        // An IMA block begins with its first sample as it was written.
        if (c.frames == 1)
        {
            // The stored first sample passes through no prediction, so 12000 / 32768 =
            // 0.3662109375 must come out exactly.
            EXPECT_EQ(planes[0][0], 12000.0f / 32768.0f);
        }
    }
}

// Seeking against a full decode

struct SeekCase
{
    const char* file;
    // Measures the reader against its own full decode, so it allows only for state lost by jumping
    // into the stream, not for differences between decoders.
    float tolerance;
    friend void PrintTo(const SeekCase& c, std::ostream* out) { *out << c.file; }
};

const SeekCase seek_cases[] = {
    {"pcm16.wav", 0.0f},
    {"pcm24.wav", 0.0f},
    {"flac16.flac", 0.0f},
    {"flac24.flac", 0.0f},
    {"two_tracks.mka", 0.0f},
    {"adpcm_ms.wav", 0.0f},
    {"adpcm_ima.wav", 0.0f},
    {"vorbis.ogg", 1e-6f},
    {"vorbis_long.ogg", 1e-6f},
    {"vorbis_one_frame.ogg", 0.0f},
    {"vorbis_stereo_300.ogg", 0.0f},
    {"vorbis_tenth.ogg", 0.0f},
    {"vorbis_pages_mono.ogg", 0.0f},
    {"vorbis_pages_stereo.ogg", 0.0f},
    {"adpcm_ima_one_frame.wav", 0.0f},
    {"adpcm_ima_blocks.wav", 0.0f},
};

class FormatReaderSeek : public ::testing::TestWithParam<SeekCase>
{
};

// Decodes the file once from start to end with one reader, then seeks about in it with a second
// one and compares 300 frames after each landing. The second reader is kept for all targets, so
// each seek starts from wherever the previous read or refused seek left it.
TEST_P(FormatReaderSeek, ThenReadEqualsTheFullDecodeFromThere)
{
    const SeekCase& c = GetParam();
    FormatReader full_reader = open_fixture(c.file, std::nullopt);
    Planes full = decode_all(full_reader);
    // Taken from the decode and not from the fixture constant, because the files range from a
    // single frame upwards.
    const std::size_t n = full[0].size();
    const std::size_t k = 300;

    FormatReader reader = open_fixture(c.file, std::nullopt);
    // Forwards and backwards, across packet boundaries, at and past the end.
    const std::size_t targets[] = {600, 0, 1,     255, 256,   257,      1100,      2,         1013,     n - 1,
                                   700, n, n / 2, 5,   n + 1, n + 5000, 3 * n / 4, n / 2 - 3, n - 1000, 300};
    // On short files some targets computed from n wrap round, as they are unsigned: with n = 1,
    // both n / 2 - 3 and n - 1000 become huge numbers. They then count as targets past the end,
    // which is what the loop expects of them.
    const std::size_t channels = full.size();
    core::AudioBuffer buffer(channels, k);
    for (std::size_t target : targets)
    {
        SCOPED_TRACE(::testing::Message() << "target " << target << " of " << n);
        auto sought = reader.seek(target);
        if (target > n)
        {
            // A target equal to n is valid and reads zero frames; only larger ones are refused.
            // The error names the true end, and the loop carries on with the same reader, so a
            // refusal must not stop later seeks.
            ASSERT_FALSE(sought.ok());
            EXPECT_EQ(debug_text(sought.error()), "PastEnd { end: " + std::to_string(n) + " }");
            continue;
        }
        ASSERT_TRUE(sought.ok()) << debug_text(sought.error());
        EXPECT_EQ(reader.frames_delivered(), target);
        auto got = reader.read_frames(buffer.whole());
        ASSERT_TRUE(got.ok());
        // Near the end the read is cut short: with n = 1200, target 1100 gives 100 frames and
        // target 1199 gives 1.
        ASSERT_EQ(*got, std::min(k, n - target));
        for (std::size_t ch = 0; ch < channels; ++ch)
            for (std::size_t i = 0; i < *got; ++i)
                ASSERT_NEAR(buffer.channel(ch)[i], full[ch][target + i], c.tolerance)
                    << "channel " << ch << " frame " << target + i;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormatReaderSeek, ::testing::ValuesIn(seek_cases));

// Real inputs that fail

TEST(FormatReaderFiles, ReportsInputsItCannotRead)
{
    struct Case
    {
        const char* name;
        std::vector<std::byte> bytes;
        DecoderError expected;
    };
    std::vector<std::byte> text(400);
    // The text has 17 characters, so the modulo repeats it without its terminating zero.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<std::byte>("not audio at all\n"[i % 17]);
    // A Sun audio file of 16-bit PCM: a container the decoder library reads but the application does not
    // claim.
    const unsigned char au_header[] = {'.', 's', 'n', 'd', 0, 0, 0,    24,   0, 0, 0, 200,
                                       0,   0,   0,   3,   0, 0, 0x1f, 0x40, 0, 0, 0, 1};
    // The big-endian header takes 24 bytes and announces 200 bytes of samples at 8000 Hz in one
    // channel, hence 224. The samples stay zero. The header is well formed, so the refusal is
    // about the container and not about damage.
    std::vector<std::byte> sun_audio(224);
    std::memcpy(sun_audio.data(), au_header, sizeof au_header);
    const Case cases[] = {
        {"not a container", text, DecoderError::unsupported("no container format recognised")},
        {"empty", {}, DecoderError::unsupported("no container format recognised")},
        {"unclaimed container", sun_audio, DecoderError::unsupported("no container format recognised")},
        {"no audio track", fixture_bytes("video_only.mkv"),
         DecoderError::unsupported("stream contains no audio tracks")},
        // GSM's decoder carries state from block to block, so no seek could land exactly.
        {"unclaimed codec", fixture_bytes("gsm.wav"),
         DecoderError::unsupported("core (codec): unsupported audio codec")},
        {"FLAC wider than the decoder", fixture_bytes("flac32.flac"),
         DecoderError::unsupported("unsupported sample format: 32-bit FLAC")},
        {"chained Ogg", fixture_bytes("vorbis_chained.ogg"),
         DecoderError::unsupported(
             "chained Ogg files (several streams one after another) are not supported")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto reader = open_audio_source(std::make_unique<testing::MemorySource>(c.bytes), "wav");
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error(), c.expected);
    }
}

// Overwrites 97 bytes at one, two and three quarters of each file. Samples are not compared; what
// counts is that reading comes to an end. Errors on the way are allowed and the loop reads on
// after them.
TEST(FormatReaderFiles, CorruptedFilesReadToTheirEndWithoutStopping)
{
    const char* files[] = {"pcm16.wav",     "pcm24.wav",  "flac16.flac",     "flac24.flac",   "adpcm_ms.wav",
                           "adpcm_ima.wav", "vorbis.ogg", "vorbis_long.ogg", "two_tracks.mka"};
    for (const char* file : files)
        for (int part : {1, 2, 3})
        {
            SCOPED_TRACE(::testing::Message() << file << " corrupted at " << part << "/4");
            std::vector<std::byte> bytes = fixture_bytes(file);
            std::size_t at = bytes.size() * static_cast<std::size_t>(part) / 4;
            // The clamp keeps the damage inside the file. The bytes depend only on their position
            // (offset 750 becomes 209), so a failing case can be repeated exactly.
            for (std::size_t i = at; i < std::min(at + 97, bytes.size()); ++i)
                bytes[i] = static_cast<std::byte>((i * 131 + 7) & 0xff);
            auto reader = open_audio_source(std::make_unique<testing::MemorySource>(bytes), std::nullopt);
            if (!reader.ok())
                continue; // a header hit by the damage is refused, which is fine
            std::size_t channels = channel_count(reader->codec_params().channel_layout).value_or(0);
            core::AudioBuffer buffer(channels, 512);
            // Every failed read drops one packet, so the end comes after finitely many calls.
            bool ended = false;
            // The limit turns a reader that never reaches its end into a failed expectation
            // instead of a test that hangs. Only a successful read of zero frames counts as the
            // end.
            for (int call = 0; call < 100000 && !ended; ++call)
            {
                auto got = reader->read_frames(buffer.whole());
                ended = got.ok() && *got == 0;
            }
            EXPECT_TRUE(ended);
        }
}

// The kind is checked apart from the message so that callers can branch on it; the message is the
// system's own text for the missing file.
TEST(FormatReaderFiles, MissingFileIsAnInputOutputError)
{
    auto source = FileSource::open(fixture("no_such_file.wav"));
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().kind, DecoderErrorKind::io);
    EXPECT_EQ(source.error().io_kind, IoErrorKind::not_found);
    EXPECT_EQ(source.error().message, "No such file or directory");
}

// The header still announces the full length, but half of the bytes are gone. The reader must
// treat that as the end of the stream; decode_all would record an error as a failure.
TEST(FormatReaderFiles, TruncatedFileEndsEarlyWithoutError)
{
    std::vector<std::byte> bytes = fixture_bytes("pcm16.wav");
    bytes.resize(bytes.size() / 2);
    auto reader = open_audio_source(std::make_unique<testing::MemorySource>(bytes), "wav");
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    Planes planes = decode_all(*reader);
    ASSERT_EQ(planes.size(), 2u);
    // The bounds are loose because the cut removes half of the whole file, header included, which
    // leaves roughly 600 of the 1200 frames. The frames that do arrive must still be exact.
    EXPECT_GT(planes[0].size(), 100u);
    EXPECT_LT(planes[0].size(), fixture_frames);
    for (std::size_t i = 0; i < planes[0].size(); ++i)
        ASSERT_EQ(planes[1][i], ramp(i, 1, 16)) << "frame " << i;
}

TEST(FormatReaderFiles, UnseekableSourceReadsButDoesNotSeek)
{
    auto reader = open_audio_source(
        std::make_unique<testing::MemorySource>(fixture_bytes("flac16.flac"), false), "flac");
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    EXPECT_FALSE(reader->is_seekable());
    // The refused seek must not move the stream, which the full decode at the end confirms by
    // still finding every frame.
    auto sought = reader->seek(10);
    ASSERT_FALSE(sought.ok());
    EXPECT_EQ(debug_text(sought.error()), "Source(seek error: unseekable)");
    EXPECT_EQ(decode_all(*reader)[0].size(), fixture_frames);
}

} // namespace io_format_reader_files_test
} // namespace wobrix::io::format
