// Asset scans through a scripted file opener and the reader's scripted decoder: each failure with its whole
// text, the shape checks in order, hash records and the change answers of stored outcomes.

#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/tests/document/test_ids.h"
#include "wobrix/tests/io/format/fake_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace corvane::document::asset_scans
{
namespace document_asset_scans_asset_scans_test
{

namespace format = wobrix::io::format;
namespace pool = wobrix::io::stream::pool;
using corvane_test::id_of;
using format::testing::FakeBackend;
using format::testing::FakeScript;

// Paths either open as a few bytes or fail with the scripted error; anything else is not found.
class FakeFiles final : public ProjectFiles
{
public:
    // A scripted failure wins over presence, so a test can make a present file unopenable without
    // removing it from the set.
    base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
    open(const std::string& path) const override
    {
        // The path is logged before the outcome is decided, so failed attempts are logged too.
        opened.push_back(path);
        auto failure = failures.find(path);
        if (failure != failures.end())
            return base::fail(failure->second);
        if (!present.contains(path))
            return base::fail(
                format::DecoderError::io(format::IoErrorKind::not_found, "No such file or directory"));
        // The content is a filler of 16 zero bytes. What the stream looks like comes from the
        // FakeScript given to the backend.
        return std::unique_ptr<format::ByteSource>(
            new format::testing::MemorySource(std::vector<std::byte>(16, std::byte{0})));
    }

    // Both containers are keyed by the path as the scan asks for it, with the assets/ prefix that
    // the registry entries do not have.
    std::set<std::string> present;
    std::map<std::string, format::DecoderError> failures;
    // Mutable because open() is const in the interface and still has to log.
    mutable std::vector<std::string> opened;
};

const AssetId asset_a = id_of<AssetId>(0xa1);
const AssetId asset_b = id_of<AssetId>(0xb2);

// Fills all 32 bytes with one value, so hashes made from different bytes always differ.
asset::ContentHash hash_of(std::uint8_t byte)
{
    std::array<std::uint8_t, 32> bytes;
    bytes.fill(byte);
    return asset::ContentHash(bytes);
}

// The imported hash is that of 0x11. Throughout these tests a recorded hash of 0x11 therefore
// means an unchanged file, and another value a changed one.
asset::AssetEntry entry(const std::string& path, std::uint32_t rate, data_type::ChannelLayout layout,
                        std::uint64_t frames)
{
    asset::AudioAssetMeta meta;
    meta.container = "wav";
    meta.sample_rate = rate;
    meta.channel_layout = layout;
    meta.duration_frames = frames;
    return asset::AssetEntry{*asset::BundlePath::from_text(path), "take.wav", {}, hash_of(0x11), 100, meta};
}

// A stream as the fake decoder declares it.
FakeScript stream(std::optional<std::uint32_t> rate, format::ChannelLayout layout,
                  std::optional<std::uint64_t> frames)
{
    // The script holds one track, and the cases below edit it as tracks[0]. Empty rate or frames
    // stand for a stream that does not declare them.
    FakeScript script;
    format::Track track;
    track.id = 1;
    track.audio = format::CodecParams{rate, std::move(layout), format::StreamFacts{"pcm_s16le", 16, {}}};
    track.total_frames = frames;
    script.tracks.push_back(track);
    return script;
}

// Two position bits are set, so the layout has two channels and matches an entry declared as
// stereo.
const format::ChannelLayout stereo_layout = format::PositionedChannels{0b11};

// A case starts from a file that scans as healthy, and arrange breaks it. An expected value of
// nullopt means the scan must stay healthy, and text is then not compared.
struct ScanCase
{
    const char* name;
    std::function<void(FakeFiles&, FakeScript&)> arrange;
    std::optional<AssetScanFailure> expected;
    std::string text;
};

AssetScanFailure mismatch(AssetShapeMismatch m)
{
    return AssetScanFailure{AssetScanFailure::ShapeMismatch{std::move(m)}};
}

// The rows follow the scan from opening through decoding to the shape checks, which compare the
// rate, then the channels, then the length with the registered entry. A stream without a rate or a
// layout is a mismatch, but one without a length passes.
TEST(AssetScanFile, GivesEachFailureWithItsText)
{
    using M = AssetShapeMismatch;
    // The entry is registered as drums/Take.WAV, and the scan adds the assets/ prefix.
    const std::string file = "assets/drums/Take.WAV";
    const std::vector<ScanCase> cases = {
        {"healthy", [](FakeFiles&, FakeScript&) {}, std::nullopt, ""},
        {"missing", [&](FakeFiles& f, FakeScript&) { f.present.erase(file); },
         AssetScanFailure{AssetScanFailure::Missing{}}, "The file is missing"},
        {"unopenable",
         [&](FakeFiles& f, FakeScript&)
         {
             f.failures.emplace(
                 file, format::DecoderError::io(format::IoErrorKind::permission_denied, "Permission denied"));
         },
         AssetScanFailure{AssetScanFailure::Unopenable{
             asset::IoError{format::IoErrorKind::permission_denied, "Permission denied"}}},
         "The file can't be opened: Permission denied"},
        {"undecodable", [](FakeFiles&, FakeScript& s) { s.has_codec = false; },
         AssetScanFailure{AssetScanFailure::Undecodable{
             format::DecoderError::unsupported("core (codec): unsupported audio codec")}},
         "The file can't be read as audio: core (codec): unsupported audio codec"},
        {"other rate", [](FakeFiles&, FakeScript& s) { s.tracks[0].audio->sample_rate = 44100; },
         mismatch(M{M::SampleRate{44100, 48000}}),
         "The file doesn't match its import: it is 44100 Hz, not 48000 Hz"},
        {"no rate", [](FakeFiles&, FakeScript& s) { s.tracks[0].audio->sample_rate.reset(); },
         mismatch(M{M::SampleRate{std::nullopt, 48000}}),
         "The file doesn't match its import: it has no sample rate, but 48000 Hz was declared"},
        {"six channels",
         [](FakeFiles&, FakeScript& s)
         { s.tracks[0].audio->channel_layout = format::PositionedChannels{0x3f}; },
         mismatch(M{M::Channels{6, pool::AssetChannels::stereo}}),
         "The file doesn't match its import: it is 6 channels, not stereo"},
        {"mono",
         [](FakeFiles&, FakeScript& s) { s.tracks[0].audio->channel_layout = format::DiscreteChannels{1}; },
         mismatch(M{M::Channels{1, pool::AssetChannels::stereo}}),
         "The file doesn't match its import: it is mono, not stereo"},
        {"no layout", [](FakeFiles&, FakeScript& s) { s.tracks[0].audio->channel_layout = std::monostate{}; },
         mismatch(M{M::Channels{0, pool::AssetChannels::stereo}}),
         "The file doesn't match its import: it is 0 channels, not stereo"},
        {"length", [](FakeFiles&, FakeScript& s) { s.tracks[0].total_frames = 999; },
         mismatch(M{M::Length{999, 1000}}),
         "The file doesn't match its import: it is 999 frames long, not 1000"},
        {"rate before channels and length",
         [](FakeFiles&, FakeScript& s)
         {
             // All three properties are wrong here, yet only the rate is expected, so the scan
             // reports the first mismatch and not a list.
             s.tracks[0].audio->sample_rate = 96000;
             s.tracks[0].audio->channel_layout = format::DiscreteChannels{3};
             s.tracks[0].total_frames = 1;
         },
         mismatch(M{M::SampleRate{96000, 48000}}),
         "The file doesn't match its import: it is 96000 Hz, not 48000 Hz"},
        {"undeclared length passes", [](FakeFiles&, FakeScript& s) { s.tracks[0].total_frames.reset(); },
         std::nullopt, ""},
    };
    for (const ScanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        asset::AssetRegistry registry;
        registry.insert(asset_a, entry("drums/Take.WAV", 48000, data_type::ChannelLayout::stereo, 1000));
        FakeFiles files;
        files.present.insert(file);
        FakeScript script = stream(48000, stereo_layout, 1000);
        // This has to run before the backend is built, since the backend is constructed from the
        // script.
        c.arrange(files, script);
        FakeBackend backend(script);

        AssetScan scan = asset_scan_file(registry, asset_a, files, backend);

        // The comparison with a one-element list checks both the path and that the file was opened
        // exactly once, in the failing cases too.
        EXPECT_EQ(files.opened, std::vector<std::string>{file});
        EXPECT_EQ(scan.failure, c.expected);
        if (scan.failure)
        {
            EXPECT_EQ(scan.failure->message(), c.text);
        }
        // A file that could not be opened never reaches the decoder, so there is a hint to check
        // only after a probe. It is the extension in lower case, although the name ends in .WAV.
        if (backend.log().probes > 0)
        {
            EXPECT_EQ(backend.last_hint(), std::optional<std::string>("wav"));
        }
    }
}

TEST(AssetScanFile, ChangedHasItsText)
{
    EXPECT_EQ(AssetScanFailure{AssetScanFailure::Changed{}}.message(),
              "The file changed since it was imported or last reloaded");
}

// Comparing can only turn healthy into changed, when a hash is given and it differs from the
// registered 0x11. Other outcomes pass through untouched.
TEST(AssetScanCompare, OnlyAHealthyScanWithADifferentHashChanges)
{
    asset::AssetRegistry registry;
    registry.insert(asset_a, entry("a.wav", 48000, data_type::ChannelLayout::mono, 10));
    const AssetScan missing{AssetScanFailure{AssetScanFailure::Missing{}}};
    const AssetScan changed{AssetScanFailure{AssetScanFailure::Changed{}}};

    // With no hash there is nothing to compare, so the scan stays healthy.
    EXPECT_EQ(asset_scan_compare(AssetScan::healthy(), std::nullopt, registry, asset_a),
              AssetScan::healthy());
    EXPECT_EQ(asset_scan_compare(AssetScan::healthy(), hash_of(0x11), registry, asset_a),
              AssetScan::healthy());
    EXPECT_EQ(asset_scan_compare(AssetScan::healthy(), hash_of(0x22), registry, asset_a), changed);
    EXPECT_EQ(asset_scan_compare(missing, hash_of(0x22), registry, asset_a), missing);
    // A changed scan stays changed even when the hash matches. Turning it back to healthy is done
    // by AssetScans::record, not here.
    EXPECT_EQ(asset_scan_compare(changed, hash_of(0x11), registry, asset_a), changed);
}

// Both assets are registered, but only the file of asset_a is present, so the first full rescan
// gives one healthy and one missing outcome. The scans start empty, and tests that need outcomes
// call rescan_all first.
struct Fixture : ::testing::Test
{
    Fixture()
    {
        registry.insert(asset_a, entry("a.wav", 48000, data_type::ChannelLayout::stereo, 1000));
        registry.insert(asset_b, entry("b.wav", 48000, data_type::ChannelLayout::stereo, 1000));
        files.present = {"assets/a.wav"};
    }

    asset::AssetRegistry registry;
    FakeFiles files;
    // The declared stream matches both entries, so a file that opens passes the shape checks.
    FakeBackend backend{stream(48000, stereo_layout, 1000)};
    AssetScans scans;
};

const AssetScan healthy = AssetScan::healthy();
const AssetScan missing{AssetScanFailure{AssetScanFailure::Missing{}}};
const AssetScan changed{AssetScanFailure{AssetScanFailure::Changed{}}};

// A full rescan fills gaps and drops outcomes of assets no longer registered, but does not refresh
// outcomes it already has. Refreshing one takes rescan_one, whose answer tells whether the outcome
// changed.
TEST_F(Fixture, RescanAllScansNewEntriesDropsGoneOnesAndKeepsTheRest)
{
    scans.rescan_all(registry, files, backend);
    EXPECT_EQ(scans.scans().size(), 2u);
    EXPECT_EQ(*scans.scan(asset_a), healthy);
    EXPECT_EQ(*scans.scan(asset_b), missing);

    // Existing outcomes stay: the file appearing now is not seen until that asset is rescanned.
    files.present.insert("assets/b.wav");
    // Clearing the log makes the check after the next rescan prove that no file was opened again.
    files.opened.clear();
    scans.rescan_all(registry, files, backend);
    EXPECT_TRUE(files.opened.empty());
    EXPECT_EQ(*scans.scan(asset_b), missing);

    // Missing becomes healthy, which is a change. The same call below finds healthy after healthy
    // and answers false.
    EXPECT_TRUE(scans.rescan_one(registry, asset_b, files, backend));
    EXPECT_EQ(*scans.scan(asset_b), healthy);
    EXPECT_FALSE(scans.rescan_one(registry, asset_b, files, backend));

    // A removed asset loses its outcome but keeps its hash.
    EXPECT_FALSE(scans.record(registry, asset_b, hash_of(0x11)));
    registry.remove(asset_b);
    scans.rescan_all(registry, files, backend);
    // A dropped outcome reads as a null pointer, so code that dereferences scan() needs to know
    // that the asset has an outcome.
    EXPECT_EQ(scans.scan(asset_b), nullptr);
    ASSERT_NE(scans.hash(asset_b), nullptr);
    EXPECT_EQ(*scans.hash(asset_b), hash_of(0x11));
}

// A hash may arrive before the first scan. It is kept and applied when the scan comes, so the
// order of the two does not affect the outcome.
TEST_F(Fixture, ScansCompareWithTheLatestHash)
{
    EXPECT_FALSE(scans.record(registry, asset_a, hash_of(0x22))); // no outcome yet: only kept
    scans.rescan_all(registry, files, backend);
    // The file opens and its shape matches, so only the kept 0x22 against the registered 0x11
    // makes this changed.
    EXPECT_EQ(*scans.scan(asset_a), changed);

    // Rescanning a file whose latest hash differs still finds it changed.
    EXPECT_TRUE(scans.rescan_one(registry, asset_a, files, backend));
    EXPECT_EQ(*scans.scan(asset_a), changed);
}

// Recording a hash re-judges an existing healthy or changed outcome against the registered hash
// without opening the file. The steps share one store, so each answer depends on the record before
// it.
TEST_F(Fixture, HashRecordsFlipHealthyAndChangedAndLeaveOtherFailures)
{
    scans.rescan_all(registry, files, backend);

    // The hash equals the registered one, so healthy follows healthy and nothing changed.
    EXPECT_FALSE(scans.record(registry, asset_a, hash_of(0x11)));
    EXPECT_EQ(*scans.scan(asset_a), healthy);
    EXPECT_TRUE(scans.record(registry, asset_a, hash_of(0x22)));
    EXPECT_EQ(*scans.scan(asset_a), changed);
    // The outcome was changed already and stays so, yet the answer is true: only healthy after
    // healthy counts as no change.
    EXPECT_TRUE(scans.record(registry, asset_a, hash_of(0x33)));
    EXPECT_EQ(*scans.scan(asset_a), changed);
    // Going back to the imported hash makes the asset healthy again, with no rescan in between.
    EXPECT_TRUE(scans.record(registry, asset_a, hash_of(0x11)));
    EXPECT_EQ(*scans.scan(asset_a), healthy);
    EXPECT_EQ(*scans.hash(asset_a), hash_of(0x11));

    // A Missing outcome stays, and the hash is still the latest.
    EXPECT_FALSE(scans.record(registry, asset_b, hash_of(0x22)));
    EXPECT_EQ(*scans.scan(asset_b), missing);
    EXPECT_EQ(*scans.hash(asset_b), hash_of(0x22));
}

// An asset outside the registry has no imported hash to compare with, so record() only keeps the
// hash, and rescan_one() does nothing. Neither may reach the comparison that stops on an
// unregistered asset.
TEST_F(Fixture, HashesAndRescansOfAssetsGoneFromTheRegistryTouchNoOutcome)
{
    const AssetId unknown = id_of<AssetId>(0xee);
    scans.rescan_all(registry, files, backend);
    // The answer is false because no outcome came into being. The hash is stored all the same, as
    // the check on hash() shows.
    EXPECT_FALSE(scans.record(registry, unknown, hash_of(0x22)));
    EXPECT_EQ(scans.scan(unknown), nullptr);
    EXPECT_EQ(*scans.hash(unknown), hash_of(0x22));

    // Removed since the last full rescan: the outcome stays as it was until the next one.
    registry.remove(asset_a);
    EXPECT_FALSE(scans.record(registry, asset_a, hash_of(0x22)));
    // The 0x22 would have made a registered asset changed. The old outcome stands because the
    // asset is no longer registered.
    EXPECT_EQ(*scans.scan(asset_a), healthy);
    files.opened.clear();
    EXPECT_FALSE(scans.rescan_one(registry, asset_a, files, backend));
    // The registry is consulted before the file, so no open is attempted for a removed asset.
    EXPECT_TRUE(files.opened.empty());
    EXPECT_EQ(*scans.scan(asset_a), healthy);
}

// Runs five earlier states, one of them no outcome, against four new ones, which makes 20 pairs.
// Missing after missing counts as a change, so the answer does not simply compare old with new.
TEST(AssetScansStore, AnswersAChangeUnlessHealthyFollowsHealthy)
{
    const AssetScan unopenable{AssetScanFailure{AssetScanFailure::Unopenable{asset::IoError{}}}};
    const std::vector<std::optional<AssetScan>> olds = {std::nullopt, healthy, missing, changed, unopenable};
    const std::vector<AssetScan> news = {healthy, missing, changed, unopenable};
    for (const auto& old : olds)
        for (const AssetScan& next : news)
        {
            SCOPED_TRACE((old ? (old->failure ? old->failure->message() : "healthy") : "none") + " then " +
                         (next.failure ? next.failure->message() : "healthy"));
            // A fresh store for each pair keeps an outcome of the previous pair from acting as the
            // old one.
            AssetScans scans;
            if (old)
                scans.store(asset_a, *old);
            // An absent old outcome is not healthy, so a first healthy result is still a change.
            const bool both_healthy = old && old->is_healthy() && next.is_healthy();
            EXPECT_EQ(scans.store(asset_a, next), !both_healthy);
            // The new outcome is stored whatever the answer was.
            EXPECT_EQ(*scans.scan(asset_a), next);
        }
}

} // namespace document_asset_scans_asset_scans_test
} // namespace corvane::document::asset_scans
