// Sorting a notes core's notes and building the table its operator plays.

#include "corvane/src/document/clip/core/notes/notes_table.h"

#include <algorithm>
#include <memory>

namespace corvane::document::clip::core::notes
{

// Prepares a notes core for the engine in two steps: its unordered notes are copied into a sorted
// list, then each becomes a table entry in beats with a key derived from its id. The table keeps
// the order it is given, so sorting has to come first.
std::vector<SortedNote> sorted_notes(const NotesCore& core)
{
    std::vector<SortedNote> notes;
    notes.reserve(core.notes().size());
    for (const auto& [id, note] : core.notes())
        notes.push_back(SortedNote{id, note.start_beats, note.length_beats, note.pitch, note.velocity});
    // Identifiers compare by their bytes, first most significant.
    std::sort(notes.begin(), notes.end(),
              [](const SortedNote& a, const SortedNote& b)
              {
                  // Notes with the same start fall back to the id, so the result doesn't depend on
                  // the hash map's iteration order.
                  if (a.start != b.start)
                      return a.start < b.start;
                  return a.id < b.id;
              });
    return notes;
}

std::uint64_t note_key(const NoteId& id) noexcept
{
    const auto& bytes = id.uuid.bytes();
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Shifting before adding puts the first byte highest: bytes 0x01, 0x02 give 0x01, then
        // 0x0102.
        high = (high << 8) | bytes[i];
        low = (low << 8) | bytes[i + 8];
    }
    std::uint64_t x = high;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    // Only the first half is mixed. Ids that share it but differ in the last eight bytes therefore
    // always get different keys.
    return low ^ x ^ (x >> 31);
}

tarnel::ops::NotesOperator notes_table(std::span<const SortedNote> notes, const NotesRange& range)
{
    auto table = std::make_shared<std::vector<tarnel::ops::ClipNote>>();
    table->reserve(notes.size());
    for (const SortedNote& note : notes)
    {
        const double start = note.start.to_beats();
        // The sum is made in whole ticks and converted once, so no rounding builds up: a start of
        // 1241856000 and a length of 620928000 give 1862784000 ticks, which is 1.5 beats. A length
        // below one tick, negative ones included, ends the note at its start.
        const double end =
            note.length.ticks >= 1 ? Beats{note.start.ticks + note.length.ticks}.to_beats() : start;
        table->push_back(tarnel::ops::ClipNote{start, end, note.pitch, note.velocity, note_key(note.id)});
    }
    return tarnel::ops::NotesOperator{std::move(table), range.head_start.to_beats(),
                                      range.body_start.to_beats(), range.tail_start.to_beats(),
                                      range.tail_end.to_beats()};
}

} // namespace corvane::document::clip::core::notes
