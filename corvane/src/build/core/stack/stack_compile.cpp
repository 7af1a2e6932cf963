// The stack core compiled: every layer gated and called side by side, its enabled input latched when the
// layer is first read.

#include "corvane/src/build/core/stack/stack_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core::stack
{

namespace
{

using namespace nodes;
using tarnel::hir::HirBlock;

// The layer's enabled input as it was when the layer was first read; a reset of the clip's key takes it
// anew.
ExprId latched_enabled(HirBuilder& builder, ExprId input, tarnel::hir::StateKey key, const std::string& l)
{
    const ExprId initial = bool_literal(builder, true);
    const ExprId latched = builder.push_expr(tarnel::hir::Apply{
        {input, initial},
        tarnel::ops::Operator(tarnel::ops::Latch{std::nullopt, Timing::stream, PrimitiveType::bool_}),
        key});
    return builder.let_named_in_body(bool_ty(), latched, l + "_enabled");
}

} // namespace

CompiledCore compile_core(const StackCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    const ChannelTypes& slots = context.instance_output_types;
    const std::vector<Ty> slot_types = slot_value_types(slots);
    std::vector<std::optional<ExprId>> outputs(slots.size());
    std::vector<ExprId> tails;
    std::vector<ExprId> stages;
    const tarnel::hir::StateKey key = build::state_key_of(context.clip_id);
    // Literals, the same for every layer: made once, they serve every layer's blocks.
    const std::vector<ExprId> pending = pending_instance_defaults(builder, slots);
    const std::vector<ExprId> idle = ended_instance_defaults(builder, slots);
    // Every layer's key derives from the same parent key: its product with the multiplier is made once.
    const std::optional<ExprId> scaled =
        core.layers.empty()
            ? std::nullopt
            : std::optional<ExprId>(scaled_parent_key(builder, builder.body_stmts(), context.instance_key));

    for (std::size_t index = 0; index < core.layers.size(); ++index)
    {
        const std::string l = "l" + std::to_string(index);
        const auto record = context.instances.find(core.layers[index]);
        base::check(record != context.instances.end(), "no entry found for key");
        const ExprId enabled = latched_enabled(
            builder, core_input(context, StackCore::layer_input_id(core.layers[index])), key, l);
        const MemoryId lifecycle = builder.add_index_memory(0, l + "_lifecycle");
        const LifecycleRead read = lifecycle_read(builder, lifecycle, l);
        // The Not of the finished value, tested in one stage from the cell's value.
        const ExprId not_finished = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::NotEqual>(builder, PrimitiveType::i32, Timing::uniform,
                                                {read.state, i32_literal(builder, 2)}),
            l + "_not_finished");
        const ExprId live = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::All>(builder, PrimitiveType::bool_, Timing::uniform,
                                           {enabled, not_finished}),
            l + "_live");

        // The layer yields only the outputs its instance feeds: a value bound for any other output would
        // have no reader, and one per output per layer makes a wide stack's program grow with its square.
        const std::vector<std::size_t>& routes = record->second.output_positions;
        // The gate runs only while the layer is live, and nothing writes the cell between this block's read
        // and the gate's start report: that report tests the value read above.
        std::vector<Stmt> gate;
        std::vector<ExprId> gated =
            gate_routed_instance(builder, gate, context, record->second, context.body_dist, lifecycle, l,
                                 pending, scaled, read.state);
        std::vector<ExprId> idle_values{idle[0], idle[1]};
        std::vector<std::pair<Ty, std::optional<std::string>>> names;
        names.reserve(2 + routes.size());
        names.emplace_back(f32_stream_ty(), l + "_tail");
        names.emplace_back(i32_ty(), l + "_stage");
        const std::string stem = l + "_out";
        for (const std::size_t slot : routes)
        {
            idle_values.push_back(element_at(idle, 2 + slot));
            names.emplace_back(slot_types[slot], numbered_name(stem, slot));
        }
        const std::vector<ExprId> values =
            builder.let_many(builder.body_stmts(), std::move(names),
                             builder.push_expr(tarnel::hir::If{HirBlock{std::move(gate), std::move(gated)},
                                                               HirBlock{{}, std::move(idle_values)}, live}));

        if (shared.probes)
        {
            const ExprId playing = builder.let_named_in_body(
                bool_ty(),
                element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                 {values[1], i32_literal(builder, 2)}),
                l + "_playing");
            emit_clip_probe(builder, shared, 4, context.clip_id, playing, index);
        }
        tails.push_back(values[0]);
        stages.push_back(values[1]);
        // A later layer that feeds the same output replaces an earlier one.
        for (std::size_t k = 0; k < routes.size(); ++k)
            outputs[routes[k]] = values[2 + k];
    }

    CompiledCore compiled;
    compiled.summary = CoreSummary{1, 0};
    for (const std::optional<ExprId>& output : outputs)
    {
        base::check(output.has_value(), "All instance outputs should be filled");
        compiled.instance_outputs.push_back(*output);
    }
    if (core.layers.empty())
    {
        compiled.tail = f32_literal(builder, 0.0f);
        compiled.stage = i32_literal(builder, 0);
    }
    else if (core.layers.size() == 1)
    {
        compiled.tail = tails.front();
        compiled.stage = stages.front();
    }
    else
    {
        compiled.tail = builder.let_named_in_body(
            f32_stream_ty(),
            element_wise<tarnel::ops::Max>(builder, PrimitiveType::f32, Timing::stream, tails), "agg_tail");
        compiled.stage = max_stage_node(builder, stages, "agg_stage");
    }
    return compiled;
}

} // namespace corvane::build::core::stack
