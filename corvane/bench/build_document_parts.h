#pragma once
// The build benchmark's document (build_document_parts.cpp), its saved size (build_document_saved.cpp) and
// the build's phases timed one by one (build_document_phases.cpp). Bench thread.

#include "corvane/src/document/document.h"

#include <cstddef>
#include <cstdint>

namespace corvane::build
{
struct Build;
}

namespace build_document_parts
{

// `clip_count` clips (a multiple of 5): four fifths in groups of a notes clip under three nested stacks, a
// fifth less one sequences of two stack trees each, and one timeline of 500 items on 4 lanes playing the
// sequences. Every sequence and the timeline mix through 8 stereo channels of 6 devices.
corvane::document::Document make_document(std::int64_t clip_count);

// The bytes of every project file the document saves to, pretty JSON; 0 when the save is refused.
std::size_t saved_bytes(const corvane::document::Document& document);

// Milliseconds of each phase, from running the build's public steps again on their own (the build does not
// time them), and the MIR pass sweeps per function.
struct Phases
{
    double graph = 0.0;
    double lowering = 0.0;
    double passes = 0.0;
    double timing = 0.0;
    double sweeps_per_function = 0.0;
};

// `build` is the document's build.
Phases measure_phases(const corvane::document::Document& document, const corvane::build::Build& build);

} // namespace build_document_parts
