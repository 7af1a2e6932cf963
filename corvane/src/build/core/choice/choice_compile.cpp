// The choice core compiled: one option picked when the choice starts and held by a latch under the clip's
// key, by the "selection" input or by a weighted draw that depends only on the seed and the two keys.

#include "corvane/src/build/core/choice/choice_compile.h"

#include "base/src/stop.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/choice/option_switch.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core::choice
{

namespace
{

using namespace nodes;
using document::clip::core::choice::ChoiceMode;
using tarnel::hir::HirBlock;

Ty f32_stream()
{
    return Ty::scalar(PrimitiveType::f32, Timing::stream);
}
Ty i32_stream()
{
    return Ty::scalar(PrimitiveType::i32, Timing::stream);
}

// Casting a comparison result gives 0 or 1, which lets the draw count and multiply flags as
// integers. The cast is not bound, so the caller names it.
ExprId cast_to_i32(HirBuilder& builder, ExprId value)
{
    return builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, value});
}

// The weighted draw: shares of the largest weight laid end to end, the hash scaled onto them, and the pick
// held back to the last option with a positive weight (-1 when none has one).
ExprId weighted_option(HirBuilder& builder, const build::CoreCompileContext& context,
                       const std::vector<InstanceId>& options, std::uint64_t seed)
{
    // At least one option is required, since the code below takes the front of the weight and
    // share lists; compile_core calls this only when the list isn't empty.
    const std::size_t n = options.size();
    const float count = static_cast<float>(n);
    const ExprId draw = builder.let_named_in_body(
        f32_stream(),
        builder.push_expr(
            tarnel::hir::Apply{{context.trigger_key, context.instance_key},
                               tarnel::ops::Operator(tarnel::ops::HashFloatUniform{seed, 0.0f, count, 2}),
                               tarnel::hir::StateKey(0)}),
        "random_draw");
    std::vector<ExprId> weights;
    // A negative weight counts as 0, so the running totals below never step backwards.
    for (std::size_t k = 0; k < n; ++k)
        weights.push_back(builder.let_named_in_body(
            f32_stream(),
            element_wise<tarnel::ops::Max>(
                builder, PrimitiveType::f32, Timing::stream,
                {core_input(context, ChoiceCore::weight_input_id(options[k])), f32_literal(builder, 0.0f)}),
            "opt" + std::to_string(k) + "_weight"));
    // With one option its weight is already the largest, and no Max over a single operand is
    // emitted.
    const ExprId largest =
        n == 1 ? weights.front()
               : builder.let_named_in_body(
                     f32_stream(),
                     element_wise<tarnel::ops::Max>(builder, PrimitiveType::f32, Timing::stream, weights),
                     "largest_weight");
    std::vector<ExprId> shares;
    // Each share is at most 1, so the totals stay within the option count however large the
    // weights are. Weights 1, 2 and 0 give shares 0.5, 1 and 0. If every weight is 0 the quotients
    // mean nothing, and the cap at the end decides the result alone.
    for (std::size_t k = 0; k < n; ++k)
        shares.push_back(
            builder.let_named_in_body(f32_stream(),
                                      element_wise<tarnel::ops::Div>(builder, PrimitiveType::f32,
                                                                     Timing::stream, {weights[k], largest}),
                                      "opt" + std::to_string(k) + "_share"));
    // Entry k is where option k ends on the line of shares: 0.5, 1.5 and 1.5 for weights 1, 2 and
    // 0.
    std::vector<ExprId> totals{shares.front()};
    for (std::size_t k = 1; k < n; ++k)
        totals.push_back(builder.let_named_in_body(f32_stream(),
                                                   element_wise<tarnel::ops::Add>(builder, PrimitiveType::f32,
                                                                                  Timing::stream,
                                                                                  {totals.back(), shares[k]}),
                                                   "opt" + std::to_string(k) + "_total"));
    // The draw spans 0 to the option count, so this factor fits it to the last total. With three
    // options and a total of 1.5 the factor is 0.5, and a draw of 1.2 lands on 0.6.
    const ExprId scale = builder.let_named_in_body(
        f32_stream(),
        element_wise<tarnel::ops::Div>(builder, PrimitiveType::f32, Timing::stream,
                                       {totals.back(), f32_literal(builder, count)}),
        "draw_scale");
    const ExprId weighted = builder.let_named_in_body(
        f32_stream(),
        element_wise<tarnel::ops::Mul>(builder, PrimitiveType::f32, Timing::stream, {draw, scale}),
        "weighted_draw");
    // The last option's end is never compared, so rounding cannot carry the pick past it.
    std::vector<ExprId> steps;
    for (std::size_t k = 0; k + 1 < n; ++k)
    {
        const std::string o = "opt" + std::to_string(k);
        // Equality counts as passed, so an option of weight 0 has no point of its own to be hit.
        // With weights 0 and 1 a draw of 0 already passes the first total, 0, and picks option 1.
        const ExprId passed =
            builder.let_named_in_body(bool_stream_ty(),
                                      element_wise<tarnel::ops::LessOrEqual>(
                                          builder, PrimitiveType::f32, Timing::stream, {totals[k], weighted}),
                                      o + "_passed");
        steps.push_back(builder.let_named_in_body(i32_stream(), cast_to_i32(builder, passed), o + "_step"));
    }
    // The number of totals passed is the index of the option reached: 0.6 passes 0.5 but not 1.5,
    // so option 1. A single option has no steps and gets the literal 0.
    ExprId passed_options;
    if (steps.empty())
        passed_options = i32_literal(builder, 0);
    else if (steps.size() == 1)
        passed_options = steps.front();
    else
        passed_options = builder.let_named_in_body(
            i32_stream(), element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::stream, steps),
            "passed_options");
    std::vector<ExprId> ends;
    // An option with a positive weight contributes its index plus one, any other contributes 0.
    // Weights 1, 2 and 0 give 1, 2 and 0; the largest, less one, is the last option that may be
    // picked, here 1.
    for (std::size_t k = 0; k < n; ++k)
    {
        const std::string o = "opt" + std::to_string(k);
        const ExprId positive = builder.let_named_in_body(
            bool_stream_ty(),
            element_wise<tarnel::ops::GreaterThan>(builder, PrimitiveType::f32, Timing::stream,
                                                   {weights[k], f32_literal(builder, 0.0f)}),
            o + "_weighted");
        const ExprId has =
            builder.let_named_in_body(i32_stream(), cast_to_i32(builder, positive), o + "_has");
        ends.push_back(builder.let_named_in_body(
            i32_stream(),
            element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i32, Timing::stream,
                                           {has, i32_literal(builder, static_cast<std::int32_t>(k + 1))}),
            o + "_end"));
    }
    const ExprId weighted_end =
        n == 1 ? ends.front()
               : builder.let_named_in_body(
                     i32_stream(),
                     element_wise<tarnel::ops::Max>(builder, PrimitiveType::i32, Timing::stream, ends),
                     "weighted_end");
    // When no weight is positive the largest end is 0, and this becomes -1.
    const ExprId last_weighted =
        builder.let_named_in_body(i32_stream(),
                                  element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::stream,
                                                                 {weighted_end, i32_literal(builder, -1)}),
                                  "last_weighted");
    // The cap matters when rounding puts the draw on the final total: for weights 1, 2 and 0 two
    // totals are passed, and the minimum brings 2 back to 1. It also lets -1 win over any count,
    // as a count is never negative.
    return builder.let_named_in_body(i32_stream(),
                                     element_wise<tarnel::ops::Min>(builder, PrimitiveType::i32,
                                                                    Timing::stream,
                                                                    {last_weighted, passed_options}),
                                     "random_option");
}

} // namespace

// The pick is latched and clamped to an index, then one start check runs for that index. Every
// option's call is emitted behind its own running flag and the common finished flag, so its
// outputs keep their own slots while tail and stage are taken from the locked option.
CompiledCore compile_core(const ChoiceCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    const std::size_t n = core.options.size();
    const auto* random = std::get_if<ChoiceMode::Random>(&core.mode.value);

    // The pick, as a stream the latch captures once.
    ExprId picked;
    // A selection goes to the latch as it comes and is brought into range afterwards. A random
    // choice without options has nothing to draw from, so it feeds a constant -1, turned into a
    // stream like the other picks.
    if (random == nullptr)
        picked = core_input(context, CoreInputId::checked("selection"));
    else if (n > 0)
        picked = weighted_option(builder, context, core.options, random->seed);
    else
        picked = builder.let_named_in_body(Ty::scalar(PrimitiveType::i32, Timing::stream),
                                           builder.push_expr(tarnel::hir::ToStream{i32_literal(builder, -1)}),
                                           "no_option");
    const ExprId initial = i32_literal(builder, 0);
    // The state key is the clip's, so the held pick is kept per clip; the second operand is the
    // initial value, 0.
    const ExprId current = builder.let_named_in_body(
        i32_ty(),
        builder.push_expr(tarnel::hir::Apply{
            {picked, initial},
            tarnel::ops::Operator(tarnel::ops::Latch{std::nullopt, Timing::stream, PrimitiveType::i32}),
            build::state_key_of(context.clip_id)}),
        "current_option");
    // Only a random pick uses a negative value to mean no option. A negative selection is merely
    // out of range and clamps to the first option.
    std::optional<ExprId> picked_none;
    if (random != nullptr)
        picked_none = builder.let_named_in_body(
            bool_ty(),
            element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::i32, Timing::uniform,
                                                {current, i32_literal(builder, 0)}),
            "picked_none");
    // The locked index must name an existing arm of the switches below. With three options a
    // selection of 7 becomes 2 and -1 becomes 0; with one option no clamp is needed.
    ExprId locked;
    if (n == 0)
        locked = i32_literal(builder, -1);
    else if (n == 1)
        locked = i32_literal(builder, 0);
    else
    {
        const ExprId lowest = i32_literal(builder, 0);
        const ExprId highest = i32_literal(builder, static_cast<std::int32_t>(n - 1));
        locked = builder.let_named_in_body(i32_ty(),
                                           element_wise<tarnel::ops::Clamp>(builder, PrimitiveType::i32,
                                                                            Timing::uniform,
                                                                            {current, lowest, highest}),
                                           "locked_idx");
    }

    // A random pick is reported before clamping, because afterwards -1 would look like option 0. A
    // selection is reported as the index it was clamped to.
    emit_clip_probe(builder, shared, 5, context.clip_id, random != nullptr && n > 0 ? current : locked);

    CompiledCore compiled;
    compiled.summary = CoreSummary{3, static_cast<std::uint32_t>(n)};
    // Returning here keeps the rest free to assume at least one option; no memory is added, and
    // the outputs stay empty.
    if (n == 0)
    {
        compiled.tail = f32_literal(builder, 0.0f);
        compiled.stage = i32_literal(builder, 0);
        return compiled;
    }

    // One lifecycle memory and one started flag serve all options, since a single locked option is
    // the only one that can run.
    const MemoryId lifecycle = builder.add_index_memory(0, "selection_lifecycle");
    ExprId finished = lifecycle_finished_node(builder, lifecycle, "selection");
    // The clamp has turned a pick of -1 into option 0, so this flag is what keeps that option from
    // playing: finished makes every option take its ended values.
    if (picked_none)
        finished = builder.let_named_in_body(bool_ty(),
                                             element_wise<tarnel::ops::Any>(builder, PrimitiveType::bool_,
                                                                            Timing::uniform,
                                                                            {finished, *picked_none}),
                                             "selection_finished");
    const MemoryId started = builder.add_flag_memory("selection_started");

    // These point into the context's map, which must not change while they are used. They follow
    // the option order, so index k means the same option in every list below.
    std::vector<const build::InstanceCall*> records;
    for (const InstanceId& option : core.options)
    {
        const auto record = context.instances.find(option);
        base::check(record != context.instances.end(), "no entry found for key");
        records.push_back(&record->second);
    }

    // Only the locked option's start check runs, so only its head function is ever called.
    std::vector<ExprId> running;
    if (n == 1)
        running.push_back(instance_is_running(builder, builder.body_stmts(), started, context.body_dist,
                                              context.trigger_key, context.instance_key,
                                              instance_tempo(context, records[0]->instance), *records[0],
                                              context.call_arguments, "opt0"));
    else
    {
        std::vector<HirBlock> arms;
        for (std::size_t k = 0; k < n; ++k)
        {
            const std::string o = "opt" + std::to_string(k);
            std::vector<Stmt> arm;
            // The statements go into the arm and not into the function body; in the body, every
            // option's check would run.
            const ExprId is_running = instance_is_running(
                builder, arm, started, context.body_dist, context.trigger_key, context.instance_key,
                instance_tempo(context, records[k]->instance), *records[k], context.call_arguments, o);
            // The switch has one result for all arms, so each arm answers with its own index when
            // running and with -1 otherwise.
            const ExprId index =
                builder.let_named(arm, i32_ty(), o + "_running_index",
                                  builder.push_expr(tarnel::hir::If{
                                      HirBlock{{}, {i32_literal(builder, static_cast<std::int32_t>(k))}},
                                      HirBlock{{}, {i32_literal(builder, -1)}}, is_running}));
            arms.push_back(HirBlock{std::move(arm), {index}});
        }
        const ExprId running_option = builder.let_named_in_body(
            i32_ty(), option_switch(builder, locked, std::move(arms)), "running_option");
        // The index is spread back into one flag per option. With three options and option 1
        // locked, a result of 1 gives false, true, false, and -1 gives three times false.
        for (std::size_t k = 0; k < n; ++k)
            running.push_back(builder.let_named_in_body(
                bool_ty(),
                element_wise<tarnel::ops::Equal>(
                    builder, PrimitiveType::i32, Timing::uniform,
                    {running_option, i32_literal(builder, static_cast<std::int32_t>(k))}),
                "opt" + std::to_string(k) + "_running"));
    }

    const ChannelTypes& slots = context.instance_output_types;
    // One entry per output slot across all options; the loop below fills each option's slots at
    // its recorded positions.
    std::vector<std::optional<ExprId>> outputs(slots.size());
    std::vector<ExprId> tails;
    std::vector<ExprId> stages;
    for (std::size_t k = 0; k < n; ++k)
    {
        const build::InstanceCall& record = *records[k];
        const std::string o = "opt" + std::to_string(k);
        CalledInstance called = call_instance(
            builder, record, context.call_arguments, slots, context.body_dist, context.trigger_key,
            context.instance_key, instance_tempo(context, record.instance), o, nullptr, lifecycle);
        // The call's statements are wrapped first and only then placed in the gate, so the
        // lifecycle bookkeeping runs only when the call does.
        std::vector<Stmt> call =
            lifecycle_start_statements(builder, lifecycle, std::move(called.stmts), called.voice_path, o);
        ChannelTypes fed;
        std::vector<Ty> fed_types;
        // Types are gathered in the order of the recorded positions, because the defaults and
        // result names must line up with the outputs of the call.
        for (std::size_t position : record.output_positions)
        {
            fed.push_back(element_at(slots, position));
            fed_types.push_back(build::channel_value_type(fed.back()));
        }
        // Tail, then stage, then outputs: both sets of defaults have to follow this order, as the
        // reads below go by index.
        std::vector<ExprId> call_values{called.tail, called.stage};
        call_values.insert(call_values.end(), called.outputs.begin(), called.outputs.end());

        std::vector<Stmt> gate;
        // An option that isn't running yields the pending defaults, and its call is skipped.
        const std::vector<ExprId> gated =
            builder.let_many(gate, choice_result_names(o + "_gate", fed_types),
                             builder.push_expr(tarnel::hir::If{
                                 HirBlock{std::move(call), std::move(call_values)},
                                 HirBlock{{}, pending_instance_defaults(builder, fed)}, running[k]}));
        // Finished is tested outside the gate, so it wins over the running flag: once it is set,
        // the ended values are used and the gate's statements, the call among them, no longer run.
        const std::vector<ExprId> values = builder.let_many(
            builder.body_stmts(), choice_result_names(o, fed_types),
            builder.push_expr(tarnel::hir::If{HirBlock{{}, ended_instance_defaults(builder, fed)},
                                              HirBlock{std::move(gate), gated}, finished}));
        tails.push_back(values[0]);
        stages.push_back(values[1]);
        // Outputs start after tail and stage. For recorded positions 4 and 5, values 2 and 3 land
        // in slots 4 and 5.
        for (std::size_t j = 0; j < record.output_positions.size(); ++j)
            outputs[record.output_positions[j]] = element_at(values, 2 + j);
    }

    // A slot that no option claimed stops the build here instead of leaving a gap that would shift
    // the later outputs.
    for (const std::optional<ExprId>& output : outputs)
    {
        base::check(output.has_value(), "All instance outputs should be filled");
        compiled.instance_outputs.push_back(*output);
    }
    if (n == 1)
    {
        compiled.tail = tails.front();
        compiled.stage = stages.front();
        return compiled;
    }
    // The arms hold no statements, because all tails and stages are already bound in the body; the
    // switch only selects between them. Outputs need no such choice, as each option has its own
    // slots and those not locked carry defaults.
    std::vector<HirBlock> arms;
    for (std::size_t k = 0; k < n; ++k)
        arms.push_back(HirBlock{{}, {tails[k], stages[k]}});
    const std::vector<ExprId> chosen =
        builder.let_many(builder.body_stmts(), choice_result_names("choice", {}),
                         option_switch(builder, locked, std::move(arms)));
    compiled.tail = chosen[0];
    compiled.stage = chosen[1];
    return compiled;
}

} // namespace corvane::build::core::choice
