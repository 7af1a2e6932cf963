// The contents load: whole assets at the run rate, streamed prefixes, the shape and content checks, what a
// later load keeps and drops, the load threads, and paths that would leave the project folder.

#include "corvane/src/run/contents.h"

#include "base/src/log.h"
#include "corvane/src/run/rate_conversion.h"
#include "corvane/tests/run/contents_support.h"
#include "wobrix/tests/io/format/fake_decoder.h"

#include <gtest/gtest.h>

#include <mutex>

namespace corvane_test
{
namespace run_contents_test
{

using corvane::run::AssetLoadError;
using corvane::run::Contents;
using corvane::run::LoadedContents;
using tarnel::ops::AssetUse;
using tarnel::ops::InMemoryLoad;
using tarnel::ops::StreamLoad;
namespace format = wobrix::io::format;
namespace pool = wobrix::io::stream::pool;

// Runs the contents load against small generated projects and checks buffers, failures and file
// opens. Project writes an asset's WAV bytes to the in-memory file system and a matching registry
// entry, then load wraps the given operators in a module and passes it on with both. Tests make
// the file and its record disagree, or load repeatedly through one Contents, whose kept entries
// show up as opens that do not happen. Results are keyed by asset use, so the same asset whole and
// streamed gives two entries. Tests that expect success check failure_text before reading a
// buffer.
constexpr std::uint32_t run_rate = 48000;

AssetUse use_of(std::uint8_t n, tarnel::ops::LoadMode mode = InMemoryLoad{})
{
    return tarnel::ops::asset_use(asset_operator(n, mode));
}

// A project of assets on a counting file system.
struct Project
{
    Project() : files(std::make_shared<MemoryFileSystem>()) {}

    // Asset `n`: `audio` at `rate` in "n.wav", recorded as it is unless told otherwise.
    void add(std::uint8_t n, const Planar& audio, std::uint32_t rate, bool stated_length = true,
             std::optional<std::uint64_t> recorded_frames = std::nullopt,
             std::optional<std::size_t> recorded_channels = std::nullopt)
    {
        std::string name = std::to_string(n) + ".wav";
        std::vector<std::byte> bytes = wav_file(audio, rate, stated_length);
        // The entry is built from the bytes before they are moved into the file system below. The
        // two optional values change the record alone, which is how a test gets a file that
        // disagrees with its registry entry. The audio needs at least one channel, since its first
        // one supplies the frame count.
        registry.insert(asset_id(n), asset_entry(name, bytes, rate, recorded_channels.value_or(audio.size()),
                                                 recorded_frames.value_or(audio[0].size())));
        files->add("assets/" + name, std::move(bytes));
    }

    LoadedContents load(Contents& contents, const std::vector<tarnel::ops::AudioOperator>& operators,
                        std::uint32_t rate = run_rate)
    {
        // The same file system pointer goes in on each call, so repeated loads count as loads of
        // one project folder. Passing a different pointer makes Contents drop its entries, as the
        // last step of WhatALaterLoadKeepsAndDrops shows.
        return contents.load(module_of(operators), files, registry, rate);
    }

    std::shared_ptr<MemoryFileSystem> files;
    corvane::document::asset::AssetRegistry registry;
};

// One line per failure, in the order the load reports them, and an empty string when there are
// none. Comparing with "" therefore prints the reasons when a load unexpectedly fails.
std::string failure_text(const LoadedContents& loaded)
{
    std::string out;
    for (const auto& [use, error] : loaded.failures)
        out += tarnel::ops::debug_text(use) + " " + corvane::run::debug_text(error) + "\n";
    return out;
}

// The reference points into a buffer reached through `loaded`, so keep that object in a named
// variable for as long as the samples are read.
const wobrix::core::AudioBuffer& buffer_of(const LoadedContents& loaded, const AssetUse& use)
{
    const corvane::run::AssetBuffer& buffer = loaded.assets.at(use);
    EXPECT_NE(buffer, nullptr) << failure_text(loaded);
    return *buffer;
}

TEST(ContentsLoad, AnAssetAtTheRunRateComesBackUnconverted)
{
    Project project;
    Planar audio = test_signal(2, 3000, 1);
    project.add(1, audio, run_rate);
    Contents contents(1);
    LoadedContents loaded = project.load(contents, {asset_operator(1)});
    ASSERT_EQ(failure_text(loaded), "");
    const wobrix::core::AudioBuffer& buffer = buffer_of(loaded, use_of(1));
    // Must stop the test on a mismatch: the comparison below reads as many buffer samples as the
    // source audio has.
    ASSERT_EQ(buffer.frames(), 3000u);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_TRUE(std::equal(audio[c].begin(), audio[c].end(), buffer.channel(c).begin()));
    EXPECT_TRUE(contents.conversions()->at(run_rate)->is_identity());
}

// 22050 frames at 22050 Hz last one second, and 22050 * 48000 / 22050 is 48000 frames at the run
// rate.
TEST(ContentsLoad, ASecondAt22050BecomesTheFramesOfASecondAt48000)
{
    Project project;
    project.add(1, test_signal(1, 22050, 2), 22050);
    Contents contents(1);
    LoadedContents loaded = project.load(contents, {asset_operator(1)});
    ASSERT_EQ(failure_text(loaded), "");
    EXPECT_EQ(buffer_of(loaded, use_of(1)).frames(), 48000u);
}

TEST(ContentsLoad, ShapeMismatches)
{
    using Mismatch = pool::AssetShapeMismatch;
    struct Case
    {
        const char* name;
        std::size_t frames;   // in the file
        bool stated_length;   // in its header
        std::size_t channels; // in the file
        std::size_t recorded_channels;
        Mismatch want;
    };
    // The registry records 1000 frames in every case, and each expected pair is what the file
    // holds, then what was recorded. In the unstated cases the header gives no frame count, so
    // 1001 or 999 can come only from reading the audio itself.
    const Case cases[] = {
        {"one frame longer, stated", 1001, true, 1, 1, {Mismatch::Length{1001, 1000}}},
        {"one frame shorter, stated", 999, true, 1, 1, {Mismatch::Length{999, 1000}}},
        {"one frame longer, unstated", 1001, false, 1, 1, {Mismatch::Length{1001, 1000}}},
        {"one frame shorter, unstated", 999, false, 1, 1, {Mismatch::Length{999, 1000}}},
        {"stereo recorded mono", 1000, true, 2, 1, {Mismatch::Channels{2, pool::AssetChannels::mono}}},
        {"mono recorded stereo", 1000, true, 1, 2, {Mismatch::Channels{1, pool::AssetChannels::stereo}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Project project;
        project.add(1, test_signal(c.channels, c.frames, 3), run_rate, c.stated_length, 1000,
                    c.recorded_channels);
        Contents contents(1);
        LoadedContents loaded = project.load(contents, {asset_operator(1)});
        ASSERT_EQ(loaded.failures.size(), 1u);
        EXPECT_EQ(loaded.failures[0].second, (AssetLoadError{AssetLoadError::Mismatch{c.want}}));
        // A failed use keeps its key in the map with a null buffer, so a reader must check for
        // null and not just for presence.
        EXPECT_EQ(loaded.assets.at(use_of(1)), nullptr);
    }
}

TEST(ContentsLoad, AHeaderWithoutARateIsASampleRateMismatch)
{
    format::testing::FakeScript script;
    format::Track track;
    track.id = 1;
    // The track has one channel but no sample rate. The scripted backend replaces the real
    // decoder, so this is what the load sees whatever the WAV bytes in the project say.
    track.audio = format::CodecParams{std::nullopt, format::DiscreteChannels{1}, {}};
    script.tracks.push_back(track);
    format::testing::FakeBackend backend(script);
    Project project;
    project.add(1, test_signal(1, 100, 4), 44100);
    Contents contents(1, corvane::run::system_thread_starter(), backend);
    LoadedContents loaded = project.load(contents, {asset_operator(1)});
    ASSERT_EQ(loaded.failures.size(), 1u);
    // The missing rate is reported as an empty optional beside the recorded 44100. It is not
    // replaced by the recorded value or by the run rate.
    const AssetLoadError want{
        AssetLoadError::Mismatch{{pool::AssetShapeMismatch::SampleRate{std::nullopt, 44100}}}};
    EXPECT_EQ(loaded.failures[0].second, want);
}

TEST(ContentsLoad, AnEditedFileFailsInMemoryAndStillStreams)
{
    Project project;
    Planar audio = test_signal(1, 2000, 5);
    project.add(1, audio, run_rate);
    // Changes one sample after the registry entry was made. Length, channels and rate still match,
    // so only a check of the content can notice the edit.
    audio[0][7] += 0.25f;
    project.files->add("assets/1.wav", wav_file(audio, run_rate));
    Contents contents(1);
    LoadedContents loaded =
        project.load(contents, {asset_operator(1), asset_operator(1, StreamLoad{10, 0, 0})});
    EXPECT_EQ(failure_text(loaded), tarnel::ops::debug_text(use_of(1)) + " Changed\n");
    // Ten milliseconds at 48000 are 480 frames, so the edited frame 7 lies inside the prefix.
    // Finding the new value there shows that the streamed use reads the edited file without
    // checking its content, while the whole use of the same asset fails.
    EXPECT_EQ(buffer_of(loaded, use_of(1, StreamLoad{10, 0, 0})).channel(0)[7], audio[0][7]);
}

TEST(ContentsLoad, StreamedPrefixes)
{
    struct Case
    {
        const char* name;
        std::uint32_t asset_rate;
        std::size_t frames;
        StreamLoad mode;
        std::uint64_t want_start; // run-rate frame of the prefix's frame 0
        std::uint64_t want_frames;
    };
    // In the other cases 100 ms is 4800 frames, starting at frame 1000. With 30000 frames in the
    // file all 4800 fit; with 3000 only 3000 - 1000 = 2000 are left. No prefetch still gives a
    // buffer, one of zero frames, and not a null one.
    const Case cases[] = {
        // One second of head at 44100: head length 48000, body 48000, head start 0; 500 ms is 24000 frames.
        {"one second of head", 44100, 66150, StreamLoad{500, 0, 44100}, 0, 24000},
        {"head start from a seek", run_rate, 30000, StreamLoad{100, 1000, 1500}, 1000, 4800},
        {"prefix cut at the end", run_rate, 3000, StreamLoad{100, 1000, 1500}, 1000, 2000},
        {"no prefetch", run_rate, 3000, StreamLoad{0, 1000, 1500}, 1000, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Project project;
        Planar audio = test_signal(1, c.frames, 6);
        project.add(1, audio, c.asset_rate);
        Contents contents(1);
        LoadedContents loaded = project.load(contents, {asset_operator(1), asset_operator(1, c.mode)});
        ASSERT_EQ(failure_text(loaded), "");
        const wobrix::core::AudioBuffer& whole = buffer_of(loaded, use_of(1));
        const wobrix::core::AudioBuffer& prefix = buffer_of(loaded, use_of(1, c.mode));
        // Stops the test before the loop if the length is wrong, because the loop indexes the
        // whole asset at want_start + k. In the cut case the last index is 1000 + 1999 = 2999, the
        // final frame.
        ASSERT_EQ(prefix.frames(), c.want_frames);
        // The prefix is the whole asset's frames from the head start, the conversion being the same.
        for (std::size_t k = 0; k < prefix.frames(); ++k)
            ASSERT_EQ(prefix.channel(0)[k], whole.channel(0)[c.want_start + k]) << "frame " << k;
    }
}

TEST(ContentsLoad, AStreamedFileShorterThanRecordedFailsItsSeekOrPrefix)
{
    struct Case
    {
        const char* name;
        StreamLoad mode;
    };
    // The file ends at frame 2000 although 3000 are recorded. The first case seeks to 2500, beyond
    // that end. The second starts at 1000 and wants 4800 frames, which the record would cut to
    // 2000, but the file runs out after 1000.
    for (const Case& c : {Case{"seek past the end", StreamLoad{10, 2500, 2500}},
                          Case{"prefix past the end", StreamLoad{100, 1000, 1000}}})
    {
        SCOPED_TRACE(c.name);
        Project project;
        // The header leaves out the length, so the shortfall comes to light only when the seek or
        // the read runs into the end of the file.
        project.add(1, test_signal(1, 2000, 7), run_rate, false, 3000);
        Contents contents(1);
        LoadedContents loaded = project.load(contents, {asset_operator(1, c.mode)});
        ASSERT_EQ(loaded.failures.size(), 1u);
        const AssetLoadError want{AssetLoadError::Mismatch{{pool::AssetShapeMismatch::Length{2000, 3000}}}};
        EXPECT_EQ(loaded.failures[0].second, want);
    }
}

// The registry's length is all a header without a frame count leaves to go by; one the run rate cannot hold
// fails the use instead of stopping the load.
TEST(ContentsLoad, ARecordedLengthTheRunRateCannotHoldFailsItsStream)
{
    Project project;
    // 2^63 frames fit in 64 bits as recorded, but converting from 22050 to 48000 multiplies them
    // by about 2.18, giving roughly 2.0e19, more than the 1.8e19 that 64 bits can hold. At an
    // equal rate the count would not grow, so the low asset rate matters here.
    project.add(1, test_signal(1, 2000, 7), 22050, false, std::uint64_t{1} << 63);
    Contents contents(1);
    LoadedContents loaded = project.load(contents, {asset_operator(1, StreamLoad{10, 0, 0})});
    ASSERT_EQ(loaded.failures.size(), 1u);
    const auto* undecodable = std::get_if<AssetLoadError::Undecodable>(&loaded.failures[0].second.value);
    ASSERT_NE(undecodable, nullptr) << failure_text(loaded);
    EXPECT_EQ(undecodable->error.message, "the asset is too long to convert to the engine's rate");
}

// A recorded rate the engine cannot convert fails that asset's uses, whole and streamed, before its file is
// opened; merely holding it in the registry, unused, changes nothing for the other assets.
TEST(ContentsLoad, ARecordedRateTheEngineCannotConvertFailsItsUses)
{
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        const char* want;
    };
    const Case cases[] = {
        {"no rate", 0, "the asset records no sample rate"},
        // Prime, so its table needs 48000 phases of over a thousand taps.
        {"a rate too far from the engine's", 1'000'003,
         "the asset's sample rate is too far from the engine's rate to convert"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Project project;
        project.add(1, test_signal(1, 100, 7), 44100);
        project.add(2, test_signal(1, 100, 7), c.rate);
        Contents contents(1);
        // Asset 2 is in the registry but no operator uses it. The load must succeed and must leave
        // the unusable rate out of the conversion table.
        LoadedContents unused = project.load(contents, {asset_operator(1)});
        EXPECT_EQ(failure_text(unused), "");
        // 100 * 48000 / 44100 is about 108.8, which comes out as 109 frames.
        EXPECT_EQ(buffer_of(unused, use_of(1)).frames(), 109u);
        EXPECT_FALSE(contents.conversions()->contains(c.rate));

        // Taken after the first load, which already holds asset 1 whole. The second load can reuse
        // that entry, so any further open would have to come from asset 2.
        const int opens = project.files->opens();
        const StreamLoad window{10, 0, 0};
        LoadedContents loaded =
            project.load(contents, {asset_operator(1), asset_operator(2), asset_operator(2, window)});
        const AssetLoadError want{AssetLoadError::Undecodable{base::Error{c.want}}};
        ASSERT_EQ(loaded.failures.size(), 2u) << failure_text(loaded);
        // The whole use is reported before the streamed one, and both carry the same error because
        // the recorded rate is at fault and not the way the asset is used.
        EXPECT_EQ(loaded.failures[0], std::pair(use_of(2), want));
        EXPECT_EQ(loaded.failures[1], std::pair(use_of(2, window), want));
        EXPECT_EQ(loaded.assets.at(use_of(2)), nullptr);
        EXPECT_EQ(loaded.assets.at(use_of(2, window)), nullptr);
        EXPECT_NE(loaded.assets.at(use_of(1)), nullptr);
        EXPECT_EQ(project.files->opens(), opens) << "nothing opened for the failing asset";
        // The pool's streams of it find no conversion and fail there.
        ASSERT_TRUE(loaded.resolver.has_value());
        EXPECT_EQ(loaded.resolver->find_conversion(c.rate), nullptr);
    }
}

TEST(ContentsLoad, OpenFailuresAndNoFileSystem)
{
    Project project;
    project.add(1, test_signal(1, 10, 8), run_rate);
    project.add(2, test_signal(1, 10, 8), run_rate);
    project.files->fail("assets/1.wav", format::IoErrorKind::not_found);
    project.files->fail("assets/2.wav", format::IoErrorKind::permission_denied);
    Contents contents(2);
    // The operators are given as 2 then 1, and two threads may share the work, yet the failures
    // must come out as 1 then 2. The report therefore depends neither on module order nor on which
    // thread finishes first.
    LoadedContents loaded = project.load(contents, {asset_operator(2), asset_operator(1)});
    ASSERT_EQ(loaded.failures.size(), 2u);
    EXPECT_EQ(loaded.failures[0].first, use_of(1)) << "failures in use order";
    const auto* missing = std::get_if<AssetLoadError::Unopenable>(&loaded.failures[0].second.value);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->error.kind, format::IoErrorKind::not_found);
    EXPECT_EQ(missing->error.message, "fake failure opening assets/1.wav");

    Contents without(2);
    // With no file system each use fails by itself and there is no resolver. When a file system
    // exists but its files cannot be opened, as in the load above, the resolver is still made.
    LoadedContents none = without.load(module_of({asset_operator(1)}), nullptr, project.registry, run_rate);
    EXPECT_EQ(failure_text(none), tarnel::ops::debug_text(use_of(1)) + " NoFileSystem\n");
    EXPECT_FALSE(none.resolver.has_value());
    EXPECT_TRUE(loaded.resolver.has_value());
}

TEST(ContentsLoad, WhatALaterLoadKeepsAndDrops)
{
    Project project;
    project.add(1, test_signal(1, 500, 9), 44100);
    project.add(2, test_signal(2, 500, 10), run_rate);
    const StreamLoad window{10, 0, 0};
    Contents contents(1);
    auto load = [&](std::vector<tarnel::ops::AudioOperator> operators, std::uint32_t rate = run_rate)
    {
        LoadedContents loaded = project.load(contents, operators, rate);
        EXPECT_EQ(failure_text(loaded), "");
        return loaded;
    };
    // The steps below share one Contents and a running count of opens, so they depend on their
    // order: each expected count is the previous one plus the entries that this step has to load.
    load({asset_operator(1), asset_operator(2, window)});
    EXPECT_EQ(project.files->opens(), 2);
    // Held across the later loads, so that the conversions of the repeat load and of the 96000
    // load can be compared with these.
    const auto conversions = contents.conversions();

    load({asset_operator(1), asset_operator(2, window)});
    EXPECT_EQ(project.files->opens(), 2) << "a repeat load opens nothing";
    EXPECT_EQ(contents.conversions()->at(44100), conversions->at(44100)) << "conversions are shared";

    // A build without the streamed use drops its prefix; the whole asset stays though unused.
    LoadedContents none = load({});
    EXPECT_TRUE(none.assets.empty());
    EXPECT_EQ(contents.loaded().size(), 1u);
    EXPECT_TRUE(contents.loaded().contains(use_of(1)));
    ASSERT_TRUE(none.resolver.has_value());
    // The resolver lists both registered assets although this build has no operators, so it
    // follows the registry and not the uses.
    EXPECT_EQ(none.resolver->assets->size(), 2u);
    EXPECT_EQ(none.resolver->assets->at(asset_id(1)).path, "assets/1.wav");

    // One asset used whole and streamed is loaded twice.
    load({asset_operator(2), asset_operator(2, window)});
    // Two opens on top of the earlier two: the prefix was dropped by the empty build, and asset 2
    // had not been loaded whole before.
    EXPECT_EQ(project.files->opens(), 4);

    // A re-import with new content drops its entries.
    auto entry = *project.registry.get(asset_id(2));
    // Seed 11 in place of 10 changes only the samples. Path, rate, channels and length stay the
    // same, so an entry matched on those alone would wrongly be reused.
    Planar other = test_signal(2, 500, 11);
    project.registry.remove(asset_id(2));
    project.add(2, other, run_rate);
    load({asset_operator(1), asset_operator(2)});
    // One more open, for asset 2. Asset 1 is still held from the first load, even though the build
    // just before did not use it.
    EXPECT_EQ(project.files->opens(), 5);

    // Another rate drops everything and designs every conversion anew.
    LoadedContents faster = load({asset_operator(1), asset_operator(2)}, 96000);
    // Both assets are opened again, 5 + 2, since the kept buffers hold samples at the old rate.
    // The 500 frames of asset 2 at 48000 become 1000 at 96000.
    EXPECT_EQ(project.files->opens(), 7);
    EXPECT_NE(contents.conversions()->at(44100), conversions->at(44100));
    EXPECT_EQ(buffer_of(faster, use_of(2)).frames(), 1000u);

    // Another file system drops every entry but keeps the conversions of an unchanged rate.
    const auto kept = contents.conversions()->at(44100);
    // The copy has equal files but its own address and a count starting at zero. Equal contents
    // are not enough to keep an entry, because it belongs to the file system it was loaded from.
    auto moved = std::make_shared<MemoryFileSystem>(*project.files);
    LoadedContents elsewhere = contents.load(module_of({asset_operator(1)}), moved, project.registry, 96000);
    EXPECT_EQ(failure_text(elsewhere), "");
    EXPECT_EQ(moved->opens(), 1) << "the entry was loaded again from the other folder";
    EXPECT_EQ(contents.conversions()->at(44100), kept);
    EXPECT_FALSE(contents.loaded().contains(use_of(2)));
}

// Records what the threads of one load do: how many starts it asked for and which it refused.
struct StartLog
{
    // Guards `asked` while the starter runs. `refuse` is set before the load begins, and the test
    // reads the count after the load has returned.
    std::mutex lock;
    int asked = 0;
    bool refuse = false;
};

// Collects warnings as "target: message". It accepts every level and filters in write, under a
// lock because load threads may log at the same time.
class WarningSink final : public base::log::Sink
{
public:
    bool enabled(base::log::Level, std::string_view) const override { return true; }
    void write(const base::log::Record& record) override
    {
        std::lock_guard guard(lock);
        if (record.level == base::log::Level::warn)
            lines.push_back(std::string(record.target) + ": " + std::string(record.message));
    }
    std::mutex lock;
    std::vector<std::string> lines;
};

TEST(ContentsLoad, ThreadsForWorkAndLimit)
{
    struct Case
    {
        std::size_t uses;
        std::uint64_t limit;
        bool refuse;
        int want_asked;
    };
    // The number of starts asked for is the smaller of uses and limit, less one, because the
    // calling thread also loads. So 5 uses with limit 7 ask for 4, and 5 with limit 2 ask for 1.
    // In the last case all 4 starts are still attempted after the first refusal, and the calling
    // thread is left to load the five assets alone.
    const Case cases[] = {
        {5, 7, false, 4}, {1, 7, false, 0}, {5, 2, false, 1}, {3, 1, false, 0}, {5, 7, true, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.uses) + " uses, limit " + std::to_string(c.limit) +
                     (c.refuse ? ", refused" : ""));
        Project project;
        std::vector<tarnel::ops::AudioOperator> operators;
        for (std::size_t i = 0; i < c.uses; ++i)
        {
            // Ids start at 1 and differ, so although the audio is the same each time, every asset
            // is a use of its own and counts as one piece of work.
            project.add(static_cast<std::uint8_t>(i + 1), test_signal(1, 100, 12), run_rate);
            operators.push_back(asset_operator(static_cast<std::uint8_t>(i + 1)));
        }
        auto log = std::make_shared<StartLog>();
        log->refuse = c.refuse;
        // The starter shares ownership of the log, so the log lives as long as any copy of the
        // starter that Contents keeps. The count goes up before the refusal, which makes refused
        // starts count as asked.
        corvane::run::ThreadStarter starter = [log](std::function<void()> body) -> base::Result<std::jthread>
        {
            std::lock_guard guard(log->lock);
            ++log->asked;
            if (log->refuse)
                return base::fail_message("Resource temporarily unavailable");
            return std::jthread(std::move(body));
        };
        WarningSink sink;
        base::log::set_sink(&sink);
        Contents contents(c.limit, starter);
        LoadedContents loaded = project.load(contents, operators);
        // The sink is a local object registered globally, so it must be taken out before it goes
        // out of scope. Doing it here also means nothing more is logged to it while its lines are
        // compared below.
        base::log::set_sink(nullptr);
        EXPECT_EQ(failure_text(loaded), "");
        EXPECT_EQ(contents.loaded().size(), c.uses);
        EXPECT_EQ(log->asked, c.want_asked);
        std::vector<std::string> want;
        // One identical warning is expected for each refused start, four in that case. Otherwise
        // the list stays empty, so an unexpected warning fails the test too.
        if (c.refuse)
            want.assign(c.want_asked,
                        "corvane::run::contents: Failed to start an audio load thread: Resource temporarily "
                        "unavailable");
        EXPECT_EQ(sink.lines, want);
    }
}

TEST(AssetFilePath, RefusesPathsThatLeaveTheProjectFolder)
{
    EXPECT_EQ(corvane::run::asset_file_path("drums/kick.wav").value(), "assets/drums/kick.wav");
    // "a/../../b.wav" goes down one folder and up two, so it ends outside although it starts
    // inside. "a/.." only returns to where it began and is refused as well. The backslash and
    // drive forms must be refused on every platform, not just where they count as absolute paths.
    for (const char* text :
         {"../secret.wav", "a/../../b.wav", "/etc/passwd", "\\\\server\\x.wav", "C:\\x.wav", "a/.."})
    {
        SCOPED_TRACE(text);
        auto path = corvane::run::asset_file_path(text);
        ASSERT_FALSE(path.ok());
        EXPECT_EQ(path.error().kind, format::IoErrorKind::invalid_input);
        EXPECT_EQ(path.error().message, "the asset's bundle path leaves the project folder");
    }
}

TEST(ConvertBuffer, RefusesABufferBeyondMemoryBeforeAllocating)
{
    // Two times 2^62 is 2^63 samples, and at four bytes each that makes 2^65 bytes, more than a
    // 64-bit size can express. A plain multiplication would wrap to a small number, so the size
    // has to be checked before it reaches the allocator.
    auto buffer = corvane::run::try_zeroed_buffer(2, std::uint64_t{1} << 62);
    ASSERT_FALSE(buffer.ok());
    EXPECT_EQ(buffer.error().message, "memory allocation failed");
}

} // namespace run_contents_test
} // namespace corvane_test
