// A streamed audio clip over the stream pool's worker (its passes run by hand, so every test decides when the
// worker answers) with fake audio: it plays what an in-memory clip plays, reports a failed stream, an
// exhausted pool and each starvation once, retries a request the lane had no room for, claims a lane anew
// when its claim went stale, and asks its lane again when a new load binds it another buffer.

#include "corvane/tests/ops/audio_clip_support.h"
#include "wobrix/tests/io/stream/pool/manual_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{
namespace ops_audio_clip_stream_test
{

namespace pool = wobrix::io::stream::pool;
namespace fakes = wobrix::io::stream::pool::testing;
using fakes::ManualPool;
using fakes::Planar;

constexpr std::uint32_t engine_rate = 48000;

// The asset every clip here plays (their operators name the nil identifier) and the stream it is read from.
struct StreamedAsset
{
    StreamedAsset(std::size_t channels, std::size_t frames, std::uint32_t rate, std::size_t lanes = 1,
                  std::uint32_t seed = 7)
        : audio(fakes::make_audio(channels, frames, rate, seed)), manual(lanes)
    {
        manual.install(resolver());
        // What an in-memory load holds: the whole asset at the engine rate.
        wobrix::io::stream::fake::FakeDecoderBackend direct(
            std::make_shared<wobrix::io::stream::fake::FakeAudio>(*audio));
        wobrix::io::stream::ResampleStream stream(wobrix::io::stream::fake::open_fake_reader(direct),
                                                  fakes::make_conversion(rate, engine_rate));
        loaded = fakes::read_to_end(stream);
    }

    // A worker's view of the files: this asset's audio under the nil identifier.
    pool::StreamResolver resolver() const
    {
        const std::uint32_t rate = audio->sample_rate;
        const std::size_t frames = audio->frames();
        auto files = std::make_shared<fakes::FakeFileSystem>();
        files->add("assets/a.wav", audio);
        return fakes::make_resolver(
            files,
            {{wobrix::core::AssetId{},
              pool::ResolvedAsset{"assets/a.wav", "wav", rate, audio->channels.size() == 2, frames}}},
            {rate}, engine_rate);
    }

    // The prefix a streamed load holds: `frames` frames from engine frame `from`.
    std::shared_ptr<const void> prefix(std::uint64_t from, std::size_t frames) const
    {
        return fakes::to_buffer(fakes::frames_of(loaded, from, from + frames));
    }

    // Gives `clip` the pool's lanes as the runner does for voice slot `owner`.
    void attach(AudioClipRun& clip, std::uint32_t owner = 3)
    {
        corvane::ops::StreamHost& host = clip.run.host().streams;
        host.lanes = manual.pool().lanes().data();
        host.lane_count = manual.pool().lanes().size();
        host.claim_words_share = &manual.pool().claim_words_share();
        host.owner_id = owner;
    }

    void passes(int count = 2)
    {
        for (int i = 0; i < count; ++i)
            manual.pass();
    }

    std::shared_ptr<wobrix::io::stream::fake::FakeAudio> audio;
    ManualPool manual;
    Planar loaded;
};

std::vector<std::int32_t> event_codes(AudioClipRun& clip)
{
    std::vector<std::int32_t> codes;
    for (const auto& event : clip.run.context().emitted_events.items())
        codes.push_back(event.code);
    return codes;
}

// The asset's clip: head 300, body 600, tail 500 frames before the asset's end, which ends it.
AudioOperator asset_clip(const StreamedAsset& asset, bool streamed)
{
    const std::uint64_t frames = asset.audio->frames();
    return clip_operator(300, 600, frames - 500, frames, asset.audio->sample_rate, streamed,
                         asset.audio->channels.size() == 2);
}

AudioClipParams engine_params(const AudioOperator& op)
{
    std::shared_ptr<const void> none;
    tarnel::run::EngineContext engine{4096, static_cast<float>(engine_rate)};
    return corvane::ops::audio_clip_params(op, tarnel::run::BuildContext{engine, &none});
}

// The asset's clip loaded whole and streamed with a prefix of `prefix_frames` frames, both starting at frame
// 100 of views of `frames` frames; the streamed one holds the pool's lanes.
struct ClipPair
{
    ClipPair(StreamedAsset& asset, std::size_t frames, std::size_t prefix_frames)
        : params(engine_params(asset_clip(asset, true))),
          loaded(asset_clip(asset, false), fakes::to_buffer(asset.loaded), frames),
          streamed(asset_clip(asset, true), asset.prefix(params.head_start, prefix_frames), frames)
    {
        for (AudioClipRun* clip : {&loaded, &streamed})
            count_down(clip->views, 100 + static_cast<std::size_t>(params.body - params.head_start));
        asset.attach(streamed);
    }

    // The loaded clip over every frame in blocks of `block`.
    void run_loaded(std::size_t block)
    {
        std::vector<DataRef> inputs = loaded.views.inputs();
        std::vector<DataMut> outputs = loaded.views.outputs();
        ASSERT_TRUE(loaded.run.run(inputs, outputs, loaded.views.body.frames, block));
    }

    AudioClipParams params;
    AudioClipRun loaded;
    AudioClipRun streamed;
};

TEST(AudioClipStreamTest, PlaysWhatTheLoadedAssetPlaysAcrossBlockSizes)
{
    struct Case
    {
        const char* name;
        std::size_t channels;
        std::uint32_t rate;
    };
    // Blocks cut from views over every frame, or views of each block's own length, read in place, or planar
    // views of the block's length: a stereo stream then goes through the cursor, which holds fewer frames
    // than it has room for in every block shorter than the largest.
    enum class Views
    {
        cut,
        own,
        planar,
    };
    const std::pair<Views, const char*> layouts[] = {
        {Views::cut, ", cut views"}, {Views::own, ", own views"}, {Views::planar, ", planar views"}};
    for (const Case& c : {Case{"stereo at 44100", 2, 44100}, Case{"mono at the engine rate", 1, engine_rate}})
        for (const auto& [views, views_name] : layouts)
            for (std::size_t block : block_sizes())
            {
                SCOPED_TRACE(std::string(c.name) + views_name + ", block " + std::to_string(block));
                StreamedAsset asset(c.channels, 11000, c.rate);
                const std::size_t frames = 12400;
                // The prefix covers the first block, which sends the request: a worker cannot answer sooner.
                ClipPair pair(asset, frames, 4800);
                pair.run_loaded(block);
                for (std::size_t start = 0; start < frames; start += block)
                {
                    const std::size_t end = std::min(frames, start + block);
                    if (views == Views::own)
                        pair.streamed.block_in_own_views(start, end);
                    else if (views == Views::planar)
                        pair.streamed.block_in_planar_views(start, end);
                    else
                        pair.streamed.block(start, end);
                    asset.passes();
                }
                ASSERT_EQ(pair.streamed.views.audio.values, pair.loaded.views.audio.values);
                EXPECT_EQ(pair.streamed.views.tail.values, pair.loaded.views.tail.values);
                EXPECT_EQ(pair.streamed.views.position.values, pair.loaded.views.position.values);
                EXPECT_FALSE(pair.streamed.views.active.values[0]);
                EXPECT_EQ(event_codes(pair.streamed), std::vector<std::int32_t>{});
                EXPECT_EQ(asset.manual.pool().claim_words()[0].load() & 0xffffffffu, 0u)
                    << "the lane was given back";
            }
}

// Two streamed clips in step, each over its own pool, their outputs over buffers of different junk: the lane
// read straight into the output, the prefix and the silence around them leave nothing of the junk.
TEST(AudioClipStreamTest, OutputsTheKindTableDeclaresWholeDoNotDependOnTheirBuffers)
{
    for (std::size_t channels : {std::size_t{1}, std::size_t{2}})
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE(std::to_string(channels) + " channels, block " + std::to_string(block));
            std::array<std::unique_ptr<StreamedAsset>, 2> assets;
            std::array<std::unique_ptr<AudioClipRun>, 2> clips;
            const std::size_t frames = 12400;
            for (std::size_t k = 0; k < 2; ++k)
            {
                assets[k] = std::make_unique<StreamedAsset>(channels, 11000, engine_rate);
                const AudioClipParams params = engine_params(asset_clip(*assets[k], true));
                clips[k] = std::make_unique<AudioClipRun>(asset_clip(*assets[k], true),
                                                          assets[k]->prefix(params.head_start, 4800), frames);
                count_down(clips[k]->views, 100 + static_cast<std::size_t>(params.body - params.head_start));
                assets[k]->attach(*clips[k]);
            }
            const std::uint8_t whole = tarnel::run::engine_whole_outputs(Processor::audio_kind);
            // An empty declaration would leave nothing here to compare.
            ASSERT_NE(whole, 0u);
            for (std::size_t start = 0; start < frames; start += block)
            {
                const std::size_t end = std::min(frames, start + block);
                auto in_a = block_over_junk(*clips[0], start, end, 0xa5, false);
                auto in_b = block_over_junk(*clips[1], start, end, 0x5a, true);
                for (std::size_t port = 0; port < in_a.size(); ++port)
                    if ((whole >> port & 1u) != 0)
                    {
                        ASSERT_EQ(in_a[port], in_b[port]) << "output " << port << ", frames " << start;
                    }
                for (const auto& asset : assets)
                    asset->passes();
            }
        }
}

// A streamed clip over a pool whose worker never answers: the lane serves the prefix, then the clip starves
// (reported once); with every lane taken it reports exhaustion once and plays the prefix alone. Either way
// the clip plays the prefix, then silence, and gives back what it claimed when it ends.
TEST(AudioClipStreamTest, PrefixThenSilenceWithoutAWorkerAnswer)
{
    namespace pool = wobrix::io::stream::pool;
    for (bool lanes_taken : {false, true})
    {
        SCOPED_TRACE(lanes_taken ? "every lane taken" : "lane free");
        auto [made_pool, worker] =
            pool::StreamPool::make_without_thread(1, wobrix::io::format::platform_decoder());
        pool::StreamPool streams(std::move(made_pool));
        if (lanes_taken)
        {
            ASSERT_TRUE(pool::claim_lane(streams.claim_words(), 9).has_value());
        }
        const std::uint64_t word_before = streams.claim_words()[0].load();

        AudioClipRun clip(clip_operator(0, 0, 8, 16, 48000, true), numbered_asset(1, 4), 24);
        corvane::ops::StreamHost& host = clip.run.host().streams;
        host.lanes = streams.lanes().data();
        host.lane_count = 1;
        host.claim_words_share = &streams.claim_words_share();
        host.owner_id = 3;
        count_down(clip.views, 0);
        std::vector<DataRef> inputs = clip.views.inputs();
        std::vector<DataMut> outputs = clip.views.outputs();
        ASSERT_TRUE(clip.run.run(inputs, outputs, 12, 3));
        if (!lanes_taken)
        {
            EXPECT_EQ(streams.claim_words()[0].load(), word_before | 4);
        }
        for (std::size_t start = 12; start < 24; start += 3)
            ASSERT_TRUE(clip.run.block(inputs, outputs, start, start + 3));

        for (std::size_t k = 0; k < 24; ++k)
            ASSERT_EQ(clip.views.sample(k), k < 4 ? static_cast<float>(k + 1) : 0.0f) << "frame " << k;
        std::vector<std::int32_t> codes;
        for (const auto& event : clip.run.context().emitted_events.items())
            codes.push_back(event.code);
        // Told once, not once per block.
        EXPECT_EQ(codes, std::vector<std::int32_t>{lanes_taken ? corvane::ops::stream_lane_exhausted_event
                                                               : corvane::ops::stream_starved_event});
        EXPECT_FALSE(clip.views.active.values[0]);
        EXPECT_FALSE(clip.state().claim.has_value());
        const std::uint64_t want = lanes_taken ? word_before : word_before + (std::uint64_t{1} << 32);
        EXPECT_EQ(streams.claim_words()[0].load(), want);
    }
}

// The worker cannot open the asset: the clip plays its prefix, then silence, and reports the failure once.
TEST(AudioClipStreamTest, FailedStreamIsReportedOnce)
{
    StreamedAsset asset(1, 8000, engine_rate);
    asset.manual.install(
        fakes::make_resolver(std::make_shared<fakes::FakeFileSystem>(), {}, {}, engine_rate));
    ClipPair pair(asset, 8000, 1000);
    pair.run_loaded(256);
    for (std::size_t start = 0; start < 8000; start += 256)
    {
        pair.streamed.block(start, std::min<std::size_t>(8000, start + 256));
        asset.passes();
    }
    for (std::size_t k = 0; k < 8000; ++k)
        ASSERT_EQ(pair.streamed.views.sample(k), k < 1100 ? pair.loaded.views.sample(k) : 0.0f)
            << "frame " << k;
    EXPECT_EQ(event_codes(pair.streamed), std::vector<std::int32_t>{corvane::ops::stream_failed_event});
}

// A lane whose request ring is full takes the clip's request at a later block; the clip plays its prefix
// meanwhile and loses no frame.
TEST(AudioClipStreamTest, RetriesARequestTheLaneHadNoRoomFor)
{
    StreamedAsset asset(2, 8000, 44100);
    pool::StreamLane& lane = asset.manual.lane(0);
    wobrix::core::AssetId elsewhere{base::Uuid(std::array<std::uint8_t, 16>{1})};
    for (std::size_t i = 0; i < pool::request_ring_capacity; ++i)
        ASSERT_FALSE(lane.request(elsewhere, 0));
    ClipPair pair(asset, 8000, 4800);
    pair.run_loaded(512);
    pair.streamed.block(0, 512);
    EXPECT_EQ(pair.streamed.state().request_state, 1) << "pending with its prefix";
    asset.passes();
    pair.streamed.block(512, 1024);
    EXPECT_EQ(pair.streamed.state().request_state, 2);
    for (std::size_t start = 1024; start < 8000; start += 512)
    {
        asset.passes();
        pair.streamed.block(start, std::min<std::size_t>(8000, start + 512));
    }
    EXPECT_EQ(pair.streamed.views.audio.values, pair.loaded.views.audio.values);
    EXPECT_EQ(event_codes(pair.streamed), std::vector<std::int32_t>{});
}

// Someone else holds the clip's lane now (the runner reset it): the clip leaves that word alone, claims a
// free lane from where it plays, stays silent for the block in which it asked and plays on from there.
TEST(AudioClipStreamTest, ClaimsALaneAnewWhenItsClaimWentStale)
{
    StreamedAsset asset(1, 12000, engine_rate, 2);
    ClipPair pair(asset, 12000, 4800);
    pair.run_loaded(512);
    for (std::size_t start = 0; start < 6144; start += 512)
    {
        pair.streamed.block(start, start + 512);
        asset.passes();
    }
    ASSERT_EQ(pair.streamed.state().claim->lane, 0u);
    const std::uint64_t taken = (std::uint64_t{9} << 32) | 8;
    asset.manual.pool().claim_words()[0].store(taken);

    pair.streamed.block(6144, 6656);
    ASSERT_TRUE(pair.streamed.state().claim.has_value());
    EXPECT_EQ(pair.streamed.state().claim->lane, 1u);
    EXPECT_EQ(asset.manual.pool().claim_words()[0].load(), taken);
    for (std::size_t start = 6656; start < 12000; start += 512)
    {
        asset.passes();
        pair.streamed.block(start, std::min<std::size_t>(12000, start + 512));
    }
    for (std::size_t k = 0; k < 12000; ++k)
    {
        const bool asked = k >= 6144 && k < 6656;
        ASSERT_EQ(pair.streamed.views.sample(k), asked ? 0.0f : pair.loaded.views.sample(k)) << "frame " << k;
    }
    // A fresh lane has not played yet: the silent block is no starvation.
    EXPECT_EQ(event_codes(pair.streamed), std::vector<std::int32_t>{});
    EXPECT_EQ(asset.manual.pool().claim_words()[1].load() & 0xffffffffu, 0u);
}

// A new load binds another buffer to the clip's stage (its asset changed) and the clip's state carries over:
// the clip asks its lane again from where it plays, is silent for the block in which it asked, and from the
// next block on plays the new asset, not what the lane had read ahead of the old one.
TEST(AudioClipStreamTest, AsksItsLaneAgainWhenANewLoadBindsAnotherBuffer)
{
    constexpr std::size_t frames = 12000;
    constexpr std::size_t block = 512;
    constexpr std::size_t swapped_at = 6144;
    for (std::size_t channels : {std::size_t{1}, std::size_t{2}})
    {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        StreamedAsset asset(channels, frames, engine_rate);
        StreamedAsset changed(channels, frames, engine_rate, 1, 11);
        ClipPair pair(asset, frames, 4800);
        pair.run_loaded(block);
        AudioClipRun changed_loaded(asset_clip(changed, false), fakes::to_buffer(changed.loaded), frames);
        count_down(changed_loaded.views,
                   100 + static_cast<std::size_t>(pair.params.body - pair.params.head_start));
        std::vector<DataRef> inputs = changed_loaded.views.inputs();
        std::vector<DataMut> outputs = changed_loaded.views.outputs();
        ASSERT_TRUE(changed_loaded.run.run(inputs, outputs, frames, block));

        for (std::size_t start = 0; start < swapped_at; start += block)
        {
            pair.streamed.block(start, start + block);
            asset.passes();
        }
        asset.manual.install(changed.resolver());
        pair.streamed.resource = changed.prefix(pair.params.head_start, 4800);
        Processor rebound =
            clip_processor(asset_clip(changed, true), engine_rate, pair.streamed.resource, 4096);
        pair.streamed.run.rebind(std::move(rebound));
        for (std::size_t start = swapped_at; start < frames; start += block)
        {
            pair.streamed.block(start, std::min(frames, start + block));
            asset.passes();
        }
        for (std::size_t k = 0; k < frames; ++k)
            for (std::size_t c = 0; c < channels; ++c)
            {
                float want = k < swapped_at           ? pair.loaded.views.sample(k, c)
                             : k < swapped_at + block ? 0.0f
                                                      : changed_loaded.views.sample(k, c);
                ASSERT_EQ(pair.streamed.views.sample(k, c), want) << "frame " << k << " channel " << c;
            }
        EXPECT_EQ(event_codes(pair.streamed), std::vector<std::int32_t>{});
    }
}

// The worker stops answering twice: each starvation is reported once, however many blocks it lasts, and the
// first block after the worker catches up plays the right frames again.
TEST(AudioClipStreamTest, ReportsEachStarvationOnce)
{
    constexpr std::size_t block = 4096;
    constexpr std::size_t frames = 23 * block;
    StreamedAsset asset(1, frames + 2000, engine_rate);
    ClipPair pair(asset, frames, 4800);
    pair.run_loaded(block);
    // Blocks after which the worker runs, each time filling the sample ring; the catching up after block 9
    // skips the frames of the starved blocks and still leaves the ring frames to play.
    auto worker_runs = [](std::size_t index) { return index < 2 || index == 9; };
    std::vector<std::size_t> starved_at;
    for (std::size_t index = 0; index * block < frames; ++index)
    {
        const std::size_t before = event_codes(pair.streamed).size();
        pair.streamed.block(index * block, (index + 1) * block);
        if (event_codes(pair.streamed).size() > before)
            starved_at.push_back(index);
        if (worker_runs(index))
            asset.passes(16);
    }
    EXPECT_EQ(event_codes(pair.streamed), (std::vector<std::int32_t>{corvane::ops::stream_starved_event,
                                                                     corvane::ops::stream_starved_event}));
    ASSERT_EQ(starved_at.size(), 2u);
    EXPECT_LT(starved_at[0], 9u);
    EXPECT_GT(starved_at[1], 10u);
    for (std::size_t k = 10 * block; k < 11 * block; ++k)
        ASSERT_EQ(pair.streamed.views.sample(k), pair.loaded.views.sample(k)) << "frame " << k;
}

} // namespace ops_audio_clip_stream_test
} // namespace corvane_test
