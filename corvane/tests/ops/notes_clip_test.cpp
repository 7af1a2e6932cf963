// The notes clip: its start on the body distance, on-time and late starts, note-ons and note-offs with their
// keys, the clamped tempo, edited notes, reset, a full notes view and preview voices, across the block-size
// matrix.

#include "corvane/tests/ops/notes_clip_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corvane_test
{
namespace ops_notes_clip_test
{

using corvane::ops::mix_key;

constexpr float far = std::numeric_limits<float>::max();

std::vector<float> falling(float from, std::size_t frames)
{
    std::vector<float> values(frames);
    for (std::size_t j = 0; j < frames; ++j)
        values[j] = from - static_cast<float>(j);
    return values;
}

WrittenEvent on(std::uint32_t frame, std::uint64_t id, float pitch, float velocity = 1.0f,
                std::int64_t key = 5)
{
    return {frame, 1, static_cast<std::int64_t>(mix_key(static_cast<std::uint64_t>(key)) ^ id), pitch,
            velocity};
}
WrittenEvent off(std::uint32_t frame, std::uint64_t id, float pitch, std::int64_t key = 5)
{
    return {frame, 0, static_cast<std::int64_t>(mix_key(static_cast<std::uint64_t>(key)) ^ id), pitch, 0.0f};
}

TEST(NotesClip, MixIsTheSplitMix64Finaliser)
{
    // SplitMix64's first output from seed 0 is the finaliser of its first increment.
    EXPECT_EQ(mix_key(0x9e3779b97f4a7c15ull), 0xe220a8397b1dcdafull);
    EXPECT_EQ(mix_key(0), 0u);
}

TEST(NotesClip, NoHeadStartsWhereTheBodyDistanceReachesZero)
{
    install_test_engine_kinds();
    for_each_rate_and_block(
        [](float rate, std::size_t block)
        {
            const std::size_t frames = 3000;
            const double p = 120.0 / 60.0 / rate;
            // Notes at the body start (two, in list order), one of no length, and one that ends.
            // Boundaries half a frame off the beats of frames, so summed steps cannot tip them over.
            NotesRig rig({{0.0, 1000.5 * p, 60.0f, 0.5f, 1},
                          {0.0, 100.5 * p, 62.0f, 0.25f, 2},
                          {9.5 * p, 9.5 * p, 64.0f, 1.0f, 3}},
                         {0, 0, 2000.5 * p, 2500.5 * p}, rate, frames);
            rig.body.values = falling(7.0f, frames); // reaches 0 on frame 7
            rig.play(block);
            const std::vector<WrittenEvent> expected{on(7, 1, 60.0f, 0.5f), on(7, 2, 62.0f, 0.25f),
                                                     on(17, 3, 64.0f),      off(17, 3, 64.0f),
                                                     off(108, 2, 62.0f),    off(1008, 1, 60.0f)};
            EXPECT_EQ(rig.events(), expected);
            EXPECT_EQ(rig.tail.values[6], far);
            EXPECT_NEAR(rig.tail.values[7], 2000.5f, 1e-2);
            EXPECT_EQ(rig.tail.values[2008], 0.0f);
            EXPECT_FALSE(rig.active.values[0]);
            EXPECT_NEAR(rig.playhead.values[0], static_cast<float>((frames - 1 - 7) * p), 1e-3);
            EXPECT_FLOAT_EQ(rig.playhead.values[1], 2.0f);
        });
}

TEST(NotesClip, TempoIsClampedAtBothEnds)
{
    install_test_engine_kinds();
    for (auto [tempo, used] : {std::pair{10.0f, 20.0f}, std::pair{2000.0f, 999.0f}})
    {
        SCOPED_TRACE(tempo);
        NotesRig rig({}, {0, 0, 1e9, 1e9}, 48000.0f, 100);
        rig.tempo.values.assign(100, tempo);
        rig.body.values.assign(100, 0.0f);
        rig.play(64);
        EXPECT_FLOAT_EQ(rig.playhead.values[1], used / 60.0f);
        EXPECT_NEAR(rig.playhead.values[0], 99 * used / 60.0 / 48000.0, 1e-6);
    }
}

TEST(NotesClip, OnTimeStartLandsTheBodyStartOnTheFrameOfZeroBodyDistance)
{
    install_test_engine_kinds();
    for (float fraction : {0.0f, 0.25f, 0.5f, 0.99f})
    {
        SCOPED_TRACE(fraction);
        for_each_rate_and_block(
            [&](float rate, std::size_t block)
            {
                // One beat of head at 600 bpm: 0.1 s. The body distance reaches 0 on frame 50 + head frames.
                const std::size_t frames = 6000;
                const double head_frames = 0.1 * rate;
                NotesRig rig({{1.0, 1.5, 60.0f, 1.0f, 9}}, {0, 1, 4, 4}, rate, frames);
                rig.tempo.values.assign(frames, 600.0f);
                rig.body.values = falling(static_cast<float>(head_frames + 50.0 - fraction), frames);
                rig.play(block);
                std::size_t zero = 0;
                while (rig.body.values[zero] > 0.0f)
                    ++zero;
                const std::vector<WrittenEvent> events = rig.events();
                ASSERT_FALSE(events.empty());
                EXPECT_EQ(events[0], on(static_cast<std::uint32_t>(zero), 9, 60.0f));
            });
    }
}

TEST(NotesClip, OnTimeStartPinsTheBodyStartWhenTheBeatDriftsWithinHalfAFrame)
{
    install_test_engine_kinds();
    // Started exactly on time at 600 bpm (a head of 0.1 s); from frame 11 on the tempo drifts, so that the
    // summed beat would reach the body start 0.3 frames after the frame where the body distance reaches 0,
    // or 0.3 frames after the frame before it. The body start is pinned to that frame all the same.
    for (float rate : rates)
        for (double drift : {0.3, -1.3})
        {
            SCOPED_TRACE(drift);
            const std::size_t frames = 6000;
            const double head = 0.1 * rate;
            const std::size_t zero = static_cast<std::size_t>(head) + 10;
            // b(zero) = 10 / rate + (head − 1) × tempo / 60 / rate = 1 − drift × p.
            const double p = 10.0 / rate;
            const float drifted = static_cast<float>((1.0 - drift * p - p) * 60.0 * rate / (head - 1.0));
            NotesRig rig({{1.0, 1.5, 60.0f, 1.0f, 9}}, {0, 1, 4, 4}, rate, frames);
            rig.tempo.values.assign(frames, drifted);
            std::fill(rig.tempo.values.begin(), rig.tempo.values.begin() + 11, 600.0f);
            rig.body.values = falling(static_cast<float>(zero), frames);
            rig.play(64);
            ASSERT_EQ(rig.body.values[zero], 0.0f);
            const std::vector<WrittenEvent> events = rig.events();
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events[0], on(static_cast<std::uint32_t>(zero), 9, 60.0f));
        }
}

TEST(NotesClip, LateStartPlaysFromTheHeadStart)
{
    install_test_engine_kinds();
    // The head lasts 24000 frames at 120 bpm, but the body distance is already down to 100.
    NotesRig rig({{0.0, 0.5, 60.0f, 1.0f, 1}, {1.0, 1.5, 61.0f, 1.0f, 2}}, {0, 1, 4, 4}, 48000.0f, 64);
    rig.body.values = falling(100.0f, 64);
    rig.play(64);
    EXPECT_EQ(rig.events(), (std::vector<WrittenEvent>{on(0, 1, 60.0f)}));
    EXPECT_FALSE(rig.state().synced);
}

TEST(NotesClip, EditedNotesEndAtFrameZeroAndIdenticalOnesSoundOn)
{
    install_test_engine_kinds();
    const ClipNote kept{0.0, 4.0, 60.0f, 1.0f, 1};
    const ClipNote edited{0.0, 4.0, 62.0f, 1.0f, 2};
    const ClipNote removed{0.0, 4.0, 64.0f, 1.0f, 3};
    NotesRig rig({kept, edited, removed}, {0, 0, 8, 8}, 48000.0f, 128);
    rig.play(64);
    ASSERT_EQ(rig.state().sounding.size(), 3u);

    ClipNote changed = edited;
    changed.velocity = 0.5f;
    const tarnel::run::Processor replaced = notes_processor({kept, changed}, {0, 0, 8, 8}, 48000.0f);
    rig.block(64, 128, &replaced);
    const std::vector<WrittenEvent> events = rig.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3], off(64, 2, 62.0f));
    EXPECT_EQ(events[4], off(64, 3, 64.0f));
    ASSERT_EQ(rig.state().sounding.size(), 1u);
    EXPECT_EQ(rig.state().sounding[0].note, kept);
    // The edited note does not start again: its start lies behind the beat.
    EXPECT_EQ(rig.state().next_note, 2u);
}

// An edit between any two frames of a block around a note's start plays that note once, at its own frame:
// the note halfway between two frames' beats is neither skipped nor started again.
TEST(NotesClip, AnEditAtAnyFrameAroundANoteStartPlaysItOnce)
{
    install_test_engine_kinds();
    const double p = 120.0 / 60.0 / 48000.0;
    const ClipNote note{32.5 * p, 4.0, 60.0f, 1.0f, 1};
    const ClipNote other{6.0, 7.0, 40.0f, 1.0f, 2};
    const tarnel::run::Processor edited = notes_processor({note, other}, {0, 0, 8, 8}, 48000.0f);
    for (std::size_t at = 0; at <= 64; ++at)
    {
        SCOPED_TRACE(at);
        NotesRig rig({note}, {0, 0, 8, 8}, 48000.0f, 64);
        rig.block(0, at);
        rig.block(at, 64, &edited);
        EXPECT_EQ(rig.events(), (std::vector<WrittenEvent>{on(33, 1, 60.0f)}));
        EXPECT_EQ(rig.state().next_note, 1u);
    }
}

// A kept state swapped onto a longer list cannot grow its sounding list on the audio thread: the notes past
// its reserve are skipped whole, so every note-on still has its note-off.
TEST(NotesClip, AnEditSoundingMoreNotesThanTheReserveSkipsTheRest)
{
    install_test_engine_kinds();
    NotesRig rig({{0.0, 4.0, 60.0f, 1.0f, 1}}, {0, 0, 8, 8}, 48000.0f, 128, 1024);
    rig.block(0, 64);
    const std::size_t reserve = rig.state().sounding.capacity();
    ASSERT_EQ(rig.state().sounding.size(), 1u);

    std::vector<ClipNote> more{{0.0, 4.0, 60.0f, 1.0f, 1}};
    for (std::uint64_t id = 2; id <= reserve + 10; ++id)
        more.push_back({0.004, 4.0, 40.0f + static_cast<float>(id % 40), 1.0f, id});
    const tarnel::run::Processor replaced = notes_processor(more, {0, 0, 8, 8}, 48000.0f);
    rig.block(64, 128, &replaced);
    EXPECT_EQ(rig.state().sounding.size(), reserve);
    EXPECT_EQ(rig.state().sounding.capacity(), reserve);
    EXPECT_EQ(rig.state().next_note, more.size());
    // One note-on at the start, then the ones the reserve holds.
    EXPECT_EQ(rig.events().size(), reserve);
}

TEST(NotesClip, ResetForgetsSoundingNotesWithoutNoteOffs)
{
    install_test_engine_kinds();
    NotesRig rig({{0.0, 4.0, 60.0f, 1.0f, 1}}, {0, 0, 8, 8}, 48000.0f, 128);
    rig.play(64);
    rig.state().reset();
    EXPECT_TRUE(rig.state().sounding.empty());
    EXPECT_FALSE(rig.state().started);
    EXPECT_EQ(rig.state().beat, 0.0);
    // The next block starts the note again; nothing ends the forgotten one.
    rig.block(64, 65);
    EXPECT_EQ(rig.events(), (std::vector<WrittenEvent>{on(0, 1, 60.0f), on(64, 1, 60.0f)}));
}

TEST(NotesClip, FullViewCountsDropsAndKeepsTheBookkeeping)
{
    install_test_engine_kinds();
    NotesRig rig({{0.0, 4.0, 60.0f, 1.0f, 1}, {0.0, 4.0, 61.0f, 1.0f, 2}, {0.0, 4.0, 62.0f, 1.0f, 3}},
                 {0, 0, 8, 8}, 48000.0f, 16, /*capacity=*/1);
    rig.play(16);
    EXPECT_EQ(rig.events().size(), 1u);
    EXPECT_EQ(rig.dropped(), 2u);
    EXPECT_EQ(rig.state().sounding.size(), 3u);
    EXPECT_EQ(rig.state().next_note, 3u);
}

TEST(NotesClip, PreviewVoicePlaysItsQueuedEventsAtFrameZero)
{
    install_test_engine_kinds();
    using corvane::ops::PreviewNoteEvent;
    using corvane::ops::PreviewState;
    const PreviewNoteEvent queued[] = {{0, 7, 60.0f, 0.5f}, {1, 8, 62.0f, 0.75f}};
    struct Case
    {
        const char* name;
        PreviewState preview;
        std::size_t frames;
        bool active;
        std::vector<WrittenEvent> events;
    };
    const Case cases[] = {
        {"HoldsNotes", PreviewState::holds_notes, 32, true, {{0, 1, 7, 60.0f, 0.5f}, {0, 0, 8, 62.0f, 0.0f}}},
        {"HoldsNone",
         PreviewState::holds_no_notes,
         32,
         false,
         {{0, 1, 7, 60.0f, 0.5f}, {0, 0, 8, 62.0f, 0.0f}}},
        {"EmptyBlockLosesThem", PreviewState::holds_notes, 0, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NotesRig rig({{0.0, 4.0, 40.0f, 1.0f, 1}}, {0.5, 0.5, 8, 8}, 48000.0f, 32);
        rig.run.host().preview = c.preview;
        rig.run.host().preview_events = queued;
        rig.block(0, c.frames);
        EXPECT_EQ(rig.events(), c.events);
        EXPECT_TRUE(rig.run.host().preview_events.empty());
        EXPECT_EQ(rig.active.values[0], c.active);
        EXPECT_EQ(rig.playhead.values, (std::vector<float>{0.5f, 0.0f}));
        EXPECT_EQ(rig.state().beat, 0.5); // the clip's own notes are not touched
        if (c.frames > 0)
        {
            EXPECT_EQ(rig.tail.values[c.frames - 1], far);
        }
    }
}

TEST(NotesClip, FindByBeatNeedsAllFiveFieldsEqual)
{
    const std::vector<ClipNote> notes{{0.0, 1.0, 60.0f, 1.0f, 1},
                                      {1.0, 2.0, 60.0f, 1.0f, 2},
                                      {1.0, 2.0, 61.0f, 1.0f, 3},
                                      {2.0, 3.0, 60.0f, 1.0f, 4}};
    EXPECT_EQ(corvane::ops::notes_find_by_beat(notes[2], notes), &notes[2]);
    EXPECT_EQ(corvane::ops::notes_find_by_beat({1.0, 2.0, 61.0f, 1.0f, 9}, notes), nullptr);
    EXPECT_EQ(corvane::ops::notes_find_by_beat({1.0, 2.5, 61.0f, 1.0f, 3}, notes), nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ClipNote> with_nan{{0.0, nan, 60.0f, 1.0f, 1}};
    EXPECT_EQ(corvane::ops::notes_find_by_beat(with_nan[0], with_nan), nullptr);
}

} // namespace ops_notes_clip_test
} // namespace corvane_test
