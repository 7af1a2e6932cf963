// Tests of the pool itself: claim words, installing a streaming context while the worker reads it, and the
// worker thread (its name and a stream played through it).

#include "wobrix/src/io/stream/pool/rt.h"

#include "wobrix/tests/io/stream/pool/manual_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace wobrix::io::stream::pool::testing
{
namespace io_stream_pool_rt_test
{

// The pool tests use it both as the key in the resolver's assets and as the ID they request, so
// the two must match.
const core::AssetId asset{base::Uuid({7, 7, 7, 7, 7, 7, 0x47, 7, 0x87, 7, 7, 7, 7, 7, 7, 7})};

TEST(LaneClaim, ClaimsFreeLanesAndReleasesWithANewGeneration)
{
    // A zero word is a free lane at generation 0.
    std::atomic<std::uint64_t> words[3] = {};
    vessik_testing::ScopedForbidAllocation no_allocation;

    const auto first = claim_lane(words, 7);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->index, 0u);
    // The low half holds the claimant plus one, so 7 is stored as 8. Claimant 0 is stored as 1 and
    // stays distinct from a free lane.
    EXPECT_EQ(first->word, 8u);
    const auto second = claim_lane(words, 9);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->index, 1u);
    ASSERT_TRUE(claim_lane(words, 0).has_value());
    EXPECT_FALSE(claim_lane(words, 1).has_value()) << "every lane is taken";

    EXPECT_TRUE(release_lane(words, *first));
    // Releasing clears the low half and raises the generation in the high half from 0 to 1.
    EXPECT_EQ(words[0].load(), std::uint64_t{1} << 32);
    EXPECT_FALSE(is_claim_current(words, *first)) << "a stale holder sees its claim gone";
    // A second release of the same claim must fail, or it could free a lane that someone else has
    // claimed since.
    EXPECT_FALSE(release_lane(words, *first));
    EXPECT_TRUE(is_claim_current(words, *second));

    const auto again = claim_lane(words, 4);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->index, 0u);
    // Generation 1 in the high half, claimant 4 plus one in the low half. The word differs from
    // the first claim's even if the same claimant returns.
    EXPECT_EQ(again->word, (std::uint64_t{1} << 32) | 5);
}

TEST(LaneClaim, ClaimWordsOutliveThePoolThroughAShare)
{
    // Declared outside the inner scope so that the share and the claim outlive the pool.
    std::shared_ptr<std::atomic<std::uint64_t>[]> share;
    std::optional<LaneClaim> claim;
    {
        ManualPool manual(2);
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            share = manual.pool().claim_words_share();
            claim = claim_lane(manual.pool().claim_words(), 3);
        }
        ASSERT_TRUE(claim.has_value());
    }
    // The pool is gone; a claim's holder dropped later still releases into live words.
    const std::span<std::atomic<std::uint64_t>> words(share.get(), 2);
    EXPECT_TRUE(is_claim_current(words, *claim));
    EXPECT_TRUE(release_lane(words, *claim));
    EXPECT_EQ(words[0].load(), std::uint64_t{1} << 32);
}

TEST(StreamPool, InstallWaitsWhileTheWorkerReadsTheContext)
{
    auto files = std::make_shared<FakeFileSystem>();
    files->add("assets/x.wav", make_audio(1, 2'000, 48'000, 1));
    ManualPool manual;
    StreamResolver resolver = make_resolver(
        files, {{asset, ResolvedAsset{"assets/x.wav", "wav", 48'000, false, 2'000}}}, {48'000}, 48'000);

    manual.worker().pool().context_lock.lock_shared(); // as the worker does while it opens a stream
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        // The install has to refuse at once: this same thread holds the shared lock, so waiting
        // for it would never end.
        EXPECT_FALSE(manual.pool().try_install_resolver_rt(resolver));
    }
    EXPECT_EQ(resolver.file_system, files) << "a refused context stays with its caller";
    manual.worker().pool().context_lock.unlock_shared();

    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        // Offers the same object again, which works because the refusal left it whole.
        EXPECT_TRUE(manual.pool().try_install_resolver_rt(resolver));
    }
    // The pool's first context has no file system, so a null here shows that the two were swapped.
    EXPECT_EQ(resolver.file_system, nullptr) << "the caller gets the replaced context back";
    ASSERT_FALSE(manual.lane().request(asset, 0));
    const ReadResult last = play(manual, 1).last;
    // The frame count is compared with itself, so just the flags are tested: ended, and not
    // failed.
    EXPECT_EQ(last, (ReadResult{last.frames, false, true, false}))
        << "the installed context opened the stream";
    EXPECT_EQ(files->opens(), 1);
}

// Names of this process's threads as the operating system holds them.
std::vector<std::string> thread_names()
{
    // Linux lists one directory per thread here, and its `comm` file holds the name followed by a
    // newline, which `getline` drops.
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

TEST(StreamPool, WorkerThreadPlaysARequestedStream)
{
    CarriedAudioBackend backend;
    auto audio = make_audio(2, 40'000, 44'100, 2);
    auto files = std::make_shared<FakeFileSystem>();
    files->add("assets/x.wav", audio);
    // Decodes a copy of the audio, so the reference and the pool's stream do not share one object.
    fake::FakeDecoderBackend direct_backend(std::make_shared<fake::FakeAudio>(*audio));
    ResampleStream direct(fake::open_fake_reader(direct_backend), make_conversion(44'100, 48'000));
    const Planar expected = read_to_end(direct);

    StreamPool pool = StreamPool::spawn_workers(2, backend);
    const auto names = thread_names();
    // Linux keeps at most 15 characters of a thread name, and this string has exactly 15. The name
    // must be set by the time `spawn_workers` returns.
    EXPECT_NE(std::find(names.begin(), names.end(), "wobrix-stream-p"), names.end());

    StreamResolver resolver = make_resolver(
        files, {{asset, ResolvedAsset{"assets/x.wav", "wav", 44'100, true, 40'000}}}, {44'100}, 48'000);
    // The worker holds the context's lock only while it opens a stream, and nothing is requested yet.
    ASSERT_TRUE(pool.try_install_resolver_rt(resolver));
    // Uses the second lane, so an index other than 0 is exercised too.
    StreamLane& lane = pool.lanes()[1];
    ASSERT_FALSE(lane.request(asset, 0));

    Planar got(2);
    core::AudioBuffer block(2, 128);
    ReadResult read;
    // A bounded wait for the worker: at most a minute of 1 ms naps, far beyond what the stream needs.
    for (int naps = 0; naps < 60'000 && !read.ended && !read.failed;)
    {
        read = lane.read_into(block.whole());
        for (std::size_t c = 0; c < 2; ++c)
            got[c].insert(got[c].end(), block.channel(c).begin(), block.channel(c).begin() + read.frames);
        // Naps, and counts towards the limit, only when the worker has fallen behind. A full block
        // is followed by the next read at once. At 48,000 Hz the 40,000 source frames become about
        // 43,537, or some 340 blocks.
        if (read.frames < 128 && !read.ended)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++naps;
        }
    }
    // A failed read or a used-up wait also leaves the loop, and both show up here as a stream that
    // did not end.
    EXPECT_TRUE(read.ended);
    EXPECT_EQ(first_difference(got, expected), "");
}

} // namespace io_stream_pool_rt_test
} // namespace wobrix::io::stream::pool::testing
