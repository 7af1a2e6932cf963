// The timeline core as it was compiled before an item yielded only the outputs it routes: every item bound a
// value per instance output of the clip. Kept as the reference the compiled timeline must sound like.

#include "corvane/tests/build/core/timeline/reference_timeline.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/shared_compile_state.h"
#include "tarnel/src/ops/engine.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;
using corvane::build::CompiledCore;
using corvane::build::CoreCompileContext;
using corvane::build::CoreSummary;
using corvane::build::SharedCompileState;
using corvane::document::ClipId;
using corvane::document::CoreInputId;
using corvane::document::clip::core::timeline::PlacedItem;
using corvane::document::clip::core::timeline::Timeline;
using tarnel::hir::HirBlock;
using tarnel::hir::HirBuilder;

namespace
{

// "own_head_dur": the timeline's head in samples (F32 stream), its head function evaluated at -body_dist.
ExprId reference_own_head(HirBuilder& builder, const CoreCompileContext& context)
{
    const corvane::build::HeadDuration& head = context.own_head;
    if (std::holds_alternative<corvane::build::HeadDuration::Zero>(head.value))
        return builder.let_named_in_body(f32_stream_ty(), f32_literal(builder, 0.0f), "own_head_dur");
    if (const auto* fixed = std::get_if<corvane::build::HeadDuration::Fixed>(&head.value))
    {
        const ExprId block = builder.let_named_in_body(
            f32_ty(),
            element_wise<tarnel::ops::Mul>(
                builder, PrimitiveType::f32, Timing::uniform,
                {f32_literal(builder, seconds_to_f32(fixed->seconds)), sample_rate(builder)}),
            "own_head_dur_block");
        return builder.let_named_in_body(f32_stream_ty(), builder.push_expr(tarnel::hir::ToStream{block}),
                                         "own_head_dur");
    }
    const ExprId negated = builder.let_named_in_body(
        f32_stream_ty(), negate_stream(builder, context.body_dist), "own_neg_distance");
    std::vector<ExprId> args{negated, context.trigger_key, context.instance_key, context.tempo};
    for (const std::uint64_t input : *head.function_inputs())
        args.push_back(element_at(context.own_head_inputs, static_cast<std::size_t>(input)));
    tarnel::hir::Call call;
    call.args = std::move(args);
    call.callee = *head.function();
    const ExprId seconds =
        builder.let_named_in_body(f32_stream_ty(), builder.push_expr(std::move(call)), "own_head_seconds");
    return builder.let_named_in_body(f32_stream_ty(),
                                     element_wise<tarnel::ops::Mul>(builder, PrimitiveType::f32,
                                                                    Timing::stream,
                                                                    {seconds, sample_rate(builder)}),
                                     "own_head_dur");
}

// The clip id's bytes 8 to 15, big-endian: the clip function's id, which keys the clock's state.
std::uint64_t reference_state_key(const ClipId& clip) noexcept
{
    std::uint64_t low = 0;
    for (std::size_t i = 8; i < 16; ++i)
        low = low << 8 | clip.uuid.bytes()[i];
    return low;
}

} // namespace

CompiledCore reference_timeline_core(const Timeline& core, HirBuilder& builder, CoreCompileContext context,
                                     SharedCompileState& shared)
{
    const ExprId bpm = core_input(context, CoreInputId::checked("bpm"));
    const ExprId own_head = reference_own_head(builder, context);

    auto data = std::make_shared<tarnel::ops::TimelineData>();
    data->item_body_beats.reserve(core.placed_order().size());
    for (const PlacedItem& item : core.placed_order())
        data->item_body_beats.push_back(item.position.to_beats());
    const std::uint64_t key = reference_state_key(context.clip_id);
    base::check(key != 0, "clip_id low 64 bits are non-zero");
    const std::size_t items = core.placed_order().size();
    const ExprId clock =
        builder.push_expr(tarnel::hir::Apply{{context.body_dist, own_head, bpm},
                                             tarnel::ops::Operator(tarnel::ops::TimelineClock{
                                                 std::move(data), items, core.body_length().to_beats()}),
                                             tarnel::hir::StateKey(key)});
    std::vector<std::pair<Ty, std::optional<std::string>>> clock_names{
        {f32_stream_ty(), "clock_tail"},
        {bool_ty(), "before_body_end"},
        {Ty::atom_type(tarnel::hir::Atom{PrimitiveType::f32, 2}, Timing::uniform), "beat_position"}};
    for (std::size_t j = 0; j < items; ++j)
        clock_names.emplace_back(f32_stream_ty(), "p" + std::to_string(j) + "_body_dist");
    const std::vector<ExprId> clock_values =
        builder.let_many(builder.body_stmts(), std::move(clock_names), clock);
    base::check(clock_values.size() == 3 + items, "the timeline clock's outputs are bound");

    emit_clip_probe(builder, shared, 2, context.clip_id, clock_values[2]);

    std::vector<ExprId> stages{flag_stage_node(builder, clock_values[1], "clock_stage")};
    const ChannelTypes& slots = context.instance_output_types;
    const std::vector<Ty> slot_types = slot_value_types(slots);
    // Each output's variable of the last item feeding it, read once all items are bound: the values an item
    // binds for outputs it does not feed, or that a later item feeds, are never read.
    std::vector<std::optional<tarnel::hir::VarId>> outputs(slots.size());
    // The waiting and idle values are literals, the same for every item: made once, they serve every item's
    // blocks, so an item adds only its gate, its call and the reads of its bound values.
    const std::vector<ExprId> pending = pending_instance_defaults(builder, slots);
    const std::vector<ExprId> idle = ended_instance_defaults(builder, slots);
    // Every item binds a gate and an idle value per instance output, a few expressions and variables each:
    // room for them up front keeps a large timeline's function from being moved while it grows.
    builder.reserve(items * (slots.size() + 128), items * (2 * slots.size() + 64));

    std::size_t j = 0;
    for (const PlacedItem& item : core.placed_order())
    {
        const std::string p = "p" + std::to_string(j);
        const auto record = context.instances.find(item.instance);
        base::check(record != context.instances.end(), "no entry found for key");
        const MemoryId lifecycle = builder.add_index_memory(0, p + "_lifecycle");
        const ExprId finished = lifecycle_finished_node(builder, lifecycle, p);
        std::vector<Stmt> gate;
        // The gate's values for every output: the pending value for an output the item does not feed, as the
        // former gate yielded in both of its branches.
        const std::vector<ExprId> routed = gate_routed_instance(builder, gate, context, record->second,
                                                                clock_values[3 + j], lifecycle, p, pending);
        std::vector<ExprId> gated = pending;
        gated[0] = routed[0];
        gated[1] = routed[1];
        for (std::size_t k = 0; k < record->second.output_positions.size(); ++k)
            gated[2 + record->second.output_positions[k]] = routed[2 + k];
        std::vector<std::pair<Ty, std::optional<std::string>>> names;
        names.reserve(2 + slots.size());
        names.emplace_back(f32_stream_ty(), p + "_tail");
        names.emplace_back(i32_ty(), p + "_stage");
        const std::string stem = p + "_out";
        for (std::size_t k = 0; k < slots.size(); ++k)
            names.emplace_back(slot_types[k], numbered_name(stem, k));
        const std::vector<tarnel::hir::VarId> values = builder.let_many_vars(
            builder.body_stmts(), std::move(names),
            builder.push_expr(
                tarnel::hir::If{HirBlock{{}, idle}, HirBlock{std::move(gate), std::move(gated)}, finished}));
        stages.push_back(builder.read(values[1]));
        // Items come in position order, so a later item replaces an earlier one on a shared output.
        for (const std::size_t slot : record->second.output_positions)
            outputs[slot] = element_at(values, 2 + slot);
        ++j;
    }

    CompiledCore compiled;
    compiled.summary = CoreSummary{6, 0};
    for (const std::optional<tarnel::hir::VarId>& output : outputs)
    {
        base::check(output.has_value(), "every instance output is routed from an item");
        compiled.instance_outputs.push_back(builder.read(*output));
    }
    compiled.tail = clock_values[0];
    compiled.stage = max_stage_node(builder, stages, "agg_stage");
    return compiled;
}

} // namespace corvane_test
