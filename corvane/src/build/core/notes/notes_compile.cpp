// The notes core compiled: the engine's notes operator on the clip's body distance and tempo.

#include "corvane/src/build/core/notes/notes_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_heads.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"
#include "corvane/src/document/clip/core/notes/notes_table.h"
#include "tarnel/src/ops/engine.h"

#include <utility>
#include <vector>

namespace corvane::build::core::notes
{

using namespace nodes;
using document::clip::core::notes::NotesRange;
using document::clip::core::notes::SortedNote;
using document::clip::core::timeline::Beats;

// The notes and their bounds are worked out here while the program is built and become part of the
// operator, so only the body distance, the tempo and the instance key reach it as run-time inputs.
// A single application gives all results, which are bound by position and then shared out: the
// first is the clip's tail, the second becomes its stage, the third its output and the fourth goes
// to the probe.
CompiledCore compile_core(const NotesCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    const ExprId bpm = core_input(context, CoreInputId::checked("bpm"));

    const std::vector<SortedNote> notes = document::clip::core::notes::sorted_notes(core);
    const NotesBounds bounds = notes_bounds(core);
    const NotesRange range{Beats{bounds.head_start}, Beats{bounds.body_start}, Beats{bounds.body_length},
                           Beats{bounds.tail_end}};
    // The state key comes from the clip's id, so the operator's state belongs to this clip and not
    // to its place in the program.
    const ExprId applied = builder.push_expr(
        tarnel::hir::Apply{{context.body_dist, bpm, context.instance_key},
                           tarnel::ops::Operator(document::clip::core::notes::notes_table(notes, range)),
                           build::state_key_of(context.clip_id)});
    const Ty playhead = Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform);
    // The names are matched to the operator's outputs by order alone. The indices 0 to 3 used
    // below depend on this list, so a change of order here must be made there too.
    const std::vector<ExprId> outputs =
        builder.let_many(builder.body_stmts(),
                         {{f32_stream_ty(), "tail_dist"},
                          {bool_ty(), "active"},
                          {build::channel_value_type(data_type::ChannelType::notes()), "notes"},
                          {playhead, "beat_position"}},
                         applied);
    base::check(outputs.size() == 4, "the notes operator's four outputs are bound");

    emit_clip_probe(builder, shared, 1, context.clip_id, outputs[3]);

    CompiledCore compiled;
    compiled.summary = CoreSummary{5, 0};
    compiled.core_outputs.emplace(OutputId::checked("output"), outputs[2]);
    compiled.tail = outputs[0];
    compiled.stage = flag_stage_node(builder, outputs[1], "leaf_stage");
    return compiled;
}

} // namespace corvane::build::core::notes
