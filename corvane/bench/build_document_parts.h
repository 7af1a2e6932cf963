#pragma once
// The build benchmark's document (build_document_parts.cpp) and its saved size (build_document_saved.cpp).
// Every document is made from the same seeded ids, so it is the same on every run. Bench thread.

#include "corvane/src/document/document.h"

#include <cstddef>
#include <cstdint>

namespace build_document_parts
{

// `clip_count` clips (a multiple of 5): four fifths in groups of a notes clip under three nested stacks, a
// fifth less one sequences of two stack trees each, and one timeline of 500 items on 4 lanes playing the
// sequences. Every sequence and the timeline mix through 8 stereo channels of 6 devices.
corvane::document::Document make_document(std::int64_t clip_count);

// A timeline of `item_count` items as make_document's, each playing the top of one group of four clips (a
// notes clip under three nested stacks) and routing its output into the timeline's mixer.
corvane::document::Document make_timeline_document(std::int64_t item_count);

// The two groups of four clips and one sequence as make_document's playing them: a document in which a
// rebuild after an edit of the sequence compiles that one clip again.
corvane::document::Document make_sequence_document();

// The bytes of every project file the document saves to, pretty JSON; 0 when the save is refused.
std::size_t saved_bytes(const corvane::document::Document& document);

} // namespace build_document_parts
