// The notes core compiled: the engine's notes operator on the clip's body distance and tempo.

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/clip/core/core_heads.h"
#include "corvane/src/document/clip/core/core_nodes.h"
#include "corvane/src/document/clip/core/notes/notes_core.h"
#include "corvane/src/document/clip/core/notes/notes_table.h"
#include "corvane/src/document/clip/core/shared_pieces.h"
#include "tarnel/src/ops/engine.h"

#include <utility>
#include <vector>

namespace corvane::document::clip::core::notes
{

using namespace nodes;

// Turns the note pattern into one operator application and spreads its results over the compiled
// core. The notes are sorted and their bounds taken first, then both go into the operator's table,
// which is applied to the clip's body distance, tempo and instance key. Of the four values that
// come back, the notes become the "output", the tail distance the core's tail, the active flag its
// stage, and the beat position feeds the clip probe.
build::CompiledCore NotesCore::compile(HirBuilder& builder, build::CoreCompileContext context,
                                       build::SharedCompileState& shared) const
{
    const ExprId bpm = core_input(context, CoreInputId::checked("bpm"));

    const std::vector<SortedNote> notes = sorted_notes(*this);
    const NotesBounds bounds = notes_bounds(*this);
    // The third value is the range's tail start. The body length can stand for it when the body
    // starts at beat 0, since start plus length is then the length itself.
    const NotesRange range{Beats{bounds.head_start}, Beats{bounds.body_start}, Beats{bounds.body_length},
                           Beats{bounds.tail_end}};
    // The operator's state key comes from the clip's id, not from its notes, so editing the
    // pattern leaves the key as it was.
    const ExprId applied =
        builder.push_expr(tarnel::hir::Apply{{context.body_dist, bpm, context.instance_key},
                                             tarnel::ops::Operator(notes_table(notes, range)),
                                             build::state_key_of(context.clip_id)});
    const Ty playhead = Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform);
    // Names and types are matched to the operator's outputs by position, and the indices used
    // below rely on this same order.
    const std::vector<ExprId> outputs =
        builder.let_many(builder.body_stmts(),
                         {{f32_stream_ty(), "tail_dist"},
                          {bool_ty(), "active"},
                          {build::channel_value_type(data_type::ChannelType::notes()), "notes"},
                          {playhead, "beat_position"}},
                         applied);
    base::check(outputs.size() == 4, "the notes operator's four outputs are bound");

    emit_clip_probe(builder, shared, 1, context.clip_id, outputs[3]);

    build::CompiledCore core;
    core.summary = build::CoreSummary{5, 0};
    core.core_outputs.emplace(OutputId::checked("output"), outputs[2]);
    core.tail = outputs[0];
    core.stage = flag_stage_node(builder, outputs[1], "leaf_stage");
    return core;
}

} // namespace corvane::document::clip::core::notes
