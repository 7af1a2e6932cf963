// The pieces of a loop pass: condition tests, slot calls, output accumulation and slot voice lifecycles.

#include "corvane/src/build/core/loop/loop_body.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"

#include "base/src/stop.h"

#include <sstream>

namespace corvane::build::core::loop
{

using namespace nodes;
using tarnel::hir::HirBlock;

namespace
{

// A literal input value is used as it is; any other is read at `frame`.
ExprId value_at(HirBuilder& builder, ExprId value, ExprId frame, ExprId fallback)
{
    // A literal has the same value at whichever frame it is read, so it needs no read node and
    // `fallback` goes unused for it.
    if (builder.exprs()[value.index()].as<tarnel::hir::Literal>() != nullptr)
        return value;
    // condition_at passes false as the fallback for the condition and 0 for the count, so a read
    // that falls back does not let an iteration play.
    return builder.push_expr(tarnel::hir::ReduceAt{value, frame, fallback});
}

// Gives the core output slot that the child's output `k` feeds. With output_positions {2, 0},
// output 0 goes to slot 2 and output 1 to slot 0.
std::size_t routed_slot(const build::InstanceCall& child, std::size_t k, std::size_t slot_count)
{
    const std::size_t slot = child.output_positions[k];
    // The result indexes slot_types here and the routed values in route_instance_outputs, so a
    // position past the last slot stops the build before it is used.
    if (slot >= slot_count)
        stop_index(slot_count, slot);
    return slot;
}

} // namespace

// In condition mode nothing is appended to `list`: the caller gets a bare expression and binds it
// if it needs a name. In count mode the condition, the count and their comparison are appended as
// named lets, and the value is the conjunction of the first and the last.
ConditionAt condition_at(const LoopCondition& test, HirBuilder& builder, std::vector<Stmt>& list,
                         std::string_view prefix, ExprId iteration, ExprId frame)
{
    const ExprId condition = value_at(builder, test.condition, frame, bool_literal(builder, false));
    if (!test.count)
        return ConditionAt{false, std::nullopt, condition};
    const std::string p(prefix);
    const ExprId holds = builder.let_named(list, bool_ty(), p + "_condition", condition);
    const ExprId count = builder.let_named(list, i32_ty(), p + "_count",
                                           value_at(builder, *test.count, frame, i32_literal(builder, 0)));
    // The comparison is strict because iterations count from 0: a count of 4 lets iterations 0 to
    // 3 play, and iteration 4 fails since 4 < 4 is false. A count of 0 lets none play.
    const ExprId within =
        builder.let_named(list, bool_ty(), p + "_within",
                          element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::i32, Timing::uniform,
                                                              {iteration, count}));
    return ConditionAt{
        true, count,
        element_wise<tarnel::ops::All>(builder, PrimitiveType::bool_, Timing::uniform, {holds, within})};
}

void record_read_count(const ConditionAt& read, HirBuilder& builder, std::vector<Stmt>& list, ExprId flag,
                       const LoopCells& cells)
{
    // Outside count mode both `read.count` and the cell are empty optionals, so the dereferences
    // below depend on this return. compile_core sets the test's count and creates the cell
    // together.
    if (!read.count_mode)
        return;
    std::vector<Stmt> write;
    write.push_back(store(*cells.last_read_count, *read.count));
    list.push_back(if_then(builder, flag, std::move(write)));
}

// Tests for lifecycle 1. A slot that has not been used yet holds 0 and one whose voice has ended
// holds 2, so both read as not started.
ExprId slot_is_started(HirBuilder& builder, std::vector<Stmt>& list, const LoopBodyInputs& inputs,
                       std::uint32_t slot, std::string_view prefix)
{
    const std::string p(prefix);
    const ExprId lifecycle =
        bind_load(builder, list, inputs.cells.slot_lifecycle[slot], i32_ty(), p + "_lifecycle");
    return builder.let_named(list, bool_ty(), p + "_is_started",
                             element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                              {lifecycle, i32_literal(builder, 1)}));
}

// `flag` alone guards the block; the lifecycle cell is not looked at. The caller has to make sure
// that the slot's voice is started, as loop_slot_call does by placing this inside its running
// branch.
void end_voice_if_started(HirBuilder& builder, std::vector<Stmt>& list, const LoopBodyInputs& inputs,
                          ExprId flag, std::uint32_t slot, std::vector<Stmt> further)
{
    std::vector<Stmt> end;
    end.push_back(lifecycle_report(builder, 1, loop_voice_path(inputs.child.instance, slot)));
    end.push_back(store(inputs.cells.slot_lifecycle[slot], i32_literal(builder, 2)));
    // The further statements are moved out, so they can be placed once. They run after the
    // lifecycle store and therefore see the slot as ended.
    for (Stmt& stmt : further)
        end.push_back(std::move(stmt));
    list.push_back(if_then(builder, flag, std::move(end)));
}

// Computes nothing new: the key's nodes were built ahead and are held in the inputs, and this
// gives them names under `prefix` in `list`. A distinct prefix for each call keeps the names
// apart.
ExprId child_key_names(HirBuilder& builder, std::vector<Stmt>& list, const LoopBodyInputs& inputs,
                       std::string_view prefix)
{
    const std::string p(prefix);
    const Ty key_ty = i64_stream_ty();
    const InstanceKeyNodes& child = inputs.child_key;
    builder.let_named(list, key_ty, p + "_ik_multiplier", child.multiplier);
    builder.let_named(list, key_ty, p + "_ik_scaled", child.scaled);
    builder.let_named(list, key_ty, p + "_ik_id", child.id);
    return builder.let_named(list, key_ty, p + "_instance_key", child.key);
}

// The key is the child's base key plus the iteration number, so two iterations of one loop
// instance get different keys. With a base of 1000, iteration 3 gets 1003.
ExprId iteration_instance_key(HirBuilder& builder, std::vector<Stmt>& list, const LoopBodyInputs& inputs,
                              std::string_view prefix, ExprId iteration)
{
    const std::string p(prefix);
    // The base key's names refer to the key bound once a block: up to two calls a pass share it.
    const ExprId base = child_key_names(builder, list, inputs, p + "_base");
    // The iteration is an i32 cell value while the key is i64; it is widened first so that both
    // operands of the sum have one element type.
    const ExprId wide = builder.let_named(
        list, Ty::scalar(PrimitiveType::i64, Timing::uniform), p + "_ik_iter_i64",
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i64, std::nullopt}, iteration}));
    builder.let_named(list, i64_stream_ty(), p + "_ik_iter_stream",
                      builder.push_expr(tarnel::hir::ToStream{wide}));
    // The sum takes the iteration as a uniform operand, so no stream of it is filled for the call.
    const tarnel::ops::AtomType key_port{PrimitiveType::i64, std::nullopt, Timing::stream};
    const tarnel::ops::AtomType iteration_port{PrimitiveType::i64, std::nullopt, Timing::uniform};
    // The signature mixes a stream operand with a uniform one and yields a stream, so the same
    // iteration is added to the base key of every frame.
    return builder.let_named(list, i64_stream_ty(), p + "_instance_key",
                             builder.push_expr(tarnel::hir::Apply{
                                 {base, wide},
                                 tarnel::ops::Operator(tarnel::ops::Add{tarnel::ops::ElementWiseSignature{
                                     {key_port, iteration_port}, key_port}}),
                                 tarnel::hir::StateKey(0)}));
}

// Builds two branches and joins them with an If on the slot's lifecycle. Both branches must yield
// the same values in the same order: tail, stage, then one value for each child output in the
// child's own order. Child output j is therefore at index j + 2 of the result, and callers skip
// two values to reach the outputs.
std::vector<ExprId> loop_slot_call(HirBuilder& builder, std::vector<Stmt>& list, const LoopBodyInputs& inputs,
                                   std::uint32_t slot, std::string_view prefix, ExprId distance,
                                   ExprId position, ExprId length, std::vector<Stmt> on_end)
{
    const std::string p(prefix);
    const build::InstanceCall& child = inputs.child;
    // Bound outside the branches and ahead of them. The running branch may set the lifecycle to 2,
    // and the choice made here still stands, so the last call of an ending voice delivers its
    // output.
    const ExprId started = slot_is_started(builder, list, inputs, slot, prefix);

    std::vector<Stmt> running;
    // Loaded inside the running branch, before the clean-up below can overwrite the cell with -1;
    // the key needs the iteration that the voice was started for.
    const ExprId iteration =
        bind_load(builder, running, inputs.cells.slot_iter[slot], i32_ty(), p + "_ik_iter");
    const ExprId key = iteration_instance_key(builder, running, inputs, prefix, iteration);
    tarnel::hir::Call call;
    // The four fixed arguments come first, then those the child picks from the available ones.
    // With argument_positions {3, 1} the call ends in available[3], available[1].
    call.args = {distance, inputs.trigger_key, key, inputs.tempo};
    for (std::size_t position_in_arguments : child.argument_positions)
        call.args.push_back(element_at(inputs.available, position_in_arguments));
    tarnel::hir::CallSegment segment;
    segment.offset = position;
    segment.length = length;
    // Frames outside the segment keep a tail that is not in sight.
    segment.output_inits.push_back(f32_literal(builder, f32_max));
    // The stage has no initial value. The entries of output_inits stand in the order of `results`,
    // so this empty one has to be pushed to keep the outputs' entries in line.
    segment.output_inits.push_back(std::nullopt);
    std::vector<std::pair<Ty, std::optional<std::string>>> results;
    results.emplace_back(f32_stream_ty(), p + "_tail");
    results.emplace_back(i32_ty(), p + "_stage");
    std::vector<data_type::ChannelType> output_types;
    // Extends the types, the results and the initial values in step. Skipping an entry in one of
    // them would shift the outputs after it.
    for (std::size_t j = 0; j < child.output_positions.size(); ++j)
    {
        // The type is taken from the core slot that the output feeds, so the value fits that slot
        // when it is routed and accumulated.
        output_types.push_back(inputs.slot_types[routed_slot(child, j, inputs.slot_types.size())]);
        results.emplace_back(build::channel_value_type(output_types.back()), p + "_out" + std::to_string(j));
        segment.output_inits.push_back(std::nullopt);
    }
    call.segment = std::move(segment);
    // The same path that end_voice_if_started reports, so the call and the end of its voice name
    // one origin.
    call.origin = loop_voice_path(child.instance, slot);
    call.callee = child.function;
    // The key belongs to the voice slot and not to the place of the call. A voice played as the
    // previous one and a voice played through a switch arm use the same key when they sit in the
    // same slot, which is what lets the voice carry on between the two calls.
    call.shared_state = tarnel::hir::StateKey(inputs.slot_keys[slot]);
    std::vector<ExprId> values =
        builder.let_many(running, std::move(results), builder.push_expr(std::move(call)));
    // Stored whether or not the voice ends. compile_core loads this cell after the passes, and a
    // call that ends its voice leaves 0 there.
    running.push_back(store(inputs.cells.slot_stage[slot], values[1]));
    // Stage 0 from the child is the one sign that its voice is over.
    const ExprId ended =
        builder.let_named(running, bool_ty(), p + "_ended",
                          element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                           {values[1], i32_literal(builder, 0)}));
    // When the voice ends, the order is: report, lifecycle 2, iteration -1, then the caller's
    // `on_end` statements.
    std::vector<Stmt> clean_up;
    clean_up.push_back(store(inputs.cells.slot_iter[slot], i32_literal(builder, -1)));
    for (Stmt& stmt : on_end)
        clean_up.push_back(std::move(stmt));
    end_voice_if_started(builder, running, inputs, ended, slot, std::move(clean_up));

    // The idle branch makes no call and stores nothing, so the cells of a slot that is not started
    // stay as they are.
    std::vector<Stmt> idle;
    const tarnel::ops::SpliceAt splice{PrimitiveType::f32, std::nullopt, Timing::stream, Timing::stream,
                                       false};
    // Made of the out-of-sight value and the 0.0 stream, joined at `position`, so that an idle
    // slot's tail is tied to the same segment start as a running one's.
    const ExprId passed =
        builder.let_named(idle, f32_stream_ty(), p + "_passed_tail",
                          builder.push_expr(tarnel::hir::Apply{
                              {f32_literal(builder, f32_max), inputs.variables.no_tail_left, position},
                              tarnel::ops::Operator(splice),
                              {}}));
    // Matches the running branch's values one for one: tail, stage, then a neutral value for each
    // child output.
    std::vector<ExprId> idle_values{passed, i32_literal(builder, 0)};
    for (data_type::ChannelType type : output_types)
        idle_values.push_back(build::combine_node(type, builder));

    // The running branch already binds the plain names, so the results of the If get their own
    // with "_gated" added.
    std::vector<std::pair<Ty, std::optional<std::string>>> gated;
    gated.emplace_back(f32_stream_ty(), p + "_tail_gated");
    gated.emplace_back(i32_ty(), p + "_stage_gated");
    for (std::size_t j = 0; j < output_types.size(); ++j)
        gated.emplace_back(build::channel_value_type(output_types[j]),
                           p + "_out" + std::to_string(j) + "_gated");
    return builder.let_many(
        list, std::move(gated),
        builder.push_expr(tarnel::hir::If{HirBlock{std::move(running), std::move(values)},
                                          HirBlock{std::move(idle), std::move(idle_values)}, started}));
}

// Turns values in the child's order into values in the core's slot order. With output_positions
// {2, 0} and three slots, outputs [a, b] become [b, neutral, a]. If two outputs feed one slot, the
// later one replaces the earlier. `child_outputs` must be without tail and stage and no longer
// than output_positions.
std::vector<ExprId> route_instance_outputs(HirBuilder& builder, const LoopBodyInputs& inputs,
                                           const std::vector<ExprId>& child_outputs)
{
    std::vector<std::optional<ExprId>> routed(inputs.slot_types.size());
    for (std::size_t j = 0; j < child_outputs.size(); ++j)
        routed[routed_slot(inputs.child, j, inputs.slot_types.size())] = child_outputs[j];
    std::vector<ExprId> values;
    for (std::size_t k = 0; k < routed.size(); ++k)
        values.push_back(routed[k] ? *routed[k] : build::combine_node(inputs.slot_types[k], builder));
    return values;
}

// Passes an empty `on_end`: a voice that ends here gets the slot's own clean-up and nothing more,
// while the arms for the previous voice in compile_core also clear the previous slot.
tarnel::hir::SwitchArm loop_slot_arm(HirBuilder& builder, const LoopBodyInputs& inputs, std::uint32_t slot,
                                     std::string_view prefix, ExprId distance, ExprId position, ExprId length)
{
    tarnel::hir::SwitchArm arm{HirBlock{}, tarnel::data_type::Scalar::i32(static_cast<std::int32_t>(slot))};
    // The statements go into the arm's own block, so the cells are touched only when this arm is
    // the one chosen.
    const std::vector<ExprId> gated =
        loop_slot_call(builder, arm.body.stmts, inputs, slot, prefix, distance, position, length, {});
    arm.body.values = {gated[0], gated[1]};
    const std::vector<ExprId> outputs =
        route_instance_outputs(builder, inputs, std::vector<ExprId>(gated.begin() + 2, gated.end()));
    arm.body.values.insert(arm.body.values.end(), outputs.begin(), outputs.end());
    return arm;
}

// The values must agree with loop_slot_arm in number, order and type, since either can supply the
// switch's results: two core output slots make four values.
HirBlock loop_slot_default_arm(HirBuilder& builder, const ChannelTypes& slot_types)
{
    HirBlock block;
    block.values = {f32_literal(builder, f32_max), i32_literal(builder, 0)};
    for (data_type::ChannelType type : slot_types)
        block.values.push_back(build::combine_node(type, builder));
    return block;
}

// Lists names and types in the order of the arms' values. Two slots give tail, stage, _sw_out0 and
// _sw_out1.
std::vector<std::pair<Ty, std::optional<std::string>>> switch_result_names(std::string_view prefix,
                                                                           const ChannelTypes& slot_types)
{
    const std::string p(prefix);
    std::vector<std::pair<Ty, std::optional<std::string>>> names;
    names.emplace_back(f32_stream_ty(), p + "_sw_tail");
    names.emplace_back(i32_ty(), p + "_sw_stage");
    for (std::size_t k = 0; k < slot_types.size(); ++k)
        names.emplace_back(build::channel_value_type(slot_types[k]), p + "_sw_out" + std::to_string(k));
    return names;
}

// The three vectors run in parallel, and `slot_types` sets the number of steps, so the other two
// must be at least as long. The accumulators are read before they are assigned, so they must have
// been given a value earlier.
void accumulate_loop_outputs(HirBuilder& builder, std::vector<Stmt>& list,
                             const std::vector<VarId>& accumulators, const std::vector<ExprId>& values,
                             const std::vector<Ty>& slot_types, std::string_view prefix)
{
    const std::string p(prefix);
    for (std::size_t k = 0; k < slot_types.size(); ++k)
    {
        const Ty& ty = slot_types[k];
        const ExprId accumulated = builder.push_expr(tarnel::hir::Var{accumulators[k]});
        ExprId combined;
        if (ty.timing == Timing::event || ty.shape.is_tuple())
        {
            // A tuple enters this branch whatever its timing, so this check is what stops one that
            // is not event-timed.
            base::check(ty.timing == Timing::event, "EventMerge inputs must be event-timed");
            base::check(ty.wire_layout().size() == 1, "an event stream lowers to exactly one wire");
            std::optional<tarnel::ops::PortType> port;
            // A plain event type keeps its element and width in the port. A tuple has no single
            // atom, so its leaves are flattened into a list of fields.
            if (const tarnel::hir::Atom* atom = ty.atom())
                port =
                    tarnel::ops::PortType(tarnel::ops::AtomType{atom->element, atom->width, Timing::event});
            else
            {
                std::vector<tarnel::hir::Atom> leaves;
                Ty::collect_leaves(ty.shape, leaves);
                std::vector<tarnel::ops::FieldType> fields;
                for (const tarnel::hir::Atom& leaf : leaves)
                    fields.push_back(tarnel::ops::FieldType{leaf.element, leaf.width});
                port = tarnel::ops::PortType::structured(std::move(fields));
            }
            combined = builder.push_expr(tarnel::hir::Apply{
                {accumulated, values[k]}, tarnel::ops::Operator(tarnel::ops::EventMerge{*port, 2}), {}});
        }
        else
        {
            const tarnel::hir::Atom& atom = *ty.atom();
            // Numeric outputs are mixed by addition, which is built for f32 here. Another element
            // type stops the build with the type in the message.
            if (atom.element != PrimitiveType::f32)
            {
                std::ostringstream text;
                text << ty;
                base::fatal_stopf("Loop numeric instance outputs must be float-typed; got %s",
                                  text.str().c_str());
            }
            // Keeps the slot's own width and timing, so the sum has the type of the accumulator it
            // is assigned to.
            const tarnel::ops::AtomType port{PrimitiveType::f32, atom.width, ty.timing};
            combined = builder.push_expr(
                tarnel::hir::Apply{{accumulated, values[k]},
                                   tarnel::ops::Operator(tarnel::ops::Add{
                                       tarnel::ops::ElementWiseSignature{{port, port}, port}}),
                                   {}});
        }
        const ExprId bound = builder.let_named(list, ty, p + "_new_acc" + std::to_string(k), combined);
        // Assigning within the loop over slots lets calls follow one another: the next
        // accumulation starts from this sum. An accumulator at 0.25 that takes in 0.5 holds 0.75
        // for the next call.
        list.push_back(Stmt(tarnel::hir::Assign{accumulators[k], bound}));
    }
}

} // namespace corvane::build::core::loop
