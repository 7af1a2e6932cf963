// The audio callback over small hand-written programs: body distance, chunking, voice ends, mixing onto the
// device's channels, gain, interleaving, the stand-in, block timing and a steady run without allocation.

#include "corvane/src/run/audio_callback.h"

#include "corvane/tests/run/runner_fixture.h"
#include "tarnel/tests/support/program_builder.h"

#include "base/testing/alloc_counter.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace corvane::run
{
namespace run_audio_callback_test
{

using namespace tarnel_test;
using testing::describe;

constexpr std::uint64_t program_id = 5;

PortType f32_stream(std::uint16_t width = 1)
{
    return atom(PrimitiveType::f32, Timing::stream, width);
}

// A pipeline of the voice's four inputs that returns body_dist as its tail and its audio, with `active` as
// the active flag.
Pipeline body_pipeline(std::int32_t active)
{
    return HandPipeline()
        .inputs({f32_stream(), atom(PrimitiveType::i64, Timing::stream, 1),
                 atom(PrimitiveType::i64, Timing::stream, 1), f32_stream()})
        .outputs({f32_stream(), atom(PrimitiveType::i32, Timing::uniform, 1), f32_stream()})
        .stage(ret({input(0), constant<std::int32_t>({active}), input(0)}))
        .build();
}

// A pipeline whose first input does not match body_dist: its run fails before it starts.
Pipeline mismatched_pipeline()
{
    return HandPipeline()
        .inputs({atom(PrimitiveType::i32, Timing::stream, 1)})
        .outputs({f32_stream(), atom(PrimitiveType::i32, Timing::uniform, 1)})
        .stage(copy(input(0), 0))
        .stage(ret({constant<float>({0.0f}), constant<std::int32_t>({1})}))
        .build();
}

// body_pipeline(1) that also emits event 1024 with the float payload {0.25, 0.5} in every chunk.
Pipeline emitting_pipeline()
{
    return HandPipeline()
        .inputs({f32_stream(), atom(PrimitiveType::i64, Timing::stream, 1),
                 atom(PrimitiveType::i64, Timing::stream, 1), f32_stream()})
        .outputs({f32_stream(), atom(PrimitiveType::i32, Timing::uniform, 1), f32_stream()})
        .stage(Stage::EmitEvent{constant<std::int32_t>({1024}), constant<float>({0.25f, 0.5f}), {}})
        .stage(ret({input(0), constant<std::int32_t>({1}), input(0)}))
        .build();
}

// A voice whose audio is a three-channel stream holding 1, 2 and 3 on its channels.
Pipeline three_channel_pipeline(std::uint64_t block)
{
    return HandPipeline()
        .inputs({f32_stream(), atom(PrimitiveType::i64, Timing::stream, 1),
                 atom(PrimitiveType::i64, Timing::stream, 1), f32_stream()})
        .outputs({f32_stream(), atom(PrimitiveType::i32, Timing::uniform, 1), f32_stream(3)})
        .stream_constants({stream_constant_row(ElementVec::from_elements<float>({1.0f, 2.0f, 3.0f}), block)})
        .stage(ret({input(0), constant<std::int32_t>({1}), StageOperand::StreamConstant{0}}))
        .build();
}

// A voice (pipeline 0) that calls pipeline 1 over frames 2..6; pipeline 1 calls pipeline 2 over 1..3 of that,
// whose Branch on an I32 fails.
std::shared_ptr<const tarnel::program::Program> failing_call_program(std::uint64_t block)
{
    const PortType i32_uniform = atom(PrimitiveType::i32, Timing::uniform, 1);
    const auto call_segment = [&](std::size_t callee, std::int32_t offset, std::int32_t length)
    {
        return Stage::Call{constant<std::int32_t>({offset}),
                           constant<std::int32_t>({length}),
                           {},
                           registers({0}),
                           {i32_uniform},
                           {},
                           PipelineIndex{callee},
                           0};
    };
    HandProgram program;
    program.add(HandPipeline()
                    .inputs({f32_stream(), atom(PrimitiveType::i64, Timing::stream, 1),
                             atom(PrimitiveType::i64, Timing::stream, 1), f32_stream()})
                    .outputs({f32_stream(), i32_uniform, f32_stream()})
                    .stage(call_segment(1, 2, 4))
                    .stage(ret({input(0), constant<std::int32_t>({1}), input(0)}))
                    .build());
    program.add(
        HandPipeline().outputs({i32_uniform}).stage(call_segment(2, 1, 2)).stage(ret({reg(0)})).build());
    program.add(HandPipeline()
                    .outputs({i32_uniform})
                    .stage(branch(constant<std::int32_t>({1}), 1, 1))
                    .stage(ret({segment_length()}))
                    .build());
    return std::make_shared<const tarnel::program::Program>(std::move(program).build(block));
}

std::shared_ptr<const tarnel::program::Program> body_program(std::uint64_t block)
{
    HandProgram program;
    program.add(body_pipeline(1));              // 0: plays on
    program.add(body_pipeline(0));              // 1: ends after its first buffer
    program.add(mismatched_pipeline());         // 2: fails
    program.add(emitting_pipeline());           // 3: emits an event per chunk
    program.add(three_channel_pipeline(block)); // 4: three channels of audio
    return std::make_shared<const tarnel::program::Program>(std::move(program).build(block));
}

struct NoWaker : WorkerWaker
{
    void wake() noexcept override { ++wakes; }
    int wakes = 0;
};

// A callback state with its rings' other ends, as the audio runtime would hold them.
class CallbackFixture
{
public:
    explicit CallbackFixture(std::uint64_t channels, std::uint32_t rate = 48'000,
                             std::size_t retire_capacity = 1024)
    {
        RunnerConfig config = testing::small_config();
        config.arena_bytes = 8 << 20; // room for every buffer here: the arena never grows in a test
        auto [pool, worker] =
            StreamPool::make_without_thread(config.stream_lanes, wobrix::io::format::platform_decoder());
        worker_.emplace(std::move(worker));
        auto [loop, service] = RunnerAudioLoop::create(rate, config, 512, std::move(pool));
        service_ = std::move(service);
        auto [control_producer, control_consumer] = wobrix::core::make_spsc_ring<RunnerCommand>(64);
        control_producer_ = std::move(control_producer);
        auto [update_producer, update_consumer] =
            wobrix::core::make_spsc_ring<RunnerUpdate>(loop.update_ring_capacity());
        updates_ = std::move(update_consumer);
        auto [retire_producer, retire_consumer] = wobrix::core::make_spsc_ring<RetiredValue>(retire_capacity);
        retired_ = std::move(retire_consumer);
        state_.emplace(std::move(loop), std::move(control_consumer), std::move(update_producer),
                       RetireSink(std::move(retire_producer)), channels, &waker_);
    }

    void send(RunnerCommand command) { ASSERT_TRUE(control_producer_.push(std::move(command))); }
    void swap(std::shared_ptr<const tarnel::program::Program> program, std::uint64_t body = 0)
    {
        SwapProgram swap;
        swap.program = RunnerProgram{std::move(program), {}};
        swap.voice_tables = VoiceTables::with_random_keys();
        swap.voice_tables.body_lengths.emplace(0, body);
        swap.voice_tables.body_lengths.emplace(1, body);
        swap.program_id = program_id;
        swap.generation = 1;
        send(testing::swap_command(std::move(swap)));
    }
    void start(std::uint64_t pipeline, std::uint64_t key = 9)
    {
        send(testing::start_command(pipeline, program_id, key, {}, 0));
    }

    // One callback over `samples` samples; nothing may allocate.
    std::vector<float> render(std::size_t samples, CallbackInfo info = {})
    {
        std::vector<float> buffer(samples, 7.0f);
        {
            vessik_testing::ScopedForbidAllocation no_allocation;
            audio_callback(*state_, {buffer.data(), buffer.size(), SampleFormat::f32}, info);
        }
        return buffer;
    }

    std::vector<RunnerUpdate> take_records()
    {
        std::vector<RunnerUpdate> taken;
        RunnerUpdate update;
        while (updates_.pop(update))
            taken.push_back(std::move(update));
        return taken;
    }
    std::vector<std::string> take_updates() { return describe(take_records()); }
    void drop_retired()
    {
        RetiredValue value;
        while (retired_.pop(value))
        {
        }
    }

    CallbackState& state() { return *state_; }
    Runner& runner() { return state_->loop.runner(); }
    NoWaker waker_;

private:
    std::optional<wobrix::io::stream::pool::StreamWorker> worker_;
    RunnerServiceLink service_;
    wobrix::core::RingProducer<RunnerCommand> control_producer_;
    wobrix::core::RingConsumer<RunnerUpdate> updates_;
    wobrix::core::RingConsumer<RetiredValue> retired_;
    std::optional<CallbackState> state_;
};

std::vector<std::size_t> frame_counts()
{
    std::mt19937 random(43);
    return {1, 64, 512, std::uniform_int_distribution<std::size_t>(2, 1000)(random)};
}

TEST(AudioCallback, BodyDistanceCountsDownOverChunksOfTheBlock)
{
    // Past 2^24 frames the distances are no longer exact floats: each is its own integer rounded once. The
    // larger bodies put a rounding midpoint inside the first buffers, below and above 2^53.
    const std::uint64_t one = 1;
    for (std::uint64_t body :
         {one * 100, (one << 24) + 3, (one << 40) + (one << 15) + 100, (one << 60) + (one << 36) + 100})
        for (std::uint32_t rate : {44'100u, 48'000u})
            for (std::size_t frames : frame_counts())
            {
                SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(frames) + " frames, body " +
                             std::to_string(body));
                CallbackFixture fixture(1, rate);
                fixture.swap(body_program(64), body);
                fixture.start(0);
                // The first buffer reads body_dist body, body - 1, ..., 0, 0, ... in consecutive chunks
                // of 64.
                std::vector<float> out = fixture.render(frames);
                for (std::size_t f = 0; f < frames; ++f)
                    ASSERT_EQ(out[f], static_cast<float>(f < body ? body - f : 0)) << "frame " << f;
                const std::uint64_t left = frames < body ? body - frames : 0;
                ASSERT_NE(fixture.runner().slots()[0].voice, std::nullopt);
                EXPECT_EQ(fixture.runner().slots()[0].voice->body_remaining, left);
                out = fixture.render(frames);
                EXPECT_EQ(out[0], static_cast<float>(left));
                EXPECT_EQ(fixture.runner().slots()[0].voice->body_remaining,
                          frames < left ? left - frames : 0);
            }
}

TEST(AudioCallback, AVoiceWhoseActiveFlagStaysZeroStartsAndEnds)
{
    CallbackFixture fixture(2);
    fixture.swap(body_program(128), 3);
    fixture.start(1, 4);
    const std::vector<float> out = fixture.render(10);
    EXPECT_EQ(fixture.runner().playing_voices(), 0u);
    EXPECT_EQ(fixture.take_updates(),
              (std::vector<std::string>{"swapped 1 counted", "started 1 p1 k4", "ended 1"}));
    // body_dist 3, 2, 1, 0, 0 on both channels, interleaved.
    EXPECT_EQ(out, (std::vector<float>{3, 3, 2, 2, 1, 1, 0, 0, 0, 0}));
}

TEST(AudioCallback, MonoOutputReachesEveryChannelInterleaved)
{
    for (std::uint64_t channels : {1u, 2u, 3u})
    {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        CallbackFixture fixture(channels);
        fixture.swap(body_program(64), 4);
        fixture.start(0);
        const std::vector<float> out = fixture.render(5 * channels);
        for (std::size_t f = 0; f < 5; ++f)
            for (std::size_t c = 0; c < channels; ++c)
                EXPECT_EQ(out[f * channels + c], static_cast<float>(f < 4 ? 4 - f : 0)) << f << " " << c;
    }
}

TEST(AudioCallback, ExtraOutputChannelsAreDropped)
{
    CallbackFixture fixture(2);
    fixture.swap(body_program(4));
    fixture.start(4);
    // Six frames: two chunks of the block of 4 over the same views; the third channel never sounds.
    EXPECT_EQ(fixture.render(12), (std::vector<float>{1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2}));
}

TEST(AudioCallback, EmittedEventsFollowTheirBuffersBlockTiming)
{
    CallbackFixture fixture(1);
    fixture.swap(body_program(4), 100);
    fixture.start(3);
    fixture.render(6, {{3, 5}, {10, 500}});
    fixture.render(4, {{-1, 7}, {11, 0}});
    const std::vector<RunnerUpdate> records = fixture.take_records();
    ASSERT_EQ(records.size(), 7u) << ::testing::PrintToString(describe(records));
    EXPECT_EQ(describe(records[0]), "swapped 1 counted");
    EXPECT_EQ(describe(records[1]), "started 1 p3 k9");
    // Buffer 1: one event per chunk, [0, 4) and [4, 6), behind the buffer's timing; buffer 2 likewise.
    struct Expected
    {
        std::size_t timing;
        BlockTiming value;
        std::vector<std::array<std::uint64_t, 2>> segments;
    };
    const Expected buffers[] = {{2, {3, 5, 10, 500, 0, 48'000}, {{0, 4}, {4, 6}}},
                                {5, {-1, 7, 11, 0, 6, 48'000}, {{0, 4}}}};
    for (const Expected& buffer : buffers)
    {
        SCOPED_TRACE(buffer.timing);
        const auto* timing = records[buffer.timing].get_if<BlockTiming>();
        ASSERT_NE(timing, nullptr);
        EXPECT_EQ(*timing, buffer.value);
        for (std::size_t e = 0; e < buffer.segments.size(); ++e)
        {
            const auto* part = records[buffer.timing + 1 + e].get_if<updates::EventPart>();
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->kind, EventPartKind::first_with_atoms);
            EXPECT_EQ(part->element_type, 2);
            EXPECT_EQ(part->voice_serial, 1u);
            EXPECT_EQ(part->event_id, 1024u);
            EXPECT_EQ(part->payload_word_count, 2u);
            EXPECT_EQ(part->frames.payload_words[0], std::bit_cast<std::uint32_t>(0.25f));
            EXPECT_EQ(part->frames.payload_words[1], std::bit_cast<std::uint32_t>(0.5f));
            EXPECT_EQ(part->chain_length, 0u);
            EXPECT_EQ(part->place,
                      (std::array<std::uint64_t, 4>{3, 0, buffer.segments[e][0], buffer.segments[e][1]}));
        }
    }
    EXPECT_EQ(fixture.state().loop.reports().events_sent, 1u + 3 + 2);
}

// The edit-to-sound benchmark reads the block that first played a new program from its swap report.
TEST(AudioCallback, ASwapReportsTheStreamPositionOfTheBlockThatFirstPlaysIt)
{
    CallbackFixture fixture(2);
    fixture.render(256);
    fixture.render(100);
    fixture.swap(body_program(4), 100);
    fixture.render(256);
    const std::vector<RunnerUpdate> records = fixture.take_records();
    ASSERT_FALSE(records.empty());
    const auto* swapped = records[0].get_if<updates::ProgramSwapped>();
    ASSERT_NE(swapped, nullptr) << describe(records[0]);
    EXPECT_EQ(swapped->frame, 178u); // 128 + 50 stereo frames before it
}

TEST(AudioCallback, GainScalesEverySample)
{
    for (float gain : {1.0f, 0.5f, 0.0f})
    {
        SCOPED_TRACE(gain);
        CallbackFixture fixture(2);
        fixture.swap(body_program(64), 4);
        fixture.start(0);
        fixture.send(testing::voice_command(voice_commands::SetGain{gain}));
        const std::vector<float> out = fixture.render(8);
        EXPECT_EQ(out, (std::vector<float>{4 * gain, 4 * gain, 3 * gain, 3 * gain, 2 * gain, 2 * gain, gain,
                                           gain}));
    }
}

TEST(AudioCallback, SilenceWithoutProgramOrStandIn)
{
    for (std::size_t samples : {0u, 1u, 3u, 512u})
    {
        CallbackFixture fixture(2);
        const std::vector<float> out = fixture.render(samples);
        EXPECT_EQ(out, std::vector<float>(samples, 0.0f));
        EXPECT_EQ(fixture.waker_.wakes, 1);
        EXPECT_TRUE(fixture.take_updates().empty());
    }
}

TEST(AudioCallback, ABufferShorterThanAFrameRunsNoVoice)
{
    CallbackFixture fixture(2);
    fixture.swap(body_program(64), 4);
    fixture.start(0);
    EXPECT_EQ(fixture.render(1), std::vector<float>{0.0f});
    EXPECT_EQ(fixture.runner().slots()[0].voice->body_remaining, 4u);
}

TEST(AudioCallback, StandInSoundsAtItsPitchAndReachesFullLevel)
{
    const float rate = 48'000;
    CallbackFixture fixture(1);
    fixture.send(testing::voice_command(voice_commands::StandInNoteOn{1, 69.0f, 1.0f}));
    const std::size_t frames = 480;
    std::vector<float> samples;
    for (int block = 0; block < 10; ++block)
    {
        const std::vector<float> out = fixture.render(frames);
        samples.insert(samples.end(), out.begin(), out.end());
        if (block == 0)
        {
            EXPECT_EQ(fixture.runner().stand_in().voice(0).level(), 1.0f) << "end of the 10 ms attack";
        }
    }
    // Rising zero crossings over the last 0.09 s: 440 Hz.
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = frames + 1; i < samples.size(); ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    ASSERT_GT(crossings, 10);
    const double hz = (crossings - 1) * rate / static_cast<double>(last - first);
    EXPECT_NEAR(hz, 440.0, 2.0);
}

TEST(AudioCallback, BlockTimingPendsUntilTheFirstEventAndPlaybackNeverGoesBack)
{
    CallbackFixture fixture(1);
    fixture.render(64, {{3, 5}, {10, 500}});
    fixture.render(64, {{4, 5}, {9, 0}});
    EXPECT_EQ(fixture.state().latest_playback_nanoseconds, 10'000'000'500u);
    EXPECT_EQ(fixture.state().frame_position, 128u);
    EXPECT_FALSE(fixture.state().loop.reports().block_timing) << "a buffer without events sends none";
    EXPECT_TRUE(fixture.take_updates().empty());
}

TEST(AudioCallback, SteadyCallbacksWithPlayingVoicesAllocateNothing)
{
    CallbackFixture fixture(2);
    fixture.swap(body_program(64), 1'000'000);
    for (int i = 0; i < 4; ++i)
        fixture.start(0, i);
    fixture.send(testing::voice_command(voice_commands::StandInNoteOn{1, 60.0f, 0.5f}));
    fixture.render(512); // the first buffer applies the commands
    fixture.take_updates();
    fixture.drop_retired();
    std::vector<float> buffer(512);
    vessik_testing::ScopedForbidAllocation no_allocation;
    vessik_testing::ScopedForbidDeallocation no_free;
    for (int i = 0; i < 10'000; ++i)
        audio_callback(fixture.state(), {buffer.data(), buffer.size(), SampleFormat::f32}, {});
    EXPECT_EQ(fixture.runner().playing_voices(), 4u);
}

TEST(AudioCallback, AFailingVoiceIsReportedAndEndedWhileOthersPlayOn)
{
    CallbackFixture fixture(2);
    fixture.swap(body_program(64), 2);
    fixture.start(0, 1);
    fixture.start(2, 2);
    std::vector<float> buffer(6, 7.0f);
    {
        // The error goes into the box the start brought.
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        audio_callback(fixture.state(), {buffer.data(), buffer.size(), SampleFormat::f32}, {});
    }
    EXPECT_EQ(buffer, (std::vector<float>{2, 2, 1, 1, 0, 0}));
    std::vector<RunnerUpdate> records = fixture.take_records();
    EXPECT_EQ(describe(records), (std::vector<std::string>{"swapped 1 counted", "started 1 p0 k1",
                                                           "started 2 p2 k2", "failed 2", "ended 2"}));
    ASSERT_EQ(records.size(), 5u);
    const tarnel::run::RunError* error = records[3].get_if<updates::VoiceEvent>()->error.get();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(tarnel::run::text(*error), "input port 0 is declared i32<1>, but the host supplied f32");
    EXPECT_EQ(fixture.runner().playing_voices(), 1u);
}

TEST(AudioCallback, AVoiceFailingInsideCallsReportsItsCallStacksWithoutAllocating)
{
    CallbackFixture fixture(1);
    const auto program = failing_call_program(64);
    fixture.swap(program);
    fixture.send(testing::start_with_state(*program, 0, program_id, 4));
    std::vector<float> buffer(8, 7.0f);
    {
        // Every error layer is built in the reserve the start brought.
        vessik_testing::ScopedForbidAllocation no_allocation;
        vessik_testing::ScopedForbidDeallocation no_free;
        audio_callback(fixture.state(), {buffer.data(), buffer.size(), SampleFormat::f32}, {});
    }
    EXPECT_EQ(buffer, std::vector<float>(8, 0.0f));
    std::vector<RunnerUpdate> records = fixture.take_records();
    EXPECT_EQ(describe(records),
              (std::vector<std::string>{"swapped 1 counted", "started 1 p0 k4", "failed 1", "ended 1"}));
    ASSERT_EQ(records.size(), 4u);
    const tarnel::run::RunError* error = records[2].get_if<updates::VoiceEvent>()->error.get();
    ASSERT_NE(error, nullptr);
    // One layer per live frame, outermost first, each with the call stack as it stood; segments in the
    // voice's frames.
    const std::string root = "CallFrame { pipeline: PipelineIndex(0), call_site: None, segment: 0..8 }";
    const std::string mid = "CallFrame { pipeline: PipelineIndex(1), call_site: Some(CallSite { pipeline: "
                            "PipelineIndex(0), stage: 0 }), segment: 2..6 }";
    const std::string leaf = "CallFrame { pipeline: PipelineIndex(2), call_site: Some(CallSite { pipeline: "
                             "PipelineIndex(1), stage: 0 }), segment: 3..5 }";
    EXPECT_EQ(tarnel::run::debug_text(*error),
              "PipelineFailed { call_stack: [" + root + "], error: PipelineFailed { call_stack: [" + root +
                  ", " + mid + "], error: PipelineFailed { call_stack: [" + root + ", " + mid + ", " + leaf +
                  "], error: OperandTypeMismatch { site: BranchCondition, expected: Primitive(Bool), found: "
                  "I32(1) } } } }");
    EXPECT_EQ(fixture.runner().playing_voices(), 0u);
}

TEST(AudioCallback, EachVoiceClaimsStreamLanesAsItsSlotThroughTheHost)
{
    CallbackFixture fixture(1);
    const auto program = testing::streamed_clip_program(64);
    fixture.swap(program);
    fixture.send(testing::start_with_state(*program, 0, program_id, 1));
    fixture.send(testing::start_with_state(*program, 0, program_id, 2));
    StreamPool& pool = fixture.runner().streams().pool();
    const long shares = pool.claim_words_share().use_count();
    fixture.render(64);
    ASSERT_EQ(fixture.runner().playing_voices(), 2u);
    // Slot k's clip holds lane k as owner k + 1, and keeps a share of the words for giving it back.
    EXPECT_EQ(pool.claim_words()[0].load() & 0xffff'ffff, 1u);
    EXPECT_EQ(pool.claim_words()[1].load() & 0xffff'ffff, 2u);
    EXPECT_EQ(pool.claim_words_share().use_count(), shares + 2);
}

TEST(AudioCallback, ValuesThatWaitedForTheRetireRingAreCountedLast)
{
    CallbackFixture fixture(1, 48'000, 2);
    fixture.swap(body_program(64));
    fixture.render(4); // applies the swap; its old program takes one of the ring's two places
    fixture.take_updates();
    fixture.start(1, 1);
    fixture.start(1, 2);
    fixture.render(4);
    const std::vector<std::string> updates = fixture.take_updates();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), "retire-overflow 1") << "the second ended voice waited";
}

} // namespace run_audio_callback_test
} // namespace corvane::run
