// The notes core's test parent.

#include "corvane/tests/build/core/notes/notes_module.h"

#include "corvane/src/build/core/compile_core.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/document/asset/asset_registry.h"
#include "corvane/src/document/clip/core/any_clip_core.h"

#include <unordered_map>
#include <utility>

namespace corvane_test
{

using namespace corvane::build::core::nodes;

// Builds a function with four stream parameters, compiles a notes core into it through the core
// dispatch and returns it with the parameter ids and the probe list. The other two functions take
// it from there: one wraps the function in a module and compiles it, the other describes its
// results to the run. The order of tail, then stage, is shared by the builder's result types, the
// finished results and the output kinds, so a change to one must be made in all three.
NotesParent compile_notes(const corvane::document::clip::core::notes::NotesCore& core,
                          const corvane::document::ClipId& clip,
                          std::optional<std::vector<corvane::build::ProbeRecord>> probes, bool bind_bpm)
{
    HirBuilder builder("notes_parent", {f32_stream_ty(), i32_ty()});
    NotesParent parent;
    parent.body_dist = builder.add_param(f32_stream_ty(), "body_dist");
    const ExprId trigger = builder.add_param(i64_stream_ty(), "trigger_key");
    parent.instance_key = builder.add_param(i64_stream_ty(), "instance_key");
    parent.tempo = builder.add_param(f32_stream_ty(), "tempo");
    std::unordered_map<corvane::document::CoreInputId, ExprId> inputs;
    // When this is skipped the map stays empty, and the core's lookup of "bpm" stops the process,
    // which the death test relies on.
    if (bind_bpm)
        inputs.emplace(corvane::document::CoreInputId::checked("bpm"), parent.tempo);
    const corvane::document::asset::AssetRegistry assets;
    corvane::build::SharedCompileState shared;
    // The list goes into the shared state so that the compile can append to it, and is taken back
    // afterwards. An empty optional stays empty.
    shared.probes = std::move(probes);
    // The context is filled by position, so the empty braces must keep their places. `clip` is
    // what the operator's state key and the probe record are derived from.
    const corvane::build::CompiledCore compiled =
        corvane::build::core::compile_core(corvane::document::clip::core::AnyClipCore(core), builder,
                                           corvane::build::CoreCompileContext{{},
                                                                              {},
                                                                              {},
                                                                              {},
                                                                              {},
                                                                              inputs,
                                                                              {},
                                                                              assets,
                                                                              clip,
                                                                              parent.body_dist,
                                                                              trigger,
                                                                              parent.instance_key,
                                                                              parent.tempo},
                                           shared);
    parent.probes = std::move(shared.probes);
    // finish consumes the builder, so it has to come after the core has added its expressions and
    // statements.
    parent.function = std::move(builder).finish({compiled.tail, compiled.stage});
    return parent;
}

std::optional<CompiledModule> notes_module(const NotesParent& parent)
{
    tarnel::hir::HirModule module;
    // The function is declared under its id before its body is defined. The rate of 48,000 is the
    // one the tests count in: a beat at 120 bpm is 24,000 frames.
    module.declare_function(notes_parent_function);
    module.define_function(notes_parent_function, parent.function);
    return CompiledModule::compile_numbered(module, 48000.0f);
}

std::vector<OutputKind> notes_outputs()
{
    return {OutputKind{OutputKind::Kind::f32_stream, 1}, OutputKind{OutputKind::Kind::i32_uniform, 1}};
}

} // namespace corvane_test
