// The active-notes walk over a note activity reading: the range in ascending order, then the further
// pitches, each note with its state and level; and the stop for a pitch outside the reading.

#include "corvane/src/ops/note_activity.h"

#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace ops_note_activity_test
{

using namespace corvane::ops;
using vessik_testing::stop_pattern;

// Builds readings slot by slot, walks them to the end and compares the notes that come out. The
// tests start from silent_reading, fill in the slots they need, and make a walk with
// note_activity_range; walk_all drains it into a vector. The death test drives its walk by hand
// instead, since it must end the process on a pitch beyond the 130 slots.
NoteActivityReading silent_reading()
{
    NoteActivityReading reading;
    // The level of 99 is left in on purpose: a walk that went by level rather than state would
    // yield these slots.
    for (auto& slot : reading)
        slot = {note_slot_silent, 99};
    return reading;
}

// Takes the walk by value, so the caller's own copy isn't advanced.
std::vector<ActiveNote> walk_all(NoteActivityRange walk)
{
    std::vector<ActiveNote> notes;
    while (std::optional<ActiveNote> note = walk.next())
        notes.push_back(*note);
    // Once over, the walk stays over.
    EXPECT_EQ(walk.next(), std::nullopt);
    EXPECT_EQ(walk.next(), std::nullopt);
    return notes;
}

TEST(NoteActivityRange, Walks)
{
    NoteActivityReading reading = silent_reading();
    // State 0 with level 0 still counts as a note, because only note_slot_silent marks a slot as
    // empty.
    reading[0] = {0, 0};
    reading[60] = {1, 127};
    reading[64] = {0, 64};
    reading[127] = {3, 1};
    reading[128] = {1, 10};
    reading[129] = {0, 20};
    const float level_64 = 64.0f / 127.0f;

    struct Case
    {
        const char* name;
        std::optional<NotePitchRange> range;
        std::vector<std::optional<std::uint8_t>> further;
        std::vector<ActiveNote> notes;
    };
    // Empty entries and silent pitches such as 61 are passed over, while 60 comes out twice when
    // both the range and the further list name it. A range with first above last yields nothing,
    // but its further pitches still follow.
    const std::vector<Case> cases = {
        {"MIDI range",
         NotePitchRange{0, 127, false},
         {},
         {{0, 0, 0.0f}, {60, 1, 1.0f}, {64, 0, level_64}, {127, 3, 1.0f / 127.0f}}},
        {"range then further pitches",
         NotePitchRange{60, 64, false},
         {std::nullopt, 129, 61, 128, std::nullopt, 60},
         {{60, 1, 1.0f},
          {64, 0, level_64},
          {129, 0, 20.0f / 127.0f},
          {128, 1, 10.0f / 127.0f},
          {60, 1, 1.0f}}},
        {"last pitch yielded", NotePitchRange{64, 64, false}, {}, {{64, 0, level_64}}},
        {"last pitch empty", NotePitchRange{61, 63, false}, {}, {}},
        {"first above last", NotePitchRange{64, 60, false}, {64}, {{64, 0, level_64}}},
        {"exhausted range", NotePitchRange{0, 127, true}, {}, {}},
        {"no range", std::nullopt, {0, std::nullopt}, {{0, 0, 0.0f}}},
        {"the top of the reading",
         NotePitchRange{128, 129, false},
         {},
         {{128, 1, 10.0f / 127.0f}, {129, 0, 20.0f / 127.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk_all(note_activity_range(reading, c.range, c.further)), c.notes);
    }
}

TEST(NoteActivityRange, SilentReadingYieldsNothing)
{
    EXPECT_TRUE(
        walk_all(note_activity_range(silent_reading(), NotePitchRange{0, 127, false}, {0, 127})).empty());
}

TEST(NoteActivityDeathTest, PitchOutsideTheReading)
{
    struct StopCase
    {
        const char* name;
        std::optional<NotePitchRange> range;
        std::vector<std::optional<std::uint8_t>> further;
        const char* message;
    };
    // The walk from 120 passes ten silent slots and stops at 130, the first index outside, so the
    // message names 130 and not 140.
    const StopCase cases[] = {
        {"range past the reading",
         NotePitchRange{120, 140, false},
         {},
         "index out of bounds: the len is 130 but the index is 130"},
        {"further pitch past the reading",
         std::nullopt,
         {std::nullopt, 200},
         "index out of bounds: the len is 130 but the index is 200"},
        {"range at the largest pitch",
         NotePitchRange{255, 255, false},
         {},
         "index out of bounds: the len is 130 but the index is 255"},
    };
    for (const StopCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        NoteActivityRange walk = note_activity_range(silent_reading(), c.range, c.further);
        // The walk is made outside the death check, so the stop has to come from next.
        EXPECT_DEATH(
            {
                while (walk.next())
                {
                }
            },
            stop_pattern(c.message));
    }
}

} // namespace ops_note_activity_test
