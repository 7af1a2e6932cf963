// Tests of the stream worker: every way opening a stream fails (with the lane's error text), a failure while
// filling, the last error cleared by a newer request, interleaving into a wrapping ring, and its stops.

#include "base/testing/stop_pattern.h"
#include "wobrix/src/io/stream/pool/worker.h"

#include "wobrix/src/io/stream/pool/messages.h"
#include "wobrix/tests/io/stream/pool/manual_pool.h"

#include <gtest/gtest.h>

namespace wobrix::io::stream::pool::testing
{
namespace io_stream_pool_worker_test
{

// Steps a stream lane by hand through request, pass and read, then checks what the reading side
// sees. The open cases share one loop that turns a row into a fake file, a resolver and a request;
// the pass does the work that a request asks for, so a failed open shows only after it.
// GoodAndMissing serves the tests that need a second request or a fault after a good open. The
// ring test and the stop cases do without a ManualPool and call the parts directly.
const core::AssetId listed{base::Uuid({1, 2, 3, 4, 5, 6, 0x47, 8, 0x89, 10, 11, 12, 13, 14, 15, 16})};
const core::AssetId unlisted{base::Uuid({9, 9, 9, 9, 9, 9, 0x49, 9, 0x89, 9, 9, 9, 9, 9, 9, 9})};

// The defaults agree with one another: a stereo file of 1,000 frames at 44.1 kHz, an entry that
// says the same, and a conversion from that rate. A row changes just the fields that break one
// step of the opening, so its error text points to one cause.
struct OpenCase
{
    const char* name;
    std::string expected_error;
    // The file: channels, frames, rate.
    std::size_t channels = 2;
    std::size_t frames = 1'000;
    std::uint32_t rate = 44'100;
    // The asset entry.
    bool stereo = true;
    std::uint64_t length = 1'000;
    std::uint32_t entry_rate = 44'100;
    std::string path = "assets/x.wav";
    // The context.
    bool file_system = true;
    core::AssetId asset = listed;
    // The map key and the rate the kernel is built from are separate, so a row can file a 48 kHz
    // kernel under 44,100 and have the lookup succeed with the wrong kernel.
    std::uint32_t conversion_key = 44'100; // 0: no conversion at all
    std::uint32_t conversion_source = 44'100;
    // The request.
    std::uint64_t start = 0;
    int container_seeks_to_fail = 0;
};

// Fills the two fields that have no useful default; open_cases then edits the row in place through
// cases.back() before it pushes the next one.
OpenCase row(const char* name, std::string expected_error)
{
    OpenCase c;
    c.name = name;
    c.expected_error = std::move(expected_error);
    return c;
}

std::vector<OpenCase> open_cases()
{
    std::vector<OpenCase> cases;
    cases.push_back(row("no file system", "no file system configured for streaming"));
    cases.back().file_system = false;
    cases.push_back(row("asset not in the resolver", "streamed asset not found in resolver"));
    cases.back().asset = unlisted;
    cases.push_back(row("no conversion", "no conversion to the engine rate for the streamed asset's rate"));
    cases.back().conversion_key = 0;
    cases.push_back(row("file missing", "fake file not found: assets/missing.wav"));
    cases.back().path = "assets/missing.wav";
    cases.push_back(row("sample rate differs", "it is 44100 Hz, not 48000 Hz"));
    cases.back().entry_rate = 48'000;
    // Both move to 48,000 along with the entry, so a conversion is found and fits the entry. The
    // file's own 44,100 Hz is then the one thing left to disagree.
    cases.back().conversion_key = cases.back().conversion_source = 48'000;
    cases.push_back(row("mono file for a stereo entry", "it is mono, not stereo"));
    cases.back().channels = 1;
    cases.push_back(row("three channels for a mono entry", "it is 3 channels, not mono"));
    cases.back().channels = 3;
    cases.back().stereo = false;
    cases.push_back(row("length differs", "it is 1000 frames long, not 1200"));
    cases.back().length = 1'200;
    cases.push_back(row("conversion from another rate",
                        "the source runs at 44100 Hz, but the kernel converts from 48000 Hz"));
    cases.back().conversion_source = 48'000;
    cases.push_back(row("seek fails", "fake seek failure"));
    // Frame 500 lies inside the file's 1,089 output frames, so the error has to come from the
    // scripted container seek and not from a start past the end.
    cases.back().start = 500;
    cases.back().container_seeks_to_fail = 1;
    // The end is counted at the engine's 48 kHz: 1,000 frames at 44.1 kHz give ceil(1000 * 160 /
    // 147) = ceil(1088.4) = 1,089.
    cases.push_back(row("start past the end", "PastEnd { end: 1089 }"));
    cases.back().start = 5'000;
    return cases;
}

TEST(StreamWorker, FailedOpenMarksTheLaneFailedWithTheErrorText)
{
    for (const OpenCase& c : open_cases())
    {
        SCOPED_TRACE(c.name);
        auto audio = make_audio(c.channels, c.frames, c.rate, 3);
        audio->container_seeks_to_fail = c.container_seeks_to_fail;
        auto files = std::make_shared<FakeFileSystem>();
        // The file is stored under this path whatever the row says, so a row with another path
        // names a file that does not exist.
        files->add("assets/x.wav", audio);
        auto conversions = std::make_shared<RateConversions>();
        // Key 0 leaves the map empty, which is how a row gets no conversion for its rate.
        if (c.conversion_key != 0)
            (*conversions)[c.conversion_key] = make_conversion(c.conversion_source, 48'000);
        StreamResolver resolver{
            c.file_system ? files : nullptr,
            std::make_shared<const std::unordered_map<core::AssetId, ResolvedAsset>>(
                std::unordered_map<core::AssetId, ResolvedAsset>{
                    {listed, ResolvedAsset{c.path, "wav", c.entry_rate, c.stereo, c.length}}}),
            conversions, 48'000};

        ManualPool manual;
        manual.install(std::move(resolver));
        // The request is accepted in all rows, even for the unlisted asset; the error appears once
        // the pass has run.
        ASSERT_FALSE(manual.lane().request(c.asset, c.start));
        manual.pass();
        core::AudioBuffer block(2, 128);
        EXPECT_EQ(manual.lane().read_into(block.whole()), (ReadResult{0, false, false, true}));
        ASSERT_TRUE(manual.lane().last_error_control().has_value());
        EXPECT_EQ(manual.lane().last_error_control()->message, c.expected_error);
    }
}

// Sets up one lane over a good asset and a missing one.
struct GoodAndMissing
{
    // Both entries run at 48 kHz, the engine rate, so played samples can be compared directly with
    // the source. The resolver knows both assets but the file system holds only good.wav, so the
    // other one fails at the open and not at the lookup.
    GoodAndMissing() : audio(make_audio(2, 20'000, 48'000, 4)), files(std::make_shared<FakeFileSystem>())
    {
        files->add("assets/good.wav", audio);
        manual.install(
            make_resolver(files,
                          {{listed, ResolvedAsset{"assets/good.wav", "wav", 48'000, true, 20'000}},
                           {unlisted, ResolvedAsset{"assets/gone.wav", "wav", 48'000, true, 20'000}}},
                          {48'000}, 48'000));
    }

    std::shared_ptr<fake::FakeAudio> audio;
    std::shared_ptr<FakeFileSystem> files;
    ManualPool manual;
};

TEST(StreamWorker, NewerRequestClearsTheLastError)
{
    GoodAndMissing pool;
    ASSERT_FALSE(pool.manual.lane().request(unlisted, 0));
    pool.manual.pass();
    ASSERT_TRUE(pool.manual.lane().last_error_control().has_value());
    EXPECT_EQ(pool.manual.lane().last_error_control()->message, "fake file not found: assets/gone.wav");

    ASSERT_FALSE(pool.manual.lane().request(listed, 0));
    pool.manual.pass();
    // The lane is the same one, so the first request's error would still be here if the second had
    // not cleared it.
    EXPECT_EQ(pool.manual.lane().last_error_control(), std::nullopt);
    EXPECT_EQ(first_difference(play(pool.manual, 2).audio, pool.audio->channels), "");
}

TEST(StreamWorker, FailureWhileFillingPlaysWhatCameThenFails)
{
    GoodAndMissing pool;
    ASSERT_FALSE(pool.manual.lane().request(listed, 0));
    pool.manual.pass();                      // one ring's worth: 12,288 stereo frames
    // The count is larger than the number of packets 20,000 frames can make, so the fault cannot
    // run out. The file has 7,712 frames beyond the ring's 12,288, so filling has to go on and
    // meet it.
    pool.audio->decodes_to_fail = 1'000'000; // every later packet fails

    const Played played = play(pool.manual, 2);
    // The expected frame count is copied from the result itself, so this line pins only the flags.
    EXPECT_EQ(played.last, (ReadResult{played.last.frames, false, false, true}));
    const std::size_t got = frame_count(played.audio);
    // The ring counts samples, two to a stereo frame, so half its capacity is what the first pass
    // stored. Those frames have to come out before the failure shows.
    EXPECT_GE(got, sample_ring_capacity / 2);
    EXPECT_EQ(first_difference(played.audio, frames_of(pool.audio->channels, 0, got)), "");
    ASSERT_TRUE(pool.manual.lane().last_error_control().has_value());
    EXPECT_EQ(pool.manual.lane().last_error_control()->message, "fake decode failure");
}

TEST(StreamWorker, FillLaneInterleavesAcrossTheRingsWrap)
{
    auto [producer, consumer] = core::make_spsc_ring<float>(10);
    // Move both indices to 7 so that three stereo frames wrap after one and a half frames.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(producer.push(-1.0f));
    // The ring is empty again, but the next write begins at slot 7 of 10: 1, -1, 2 go to slots 7
    // to 9 and -2, 3, -3 to slots 0 to 2, which splits the second frame across the wrap.
    ASSERT_EQ(consumer.drop(7), 7u);

    // The scratch holds four frames while fill_lane is asked for three; a 4 in the output would
    // mean it went by the buffer's size and not by its argument.
    core::AudioBuffer scratch(2, 4);
    const float left[] = {1, 2, 3, 4};
    const float right[] = {-1, -2, -3, -4};
    std::copy(std::begin(left), std::end(left), scratch.channel_mut(0).begin());
    std::copy(std::begin(right), std::end(right), scratch.channel_mut(1).begin());
    {
        vessik_testing::ScopedForbidAllocation no_allocation;
        StreamWorker::fill_lane(producer, scratch, 3, 2);
    }
    std::vector<float> got;
    for (float sample; consumer.pop(sample);)
        got.push_back(sample);
    EXPECT_EQ(got, (std::vector<float>{1, -1, 2, -2, 3, -3}));
}

struct StopCase
{
    const char* name;
    void (*run)();
    const char* message;
};

const StopCase stop_cases[] = {
    {"WriteLargerThanTheFreeSpace",
     []
     {
         auto [producer, consumer] = core::make_spsc_ring<float>(8);
         core::AudioBuffer scratch(2, 8);
         // Five stereo frames need 10 samples and the empty ring holds 8; four frames would just
         // fit.
         StreamWorker::fill_lane(producer, scratch, 5, 2);
     },
     "free space was checked before reading"},
    {"HeadBlockServedPastTheDestination",
     []
     {
         auto pool = StreamPool::make_without_thread(1, format::platform_decoder());
         StreamLane& lane = pool.first.lanes()[0];
         (void)lane.request(listed, 0, std::make_shared<const core::AudioBuffer>(1, 100));
         // The head's 100 frames are enough for the 50 asked for; the 10-frame destination is what
         // is too small.
         core::AudioBuffer small(1, 10);
         (void)lane.advance(small.whole(), 50);
     },
     "the destination holds the frames to advance"},
    {"HeadRetiredWithoutAFreeCell",
     []
     {
         auto shared = std::make_shared<LaneShared>();
         auto [producer, consumer] = core::make_spsc_ring<std::uint8_t>(1);
         HeadRetirer retirer(shared, std::move(producer));
         // Nothing is taken from the consumer side, so the first head uses the ring's single cell
         // and the second finds none.
         for (int i = 0; i < 2; ++i)
         {
             std::shared_ptr<const core::AudioBuffer> head = std::make_shared<const core::AudioBuffer>(1, 1);
             retirer.retire_rt(head);
         }
     },
     "a retired head block has a free cell"},
    {"ClaimantTooLarge",
     []
     {
         // 0xffff'ffff is itself the largest 32-bit value and is refused; 0xffff'fffe would still
         // lie below it.
         std::atomic<std::uint64_t> words[1] = {};
         (void)claim_lane(words, 0xffff'ffff);
     },
     "a lane claimant fits below the largest 32-bit value"},
};

class StreamPoolDeathTest : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(StreamPoolDeathTest, StopsWithItsMessage)
{
    // EXPECT_DEATH runs the case in a child process, so a stop ends the child and the remaining
    // cases still run.
    EXPECT_DEATH(GetParam().run(), vessik_testing::stop_pattern(GetParam().message));
}

// The case names become part of the test names, so they have to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Stops, StreamPoolDeathTest, ::testing::ValuesIn(stop_cases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace io_stream_pool_worker_test
} // namespace wobrix::io::stream::pool::testing
