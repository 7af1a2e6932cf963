// Stage values, the finished test of a lifecycle cell, and the values of a waiting or ended child.

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/shared_compile_state.h"

#include "base/src/stop.h"

#include <string>

namespace corvane::build::core
{

using namespace nodes;

namespace
{

// The order is fixed: tail, stage, then one value per slot, so slot n sits at index 2 + n. The
// stack compiler indexes the idle list this way, so a new leading value would shift each slot it
// reads. With no slots the list still holds the first two.
std::vector<ExprId> child_defaults(HirBuilder& builder, float tail, std::int32_t stage,
                                   const ChannelTypes& slot_types)
{
    std::vector<ExprId> values{f32_literal(builder, tail), i32_literal(builder, stage)};
    for (data_type::ChannelType type : slot_types)
        values.push_back(build::combine_node(type, builder));
    return values;
}

} // namespace

ExprId lifecycle_finished_node(HirBuilder& builder, MemoryId lifecycle, std::string_view prefix)
{
    return lifecycle_read(builder, lifecycle, prefix).finished;
}

// Both names are bound in the function body, outside any branch, so callers can reuse `state` for
// further tests. It is the value at the load: a later write to the cell in the same block does not
// change it.
LifecycleRead lifecycle_read(HirBuilder& builder, MemoryId lifecycle, std::string_view prefix)
{
    const std::string p(prefix);
    const ExprId state = bind_load(builder, builder.body_stmts(), lifecycle, i32_ty(), p + "_state_v");
    const ExprId finished = builder.let_named_in_body(
        bool_ty(),
        element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                         {state, i32_literal(builder, 2)}),
        p + "_finished_v");
    return {state, finished};
}

ExprId max_stage_node(HirBuilder& builder, const std::vector<ExprId>& stages, std::string_view name)
{
    // An empty list has no maximum, so a core without children must supply its own stage, as the
    // stack does with 0.
    base::check(!stages.empty(), "a stage maximum takes at least one stage");
    if (stages.size() == 1)
        return stages.front();
    return builder.let_in_body(
        i32_ty(), element_wise<tarnel::ops::Max>(builder, PrimitiveType::i32, Timing::uniform, stages), name);
}

// Works without a branch: true casts to 1 and doubles to 2, false stays 0.
ExprId flag_stage_node(HirBuilder& builder, ExprId flag, std::string_view name)
{
    const std::string n(name);
    const ExprId as_i32 = builder.let_named_in_body(
        i32_ty(),
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, flag}),
        n + "_flag");
    return builder.let_named_in_body(i32_ty(),
                                     element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i32,
                                                                    Timing::uniform,
                                                                    {as_i32, i32_literal(builder, 2)}),
                                     n);
}

std::vector<ExprId> pending_instance_defaults(HirBuilder& builder, const ChannelTypes& slot_types)
{
    // In a maximum over siblings a waiting child dominates: stages 2 and 0 give 2, and the tail
    // stays at the f32 maximum.
    return child_defaults(builder, f32_max, 2, slot_types);
}

std::vector<ExprId> ended_instance_defaults(HirBuilder& builder, const ChannelTypes& slot_types)
{
    // Stage 0 leaves a sibling's stage 2 as the maximum.
    return child_defaults(builder, 0.0f, 0, slot_types);
}

void emit_clip_probe(HirBuilder& builder, build::SharedCompileState& shared, std::uint8_t kind,
                     const ClipId& clip, ExprId payload, std::uint64_t index)
{
    if (!shared.probes)
        return;
    // Read before the append, so it is the new record's own index: with three records present, the
    // new one gets 3. The id is baked into the function as a literal, so reordering the list would
    // break the match.
    const std::size_t position = shared.probes->size();
    build::ProbeRecord record;
    record.kind = kind;
    record.clip = clip;
    record.index = index;
    shared.probes->push_back(std::move(record));
    const ExprId id = i32_literal(builder, build::probe_event_id(kind, position));
    builder.push_stmt(Stmt(tarnel::hir::EmitEvent{id, payload, tarnel::hir::Origin{}}));
}

} // namespace corvane::build::core
