#pragma once
// One open project's build: the last document build that compiled, its clip timings, the parameter values
// changed since, and the compile state kept from build to build. After each edit the project asks for a
// rebuild, which either writes the changed values into parameter slots of the running build or compiles the
// document again. State thread; the audio engine reads the build, its generation and the pending writes.

#include "backend/src/protocol/answer/timing_views.h"
#include "backend/src/workspace/project/document/document_edit.h"
#include "base/src/result.h"
#include "corvane/src/build/build.h"
#include "corvane/src/run/commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace backend::workspace::project::build
{

// One parameter slot of the built program and the value it now takes.
using ParameterWrite = std::pair<std::uint64_t, corvane::run::AtomValue>;

// The compile a build system runs: the document build's own, unless a test or a benchmark stands in for it.
using CompileDocument = base::Result<corvane::build::Build, corvane::build::BuildError> (*)(
    const corvane::document::Document&, corvane::build::BuildState&);

struct BuildSystem
{
    // None until the first compile that succeeds; a failed compile never takes it away.
    std::optional<corvane::build::Build> build;
    // The clip timings of that build; meaningful only while it is set.
    protocol::answer::ClipTimingsView mapping;
    // Slot → the newest value given since the build; emptied only by the next good build.
    std::unordered_map<std::uint64_t, corvane::run::AtomValue> pending_writes;
    // The number of the build in place: 0 for the first good build, one more for each later one.
    std::uint64_t generation = 0;
    // Its parameter-slot tables name slots of the build in place only: they change with a good build alone.
    corvane::build::BuildState compile_cache;
    std::uint64_t next_generation = 0;
    CompileDocument compile = &corvane::build::compile_document;

    // Queues the writes in order, a later one to a slot replacing the earlier. Slots name a build, so writes
    // without one are a broken invariant.
    void write_parameters(std::span<const ParameterWrite> writes);
};

// The first build of a just made or opened document, with `compile` kept for every later one: without a build
// when the compile fails (logged).
BuildSystem rebuild_after_open(const corvane::document::Document& document,
                               CompileDocument compile = &corvane::build::compile_document);

// Brings the build in line with the document after one applied change list: the value changes the running
// build's slot tables name become pending writes, anything else compiles the document. True when a new build
// replaced the old one; a failed compile keeps the old build and is logged.
bool build_document(BuildSystem& system, const corvane::document::Document& document,
                    std::span<const workspace::project::document::DocumentChange> changes);

} // namespace backend::workspace::project::build
