// The audio clip: boundaries moved to the engine rate, the start search, the end inside and at a block's
// edge, the playhead, loaded and missing sources, reset, the signature, and giving back a claim word.

#include "corvane/tests/ops/audio_clip_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{
namespace ops_audio_clip_test
{

using corvane::ops::ClipMode;
using corvane::ops::ClipSource;

// Checks the audio clip in three stages: the parameters a processor is built with, what it renders
// block by block, and what its state does on reset and destruction. The render tests feed a
// falling body distance; the clip waits until that distance reaches the head length, then plays
// engine frames from the head start to the end. Numbered assets make each expected sample
// computable from its frame, and many tests repeat the run over several block sizes, since the
// split must not change the result. Most clips run at 48000 with an asset of the same rate, so
// their boundaries are the same numbers in asset and engine frames.
const AudioClipParams& params_of(const Processor& processor)
{
    return corvane::ops::audio_params_of(processor);
}

// A boundary is scaled by engine rate over asset rate and rounded to the nearest frame. The head
// start is instead the converted body less the head length rounded down: with head 1 and body 3
// from 48000 to 44100, the body becomes 3, the length 1.8375 becomes 1, and the head starts at 2.
TEST(AudioClipParamsTest, MovesBoundariesToTheEngineRate)
{
    struct Case
    {
        const char* name;
        float engine;
        std::uint32_t asset;
        std::uint64_t head, body, tail, end;
        std::uint64_t want_head, want_body, want_tail, want_end;
    };
    // The last case guards the width of the arithmetic: 2^62 × 48000 does not fit in 64 bits, so a
    // plain 64-bit product would not bring the boundaries back unchanged.
    const Case cases[] = {
        {"same rate", 48000, 48000, 10, 20, 30, 40, 10, 20, 30, 40},
        {"up to 48000", 48000, 44100, 0, 44100, 88200, 132300, 0, 48000, 96000, 144000},
        // 1 × 48000 / 96000 is exactly half a frame: the body rounds up, the head length (0.5) down.
        {"half a frame rounds up", 48000, 96000, 0, 1, 3, 5, 1, 1, 2, 3},
        // 3 × 44100 / 48000 = 2.75625 rounds to 3; the head length 2 × 0.91875 rounds down to 1.
        {"down to 44100", 44100, 48000, 1, 3, 7, 9, 2, 3, 6, 8},
        {"large frames", 48000, 48000, 0, 1ull << 62, 1ull << 62, 1ull << 63, 0, 1ull << 62, 1ull << 62,
         1ull << 63},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Boundaries are converted without a source, so a null resource is enough here.
        std::shared_ptr<const void> none;
        Processor processor =
            clip_processor(clip_operator(c.head, c.body, c.tail, c.end, c.asset), c.engine, none);
        const AudioClipParams& params = params_of(processor);
        EXPECT_EQ(params.head_start, c.want_head);
        EXPECT_EQ(params.body, c.want_body);
        EXPECT_EQ(params.tail_start, c.want_tail);
        EXPECT_EQ(params.end, c.want_end);
        // Compared exactly, so the ratio has to come from this same double division: asset frames
        // per engine frame, for example 44100 / 48000 = 0.91875.
        EXPECT_EQ(params.ratio, static_cast<double>(c.asset) / static_cast<double>(c.engine));
        EXPECT_EQ(params.asset_rate, static_cast<float>(c.asset));
    }
}

// A missing resource changes only the source to none; the mode still follows the operator.
TEST(AudioClipParamsTest, SourceFollowsTheBoundResourceAndLoadMode)
{
    std::shared_ptr<const void> asset = numbered_asset(2, 8);
    std::shared_ptr<const void> none;
    struct Case
    {
        const char* name;
        bool streamed;
        // Points at one of the two locals above, which outlive the table.
        const std::shared_ptr<const void>* resource;
        ClipMode mode;
        ClipSource source;
    };
    const Case cases[] = {
        {"loaded", false, &asset, ClipMode::in_memory, ClipSource::loaded},
        {"streamed", true, &asset, ClipMode::stream, ClipSource::streamed},
        {"missing, in memory", false, &none, ClipMode::in_memory, ClipSource::none},
        {"missing, streamed", true, &none, ClipMode::stream, ClipSource::none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Processor processor =
            clip_processor(clip_operator(0, 0, 4, 8, 48000, c.streamed, true), 48000, *c.resource, 32);
        const AudioClipParams& params = params_of(processor);
        EXPECT_EQ(params.mode, c.mode);
        EXPECT_EQ(params.source, c.source);
        // The very same object has to be bound, not a copy of it; for a missing resource both
        // sides are null.
        EXPECT_EQ(params.buffer.get(), c.resource->get());
        EXPECT_EQ(params.channels, 2u);
        // The capacity is the 32-frame largest block given to clip_processor above.
        EXPECT_EQ(params.cursor_capacity, 32u);
        std::unique_ptr<ProcessorState> state = ProcessorState::new_state(processor);
        const auto& clip = static_cast<const AudioClipState&>(*state);
        // The cursor depends on the mode alone, so a streamed clip with no source still has one.
        EXPECT_EQ(clip.cursor.has_value(), c.mode == ClipMode::stream);
    }
}

TEST(AudioClipParamsTest, SignatureCoversTheCursorOnlyWhenStreamed)
{
    std::shared_ptr<const void> none;
    auto signature = [&](bool streamed, bool stereo, std::uint64_t max_block)
    {
        return clip_processor(clip_operator(0, 0, 4, 8, 48000, streamed, stereo), 48000, none, max_block)
            .state_signature()
            .value();
    };
    // Without a cursor, neither the channel count nor the largest block size shows in the
    // signature.
    EXPECT_EQ(signature(false, false, 64), signature(false, true, 128));
    // Two processors built separately from equal settings have to agree. The next two checks each
    // change one thing that shapes the cursor: the channel count, then the largest block.
    EXPECT_EQ(signature(true, false, 64), signature(true, false, 64));
    EXPECT_NE(signature(true, false, 64), signature(true, true, 64));
    EXPECT_NE(signature(true, false, 64), signature(true, false, 128));
    EXPECT_NE(signature(true, false, 64), signature(false, false, 64));
    EXPECT_EQ(signature(true, false, 64).type_id, AudioClipState::state_type);
}

// The head length is 4 - 2 = 2, so view frame k plays engine frame k - 3 from frame 5 on, and the
// end, engine frame 12, falls on view frame 15, inside the block.
TEST(AudioClipRenderTest, StartsMidBlockFromTheHeadStart)
{
    // Head 2 frames, body at 4, tail at 8, end at 12; the asset's frame k is k + 1.
    AudioClipRun clip(clip_operator(2, 4, 8, 12, 48000), numbered_asset(1, 16), 16);
    for (std::size_t k = 0; k < 16; ++k)
        clip.views.body.values[k] = 7.0f - static_cast<float>(k); // reaches the head length 2 at frame 5
    clip.block(0, 16);
    // While waiting, the clip writes silence and the largest float as tail distance, so the tail
    // reads as out of reach.
    for (std::size_t k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(clip.views.tail.values[k], far_tail);
        EXPECT_EQ(clip.views.sample(k), 0.0f);
    }
    // Frames 5..14 play engine frames 2..11; the tail is 8 - frame.
    for (std::size_t k = 5; k < 15; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(clip.views.sample(k), static_cast<float>(k - 5 + 2 + 1));
        EXPECT_EQ(clip.views.tail.values[k], 8.0f - static_cast<float>(k - 5 + 2));
    }
    // From the end on the tail distance is 0, not the -4 that counting further would give.
    EXPECT_EQ(clip.views.sample(15), 0.0f);
    EXPECT_EQ(clip.views.tail.values[15], 0.0f);
    EXPECT_FALSE(clip.views.active.values[0]);
    // Once ended, the position is the end itself and the rate is 0, which tells a stopped playhead
    // from a moving one.
    EXPECT_EQ(clip.views.position.values, (std::vector<float>{12.0f, 0.0f}));
}

TEST(AudioClipRenderTest, UniformBodyDistanceAboveTheHeadKeepsTheClipWaiting)
{
    // One value stands for the whole block. The head length is 2, so 3 means one frame too early
    // on every frame.
    std::vector<float> distance{3.0f};
    std::shared_ptr<const void> asset = numbered_asset(1, 8);
    ProcessorRun run(clip_processor(clip_operator(0, 2, 4, 8, 48000), 48000, asset, 4096));
    ClipViews views(8, 1);
    std::vector<DataRef> inputs{uniform_ref(distance)};
    std::vector<DataMut> outputs = views.outputs();
    // Eight frames in blocks of 3 end with a short block of 2; waiting must not move the playhead
    // in any of them.
    ASSERT_TRUE(run.run(inputs, outputs, 8, 3));
    EXPECT_EQ(views.tail.values, std::vector<float>(8, far_tail));
    EXPECT_EQ(views.audio.values, std::vector<float>(8, 0.0f));
    EXPECT_TRUE(views.active.values[0]);
    EXPECT_EQ(views.position.values, (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(static_cast<AudioClipState&>(*run.state()).playhead, 0u);

    distance[0] = 2.0f; // now at the head length: it starts at frame 0
    // The input view refers to `distance`, so the new value is seen without rebuilding it.
    // Rendering over view frames 0..3 again is fine, because the clip's place is kept in its state
    // and not in the views.
    ASSERT_TRUE(run.block(inputs, outputs, 0, 4));
    EXPECT_EQ(views.audio.values[0], 1.0f);
    EXPECT_EQ(views.audio.values[3], 4.0f);
}

// Frames 0..7 play the whole clip, and the end, frame 8, lies just past the block. The first block
// therefore reports its last played frame, 7, at full rate; only the next one meets the end and
// turns the flag off.
TEST(AudioClipRenderTest, EndOnTheLastFrameStaysActiveUntilTheNextBlock)
{
    AudioClipRun clip(clip_operator(0, 0, 4, 8, 48000), numbered_asset(1, 8), 16);
    count_down(clip.views, 0);
    clip.block(0, 8);
    EXPECT_TRUE(clip.views.active.values[0]);
    EXPECT_EQ(clip.views.position.values, (std::vector<float>{7.0f, 48000.0f}));
    // The body distance here is -8 and lower, yet the clip does not start over: an ended clip
    // stays ended until reset.
    clip.block(8, 12);
    EXPECT_FALSE(clip.views.active.values[0]);
    EXPECT_EQ(clip.views.position.values, (std::vector<float>{8.0f, 0.0f}));
    for (std::size_t k = 8; k < 12; ++k)
    {
        EXPECT_EQ(clip.views.sample(k), 0.0f);
        EXPECT_EQ(clip.views.tail.values[k], 0.0f);
    }
}

TEST(AudioClipRenderTest, ZeroFrameBlockRepeatsTheSavedValues)
{
    AudioClipRun clip(clip_operator(0, 0, 4, 8, 48000), numbered_asset(1, 8), 16);
    count_down(clip.views, 0);
    clip.block(0, 3);
    // Overwrites the outputs so that the checks below can pass only if the frameless block writes
    // them again from the saved state.
    clip.views.position.values = {-1.0f, -1.0f};
    clip.views.active.values[0] = false;
    clip.block(3, 3);
    EXPECT_EQ(clip.views.position.values, (std::vector<float>{2.0f, 48000.0f}));
    EXPECT_TRUE(clip.views.active.values[0]);
    // Three frames were played, so the next one is 3, while the position reported is the last
    // frame played, 2.
    EXPECT_EQ(clip.state().playhead, 3u);
}

TEST(AudioClipRenderTest, PositionIsInAssetFramesAtTheAssetRate)
{
    // Asset at 24000, engine at 48000: engine frame k is asset frame k / 2.
    AudioClipRun clip(clip_operator(0, 0, 4, 8, 24000), numbered_asset(1, 16), 32);
    count_down(clip.views, 0);
    // The last of the ten frames is engine frame 9, which is asset frame 4.5. The end, 8 asset
    // frames, is engine frame 16, so the clip is still playing.
    clip.block(0, 10);
    EXPECT_EQ(clip.views.position.values, (std::vector<float>{4.5f, 24000.0f}));
}

// The sources a clip ending at 40 renders from; the short buffers cover engine frames 0..24 only, and two
// buffers hold another channel count than their clip plays.
struct SourceCase
{
    const char* name;
    std::shared_ptr<const void> asset;
    bool stereo;
};

std::vector<SourceCase> source_cases()
{
    // With a 25-frame buffer, a clip playing engine frames 4..39 runs out of samples after frame
    // 24 and has to play silence up to its end without reading past the buffer.
    return {
        {"loaded stereo", numbered_asset(2, 64), true},
        {"loaded mono", numbered_asset(1, 64), false},
        {"buffer shorter than the end", numbered_asset(1, 25), false},
        {"stereo buffer shorter than the end", numbered_asset(2, 25), true},
        // A channel the buffer lacks plays silence; one the clip lacks is not read.
        {"mono buffer in a stereo clip", numbered_asset(1, 64), true},
        {"stereo buffer in a mono clip", numbered_asset(2, 64), false},
        {"no content", nullptr, false},
    };
}

TEST(AudioClipRenderTest, SourcesAcrossBlockSizes)
{
    for (const SourceCase& c : source_cases())
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            const std::size_t frames = 64;
            // The body distance is 12 - k and the head length 6 - 4 = 2, so the clip starts at k =
            // 10 with engine frame 4. From there view frame k plays engine frame k - 6.
            AudioClipRun clip(clip_operator(4, 6, 30, 40, 48000, false, c.stereo), c.asset, frames);
            count_down(clip.views, 10 + 2); // the head is 2 frames: starts at frame 10
            std::vector<DataRef> inputs = clip.views.inputs();
            std::vector<DataMut> outputs = clip.views.outputs();
            ASSERT_TRUE(clip.run.run(inputs, outputs, frames, block));
            const auto* buffer = static_cast<const AudioBuffer*>(c.asset.get());
            for (std::size_t k = 0; k < frames; ++k)
                for (std::uint16_t ch = 0; ch < clip.views.audio.channels; ++ch)
                {
                    // Frames 10..45 play engine frames 4..39.
                    float want = 0;
                    // The test for k >= 10 comes first so that the unsigned k - 6 cannot wrap. The
                    // null check likewise guards the buffer calls after it.
                    if (k >= 10 && k < 46 && buffer != nullptr && ch < buffer->channels() &&
                        k - 6 < buffer->frames())
                        want = buffer->channel(ch)[k - 6];
                    ASSERT_EQ(clip.views.sample(k, ch), want) << "frame " << k << " channel " << ch;
                }
            // The playhead stops exactly at the end, however far the last block reaches beyond it.
            EXPECT_EQ(clip.state().playhead, 40u);
            EXPECT_FALSE(clip.views.active.values[0]);
            EXPECT_EQ(clip.views.position.values, (std::vector<float>{40.0f, 0.0f}));
        }
}

TEST(AudioClipRenderTest, TailDistanceEveryFrameAcrossBlockSizes)
{
    // Distances near and beyond the i32 range, and one that turns negative inside the block.
    const std::uint64_t i32_max = 2147483647;
    // Within 64 frames, 20 turns negative after frame 20, i32_max - 1 stays inside the range,
    // i32_max + 30 enters it at frame 30, and 2^40 stays beyond it throughout.
    const std::uint64_t tail_starts[] = {20, i32_max - 1, i32_max + 30, std::uint64_t{1} << 40};
    for (std::uint64_t tail_start : tail_starts)
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE("tail " + std::to_string(tail_start) + ", block " + std::to_string(block));
            const std::size_t frames = 64;
            // No asset is needed, since the tail distance comes from the playhead alone. The end
            // is at least 120, so the clip plays through all 64 frames.
            AudioClipRun clip(clip_operator(0, 0, tail_start, tail_start + 100, 48000), nullptr, frames);
            count_down(clip.views, 0);
            std::vector<DataRef> inputs = clip.views.inputs();
            std::vector<DataMut> outputs = clip.views.outputs();
            ASSERT_TRUE(clip.run.run(inputs, outputs, frames, block));
            // The distance is taken in 64-bit integers and rounded to float once. Near 2^31 floats
            // are at least 128 apart, so 2147483646 is expected as 2147483648.
            for (std::size_t k = 0; k < frames; ++k)
                ASSERT_EQ(
                    clip.views.tail.values[k],
                    static_cast<float>(static_cast<std::int64_t>(tail_start) - static_cast<std::int64_t>(k)))
                    << "frame " << k;
        }
}

TEST(AudioClipRenderTest, OutputsTheKindTableDeclaresWholeDoNotDependOnTheirBuffers)
{
    // Two clips run in step over buffers of different junk: an element the clip leaves unwritten shows as
    // a difference, and the run machine would hand it arena junk.
    for (const SourceCase& c : source_cases())
        for (std::size_t block : block_sizes())
        {
            SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
            const std::size_t frames = 64;
            const AudioOperator op = clip_operator(4, 6, 30, 40, 48000, false, c.stereo);
            AudioClipRun a(op, c.asset, frames);
            AudioClipRun b(op, c.asset, frames);
            // Bit p of the mask stands for output port p: tail, flag, audio, position. Ports whose
            // bit is clear are not compared.
            const std::uint8_t whole = tarnel::run::engine_whole_outputs(Processor::audio_kind);
            // An empty declaration would leave nothing here to compare.
            ASSERT_NE(whole, 0u);
            count_down(a.views, 12);
            count_down(b.views, 12);
            // A frameless block first, then before the start, across it, playing, across the end and after.
            std::vector<std::pair<std::size_t, std::size_t>> blocks = {{0, 0}};
            for (std::size_t start = 0; start < frames; start += block)
                blocks.emplace_back(start, std::min(start + block, frames));
            // Both clips get the same blocks in the same order, so their states stay equal and a
            // difference can come only from the buffers.
            for (const auto& [start, end] : blocks)
            {
                SCOPED_TRACE("frames " + std::to_string(start) + ".." + std::to_string(end));
                // 0xa5 and 0x5a differ in every bit, and the flags start opposite, so any value
                // left unwritten differs between the two runs.
                auto in_a = block_over_junk(a, start, end, 0xa5, false);
                auto in_b = block_over_junk(b, start, end, 0x5a, true);
                for (std::size_t port = 0; port < in_a.size(); ++port)
                    if ((whole >> port & 1u) != 0)
                    {
                        EXPECT_EQ(in_a[port], in_b[port]) << "output " << port;
                    }
            }
        }
}

TEST(AudioClipRenderTest, ResetReturnsToTheHead)
{
    AudioClipRun clip(clip_operator(0, 0, 4, 8, 48000), numbered_asset(1, 8), 16);
    count_down(clip.views, 0);
    clip.block(0, 10);
    EXPECT_FALSE(clip.state().saved_active);
    // The end at frame 8 has been passed, so without this the block below would stay silent.
    clip.state().reset();
    EXPECT_EQ(clip.state().playhead, 0u);
    EXPECT_TRUE(clip.state().saved_active);
    EXPECT_EQ(clip.state().saved_position, 0.0f);
    // Runs over view frame 0 again, where the body distance is 0 and the head length is 0, so the
    // clip starts at once with the asset's first sample.
    clip.block(0, 4);
    EXPECT_EQ(clip.views.sample(0), 1.0f);
    EXPECT_TRUE(clip.views.active.values[0]);
}

// The claim keeps the word's value as it was when claimed. On destruction a word still equal to it
// moves from generation 5 to 6 with its low half cleared; a word that has changed belongs to
// someone else and is left alone.
TEST(AudioClipStateTest, DestructionGivesBackOnlyAnUnchangedClaimWord)
{
    constexpr std::uint64_t generation = std::uint64_t{5} << 32;
    std::shared_ptr<const void> none;
    Processor processor = clip_processor(clip_operator(0, 0, 4, 8, 48000, true), 48000, none);
    std::shared_ptr<std::atomic<std::uint64_t>[]> words(new std::atomic<std::uint64_t>[2]);
    struct Case
    {
        const char* name;
        std::uint64_t word_now; // the word when the state goes
        std::uint64_t want;
    };
    const Case cases[] = {
        {"still ours", generation | 1, (std::uint64_t{6} << 32)},
        {"taken by another", (std::uint64_t{7} << 32) | 3, (std::uint64_t{7} << 32) | 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        words[1].store(c.word_now);
        {
            // The inner scope destroys the state before the word is checked, as the giving back
            // happens in its destruction.
            std::unique_ptr<ProcessorState> state = ProcessorState::new_state(processor);
            static_cast<AudioClipState&>(*state).claim = corvane::ops::StreamClaim{words, generation | 1, 1};
        }
        EXPECT_EQ(words[1].load(), c.want);
        // Only the local pointer remains, so the destroyed state has let go of its share of the
        // words.
        EXPECT_EQ(words.use_count(), 1);
    }
}

} // namespace ops_audio_clip_test
} // namespace corvane_test
