#pragma once
// A parent clip function holding one notes core compiled through the core dispatch, its "bpm" bound to the
// parent's tempo parameter; its results are the core's tail and stage. Test thread.
//
// Usage: NotesParent p = compile_notes(core, clip, std::vector<ProbeRecord>{});
//        std::optional<CompiledModule> m = notes_module(p);
//        CoreRun run = m->run(notes_parent_function, notes_outputs(), blocks, CoreRunSetting{});

#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/uuid_id.h"
#include "corvane/tests/build/core/support/core_run.h"
#include "tarnel/src/hir/module.h"

#include <optional>
#include <vector>

namespace corvane::document::clip::core::notes
{
class NotesCore;
}

namespace corvane_test
{

inline constexpr tarnel::hir::FunctionId notes_parent_function(1);

struct NotesParent
{
    tarnel::hir::HirFunction function;
    // The probe list after the compile; none when the build did not collect probes.
    std::optional<std::vector<corvane::build::ProbeRecord>> probes;
    // The parent's parameters.
    tarnel::hir::ExprId body_dist;
    tarnel::hir::ExprId instance_key;
    tarnel::hir::ExprId tempo;
};

// `probes`: the records the build holds before this clip, or none when it does not collect them. Without
// `bind_bpm` the core compiles without its "bpm" input.
NotesParent compile_notes(const corvane::document::clip::core::notes::NotesCore& core,
                          const corvane::document::ClipId& clip,
                          std::optional<std::vector<corvane::build::ProbeRecord>> probes,
                          bool bind_bpm = true);

// The parent alone in a module, lowered, optimised and compiled at 48 kHz; a failure is reported.
std::optional<CompiledModule> notes_module(const NotesParent& parent);
// Tail and stage.
std::vector<OutputKind> notes_outputs();

} // namespace corvane_test
