// The timeline core compiled: its own head, the engine's timeline clock, and one gated call per item.

#include "corvane/src/build/core/timeline/timeline_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"
#include "tarnel/src/ops/engine.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core::timeline
{

namespace
{

using namespace nodes;
using document::clip::core::timeline::PlacedItem;
using tarnel::hir::HirBlock;

// "own_head_dur": the timeline's head in samples (F32 stream), its head function evaluated at -body_dist.
ExprId own_head_node(HirBuilder& builder, const build::CoreCompileContext& context)
{
    const build::HeadDuration& head = context.own_head;
    if (std::holds_alternative<build::HeadDuration::Zero>(head.value))
        return builder.let_named_in_body(f32_stream_ty(), f32_literal(builder, 0.0f), "own_head_dur");
    if (const auto* fixed = std::get_if<build::HeadDuration::Fixed>(&head.value))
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
std::uint64_t clip_low_half(const ClipId& clip) noexcept
{
    std::uint64_t low = 0;
    for (std::size_t i = 8; i < 16; ++i)
        low = low << 8 | clip.uuid.bytes()[i];
    return low;
}

} // namespace

CompiledCore compile_core(const Timeline& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    const ExprId bpm = core_input(context, CoreInputId::checked("bpm"));
    const ExprId own_head = own_head_node(builder, context);

    auto data = std::make_shared<tarnel::ops::TimelineData>();
    data->item_body_beats.reserve(core.placed_order().size());
    for (const PlacedItem& item : core.placed_order())
        data->item_body_beats.push_back(item.position.to_beats());
    const std::uint64_t key = clip_low_half(context.clip_id);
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
    // Each output's variable of the last item feeding it, read once all items are bound.
    std::vector<std::optional<tarnel::hir::VarId>> outputs(slots.size());
    // The waiting and idle values are literals, the same for every item: made once, they serve every item's
    // blocks, so an item adds only its gate, its call and the reads of its bound values.
    const std::vector<ExprId> pending = pending_instance_defaults(builder, slots);
    const std::vector<ExprId> idle = ended_instance_defaults(builder, slots);
    // An item binds its tail, its stage and the outputs it routes, a few expressions and variables each: room
    // for them up front keeps a large timeline's function from being moved while it grows.
    std::size_t routed = 0;
    for (const auto& [instance, record] : context.instances)
        routed += record.output_positions.size();
    builder.reserve(routed + items * 128, 2 * routed + items * 64);

    std::size_t j = 0;
    for (const PlacedItem& item : core.placed_order())
    {
        const std::string p = "p" + std::to_string(j);
        const auto record = context.instances.find(item.instance);
        base::check(record != context.instances.end(), "no entry found for key");
        const std::vector<std::size_t>& routes = record->second.output_positions;
        const MemoryId lifecycle = builder.add_index_memory(0, p + "_lifecycle");
        const ExprId finished = lifecycle_finished_node(builder, lifecycle, p);
        // The item yields only the outputs it routes: a value bound for any other output would have no
        // reader, and one per output per item makes a large timeline's program grow with its square.
        std::vector<Stmt> gate;
        std::vector<ExprId> gated = gate_routed_instance(builder, gate, context, record->second,
                                                         clock_values[3 + j], lifecycle, p, pending);
        std::vector<ExprId> idle_values{idle[0], idle[1]};
        std::vector<std::pair<Ty, std::optional<std::string>>> names;
        names.reserve(2 + routes.size());
        names.emplace_back(f32_stream_ty(), p + "_tail");
        names.emplace_back(i32_ty(), p + "_stage");
        const std::string stem = p + "_out";
        for (const std::size_t slot : routes)
        {
            idle_values.push_back(element_at(idle, 2 + slot));
            names.emplace_back(slot_types[slot], numbered_name(stem, slot));
        }
        const std::vector<tarnel::hir::VarId> values = builder.let_many_vars(
            builder.body_stmts(), std::move(names),
            builder.push_expr(tarnel::hir::If{HirBlock{{}, std::move(idle_values)},
                                              HirBlock{std::move(gate), std::move(gated)}, finished}));
        stages.push_back(builder.read(values[1]));
        // Items come in position order, so a later item replaces an earlier one on a shared output.
        for (std::size_t k = 0; k < routes.size(); ++k)
            outputs[routes[k]] = values[2 + k];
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

} // namespace corvane::build::core::timeline
