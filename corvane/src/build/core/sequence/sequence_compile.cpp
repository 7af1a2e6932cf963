// The sequence core compiled: its stages one after another, each next stage started in the block where its
// head begins, so that its body begins where the previous stage's tail does.

#include "corvane/src/build/core/sequence/sequence_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/shared_compile_state.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core::sequence
{

namespace
{

using namespace nodes;
using tarnel::hir::HirBlock;

// The sum of audio values or the merge of note streams, in the given order, unbound.
ExprId mix(HirBuilder& builder, const std::vector<ExprId>& values, const Ty& ty)
{
    // Events are merged and numbers are added. A tuple takes the merge path whatever its timing,
    // so one that is not event-timed stops at the check instead of reaching the addition.
    if (ty.timing == Timing::event || ty.shape.is_tuple())
    {
        base::check(ty.timing == Timing::event, "EventMerge inputs must be event-timed");
        std::vector<tarnel::hir::Atom> leaves;
        // The merge port is described field by field: nested shapes are flattened into their
        // leaves, each keeping its element type and width.
        Ty::collect_leaves(ty.shape, leaves);
        std::vector<tarnel::ops::FieldType> fields;
        for (const tarnel::hir::Atom& leaf : leaves)
            fields.push_back(tarnel::ops::FieldType{leaf.element, leaf.width});
        return builder.push_expr(
            tarnel::hir::Apply{values,
                               tarnel::ops::Operator(tarnel::ops::EventMerge{
                                   tarnel::ops::PortType::structured(std::move(fields)), values.size()}),
                               tarnel::hir::StateKey(0)});
    }
    const tarnel::hir::Atom* atom = ty.atom();
    base::check(atom != nullptr && atom->element == PrimitiveType::f32,
                "numeric stream mix requires a numeric element type");
    // Every input and the result share one port type, so all the values must have the same width;
    // the signature gets one port per value, as three stages feeding one slot give an addition of
    // three.
    const tarnel::ops::AtomType port{PrimitiveType::f32, atom->width, Timing::stream};
    return builder.push_expr(
        tarnel::hir::Apply{values,
                           tarnel::ops::Operator(tarnel::ops::Add{
                               tarnel::ops::ElementWiseSignature{std::vector(values.size(), port), port}}),
                           tarnel::hir::StateKey(0)});
}

// In stage j's running block: the next stage's key, its head start against the running call's tail, and
// the store that starts it in the block its head begins.
void start_next(HirBuilder& builder, std::vector<Stmt>& running, const build::CoreCompileContext& context,
                const build::InstanceCall& next, ExprId tail, MemoryId next_started, std::size_t j)
{
    const std::string p = std::to_string(j) + "_next";
    const ExprId key = instance_key_nodes(builder, running, context.instance_key, next.instance, p);
    // The head start is sought on the tail of the call made just before in the same block, so
    // these statements must follow that call's own.
    const ExprId head_start =
        bounded_head_start(builder, running, tail, context.trigger_key, key,
                           instance_tempo(context, next.instance), next, context.call_arguments, p);
    // A head start equal to the segment length or beyond it lies outside this block. With 256
    // frames, a start at 255 fires and one at 256 does not.
    const ExprId fired =
        builder.let_named(running, bool_ty(), std::to_string(j) + "_next_fired",
                          element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::i32, Timing::uniform,
                                                              {head_start, segment_length(builder)}));
    // The flag is only ever set here, never cleared. The next stage loads its cell after this
    // stage's statements, so it sees the store and runs in the same block.
    std::vector<Stmt> start;
    start.push_back(store(next_started, bool_literal(builder, true)));
    running.push_back(if_then(builder, fired, std::move(start)));
}

} // namespace

// The stages form a chain through one distance value: the first gets the clip's body distance and
// each later one the tail bound for the stage before it. Each stage is wrapped in an If, so its
// call runs only between its start and its end, and the values it yields otherwise keep the chain
// consistent. Statements must be emitted in stage order, since a stage reads both the tail and the
// started flag that its predecessor produces earlier in the block.
CompiledCore compile_core(const SequenceCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    // Stages that play nothing are dropped before numbering, so their neighbours become directly
    // linked. With A, an empty stage and C, n is 2, C is stage 1, and A's tail drives it. The
    // pointers refer to records inside the context, which must not change while they are in use.
    std::vector<const build::InstanceCall*> present;
    for (const InstanceId& stage : core.stages)
    {
        const auto record = context.instances.find(stage);
        base::check(record != context.instances.end(), "sequence stage is not in ctx.instances");
        if (!record->second.plays_nothing)
            present.push_back(&record->second);
    }
    const std::size_t n = present.size();
    const ChannelTypes& slots = context.instance_output_types;
    const std::vector<Ty> slot_types = slot_value_types(slots);

    CompiledCore compiled;
    compiled.summary = CoreSummary{2, 0};
    // With no stage left, each slot still needs a value of its type, made by combining nothing.
    // The tail is 0.0, as for a finished stage, and no memory or probe is added.
    if (n == 0)
    {
        for (const data_type::ChannelType type : slots)
            compiled.instance_outputs.push_back(build::combine_node(type, builder));
        compiled.tail = f32_literal(builder, 0.0f);
        compiled.stage = i32_literal(builder, 0);
        return compiled;
    }

    // Stage 0 counts as started from the first block and has no cell.
    std::vector<MemoryId> started_cells;
    // Cell k - 1 belongs to stage k: stage j reads its own flag at j - 1 and sets its successor's
    // at j.
    for (std::size_t k = 1; k < n; ++k)
        started_cells.push_back(builder.add_flag_memory(std::to_string(k) + "_started"));
    std::vector<MemoryId> lifecycles;
    // A lifecycle cell starts at 0, is set to 1 when the stage's start is reported, and is read as
    // finished at 2.
    for (std::size_t j = 0; j < n; ++j)
        lifecycles.push_back(builder.add_index_memory(0, std::to_string(j) + "_lifecycle"));

    std::vector<std::vector<ExprId>> contributions(slots.size());
    std::vector<ExprId> stage_values;
    std::vector<ExprId> probe_contributions;
    ExprId distance = context.body_dist;
    for (std::size_t j = 0; j < n; ++j)
    {
        const build::InstanceCall& record = *present[j];
        const std::string s = std::to_string(j);
        const ExprId started = j == 0 ? bool_literal(builder, true)
                                      : bind_load(builder, builder.body_stmts(), started_cells[j - 1],
                                                  bool_ty(), s + "_started_v");
        // The state is loaded once, ahead of the running block, so the tests for finished and not
        // yet begun both use the value from before this block's report and call.
        const ExprId state =
            bind_load(builder, builder.body_stmts(), lifecycles[j], i32_ty(), s + "_state_v");
        const ExprId finished = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                             {state, i32_literal(builder, 2)}),
            s + "_finished_v");
        const ExprId not_finished =
            builder.let_named_in_body(bool_ty(), not_of(builder, finished), s + "_gate_not_finished");
        const ExprId is_running = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::All>(builder, PrimitiveType::bool_, Timing::uniform,
                                           {started, not_finished}),
            s + "_is_running");

        // The call's statements come back in a list instead of going straight into the body, so
        // that they can be placed inside the running branch. The call also receives the lifecycle
        // cell.
        CalledInstance called = call_instance(
            builder, record, context.call_arguments, slots, distance, context.trigger_key,
            context.instance_key, instance_tempo(context, record.instance), s, nullptr, lifecycles[j]);
        const ExprId is_uninit = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                             {state, i32_literal(builder, 0)}),
            s + "_is_uninit");
        // The start is reported before the call's statements run, and only while the state is
        // still 0; storing 1 keeps later blocks from reporting it again.
        std::vector<Stmt> running;
        std::vector<Stmt> report;
        report.push_back(lifecycle_report(builder, 0, called.voice_path));
        report.push_back(store(lifecycles[j], i32_literal(builder, 1)));
        running.push_back(if_then(builder, is_uninit, std::move(report)));
        for (Stmt& stmt : called.stmts)
            running.push_back(std::move(stmt));
        if (j + 1 < n)
            start_next(builder, running, context, *present[j + 1], called.tail, started_cells[j], j);

        // The stage yields only the outputs its child feeds: a value bound for any other output would have no
        // reader, and one per output per stage makes a long sequence's program grow with its square. The call
        // has checked every slot against the clip's.
        const std::vector<std::size_t>& routes = record.output_positions;
        std::vector<ExprId> running_values{called.tail, called.stage};
        running_values.insert(running_values.end(), called.outputs.begin(), called.outputs.end());
        // An idle stage is either over or still waiting. Finished, it gives 0.0, so its tail
        // counts as reached; waiting, it gives the largest float, which keeps the following
        // stages' bodies out of reach.
        const ExprId idle_tail =
            builder.push_expr(tarnel::hir::If{HirBlock{{}, {f32_literal(builder, 0.0f)}},
                                              HirBlock{{}, {f32_literal(builder, f32_max)}}, finished});
        std::vector<ExprId> idle_values{idle_tail, i32_literal(builder, 0)};
        std::vector<std::pair<Ty, std::optional<std::string>>> names;
        names.reserve(2 + routes.size());
        names.emplace_back(f32_stream_ty(), s + "_tail");
        names.emplace_back(i32_ty(), s + "_stage");
        const std::string stem = s + "_out";
        for (const std::size_t slot : routes)
        {
            idle_values.push_back(build::combine_node(slots[slot], builder));
            names.emplace_back(slot_types[slot], numbered_name(stem, slot));
        }
        // Both branches must yield the same values in the same order: tail, stage, then one per
        // routed output. The names follow that order too.
        const std::vector<ExprId> values = builder.let_many(
            builder.body_stmts(), std::move(names),
            builder.push_expr(tarnel::hir::If{HirBlock{std::move(running), std::move(running_values)},
                                              HirBlock{{}, std::move(idle_values)}, is_running}));
        base::check(values.size() >= 2, "a stage binds its tail and stage");

        // This tests started, not running, so a stage that has finished still counts as reached.
        probe_contributions.push_back(builder.let_named_in_body(
            i32_ty(),
            builder.push_expr(
                tarnel::hir::If{HirBlock{{}, {i32_literal(builder, static_cast<std::int32_t>(j + 1))}},
                                HirBlock{{}, {i32_literal(builder, 0)}}, started}),
            s + "_probe_contrib"));
        // The first two values are the tail and stage, so output k of the child sits at 2 + k and
        // goes to the clip slot that its route names.
        for (std::size_t k = 0; k < routes.size(); ++k)
            contributions[routes[k]].push_back(values[2 + k]);
        stage_values.push_back(values[1]);
        distance = values[0];
    }

    // This is the last stage's tail, so the sequence's end stays out of reach until that stage has
    // started.
    compiled.tail = distance;
    compiled.stage = max_stage_node(builder, stage_values, "seq_stage");
    // A slot no stage feeds gets the empty combination, and one with a single source passes it on
    // without a mix. Several sources are mixed in stage order.
    for (std::size_t k = 0; k < slots.size(); ++k)
    {
        const std::vector<ExprId>& fed = contributions[k];
        if (fed.empty())
            compiled.instance_outputs.push_back(build::combine_node(slots[k], builder));
        else if (fed.size() == 1)
            compiled.instance_outputs.push_back(fed.front());
        else
            compiled.instance_outputs.push_back(builder.let_named_in_body(
                slot_types[k], mix(builder, fed, slot_types[k]), "mix_out" + std::to_string(k)));
    }

    if (shared.probes)
    {
        // Contributions are one-based so that 0 can mean not started. With the first two of three
        // stages started they are 1, 2 and 0; the maximum 2 less 1 reports stage 1. Stage 0 always
        // contributes 1, so the result is never negative. The numbers count only the stages kept
        // above.
        const ExprId latest = max_stage_node(builder, probe_contributions, "probe_max");
        const ExprId probe_stage = builder.let_named_in_body(
            i32_ty(),
            element_wise<tarnel::ops::Sub>(builder, PrimitiveType::i32, Timing::uniform,
                                           {latest, i32_literal(builder, 1)}),
            "probe_stage");
        emit_clip_probe(builder, shared, 3, context.clip_id, probe_stage);
    }
    return compiled;
}

} // namespace corvane::build::core::sequence
