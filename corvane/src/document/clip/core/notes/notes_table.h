#pragma once
// The notes of a notes core in play order, and the note table its compiled operator plays: starts and ends
// in beats with a 64-bit key per note. Control thread; the table is then shared read-only with the engine.

#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "tarnel/src/ops/engine.h"

#include <cstdint>
#include <span>
#include <vector>

namespace corvane::document::clip::core::notes
{

struct SortedNote
{
    NoteId id;
    Beats start;
    Beats length;
    float pitch = 0.0f;
    float velocity = 0.0f;

    friend bool operator==(const SortedNote&, const SortedNote&) = default;
};

// Every note of the core by start, then by the identifier's bytes.
std::vector<SortedNote> sorted_notes(const NotesCore& core);

// The key the engine tells notes apart by: the identifier's first eight bytes (big-endian) through the
// SplitMix64 output mix, folded with its last eight bytes.
std::uint64_t note_key(const NoteId& id) noexcept;

// Head start, body start, tail start and tail end of a notes core.
struct NotesRange
{
    Beats head_start;
    Beats body_start;
    Beats tail_start;
    Beats tail_end;
};

// The operator's payload: one entry per note in the given order (start and end in beats, a zero-length note
// ending at its start; the list's size is the entry count) and the four range values in beats.
tarnel::ops::NotesOperator notes_table(std::span<const SortedNote> notes, const NotesRange& range);

} // namespace corvane::document::clip::core::notes
