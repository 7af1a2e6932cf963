// The loop core run on the machine over an audio child on the engine's audio processor: iterations back to
// back until the count or the condition refuses one, a loop that never sounds, a forever loop over many
// blocks, an iteration without length, clips whose key equals a slot bit, and the probes.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/document/clip/core/any_clip_core.h"
#include "corvane/tests/build/core/support/container_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <map>

namespace build_core_loop_loop_compile_test
{

using namespace corvane_test;
using corvane::document::InstanceId;
using corvane::document::clip::core::AnyClipCore;
using corvane::document::clip::core::audio::ClipRange;
using corvane::document::clip::core::loop::LoopCore;
using corvane::document::clip::core::loop::LoopMode;
using corvane::document::data_type::ChannelLayout;
using corvane::document::data_type::ChannelType;

constexpr float f32_max = std::numeric_limits<float>::max();
constexpr float always = -std::numeric_limits<float>::infinity();
constexpr float never = std::numeric_limits<float>::infinity();
const ChannelType stereo = ChannelType::audio(ChannelLayout::stereo);
const InstanceId looped = instance_with(0x0203040506070809ull, 0x41);

corvane::document::ClipId clip_with_key(std::uint64_t key)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = 0xc5;
    for (int i = 0; i < 8; ++i)
        bytes[15 - i] = static_cast<std::uint8_t>(key >> (8 * i));
    return corvane::document::ClipId{base::Uuid(bytes)};
}

std::vector<tarnel::hir::OriginItem> slot_path(std::uint32_t slot)
{
    const tarnel::hir::Origin origin = corvane::build::core::loop_voice_path(looped, slot);
    return {origin.begin(), origin.end()};
}

ContainerSetting loop_setting(const ClipRange& range)
{
    ContainerSetting setting;
    setting.clip = clip_with_key(0x0102030405060708ull);
    setting.outputs = {stereo};
    setting.children = {audio_child(looped, range, 0)};
    return setting;
}

CoreRunSetting starting_at(float body_dist)
{
    CoreRunSetting setting;
    setting.body_dist = body_dist;
    return setting;
}

// The first `n` values of a result: block patterns may run past the frames a test looks at.
std::vector<float> first(const std::vector<float>& values, std::size_t n)
{
    return std::vector<float>(values.begin(),
                              values.begin() + static_cast<std::ptrdiff_t>(std::min(n, values.size())));
}

// The voice starts (code 0) and ends (code 1), in the order they were reported.
std::vector<RunEvent> voice_events(const CoreRun& run)
{
    std::vector<RunEvent> kept;
    std::copy_if(run.events.begin(), run.events.end(), std::back_inserter(kept),
                 [](const RunEvent& e) { return e.code == 0 || e.code == 1; });
    return kept;
}

// Each slot's voice reports start, end, start, end ... and never two of a kind in a row; the starts name the
// slots 0, 1, 2, 0, ... in turn. Gives the number of starts and of voices still open at the end.
struct VoiceCount
{
    std::size_t starts = 0;
    std::size_t open = 0;
};
VoiceCount check_voices(const CoreRun& run)
{
    VoiceCount count;
    std::array<bool, 3> running{};
    for (const RunEvent& event : voice_events(run))
    {
        std::size_t slot = 0;
        while (slot < 3 && event.path != slot_path(static_cast<std::uint32_t>(slot)))
            ++slot;
        if (slot == 3)
        {
            ADD_FAILURE() << "a voice event names no slot";
            continue;
        }
        if (event.code == 0)
        {
            EXPECT_EQ(slot, count.starts % 3) << "start " << count.starts;
            EXPECT_FALSE(running[slot]) << "a slot started twice without an end, start " << count.starts;
            ++count.starts;
        }
        else
        {
            EXPECT_TRUE(running[slot]) << "a slot ended without a start";
        }
        running[slot] = event.code == 0;
    }
    count.open = static_cast<std::size_t>(std::count(running.begin(), running.end(), true));
    return count;
}

// Iteration n's body begins at `first_body` + n × the body's length; its voice plays the range from its head
// on, and the voices add up.
std::vector<float> expected_sound(const ClipRange& range, std::int64_t first_body, std::size_t iterations,
                                  std::size_t frames)
{
    std::vector<float> sound(2 * frames, 0.0f);
    const std::int64_t body = range.tail_start - range.body_start;
    for (std::size_t n = 0; n < iterations; ++n)
    {
        const std::int64_t shift = first_body + static_cast<std::int64_t>(n) * body - range.body_start;
        for (std::size_t f = 0; f < frames; ++f)
        {
            const std::int64_t k = static_cast<std::int64_t>(f) - shift;
            if (k >= range.head_start && k < range.tail_end)
                for (std::size_t c = 0; c < 2; ++c)
                    sound[2 * f + c] += static_cast<float>(static_cast<std::int64_t>(c) * 1000 + k + 1);
        }
    }
    return sound;
}

// Out of sight before `known_from`; then the last iteration's distance to its tail (counting on below 0
// while its tail sounds) and 0.0 once its voice is over.
std::vector<float> expected_tail(const ClipRange& range, std::int64_t last_body, std::int64_t known_from,
                                 std::size_t frames)
{
    const std::int64_t tail_start = last_body + range.tail_start - range.body_start;
    const std::int64_t end = last_body + range.tail_end - range.body_start;
    std::vector<float> tail(frames);
    for (std::size_t f = 0; f < frames; ++f)
    {
        const auto frame = static_cast<std::int64_t>(f);
        tail[f] = frame < known_from ? f32_max : frame < end ? static_cast<float>(tail_start - frame) : 0.0f;
    }
    return tail;
}

// A 40-frame head, a 100-frame body and a 40-frame tail; the runs start 100 frames before the loop's body.
const ClipRange headed{20, 60, 160, 200};
constexpr std::int64_t first_body = 100;

struct IterationCase
{
    const char* name;
    LoopMode mode;
    std::int32_t count;
    float condition_above;
    std::size_t iterations;
};

class LoopIterations : public testing::TestWithParam<IterationCase>
{
};

TEST_P(LoopIterations, BodiesFollowTailsUntilATestRefusesAndTheTailIsTheLastIterations)
{
    const IterationCase& c = GetParam();
    ContainerSetting setting = loop_setting(headed);
    setting.count = c.count;
    setting.condition_above = c.condition_above;
    const ContainerModule built = compile_container(AnyClipCore(LoopCore{looped, c.mode}), setting);
    ASSERT_TRUE(built.module);
    const std::size_t frames = 800;
    const std::int64_t body = headed.tail_start - headed.body_start;
    const std::int64_t last_body = first_body + static_cast<std::int64_t>(c.iterations - 1) * body;
    // The refused iteration is tested where its head would begin.
    const std::int64_t refused_head = last_body + body - (headed.body_start - headed.head_start);
    const std::vector<float> sound = expected_sound(headed, first_body, c.iterations, frames);
    const std::vector<float> tail = expected_tail(headed, last_body, refused_head, frames);
    for (const std::vector<std::size_t>& blocks : block_patterns(frames))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks");
        const CoreRun run = built.module->run(container_parent_function, built.outputs, blocks,
                                              starting_at(static_cast<float>(first_body)));
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(first(run.streams[2], 2 * frames), sound);
        EXPECT_EQ(first(run.streams[0], frames), tail);
        const VoiceCount voices = check_voices(run);
        EXPECT_EQ(voices.starts, c.iterations);
        EXPECT_EQ(voices.open, 0u);
        // Stage 2 until a block runs past the last voice's end.
        const std::int64_t end = last_body + headed.tail_end - headed.body_start;
        for (std::size_t b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(run.uniforms[1][b],
                      static_cast<std::int64_t>(run.block_starts[b] + blocks[b]) <= end ? 2 : 0)
                << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoopCompile, LoopIterations,
    testing::Values(IterationCase{"count_1", LoopMode::count, 1, always, 1},
                    IterationCase{"count_3", LoopMode::count, 3, always, 3},
                    // The condition holds while the body distance is above -150: up to frame 250.
                    IterationCase{"forever_until_the_condition_fails", LoopMode::forever, 2, -150.0f, 2},
                    IterationCase{"count_5_cut_by_the_condition", LoopMode::count, 5, -150.0f, 2}),
    [](const testing::TestParamInfo<IterationCase>& info) { return std::string(info.param.name); });

TEST(LoopCompile, ALoopRefusedAtItsFirstFrameNeverSounds)
{
    struct Case
    {
        const char* name;
        LoopMode mode;
        std::int32_t count;
        float condition_above;
    };
    const Case cases[] = {
        {"condition false", LoopMode::forever, 2, never},
        {"count 0", LoopMode::count, 0, always},
        {"counting, condition false", LoopMode::count, 3, never},
    };
    const std::size_t frames = 300;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting = loop_setting(headed);
        setting.count = c.count;
        setting.condition_above = c.condition_above;
        const ContainerModule built = compile_container(AnyClipCore(LoopCore{looped, c.mode}), setting);
        ASSERT_TRUE(built.module);
        for (const std::vector<std::size_t>& blocks : block_patterns(frames))
        {
            SCOPED_TRACE(testing::Message() << blocks.size() << " blocks");
            const CoreRun run = built.module->run(container_parent_function, built.outputs, blocks,
                                                  starting_at(static_cast<float>(first_body)));
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(first(run.streams[2], 2 * frames), std::vector<float>(2 * frames, 0.0f));
            EXPECT_EQ(first(run.streams[0], frames), std::vector<float>(frames, 0.0f));
            EXPECT_EQ(run.uniforms[1], std::vector<std::int32_t>(blocks.size(), 0));
            EXPECT_TRUE(voice_events(run).empty());
        }
    }
}

TEST(LoopCompile, ForeverKeepsGoingOverManyBlocks)
{
    // A 16-frame body and no head or tail: the iterations meet frame to frame.
    const ClipRange short_body{0, 0, 16, 16};
    const ContainerModule built =
        compile_container(AnyClipCore(LoopCore{looped, LoopMode::forever}), loop_setting(short_body));
    ASSERT_TRUE(built.module);
    const std::size_t frames = 8192;
    std::vector<float> sound(2 * frames);
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < 2; ++c)
            sound[2 * f + c] = static_cast<float>(c * 1000 + f % 16 + 1);
    for (const std::vector<std::size_t>& blocks : block_patterns(frames))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks");
        const CoreRun run =
            built.module->run(container_parent_function, built.outputs, blocks, starting_at(0));
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(first(run.streams[2], 2 * frames), sound);
        EXPECT_EQ(first(run.streams[0], frames), std::vector<float>(frames, f32_max));
        EXPECT_EQ(run.uniforms[1], std::vector<std::int32_t>(blocks.size(), 2));
        const VoiceCount voices = check_voices(run);
        // Iteration n starts at frame 16n.
        EXPECT_EQ(voices.starts, (run.streams[0].size() + 15) / 16);
        // The current voice, and the one before it while it has not been called past its end.
        EXPECT_GE(voices.open, 1u);
        EXPECT_LE(voices.open, 2u);
    }
}

// Every call of iteration n's voice carries the child's key plus n, and the iterations first call their
// voices in their order.
TEST(LoopCompile, EachIterationsVoiceCarriesTheChildsKeyPlusItsNumber)
{
    ContainerSetting setting;
    setting.clip = clip_with_key(0x0102030405060708ull);
    setting.outputs = {ChannelType::audio(ChannelLayout::mono)};
    // A 50-frame body; each voice ends 60 frames after its tail starts.
    setting.children = {fake_child_of(looped, ChildScript{50.0f, -110.0f}, 0)};
    setting.count = 4;
    const ContainerModule built = compile_container(AnyClipCore(LoopCore{looped, LoopMode::count}), setting);
    ASSERT_TRUE(built.module);
    const CoreRunSetting run_setting = starting_at(static_cast<float>(first_body));
    const std::uint64_t child_key =
        static_cast<std::uint64_t>(run_setting.instance_key) * corvane::build::core::instance_key_multiplier +
        corvane::build::core::folded_instance_id(looped);
    for (const std::vector<std::size_t>& blocks : block_patterns(400))
    {
        SCOPED_TRACE(testing::Message() << blocks.size() << " blocks");
        const CoreRun run = built.module->run(container_parent_function, built.outputs, blocks, run_setting);
        ASSERT_TRUE(run.ok);
        std::vector<std::uint64_t> iterations;
        for (const RunEvent& event : run.events)
            if (event.code == child_key_event)
            {
                ASSERT_TRUE(event.payload);
                const std::uint64_t iteration = static_cast<std::uint64_t>(*event.payload) - child_key;
                if (std::find(iterations.begin(), iterations.end(), iteration) == iterations.end())
                    iterations.push_back(iteration);
            }
        EXPECT_EQ(iterations, (std::vector<std::uint64_t>{0, 1, 2, 3}));
    }
}

// An iteration whose tail begins at the frame where it becomes current would repeat without end within the
// block: it plays once and the loop ends.
TEST(LoopCompile, AnIterationWithoutBodyEndsTheLoop)
{
    struct Case
    {
        const char* name;
        ClipRange range;
        float body_dist;
        // Iteration 1 is started at its head, so that it and iteration 0 share their body start.
        std::size_t iterations;
    };
    const Case cases[] = {
        {"iteration 0 at its bootstrap", {0, 0, 0, 50}, 0.0f, 1},
        {"iteration 1 at its take-over", {0, 40, 40, 80}, 100.0f, 2},
    };
    const std::size_t frames = 300;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ContainerModule built =
            compile_container(AnyClipCore(LoopCore{looped, LoopMode::forever}), loop_setting(c.range));
        ASSERT_TRUE(built.module);
        const auto body_at = static_cast<std::int64_t>(c.body_dist);
        std::vector<float> sound(2 * frames, 0.0f);
        for (std::size_t n = 0; n < c.iterations; ++n)
        {
            const std::vector<float> voice = expected_sound(c.range, body_at, 1, frames);
            std::transform(sound.begin(), sound.end(), voice.begin(), sound.begin(), std::plus<>());
        }
        // The next iteration is refused where the last becomes current, which is where its body begins.
        const std::vector<float> tail = expected_tail(c.range, body_at, body_at, frames);
        for (const std::vector<std::size_t>& blocks : block_patterns(frames))
        {
            SCOPED_TRACE(testing::Message() << blocks.size() << " blocks");
            const CoreRun run =
                built.module->run(container_parent_function, built.outputs, blocks, starting_at(c.body_dist));
            ASSERT_TRUE(run.ok);
            EXPECT_EQ(first(run.streams[2], 2 * frames), sound);
            EXPECT_EQ(first(run.streams[0], frames), tail);
            const VoiceCount voices = check_voices(run);
            EXPECT_EQ(voices.starts, c.iterations);
            EXPECT_EQ(voices.open, 0u);
            EXPECT_EQ(run.uniforms[1].back(), 0);
        }
    }
}

// A clip whose key equals a slot's bits would give that slot the key 0, which means no key: the loop plays
// as any other.
TEST(LoopCompile, AClipWhoseKeyEqualsASlotBitPlays)
{
    const std::size_t frames = 600;
    const std::vector<float> sound = expected_sound(headed, first_body, 3, frames);
    for (const std::uint64_t key : {0x200000000ull, 0x400000000ull, 0x600000000ull})
    {
        SCOPED_TRACE(key);
        ContainerSetting setting = loop_setting(headed);
        setting.clip = clip_with_key(key);
        setting.count = 3;
        const ContainerModule built =
            compile_container(AnyClipCore(LoopCore{looped, LoopMode::count}), setting);
        ASSERT_TRUE(built.module);
        const CoreRun run = built.module->run(container_parent_function, built.outputs,
                                              std::vector<std::size_t>(frames / 64 + 1, 64),
                                              starting_at(static_cast<float>(first_body)));
        ASSERT_TRUE(run.ok);
        EXPECT_EQ(first(run.streams[2], 2 * frames), sound);
        EXPECT_EQ(check_voices(run).starts, 3u);
    }
}

TEST(LoopCompile, ProbesReportTheIterationsTheSlotsAndTheCountRead)
{
    struct Case
    {
        const char* name;
        LoopMode mode;
        std::int32_t count;
        // Per probe (kind 6, kind 7 for slots 0 to 2, kind 8): the value in blocks 0, 2 and the last.
        std::array<std::array<std::int32_t, 5>, 3> values;
    };
    constexpr std::int32_t none = std::numeric_limits<std::int32_t>::min();
    // 64-frame blocks: block 0 bootstraps iteration 0, block 2 starts iteration 1 at its head (frame 160),
    // and by the last every voice has ended.
    const Case cases[] = {
        {"count 3", LoopMode::count, 3, {{{0, 0, -1, -1, 3}, {0, 0, 1, -1, 3}, {2, -1, -1, -1, 3}}}},
        {"forever",
         LoopMode::forever,
         2,
         {{{0, 0, -1, -1, none}, {0, 0, 1, -1, none}, {3, -1, -1, -1, none}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ContainerSetting setting = loop_setting(headed);
        setting.count = c.count;
        // The forever loop plays four iterations: the condition fails from frame 430 on.
        setting.condition_above = c.mode == LoopMode::forever ? -330.0f : always;
        const ContainerModule plain = compile_container(AnyClipCore(LoopCore{looped, c.mode}), setting);
        setting.probes = true;
        const ContainerModule probed = compile_container(AnyClipCore(LoopCore{looped, c.mode}), setting);
        ASSERT_TRUE(plain.module && probed.module);
        EXPECT_TRUE(plain.probes.empty());
        ASSERT_EQ(probed.probes.size(), 5u);
        const std::uint8_t kinds[] = {6, 7, 7, 7, 8};
        const std::uint64_t slots[] = {0, 0, 1, 2, 0};
        for (std::size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(probed.probes[i].kind, kinds[i]);
            EXPECT_EQ(probed.probes[i].index, slots[i]);
            EXPECT_EQ(probed.probes[i].clip, setting.clip);
        }

        const std::vector<std::size_t> blocks(12, 64);
        const CoreRun run = probed.module->run(container_parent_function, probed.outputs, blocks,
                                               starting_at(static_cast<float>(first_body)));
        ASSERT_TRUE(run.ok);
        std::map<std::size_t, std::vector<std::int32_t>> by_block;
        for (const RunEvent& event : run.events)
            if (event.code >= 1024)
            {
                EXPECT_EQ(event.code, 1024 + static_cast<std::int32_t>(by_block[event.block].size()));
                by_block[event.block].push_back(static_cast<std::int32_t>(event.payload.value_or(-7)));
            }
        ASSERT_EQ(by_block.size(), blocks.size());
        const std::size_t checked[] = {0, 2, blocks.size() - 1};
        for (std::size_t i = 0; i < 3; ++i)
        {
            SCOPED_TRACE(testing::Message() << "block " << checked[i]);
            EXPECT_EQ(by_block[checked[i]],
                      std::vector<std::int32_t>(c.values[i].begin(), c.values[i].end()));
        }
        // Probes change nothing the loop plays.
        const CoreRun unprobed = plain.module->run(container_parent_function, plain.outputs, blocks,
                                                   starting_at(static_cast<float>(first_body)));
        EXPECT_EQ(run.streams, unprobed.streams);
        EXPECT_EQ(voice_events(run), voice_events(unprobed));
    }
}

} // namespace build_core_loop_loop_compile_test
