// Tests of a stream lane against its worker, with the worker's passes run by hand: output bit-equal to a
// direct resample stream, head blocks, stops, newer requests, the full request ring, the hand-back of head
// blocks and the end of the worker.

#include "wobrix/src/io/stream/pool/lane.h"

#include "base/testing/fixture_dirs.h"
#include "wobrix/src/io/format/reader.h"
#include "wobrix/tests/io/stream/pool/manual_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

namespace wobrix::io::stream::pool::testing
{
namespace io_stream_pool_lane_test
{

const core::AssetId asset_a{base::Uuid({0xa1, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1})};
const core::AssetId asset_b{base::Uuid({0xb2, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 2})};

// A pool of one lane serving fake assets "a" and "b" at `engine_rate`.
struct TwoAssets
{
    // Both audios must be non-null: their rates, channels and lengths are read here to describe
    // the assets to the resolver.
    TwoAssets(std::shared_ptr<fake::FakeAudio> a, std::shared_ptr<fake::FakeAudio> b,
              std::uint32_t engine_rate)
        : audio_a(std::move(a)), audio_b(std::move(b)), rate(engine_rate),
          files(std::make_shared<FakeFileSystem>())
    {
        files->add("assets/a.wav", audio_a);
        files->add("assets/b.wav", audio_b);
        manual.install(make_resolver(
            files, {{asset_a, entry("assets/a.wav", *audio_a)}, {asset_b, entry("assets/b.wav", *audio_b)}},
            {audio_a->sample_rate, audio_b->sample_rate}, rate));
    }

    // Describes a fake file to the resolver from the audio itself, so the two can't disagree. The
    // stereo flag is set for exactly two channels.
    static ResolvedAsset entry(const std::string& path, const fake::FakeAudio& audio)
    {
        return ResolvedAsset{path, "wav", audio.sample_rate, audio.channels.size() == 2, audio.frames()};
    }

    // What a direct resample stream of the asset gives from `start` on.
    Planar reference(const fake::FakeAudio& audio, std::uint64_t start) const
    {
        // The reference decodes its own copy of the audio, so it shares no state with the stream
        // the lane's worker opens.
        const auto direct = std::make_shared<fake::FakeAudio>(audio);
        fake::FakeDecoderBackend backend(direct);
        ResampleStream stream(fake::open_fake_reader(backend), make_conversion(audio.sample_rate, rate));
        if (start != 0)
            base::check(stream.seek(start).ok(), "the reference seek succeeds");
        return read_to_end(stream);
    }

    // Makes the request as the audio thread would, with allocation forbidden. Returns the lane's
    // answer, which is true when the request is refused, so tests assert false. A head block is
    // built by the caller before the guard begins and may allocate.
    bool request(const core::AssetId& asset, std::uint64_t start, const StreamLane::HeadBlock& head = nullptr)
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        return manual.lane().request(asset, start, head);
    }
    // Stopping runs under the same ban on allocation as a request.
    void stop()
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        manual.lane().stop();
    }

    std::shared_ptr<fake::FakeAudio> audio_a;
    std::shared_ptr<fake::FakeAudio> audio_b;
    std::uint32_t rate;
    std::shared_ptr<FakeFileSystem> files;
    // Declared last and so destroyed first, while the file system and the audio it was set up with
    // still exist.
    ManualPool manual;
};

// One row of the comparison with a direct stream, shared by the test of block reads and the test
// of spans and interleaved frames.
struct MatchCase
{
    const char* name;
    std::size_t channels;
    std::uint32_t source_rate;
    std::uint32_t engine_rate;
    // Length of the source audio at its own rate. 100'000 frames at 44'100 Hz come out as about
    // 108'800 at 48'000 Hz.
    std::size_t frames;
    // Handed unchanged to both the lane's request and the direct stream's seek, so both begin at
    // the same place.
    std::uint64_t start;
    // How many of the first expected frames are handed over as a head block; 0 means the request
    // carries none.
    std::size_t head_frames;
};

// Long enough that the ring wraps many times and each stream is topped up over many passes.
const MatchCase match_cases[] = {
    {"stereo converted from the start", 2, 44'100, 48'000, 100'000, 0, 0},
    {"stereo converted from frame 7001", 2, 44'100, 48'000, 100'000, 7'001, 0},
    {"mono at the engine rate", 1, 48'000, 48'000, 60'000, 0, 0},
    {"mono downsampled from frame 12345", 1, 96'000, 48'000, 80'000, 12'345, 0},
    {"stereo with a head block of 1000 frames", 2, 44'100, 48'000, 50'000, 0, 1'000},
    {"mono with a head block of 500 frames from frame 3000", 1, 22'050, 48'000, 40'000, 3'000, 500},
};

TEST(StreamLane, ReadsIn128FrameBlocksBitEqualToADirectStream)
{
    for (const MatchCase& row : match_cases)
    {
        SCOPED_TRACE(row.name);
        // The second asset is a ten-frame filler that this test never requests.
        TwoAssets pool(make_audio(row.channels, row.frames, row.source_rate, 7),
                       make_audio(row.channels, 10, row.source_rate, 8), row.engine_rate);
        // The head block below is cut from this same reference, so a gap or a repeat where the
        // head meets the worker's frames shows up as a difference.
        const Planar expected = pool.reference(*pool.audio_a, row.start);
        StreamLane::HeadBlock head;
        if (row.head_frames > 0)
            head = to_buffer(frames_of(expected, 0, row.head_frames));

        ASSERT_FALSE(pool.request(asset_a, row.start, head));
        const Played played = play(pool.manual, row.channels);
        EXPECT_EQ(first_difference(played.audio, expected), "");
        // The frame count is compared with itself because it depends on where the stream's length
        // falls within a block. What is checked is the flags: ended is set and the other two are
        // not.
        EXPECT_EQ(played.last, (ReadResult{played.last.frames, false, true, false}))
            << "the last frames come with ended";
        if (row.head_frames > 0)
        {
            // A single entry means the file was opened once, although playing began from the head
            // block.
            EXPECT_EQ(pool.files->opened_paths(), std::vector<std::string>{"assets/a.wav"});
        }

        // An ended lane keeps saying so.
        core::AudioBuffer block(row.channels, 128);
        EXPECT_EQ(pool.manual.lane().read_into(block.whole()), (ReadResult{0, false, true, false}));
    }
}

// Plain spans and interleaved frames get what a slice gets, read by read: the same frames and answers across
// a head block, the ring's wraps and the end. The shortest span sets a read's length; a span past the
// stream's channels is left as it is, a channel past them in interleaved frames gets silence. Interleaved
// frames are read with the stream's channels (the ring's frames copied as they lie) and with one more.
TEST(StreamLane, ReadsIntoSpansAsIntoASlice)
{
    constexpr std::size_t block_frames = 100;
    for (const MatchCase& row : match_cases)
    {
        SCOPED_TRACE(row.name);
        // A read uses up frames of its lane, so each way of reading gets its own pool. All four
        // are built from the same arguments and therefore give the same stream.
        TwoAssets by_slice(make_audio(row.channels, row.frames, row.source_rate, 7),
                           make_audio(row.channels, 10, row.source_rate, 8), row.engine_rate);
        TwoAssets by_spans(make_audio(row.channels, row.frames, row.source_rate, 7),
                           make_audio(row.channels, 10, row.source_rate, 8), row.engine_rate);
        TwoAssets by_frames(make_audio(row.channels, row.frames, row.source_rate, 7),
                            make_audio(row.channels, 10, row.source_rate, 8), row.engine_rate);
        TwoAssets by_wider(make_audio(row.channels, row.frames, row.source_rate, 7),
                           make_audio(row.channels, 10, row.source_rate, 8), row.engine_rate);
        const Planar expected = by_slice.reference(*by_slice.audio_a, row.start);
        StreamLane::HeadBlock head;
        if (row.head_frames > 0)
            head = to_buffer(frames_of(expected, 0, row.head_frames));
        ASSERT_FALSE(by_slice.request(asset_a, row.start, head));
        ASSERT_FALSE(by_spans.request(asset_a, row.start, head));
        ASSERT_FALSE(by_frames.request(asset_a, row.start, head));
        ASSERT_FALSE(by_wider.request(asset_a, row.start, head));

        core::AudioBuffer slice_block(row.channels, block_frames);
        // One span more than the stream has; every span after the first is longer than the read.
        std::vector<std::vector<float>> span_block;
        // The loop runs to row.channels inclusive, which adds the extra span. For stereo the
        // lengths are 100, 103 and 106, so the first one bounds the read at 100 frames.
        for (std::size_t c = 0; c <= row.channels; ++c)
            span_block.emplace_back(block_frames + 3 * c, 9.0f);
        // Made once the blocks are complete, as the spans point into their storage. That storage
        // must not be resized while the spans are in use.
        std::vector<std::span<float>> spans(span_block.begin(), span_block.end());
        // Interleaved blocks with all but one value of a frame past the last whole one.
        const std::size_t wider = row.channels + 1;
        // For stereo this is 201 values: 100 whole frames and one value left over. For mono
        // nothing is left over, and the check of the tail below passes on an empty range.
        std::vector<float> frame_block(block_frames * row.channels + row.channels - 1, 9.0f);
        // With the extra channel a frame has at least two values, so at least one is left over
        // even for mono (201 values). The check at index block_frames * wider relies on that.
        std::vector<float> wider_block(block_frames * wider + wider - 1, 9.0f);

        ReadResult from_slice;
        std::uint64_t frames = 0;
        // The limit on reads turns a lane that never ends into a failed check after the loop
        // instead of a hanging test.
        for (int reads = 0; reads < 20'000 && !from_slice.ended && !from_slice.failed; ++reads)
        {
            ReadResult from_spans;
            ReadResult from_frames;
            ReadResult from_wider;
            {
                // The guard covers just the four reads. The checks stay outside it because
                // building their messages may allocate.
                vessik_testing::ScopedForbidAllocation no_allocation;
                from_slice = by_slice.manual.lane().read_into(slice_block.whole());
                from_spans = by_spans.manual.lane().read_into_spans(spans);
                from_frames = by_frames.manual.lane().read_into_interleaved(frame_block, row.channels);
                from_wider = by_wider.manual.lane().read_into_interleaved(wider_block, wider);
            }
            // The whole answer is compared on every read, so a lane that gives the right samples
            // but splits them differently or reports the end late is caught too.
            ASSERT_EQ(from_spans, from_slice) << "at frame " << frames;
            ASSERT_EQ(from_frames, from_slice) << "at frame " << frames;
            ASSERT_EQ(from_wider, from_slice) << "at frame " << frames;
            ASSERT_TRUE(std::all_of(frame_block.begin() + block_frames * row.channels, frame_block.end(),
                                    [](float v) { return v == 9.0f; }))
                << "past the last whole frame";
            ASSERT_EQ(wider_block[block_frames * wider], 9.0f) << "past the last whole frame";
            // The buffer was filled with 9, so the zero had to be written by the lane.
            for (std::size_t k = 0; k < from_slice.frames; ++k)
                ASSERT_EQ(wider_block[k * wider + row.channels], 0.0f)
                    << "the missing channel at frame " << k;
            for (std::size_t c = 0; c < row.channels; ++c)
            {
                // Just the frames of this read are compared; what lies behind them in the blocks
                // is left from earlier reads.
                const auto read = static_cast<std::ptrdiff_t>(from_slice.frames);
                ASSERT_TRUE(std::equal(span_block[c].begin(), span_block[c].begin() + read,
                                       slice_block.channel(c).begin()))
                    << "channel " << c << " at frame " << frames;
                for (std::size_t k = 0; k < from_slice.frames; ++k)
                {
                    ASSERT_EQ(frame_block[k * row.channels + c], slice_block.channel(c)[k])
                        << "interleaved channel " << c << " at frame " << frames + k;
                    ASSERT_EQ(wider_block[k * wider + c], slice_block.channel(c)[k])
                        << "wider channel " << c << " at frame " << frames + k;
                }
                // The first span is exactly block_frames long, so this index would lie outside it.
                // In the longer spans it is the first value past the read.
                if (c > 0)
                {
                    ASSERT_EQ(span_block[c][block_frames], 9.0f) << "the shortest span bounds the read";
                }
            }
            frames += from_slice.frames;
            // The workers run when a read comes back short, so the rings are drained before they
            // are refilled. All four pass together, which keeps the lanes in step; a pass for one
            // alone could change its next answer and break the comparison.
            if (from_slice.frames < block_frames)
            {
                by_slice.manual.pass();
                by_spans.manual.pass();
                by_frames.manual.pass();
                by_wider.manual.pass();
            }
        }
        EXPECT_TRUE(from_slice.ended) << "the stream played to its end";
        // The loop compares the ways of reading with each other; this ties their common length to
        // the direct stream.
        EXPECT_EQ(frames, frame_count(expected));
        // For stereo the extra span has 106 values and each must still be 9.
        EXPECT_EQ(std::count(span_block[row.channels].begin(), span_block[row.channels].end(), 9.0f),
                  static_cast<std::ptrdiff_t>(block_frames + 3 * row.channels))
            << "the span past the stream's channels is untouched";
    }
}

// The same through the platform decoder: a six-second mono Vorbis file at 22.05 kHz played at 48 kHz.
TEST(StreamLane, ReadsARealFileBitEqualToADirectStream)
{
    const std::string disk_path = vessik_testing::test_dir() + "/fixtures/vorbis_long.ogg";
    // Each call opens the file anew, so every reference starts with a fresh decoder and resampler.
    const auto open_stream = [&]
    {
        auto file = format::FileSource::open(disk_path);
        base::check(file.ok(), "the Vorbis fixture opens");
        auto reader = format::open_audio_source(std::move(file).value(), "ogg");
        base::check(reader.ok(), "the Vorbis fixture decodes");
        return ResampleStream(std::move(reader).value(), make_conversion(22'050, 48'000));
    };
    // The length comes from the file when it states one, otherwise from counting. This uses a
    // reader of its own, so whatever counting does to its position can't reach the streams
    // compared below.
    std::uint64_t length = 0;
    {
        auto file = format::FileSource::open(disk_path);
        base::check(file.ok(), "the Vorbis fixture opens");
        auto reader = format::open_audio_source(std::move(file).value(), "ogg");
        base::check(reader.ok(), "the Vorbis fixture decodes");
        length = reader->total_frames() ? *reader->total_frames() : reader->count_frames().value();
    }

    // Once from the beginning without a seek and once from inside the file, where the lane and the
    // direct stream must land on the same frame.
    for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{30'001}})
    {
        SCOPED_TRACE(::testing::Message() << "from frame " << start);
        ResampleStream direct = open_stream();
        if (start != 0)
        {
            ASSERT_TRUE(direct.seek(start).ok());
        }
        const Planar expected = read_to_end(direct);
        // Six seconds at 48 kHz are about 288'000 frames. The bound keeps a reference that was cut
        // short from agreeing with a lane cut short in the same way.
        ASSERT_GT(frame_count(expected), 200'000u);

        auto files = std::make_shared<FakeFileSystem>();
        // The asset path is served from the real file on disk, so the path through the resolver
        // stays the same as for the fake assets.
        files->add_disk_file("assets/long.ogg", disk_path);
        // One lane, with the platform decoder given to the pool explicitly.
        ManualPool manual(1, &format::platform_decoder());
        manual.install(
            make_resolver(files, {{asset_a, ResolvedAsset{"assets/long.ogg", "ogg", 22'050, false, length}}},
                          {22'050}, 48'000));
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            ASSERT_FALSE(manual.lane().request(asset_a, start));
        }
        const Played played = play(manual, 1);
        EXPECT_EQ(first_difference(played.audio, expected), "");
        EXPECT_EQ(played.last, (ReadResult{played.last.frames, false, true, false}))
            << "the last frames come with ended";
    }
}

// Both messages wait in the ring when the worker first runs, so it sees the stop as the newest and
// has no reason to open the asset.
TEST(StreamLane, RequestThenStopBeforeThePassOpensNoFile)
{
    TwoAssets pool(make_audio(2, 5'000, 48'000, 1), make_audio(2, 5'000, 48'000, 2), 48'000);
    ASSERT_FALSE(pool.request(asset_a, 0));
    pool.stop();
    EXPECT_FALSE(pool.manual.lane().is_active());
    // A stop takes a number just as a request does: the request got 1 and the stop 2.
    EXPECT_EQ(pool.manual.lane().sequence(), 2u);
    pool.manual.pass();
    EXPECT_EQ(pool.files->opens(), 0);
    core::AudioBuffer block(2, 128);
    // A stopped lane answers with the default result: no frames and no flag set. It reports
    // neither waiting nor ended.
    EXPECT_EQ(pool.manual.lane().read_into(block.whole()), (ReadResult{}));

    // The worker stands at the stop's number: the next request (3) is newer and plays.
    ASSERT_FALSE(pool.request(asset_b, 0));
    EXPECT_EQ(first_difference(play(pool.manual, 2).audio, pool.reference(*pool.audio_b, 0)), "");
    EXPECT_EQ(pool.files->opened_paths(), std::vector<std::string>{"assets/b.wav"});
}

TEST(StreamLane, NewerRequestNeverPlaysAStaleSample)
{
    TwoAssets pool(make_audio(2, 30'000, 44'100, 3), make_audio(2, 20'000, 44'100, 4), 48'000);
    const Planar a = pool.reference(*pool.audio_a, 0);
    ASSERT_FALSE(pool.request(asset_a, 0));
    pool.manual.pass(); // the ring now holds a full load of a
    // Plays 256 frames in blocks of 128 and stops there, so frames of the first asset are still in
    // the ring when the next request comes.
    const Played begun = play(pool.manual, 2, 128, 256);
    ASSERT_EQ(first_difference(begun.audio, frames_of(a, 0, 256)), "");

    // No pass follows at once, so the lane itself has to withhold the old frames. It answers with
    // no frames and the second flag set, as it does when it waits for the worker.
    ASSERT_FALSE(pool.request(asset_b, 500));
    core::AudioBuffer block(2, 128);
    // Before the worker answers, nothing of a comes out.
    EXPECT_EQ(pool.manual.lane().read_into(block.whole()), (ReadResult{0, true, false, false}));
    EXPECT_EQ(first_difference(play(pool.manual, 2).audio, pool.reference(*pool.audio_b, 500)), "");
}

TEST(StreamLane, TwoRequestsInOnePassOpenOnlyTheNewer)
{
    TwoAssets pool(make_audio(1, 9'000, 48'000, 5), make_audio(1, 9'000, 48'000, 6), 48'000);
    ASSERT_FALSE(pool.request(asset_a, 0));
    ASSERT_FALSE(pool.request(asset_b, 100));
    // Both requests are in the ring for this pass. The worker goes by the newest, and the list of
    // opened paths shows that the older one cost no open.
    pool.manual.pass();
    EXPECT_EQ(pool.files->opened_paths(), std::vector<std::string>{"assets/b.wav"});
    EXPECT_EQ(first_difference(play(pool.manual, 1).audio, pool.reference(*pool.audio_b, 100)), "");
}

TEST(StreamLane, HeadBlockPlaysBeforeTheWorkerAnswers)
{
    TwoAssets pool(make_audio(2, 9'000, 48'000, 9), make_audio(2, 10, 48'000, 10), 48'000);
    const Planar expected = pool.reference(*pool.audio_a, 0);
    ASSERT_FALSE(pool.request(asset_a, 0, to_buffer(frames_of(expected, 0, 300))));

    core::AudioBuffer block(2, 128);
    Planar got(2);
    // 300 head frames in blocks of 128 make 128 + 128 + 44. The third read is short and sets its
    // second flag, because the stream goes on but the worker has delivered nothing yet.
    const ReadResult expected_reads[] = {
        {128, false, false, false}, {128, false, false, false}, {44, true, false, false}};
    for (const ReadResult& want : expected_reads)
    {
        ReadResult read;
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            read = pool.manual.lane().read_into(block.whole());
        }
        EXPECT_EQ(read, want);
        // Only the frames of this read are appended; after the short one the rest of the block
        // still holds older samples.
        for (std::size_t c = 0; c < 2; ++c)
            got[c].insert(got[c].end(), block.channel(c).begin(), block.channel(c).begin() + read.frames);
    }
    // No file has been opened so far, which proves that these 300 frames came from the head block
    // alone.
    EXPECT_EQ(pool.files->opens(), 0);
    EXPECT_EQ(first_difference(got, frames_of(expected, 0, 300)), "");
    // The worker streams from frame 300 on.
    EXPECT_EQ(first_difference(play(pool.manual, 2).audio, frames_of(expected, 300, frame_count(expected))),
              "");
}

TEST(StreamLane, FullRequestRingRefusesAndLeavesTheLaneUnchanged)
{
    TwoAssets pool(make_audio(1, 1'000, 48'000, 11), make_audio(1, 1'000, 48'000, 12), 48'000);
    // Eight requests without a pass fill the ring, since only the worker takes them out. They get
    // the numbers 1 to 8.
    for (int i = 0; i < 8; ++i)
        ASSERT_FALSE(pool.request(asset_a, 0));
    const auto head = to_buffer(Planar{std::vector<float>(64, 0.5f)});
    EXPECT_TRUE(pool.request(asset_b, 0, head));
    // A refused request takes no number. Otherwise the lane would wait for an answer to a request
    // the worker never received.
    EXPECT_EQ(pool.manual.lane().sequence(), 8u);
    EXPECT_EQ(head.use_count(), 1) << "a refused head block is not kept";

    // One pass empties the ring, so the same request is now accepted and gets number 9.
    pool.manual.pass();
    EXPECT_FALSE(pool.request(asset_b, 0, head));
    EXPECT_EQ(pool.manual.lane().sequence(), 9u);
    // The eight equal requests led to a single open. The second asset is missing because no pass
    // has run since its request was accepted.
    EXPECT_EQ(pool.files->opened_paths(), std::vector<std::string>{"assets/a.wav"});
}

TEST(StreamLane, ShowsTheHeadBlockItHolds)
{
    TwoAssets pool(make_audio(1, 1'000, 48'000, 15), make_audio(1, 1'000, 48'000, 16), 48'000);
    EXPECT_EQ(pool.manual.lane().head_block(), nullptr);
    const auto head = to_buffer(Planar{std::vector<float>(64, 0.5f)});
    ASSERT_FALSE(pool.request(asset_a, 0, head));
    // The very same block is returned, not a copy with equal samples.
    EXPECT_EQ(pool.manual.lane().head_block(), head);
    ASSERT_FALSE(pool.request(asset_b, 0));
    EXPECT_EQ(pool.manual.lane().head_block(), nullptr) << "a request without a head lets the old one go";
    ASSERT_FALSE(pool.request(asset_a, 0, head));
    // A stop lets the head block go just as a request without one does.
    pool.stop();
    EXPECT_EQ(pool.manual.lane().head_block(), nullptr);
}

// Freeing memory is not for the audio thread, so the lane hands a block it no longer needs back to
// the worker, whose next pass drops the last reference.
TEST(StreamLane, LetGoHeadBlockIsFreedByTheWorkerNotTheLane)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing. They return void,
        // which ASSERT_FALSE inside them requires.
        void (*let_go)(TwoAssets&);
    };
    const Case cases[] = {
        {"stop", [](TwoAssets& pool) { pool.stop(); }},
        {"newer request without a head", [](TwoAssets& pool) { ASSERT_FALSE(pool.request(asset_b, 0)); }},
        {"newer request with another head",
         [](TwoAssets& pool) { ASSERT_FALSE(pool.request(asset_b, 0, to_buffer(Planar{{1.0f}}))); }},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        TwoAssets pool(make_audio(1, 1'000, 48'000, 13), make_audio(1, 1'000, 48'000, 14), 48'000);
        // Watches the block without keeping it alive, so expired() tells exactly when the last
        // real owner let go.
        std::weak_ptr<const core::AudioBuffer> watched;
        {
            auto head = to_buffer(Planar{std::vector<float>(64, 0.25f)});
            watched = head;
            ASSERT_FALSE(pool.request(asset_a, 0, head));
        } // the lane now holds the last reference
        row.let_go(pool);
        // The lane has moved on, yet the block still exists: it waits for the worker to collect
        // it.
        EXPECT_FALSE(watched.expired()) << "the audio thread must not free the block";
        pool.manual.pass();
        EXPECT_TRUE(watched.expired());
    }
}

TEST(StreamLane, EndsWithItsLastFramesWhenTheWorkerIsGone)
{
    TwoAssets pool(make_audio(2, 50'000, 48'000, 17), make_audio(2, 10, 48'000, 18), 48'000);
    ASSERT_FALSE(pool.request(asset_a, 0));
    // A single pass fills the ring once. The asset is longer than that, so the stream is cut off
    // by the worker's end and not by its own.
    pool.manual.pass();
    pool.manual.end_worker();
    const Played played = play(pool.manual, 2);
    // The ring's capacity counts samples and a stereo frame takes two, hence the division. What
    // was in the ring before the worker ended is still played in full.
    EXPECT_EQ(frame_count(played.audio), sample_ring_capacity / 2);
    EXPECT_EQ(first_difference(played.audio,
                               frames_of(pool.reference(*pool.audio_a, 0), 0, sample_ring_capacity / 2)),
              "");
    EXPECT_EQ(played.last, (ReadResult{played.last.frames, false, true, false}))
        << "the last frames come with ended";

    // A request the worker can no longer answer ends once its head block is played.
    ASSERT_FALSE(pool.request(
        asset_b, 0, to_buffer(Planar{std::vector<float>(100, 0.5f), std::vector<float>(100, -0.5f)})));
    core::AudioBuffer block(2, 128);
    // The whole head of 100 frames and the end come in one read. With a live worker the lane would
    // report that it is waiting instead, as a short read of a head block does elsewhere in these
    // tests.
    EXPECT_EQ(pool.manual.lane().read_into(block.whole()), (ReadResult{100, false, true, false}));
}

TEST(StreamLane, WritesOnlyTheChannelsBothSidesHave)
{
    TwoAssets pool(make_audio(2, 3'000, 48'000, 19), make_audio(1, 3'000, 48'000, 20), 48'000);
    const Planar stereo = pool.reference(*pool.audio_a, 0);
    ASSERT_FALSE(pool.request(asset_a, 0));
    // A mono destination takes the first channel of a stereo stream.
    EXPECT_EQ(first_difference(play(pool.manual, 1).audio, Planar{stereo[0]}), "");

    // A stereo destination keeps its second channel where a mono stream has none.
    ASSERT_FALSE(pool.request(asset_b, 0));
    // The block is read directly below instead of through play(), so the worker has to be run by
    // hand first.
    pool.manual.pass();
    core::AudioBuffer block(2, 128);
    // The value 9 marks the second channel, so that any write to it, even of silence, would show.
    std::fill(block.channel_mut(1).begin(), block.channel_mut(1).end(), 9.0f);
    EXPECT_EQ(pool.manual.lane().read_into(block.whole()).frames, 128u);
    EXPECT_EQ(block.channel(0)[5], pool.reference(*pool.audio_b, 0)[0][5]);
    // Unlike interleaved reads, which fill a missing channel with zeros, a read into a slice
    // leaves it alone. A caller that wants silence there has to write it.
    EXPECT_EQ(block.channel(1)[5], 9.0f);
}

} // namespace io_stream_pool_lane_test
} // namespace wobrix::io::stream::pool::testing
