// Notes in play order, the note table with its keys and range, and taking a note out of a core.

#include "corvane/src/document/clip/core/notes/notes_table.h"

#include "corvane/tests/document/test_ids.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace document_clip_core_notes_notes_table_test
{

using namespace corvane::document::clip::core::notes;
using corvane_test::id_of;

// Note starts and lengths are whole ticks, so the tests write them as multiples and fractions of
// this; the table holds beats as doubles.
constexpr std::int64_t beat = Beats::ticks_per_beat;

// Sets only byte 0, the top of the high half, and byte 15, the bottom of the low half. The empty
// braces matter: they zero the 14 bytes between.
NoteId id_with(std::uint8_t first, std::uint8_t last)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = first;
    bytes[15] = last;
    return NoteId{base::Uuid(bytes)};
}

// The key written from its definition: mix the high half, fold in the low half.
std::uint64_t reference_key(const NoteId& id)
{
    const auto& b = id.uuid.bytes();
    std::uint64_t h = 0;
    std::uint64_t l = 0;
    for (int i = 0; i < 8; ++i)
    {
        // Byte 0 lands in the top 8 bits (shift 56) and byte 7 in the lowest (shift 0). The byte
        // is widened first, since shifting a promoted int by 56 would be undefined.
        h |= std::uint64_t{b[static_cast<std::size_t>(i)]} << (56 - 8 * i);
        l |= std::uint64_t{b[static_cast<std::size_t>(8 + i)]} << (56 - 8 * i);
    }
    std::uint64_t x = h;
    x = x ^ (x >> 30);
    x = x * 0xbf58476d1ce4e5b9ULL;
    x = x ^ (x >> 27);
    x = x * 0x94d049bb133111ebULL;
    // The low half is folded in unmixed, so two ids with the same high half have keys that differ
    // in exactly the bits where their low halves differ.
    return l ^ x ^ (x >> 31);
}

TEST(SortedNotes, ByStartThenIdentifierBytes)
{
    // The first bytes decide between equal starts, read as unsigned (0x80 after 0x7f).
    const NoteId low = id_with(0x7f, 0xff);
    // The last bytes run against the first ones (0x00 here, 0xff in low), so an order that looked
    // at the last byte first would swap the pair.
    const NoteId high = id_with(0x80, 0x00);
    const NoteId early = id_with(0xff, 0xff);
    const NoteId before_zero = id_with(0x01, 0x01);
    // The notes are given in exactly the reverse of the expected order. The start outweighs the
    // id: early has the largest first byte and still comes before low and high.
    NotesCore core = NotesCore::create({4 * beat}, {{high, Note{{beat}, {beat}, 62.0f, 0.5f}},
                                                    {low, Note{{beat}, {beat / 2}, 60.0f, 0.25f}},
                                                    {early, Note{{0}, {beat}, 64.0f, 1.0f}},
                                                    {before_zero, Note{{-beat / 4}, {beat}, 65.0f, 0.75f}}})
                         .value();
    const std::vector<SortedNote> sorted = sorted_notes(core);
    const std::vector<SortedNote> expected = {
        {before_zero, {-beat / 4}, {beat}, 65.0f, 0.75f},
        {early, {0}, {beat}, 64.0f, 1.0f},
        {low, {beat}, {beat / 2}, 60.0f, 0.25f},
        {high, {beat}, {beat}, 62.0f, 0.5f},
    };
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(sorted_notes(NotesCore::create({beat}).value()).empty());
}

// Checks the change from ticks to beats, with an entry's end worked out as start plus length:
// -beat / 2 and a length of 3 * beat / 2 give -0.5 and 1.0.
TEST(NotesTable, EntriesKeysAndRange)
{
    const NoteId a = id_with(0x10, 0x20);
    const NoteId b = id_with(0xf0, 0x0f);
    const std::vector<SortedNote> notes = {
        {a, {-beat / 2}, {3 * beat / 2}, 60.0f, 0.5f},
        // Zero length ends at its start; a single tick is a length.
        {b, {2 * beat}, {0}, 61.5f, 1.0f},
        {a, {3 * beat}, {1}, 62.0f, 0.0f},
    };
    const tarnel::ops::NotesOperator table =
        notes_table(notes, NotesRange{{-beat / 2}, {0}, {4 * beat}, {9 * beat / 2}});
    // A fatal check, as the lines below dereference the pointer.
    ASSERT_NE(table.notes, nullptr);
    ASSERT_EQ(table.notes->size(), 3u);
    // The comparison is exact, so the third end adds the ticks as integers and rounds once, in the
    // division. Adding a rounded fraction to 3.0 could give another double. The first and third
    // entries share an id and so a key.
    const std::vector<tarnel::ops::ClipNote> expected = {
        {-0.5, 1.0, 60.0f, 0.5f, reference_key(a)},
        {2.0, 2.0, 61.5f, 1.0f, reference_key(b)},
        {3.0, static_cast<double>(3 * beat + 1) / static_cast<double>(beat), 62.0f, 0.0f, reference_key(a)},
    };
    EXPECT_EQ(*table.notes, expected);
    EXPECT_EQ(table.head_start, -0.5);
    EXPECT_EQ(table.body_start, 0.0);
    EXPECT_EQ(table.tail_start, 4.0);
    EXPECT_EQ(table.end, 4.5);

    // With no notes the operator still carries a list, an empty one, rather than a null pointer.
    const tarnel::ops::NotesOperator empty = notes_table({}, NotesRange{});
    ASSERT_NE(empty.notes, nullptr);
    EXPECT_TRUE(empty.notes->empty());
}

TEST(NoteKey, MatchesTheDefinition)
{
    // The fixed seed makes the 64 random ids the same on each run, so a failure can be repeated.
    std::mt19937_64 random(46);
    std::vector<NoteId> ids = {id_of<NoteId>(0x00), id_of<NoteId>(0xff), id_with(0x80, 0x01)};
    for (int i = 0; i < 64; ++i)
    {
        std::array<std::uint8_t, 16> bytes;
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        ids.push_back(NoteId{base::Uuid(bytes)});
    }
    for (const NoteId& id : ids)
    {
        SCOPED_TRACE(id.to_string());
        EXPECT_EQ(note_key(id), reference_key(id));
    }
    // The all-zero identifier mixes to zero; its key is its low half.
    EXPECT_EQ(note_key(id_of<NoteId>(0x00)), 0u);
    // The high half is zero here and stays zero through the shifts and multiplications, which
    // leaves byte 15 alone: 0x2a.
    EXPECT_EQ(note_key(id_with(0x00, 0x2a)), 0x2au);
}

// take_note hands back the stored note and removes it, leaving the other one in place. Taking the
// same id again gives nullopt and changes nothing.
TEST(NotesCore, TakeNote)
{
    const NoteId kept = id_with(1, 1);
    const NoteId taken = id_with(2, 2);
    const Note note{{beat}, {beat}, 60.0f, 0.5f};
    NotesCore core = NotesCore::create({beat}, {{kept, Note{}}, {taken, note}}).value();
    EXPECT_EQ(core.take_note(taken), note);
    EXPECT_EQ(core.notes().size(), 1u);
    EXPECT_TRUE(core.notes().contains(kept));
    EXPECT_EQ(core.take_note(taken), std::nullopt);
    EXPECT_EQ(core.notes().size(), 1u);
}

} // namespace document_clip_core_notes_notes_table_test
