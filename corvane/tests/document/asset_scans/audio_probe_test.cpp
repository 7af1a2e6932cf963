// The import probe on small committed WAV files through the platform decoder, and every refusal through the
// reader's scripted decoder where no real file shows it.

#include "base/testing/fixture_dirs.h"
#include "corvane/src/document/asset_scans/audio_probe.h"
#include "wobrix/tests/io/format/fake_decoder.h"

#include <gtest/gtest.h>

namespace corvane::document::asset_scans
{
namespace document_asset_scans_audio_probe_test
{

namespace format = wobrix::io::format;
using format::testing::FakeBackend;
using format::testing::FakeScript;

// The path is plain concatenation under the test directory, and the name is not checked. That lets
// a test ask for absent.wav, and it also makes the returned string the exact path the expected
// error texts are built from.
std::string fixture(const std::string& name)
{
    return vessik_testing::test_dir() + "/document/asset_scans/fixtures/" + name;
}

// Expected facts of a 16-bit PCM file, where only rate, layout and length vary. Fields not set
// here keep their defaults, so the whole-struct comparison in the test also expects the probe to
// leave them at those defaults.
asset::AudioAssetMeta wav_meta(std::uint32_t rate, data_type::ChannelLayout layout, std::uint64_t frames)
{
    asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.codec = "pcm_s16le";
    meta.sample_format = asset::SampleFormat::s16;
    meta.bits_per_sample = 16;
    meta.sample_rate = rate;
    meta.channel_layout = layout;
    meta.duration_frames = frames;
    return meta;
}

// The general form for codecs other than 16-bit PCM, fixed to mono. The bit depth is optional
// because Vorbis declares none, while the ADPCM case gives 4 bits although it decodes to s16
// samples.
asset::AudioAssetMeta meta(const char* container, const char* codec, asset::SampleFormat format,
                           std::optional<std::uint32_t> bits, std::uint32_t rate, std::uint64_t frames)
{
    asset::AudioAssetMeta meta;
    meta.container = container;
    meta.codec = codec;
    meta.sample_format = format;
    meta.bits_per_sample = bits;
    meta.sample_rate = rate;
    meta.channel_layout = data_type::ChannelLayout::mono;
    meta.duration_frames = frames;
    return meta;
}

// Each file is probed through the platform decoder and compared first fact by fact, then as a
// whole. The duration is counted in frames, not samples, so a stereo frame counts once whatever
// its two channels hold.
TEST(ProbeAudioAsset, ReadsTheFactsOfMonoAndStereoFiles)
{
    struct Case
    {
        const char* file;
        asset::AudioAssetMeta meta;
    };
    const Case cases[] = {
        {"mono.wav", wav_meta(48000, data_type::ChannelLayout::mono, 120)},
        {"stereo.wav", wav_meta(44100, data_type::ChannelLayout::stereo, 74)},
        // The hint and the container are the extension in lower case.
        {"Take.WAV", wav_meta(48000, data_type::ChannelLayout::mono, 120)},
        // Vorbis that fits on one Ogg page, and IMA ADPCM of one frame in a block of 505: each as long as its
        // header declares.
        {"single_page.ogg", meta("ogg", "vorbis", asset::SampleFormat::f32, std::nullopt, 44100, 2205)},
        {"adpcm_one_frame.wav", meta("wav", "adpcm_ima_wav", asset::SampleFormat::s16, 4, 8000, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto probed = probe_audio_asset(fixture(c.file));
        // A failed ASSERT returns from the test function, so the fields below are not read from an
        // error result. The remaining cases are then skipped too, and the trace shows which file
        // stopped the run.
        ASSERT_TRUE(probed) << probed.error().message();
        EXPECT_EQ(probed->container, c.meta.container);
        EXPECT_EQ(probed->codec, c.meta.codec);
        EXPECT_EQ(probed->sample_format, c.meta.sample_format);
        EXPECT_EQ(probed->bits_per_sample, c.meta.bits_per_sample);
        EXPECT_EQ(probed->sample_rate, c.meta.sample_rate);
        EXPECT_EQ(probed->channel_layout, c.meta.channel_layout);
        EXPECT_EQ(probed->duration_frames, c.meta.duration_frames);
        // The separate checks above tell which fact is wrong. This one goes last and covers
        // whatever the struct's equality compares beyond the fields listed there.
        EXPECT_EQ(*probed, c.meta);
    }
}

TEST(ProbeAudioAsset, RefusesFilesItCannotImport)
{
    struct Case
    {
        // Only a label for the trace. The path that is probed is taken from the expected error
        // further down.
        const char* file;
        AudioReadError error;
        std::string text;
    };
    // Each path is named once because it appears twice per case, in the error's payload and in its
    // message; the two would disagree if they were spelled separately and one changed.
    const std::string three = fixture("three_channels.wav");
    const std::string empty = fixture("empty.wav");
    const std::string absent = fixture("absent.wav");
    // The shell script stands for a file that opens but holds no audio, so its refusal comes from
    // recognising the container. The absent file fails earlier and carries the system's own text
    // instead.
    const std::string not_audio = fixture("make_fixtures.sh");
    const std::string chained = fixture("chained.ogg");
    const std::string gsm = fixture("gsm.wav");
    const std::string flac32 = fixture("flac32.flac");
    const Case cases[] = {
        {"three channels", AudioReadError{AudioReadError::UnsupportedChannels{three, 3}},
         "Audio file " + three + " has 3 channels; only mono and stereo files are supported"},
        {"no frames", AudioReadError{AudioReadError::NoAudio{empty}},
         "Audio file " + empty + " contains no audio"},
        {"absent", AudioReadError{AudioReadError::Unreadable{absent, "No such file or directory"}},
         "Could not read audio file: " + absent + ": No such file or directory"},
        {"not audio", AudioReadError{AudioReadError::Unreadable{not_audio, "no container format recognised"}},
         "Could not read audio file: " + not_audio + ": no container format recognised"},
        // Read whole, these would import only their first link, seek inexactly or count no frames at all.
        {"chained Ogg",
         AudioReadError{AudioReadError::Unreadable{
             chained, "chained Ogg files (several streams one after another) are not supported"}},
         "Could not read audio file: " + chained +
             ": chained Ogg files (several streams one after another) are not supported"},
        {"GSM", AudioReadError{AudioReadError::Unreadable{gsm, "core (codec): unsupported audio codec"}},
         "Could not read audio file: " + gsm + ": core (codec): unsupported audio codec"},
        {"32-bit FLAC",
         AudioReadError{AudioReadError::Unreadable{flac32, "unsupported sample format: 32-bit FLAC"}},
         "Could not read audio file: " + flac32 + ": unsupported sample format: 32-bit FLAC"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The case keeps no path of its own, so the visitor pulls it out of whichever error
        // alternative is expected. This compiles only while each alternative has a path member of
        // the same type.
        auto probed = probe_audio_asset(std::visit([](const auto& e) { return e.path; }, c.error.value));
        ASSERT_FALSE(probed);
        // The structured error is compared before its text: the kind and the payload, such as the
        // channel count 3, are checked apart from the wording built from them.
        EXPECT_EQ(probed.error(), c.error);
        EXPECT_EQ(probed.error().message(), c.text);
    }
}

// A stream over the scripted decoder; the file is only opened, its bytes are not looked at.
FakeScript stream(std::optional<std::uint32_t> rate, format::ChannelLayout layout,
                  std::optional<std::uint64_t> declared, std::size_t frames)
{
    // The script has one track with id 1 and at most one packet for it. The declared length and
    // the decoded frames are separate arguments so that they can disagree: declared 12 with frames
    // 10 makes a stream that ends early.
    FakeScript script;
    format::Track track;
    track.id = 1;
    // No bit depth or sample format is declared here. A test that needs such facts overwrites the
    // track's facts after the call.
    track.audio = format::CodecParams{rate, layout, format::StreamFacts{"", std::nullopt, {}}};
    track.total_frames = declared;
    script.tracks.push_back(track);
    // With zero frames no packet is scripted at all, rather than an empty one. Otherwise the
    // packet holds one vector of zero samples per channel, and a layout without a channel count
    // falls back to one vector.
    if (frames > 0)
        script.events.push_back(format::testing::audio_packet<float>(
            1, 0, format::SampleFormat::f32,
            std::vector<std::vector<float>>(format::channel_count(layout).value_or(1),
                                            std::vector<float>(frames))));
    return script;
}

TEST(ProbeAudioAsset, RefusalsOfDeclaredFacts)
{
    // The path must name a file that can be opened. As mono.wav is good audio by the first test, a
    // refusal here comes from the script and not from the file.
    const std::string path = fixture("mono.wav");
    struct Case
    {
        const char* name;
        FakeScript script;
        AudioReadError error;
        std::string text;
    };
    // Declared and decoded lengths agree at 10, so the decode error is the only thing wrong with
    // this stream. The frames must be above zero, since the next line writes to the first event.
    FakeScript undecodable = stream(48000, format::DiscreteChannels{1}, 10, 10);
    undecodable.events[0].decode_error = format::DecoderError::io(format::IoErrorKind::other, "read failed");
    FakeScript unsupported = stream(48000, format::DiscreteChannels{1}, 10, 10);
    // The stream is otherwise valid, so the missing codec alone causes the refusal. The expected
    // text is the same one the real GSM file gives through the platform decoder.
    unsupported.has_codec = false;
    // A rate of 0 is refused just like an undeclared one, and a missing layout is reported as 0
    // channels. Ambisonic order 1 counts as (1 + 1) squared, which is 4 channels. The truncation
    // error lists the decoded frames first and the declared ones second, 10 of 12.
    const Case cases[] = {
        {"undeclared rate", stream(std::nullopt, format::DiscreteChannels{1}, 10, 10),
         AudioReadError{AudioReadError::NoSampleRate{path}},
         "Audio file " + path + " doesn't declare a sample rate"},
        {"zero rate", stream(0, format::DiscreteChannels{1}, 10, 10),
         AudioReadError{AudioReadError::NoSampleRate{path}},
         "Audio file " + path + " doesn't declare a sample rate"},
        {"no layout", stream(48000, std::monostate{}, 10, 10),
         AudioReadError{AudioReadError::UnsupportedChannels{path, 0}},
         "Audio file " + path + " has 0 channels; only mono and stereo files are supported"},
        {"ambisonic", stream(48000, format::AmbisonicChannels{1}, 10, 10),
         AudioReadError{AudioReadError::UnsupportedChannels{path, 4}},
         "Audio file " + path + " has 4 channels; only mono and stereo files are supported"},
        {"fewer frames than declared", stream(48000, format::DiscreteChannels{1}, 12, 10),
         AudioReadError{AudioReadError::Truncated{path, 10, 12}},
         "Audio file " + path + " ends after 10 of the 12 frames its header declares"},
        {"decoding fails", undecodable, AudioReadError{AudioReadError::Unreadable{path, "read failed"}},
         "Could not read audio file: " + path + ": read failed"},
        {"no decoder", unsupported,
         AudioReadError{AudioReadError::Unreadable{path, "core (codec): unsupported audio codec"}},
         "Could not read audio file: " + path + ": core (codec): unsupported audio codec"},
        {"nothing declared or decoded", stream(48000, format::DiscreteChannels{1}, std::nullopt, 0),
         AudioReadError{AudioReadError::NoAudio{path}}, "Audio file " + path + " contains no audio"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case gets its own backend, so nothing a former probe left in one can reach the
        // next.
        FakeBackend backend(c.script);
        auto probed = probe_audio_asset(path, backend);
        ASSERT_FALSE(probed);
        EXPECT_EQ(probed.error(), c.error);
        EXPECT_EQ(probed.error().message(), c.text);
    }
}

TEST(ProbeAudioAsset, KeepsTheDeclaredFactsOfTheScriptedStream)
{
    // The mask 0b11 has two positions set, which the probe reports as stereo. No length is
    // declared, so the expected duration of 7 can come only from counting the decoded frames.
    FakeScript script = stream(96000, format::PositionedChannels{0b11}, std::nullopt, 7);
    // The scripted packet still holds f32 samples, so expecting s24 below proves that the probe
    // reports the declared format and not the type the decoder delivers.
    script.tracks[0].audio->facts = format::StreamFacts{"flac", 24, format::SampleFormat::s24};
    FakeBackend backend(script);
    auto probed = probe_audio_asset(fixture("stereo.wav"), backend);
    ASSERT_TRUE(probed) << probed.error().message();
    // The hint comes from the extension of the path, even though the scripted stream calls itself
    // flac. The codec is then taken from the stream and not guessed from the hint.
    EXPECT_EQ(backend.last_hint(), std::optional<std::string>("wav"));
    EXPECT_EQ(probed->codec, std::optional<std::string>("flac"));
    EXPECT_EQ(probed->sample_format, std::optional<asset::SampleFormat>(asset::SampleFormat::s24));
    EXPECT_EQ(probed->bits_per_sample, std::optional<std::uint32_t>(24));
    EXPECT_EQ(probed->sample_rate, 96000u);
    EXPECT_EQ(probed->channel_layout, data_type::ChannelLayout::stereo);
    EXPECT_EQ(probed->duration_frames, 7u);

    // No codec name, sample format or bit depth declared: each stays absent.
    FakeBackend bare(stream(48000, format::DiscreteChannels{1}, 7, 7));
    probed = probe_audio_asset(fixture("stereo.wav"), bare);
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->codec, std::nullopt);
    EXPECT_EQ(probed->sample_format, std::nullopt);
    EXPECT_EQ(probed->bits_per_sample, std::nullopt);
}

TEST(FileLenOf, GivesTheLengthOrTheSystemError)
{
    auto length = file_len_of(fixture("mono.wav"));
    ASSERT_TRUE(length);
    // The fixture has 120 mono frames of 2 bytes each, so 240 bytes of samples after a 44-byte WAV
    // header give 284.
    EXPECT_EQ(*length, 284u);
    auto missing = file_len_of(fixture("absent.wav"));
    ASSERT_FALSE(missing);
    // The error keeps both the kind and the system's text; the probe shows the same text for this
    // file in its Unreadable error.
    EXPECT_EQ(missing.error(), (asset::IoError{format::IoErrorKind::not_found, "No such file or directory"}));
}

} // namespace document_asset_scans_audio_probe_test
} // namespace corvane::document::asset_scans
