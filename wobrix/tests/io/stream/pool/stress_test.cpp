// A short stress run of the pool with its real worker thread, meant for ThreadSanitizer as much as for the
// plain build: the test thread acts as the audio thread (requests with and without head blocks, stops,
// reads, context installs, lane claims) while a second thread contends for the claim words. Every frame that
// comes out must be the right frame of the right asset.

#include "wobrix/src/io/stream/pool/rt.h"

#include "wobrix/tests/io/stream/pool/manual_pool.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <thread>

namespace wobrix::io::stream::pool::testing
{
namespace io_stream_pool_stress_test
{

constexpr std::size_t lane_count = 4;
constexpr std::uint32_t engine_rate = 48'000;

struct Asset
{
    core::AssetId id;
    std::shared_ptr<fake::FakeAudio> audio;
    Planar reference; // the whole asset at the engine rate
};

struct Variant
{
    std::size_t asset;
    std::uint64_t start;
    StreamLane::HeadBlock head;
};

// What the test expects of one lane.
struct Expectation
{
    bool active = false;
    bool ended = false;
    std::size_t asset = 0;
    std::uint64_t next_frame = 0; // frame of the reference the next delivered frame must be
};

struct Claims
{
    std::array<std::atomic<std::uint64_t>, lane_count> words{};
    std::array<std::atomic<int>, lane_count> holders{};
    std::atomic<int> violations{0};

    // Claims a lane, checks that nobody else holds it, and lets it go.
    void exercise(std::uint32_t claimant)
    {
        const auto claim = claim_lane(words, claimant);
        if (!claim)
            return;
        if (holders[claim->index].fetch_add(1, std::memory_order_relaxed) != 0)
            violations.fetch_add(1, std::memory_order_relaxed);
        if (!is_claim_current(words, *claim))
            violations.fetch_add(1, std::memory_order_relaxed);
        holders[claim->index].fetch_sub(1, std::memory_order_relaxed);
        if (!release_lane(words, *claim))
            violations.fetch_add(1, std::memory_order_relaxed);
    }
};

Asset make_asset(std::uint8_t tag, std::size_t channels, std::size_t frames, std::uint32_t rate)
{
    Asset asset{core::AssetId{base::Uuid({tag, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, tag})},
                make_audio(channels, frames, rate, tag),
                {}};
    fake::FakeDecoderBackend backend(std::make_shared<fake::FakeAudio>(*asset.audio));
    ResampleStream stream(fake::open_fake_reader(backend), make_conversion(rate, engine_rate));
    asset.reference = read_to_end(stream);
    return asset;
}

TEST(StreamPoolStress, EveryFrameIsTheRightOneUnderContention)
{
    std::vector<Asset> assets;
    // Short, so that streams often play to their end between requests.
    assets.push_back(make_asset(1, 2, 8'000, 44'100));
    assets.push_back(make_asset(2, 2, 5'000, engine_rate));
    assets.push_back(make_asset(3, 1, 4'000, 22'050));

    auto files = std::make_shared<FakeFileSystem>();
    std::unordered_map<core::AssetId, ResolvedAsset> entries;
    for (std::size_t i = 0; i < assets.size(); ++i)
    {
        const std::string path = "assets/" + std::to_string(i) + ".wav";
        files->add(path, assets[i].audio);
        entries[assets[i].id] =
            ResolvedAsset{path, "wav", assets[i].audio->sample_rate, assets[i].audio->channels.size() == 2,
                          assets[i].audio->frames()};
    }
    // Two equal contexts installed in turn, so that installs race with the worker's opens.
    StreamResolver pending = make_resolver(files, entries, {44'100, engine_rate, 22'050}, engine_rate);
    const StreamResolver spare = make_resolver(files, entries, {44'100, engine_rate, 22'050}, engine_rate);

    std::vector<Variant> variants;
    for (std::size_t a = 0; a < assets.size(); ++a)
        for (std::uint64_t start : {std::uint64_t{0}, std::uint64_t{1'234}, std::uint64_t{3'000}})
        {
            variants.push_back({a, start, nullptr});
            variants.push_back({a, start, to_buffer(frames_of(assets[a].reference, start, start + 700))});
        }

    CarriedAudioBackend backend;
    Claims claims;
    std::atomic<bool> done{false};
    std::thread claimant(
        [&]
        {
            while (!done.load(std::memory_order_relaxed))
                claims.exercise(1);
        });

    int mismatches = 0;
    int failures = 0;
    int short_ends = 0;
    std::uint64_t frames_checked = 0;
    {
        StreamPool pool = StreamPool::spawn_workers(lane_count, backend);
        std::array<Expectation, lane_count> expected{};
        std::mt19937 random(2024);
        core::AudioBuffer block(2, 128);
        bool installing = true;

        for (int step = 0; step < 20'000; ++step)
        {
            claims.exercise(0);
            if (installing && pool.try_install_resolver_rt(pending))
            {
                installing = false;
                // `pending` now holds the replaced context: the pool's first one has no file system.
                if (!pending.file_system)
                    pending = spare;
            }
            const std::size_t l = random() % lane_count;
            StreamLane& lane = pool.lanes()[l];
            Expectation& lane_expected = expected[l];
            const unsigned action = random() % 100;
            if (action < 3)
            {
                const Variant& v = variants[random() % variants.size()];
                if (!lane.request(assets[v.asset].id, v.start, v.head))
                    lane_expected = Expectation{true, false, v.asset, v.start};
            }
            else if (action < 4)
            {
                lane.stop();
                lane_expected = Expectation{};
            }
            else if (action < 5)
                installing = true;
            else
            {
                const ReadResult read = lane.read_into(block.whole());
                if (!lane_expected.active)
                {
                    // A stopped lane gives nothing; an ended one keeps saying so.
                    mismatches +=
                        read != (lane_expected.ended ? ReadResult{0, false, true, false} : ReadResult{});
                    continue;
                }
                const Planar& reference = assets[lane_expected.asset].reference;
                for (std::size_t f = 0; f < read.frames; ++f)
                    for (std::size_t c = 0; c < reference.size(); ++c)
                    {
                        const std::size_t at = lane_expected.next_frame + f;
                        mismatches += at >= reference[c].size() || block.channel(c)[f] != reference[c][at];
                    }
                lane_expected.next_frame += read.frames;
                frames_checked += read.frames;
                failures += read.failed;
                if (read.ended)
                {
                    short_ends += lane_expected.next_frame != frame_count(reference);
                    lane_expected.active = false;
                    lane_expected.ended = true;
                }
            }
            if (step % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(100)); // let the worker keep up
        }
    } // the pool stops and joins its worker here, with streams still open

    done.store(true, std::memory_order_relaxed);
    claimant.join();
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(short_ends, 0);
    EXPECT_EQ(claims.violations.load(), 0);
    EXPECT_GT(frames_checked, 0u);
}

} // namespace io_stream_pool_stress_test
} // namespace wobrix::io::stream::pool::testing
