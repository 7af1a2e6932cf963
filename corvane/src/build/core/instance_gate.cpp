// Gating and calling a child instance: the head start, the started cell, the call and its lifecycle reports.

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/shared_pieces.h"

#include "base/src/stop.h"

#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace corvane::build::core
{

using namespace nodes;
using tarnel::hir::HirBlock;

namespace
{

// The slot of the core's outputs that child output `k` feeds; the build routes only to existing slots.
std::size_t routed_slot(const build::InstanceCall& entry, std::size_t k, std::size_t slot_count)
{
    // The caller keeps `k` below the number of child outputs; only the slot it leads to is checked
    // here, before anyone indexes the slot types with it.
    const std::size_t slot = entry.output_positions[k];
    if (slot >= slot_count)
        stop_index(slot_count, slot);
    return slot;
}

// The head length in frames (F32 stream), or an F32 literal for no head.
ExprId head_length(HirBuilder& builder, std::vector<Stmt>& list, ExprId distance, ExprId trigger_key,
                   ExprId instance_key, ExprId tempo, const build::InstanceCall& entry,
                   const std::vector<ExprId>& available, const std::string& p)
{
    // With a length of 0 the marker test becomes distance <= 0, so the child starts at the first
    // frame where its distance is used up.
    if (std::holds_alternative<build::HeadDuration::Zero>(entry.head.value))
        return f32_literal(builder, 0.0f);
    if (const auto* fixed = std::get_if<build::HeadDuration::Fixed>(&entry.head.value))
    {
        // The distance is in frames, so seconds are multiplied by the sample rate: 0.5 s at 48000
        // gives 24000 frames. The product is uniform and is spread to a stream only for the
        // comparison with the distance.
        const ExprId block = builder.let_named(
            list, f32_ty(), p + "_head_dur_block",
            element_wise<tarnel::ops::Mul>(
                builder, PrimitiveType::f32, Timing::uniform,
                {f32_literal(builder, seconds_to_f32(fixed->seconds)), sample_rate(builder)}));
        return builder.push_expr(tarnel::hir::ToStream{block});
    }
    // A head function takes a position, not a distance: 100 frames before the child's start is
    // position -100.
    const ExprId negated =
        builder.let_named(list, f32_stream_ty(), p + "_neg_distance", negate_stream(builder, distance));
    // The order is the head function's parameter order: position, trigger key, instance key,
    // tempo, then the inputs it reads.
    std::vector<ExprId> args{negated, trigger_key, instance_key, tempo};
    // Two lookups lead to each argument. The function names its inputs by the child's argument
    // number, and `argument_positions` turns that into a place in `available`: with positions {4,
    // 7}, input 1 takes available[7]. An index past either end stops the build.
    for (std::uint64_t input : *entry.head.function_inputs())
        args.push_back(element_at(available, element_at(entry.argument_positions, input)));
    tarnel::hir::Call call;
    call.args = std::move(args);
    call.callee = *entry.head.function();
    const ExprId seconds =
        builder.let_named(list, f32_stream_ty(), p + "_head_seconds", builder.push_expr(std::move(call)));
    return element_wise<tarnel::ops::Mul>(builder, PrimitiveType::f32, Timing::stream,
                                          {seconds, sample_rate(builder)});
}

// The first frame of `marker`, an I32.
ExprId first_frame(HirBuilder& builder, std::vector<Stmt>& list, ExprId marker, std::string name)
{
    return builder.let_named(list, i32_ty(), std::move(name),
                             builder.push_expr(tarnel::hir::FindFirst{marker, bool_literal(builder, true)}));
}

// Frames count from 0, so in a block of 512 a start at 511 is inside and 512 is not. That lets the
// segment length itself stand for "no start in this block".
ExprId within_block(HirBuilder& builder, std::vector<Stmt>& list, ExprId frame, std::string name)
{
    return builder.let_named(list, bool_ty(), std::move(name),
                             element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::i32, Timing::uniform,
                                                                 {frame, segment_length(builder)}));
}

} // namespace

// The special members are defaulted in this source, where the HIR statement type is complete, as
// moving and destroying the vector of statements requires.
CalledInstance::CalledInstance() = default;
CalledInstance::CalledInstance(CalledInstance&&) noexcept = default;
CalledInstance& CalledInstance::operator=(CalledInstance&&) noexcept = default;
CalledInstance::~CalledInstance() = default;

// A frame is marked when the distance left is no longer than the head, and the first marked frame
// is the start. If the distance falls by one a frame from 300 and the head is 200 frames, that is
// frame 100.
ExprId head_start_node(HirBuilder& builder, std::vector<Stmt>& list, ExprId distance, ExprId trigger_key,
                       ExprId instance_key, ExprId tempo, const build::InstanceCall& entry,
                       const std::vector<ExprId>& available, std::string_view prefix)
{
    const std::string p(prefix);
    const ExprId length =
        head_length(builder, list, distance, trigger_key, instance_key, tempo, entry, available, p);
    const ExprId duration = builder.let_named(list, f32_stream_ty(), p + "_head_dur", length);
    const ExprId marker =
        builder.let_named(list, bool_stream_ty(), p + "_head_marker",
                          element_wise<tarnel::ops::LessOrEqual>(builder, PrimitiveType::f32, Timing::stream,
                                                                 {distance, duration}));
    return first_frame(builder, list, marker, p + "_head_start");
}

// Only a Bounded head gets the cheap test in front; the other kinds go straight to
// `head_start_node`. The head never exceeds its bound, so a block with no frame inside the bound
// cannot hold the start, and the head function may be skipped there.
ExprId bounded_head_start(HirBuilder& builder, std::vector<Stmt>& list, ExprId distance, ExprId trigger_key,
                          ExprId instance_key, ExprId tempo, const build::InstanceCall& entry,
                          const std::vector<ExprId>& available, std::string_view prefix)
{
    const auto* bounded = std::get_if<build::HeadDuration::Bounded>(&entry.head.value);
    if (bounded == nullptr)
        return head_start_node(builder, list, distance, trigger_key, instance_key, tempo, entry, available,
                               prefix);
    const std::string p(prefix);
    // `seconds_to_f32` rounds up, so the conversion cannot shorten the bound and skip a block in
    // which the child should start.
    const ExprId block =
        builder.let_named(list, f32_ty(), p + "_head_bound_block",
                          element_wise<tarnel::ops::Mul>(
                              builder, PrimitiveType::f32, Timing::uniform,
                              {f32_literal(builder, seconds_to_f32(bounded->bound)), sample_rate(builder)}));
    const ExprId bound = builder.let_named(list, f32_stream_ty(), p + "_head_bound",
                                           builder.push_expr(tarnel::hir::ToStream{block}));
    const ExprId marker =
        builder.let_named(list, bool_stream_ty(), p + "_head_bound_marker",
                          element_wise<tarnel::ops::LessOrEqual>(builder, PrimitiveType::f32, Timing::stream,
                                                                 {distance, bound}));
    // This frame only decides whether the block is a candidate; it is never used as the child's
    // start, since the true head may be shorter than the bound.
    const ExprId start = first_frame(builder, list, marker, p + "_head_bound_start");
    const ExprId candidate = within_block(builder, list, start, p + "_head_candidate");
    // The head function runs only in blocks where the distance has come within the bound.
    std::vector<Stmt> near;
    // The statements go into `near` and not into `list`; bound in `list`, the head function would
    // run in every block. The prefix is the same, so the inner and outer results are both named
    // `_head_start` and are told apart by their ids.
    const ExprId head =
        head_start_node(builder, near, distance, trigger_key, instance_key, tempo, entry, available, prefix);
    // The else branch gives the segment length, which `within_block` reads as no start in this
    // block.
    return builder.let_named(
        list, i32_ty(), p + "_head_start",
        builder.push_expr(tarnel::hir::If{HirBlock{std::move(near), {head}},
                                          HirBlock{{}, {segment_length(builder)}}, candidate}));
}

// Gives a uniform Bool that turns true in the block holding the head start and stays true through
// the `started` cell. It is true for the whole of that first block, including the frames before
// the start. Nothing here clears the cell again.
ExprId instance_is_running(HirBuilder& builder, std::vector<Stmt>& list, MemoryId started, ExprId distance,
                           ExprId trigger_key, ExprId parent_key, ExprId tempo,
                           const build::InstanceCall& entry, const std::vector<ExprId>& available,
                           std::string_view prefix, std::optional<ExprId> scaled_parent)
{
    const std::string p(prefix);
    // Read before the If, so the store in the waiting branch is seen from the next block on; this
    // block's answer comes from `fired`.
    const ExprId started_now = bind_load(builder, list, started, bool_ty(), p + "_started_v");
    // Keys and heads are worked out only until the child has started.
    std::vector<Stmt> waiting;
    // The key is bound inside the waiting branch and serves the head function only;
    // `call_instance` works out its own in the list of the call.
    const ExprId key =
        instance_key_parts(builder, waiting, parent_key, entry.instance, prefix, scaled_parent).key;
    const ExprId head_start =
        bounded_head_start(builder, waiting, distance, trigger_key, key, tempo, entry, available, prefix);
    const ExprId fired = within_block(builder, waiting, head_start, p + "_fired");
    // The cell is set in the very block where the start is found. From then on the If takes the
    // branch that is simply true, so the running state no longer depends on the distance or the
    // head.
    waiting.push_back(if_then(builder, fired,
                              [&]
                              {
                                  std::vector<Stmt> set;
                                  set.push_back(store(started, bool_literal(builder, true)));
                                  return set;
                              }()));
    return builder.let_named(
        list, bool_ty(), p + "_is_running",
        builder.push_expr(tarnel::hir::If{HirBlock{{}, {bool_literal(builder, true)}},
                                          HirBlock{std::move(waiting), {fired}}, started_now}));
}

ExprId read_lifecycle_state(HirBuilder& builder, MemoryId lifecycle, std::vector<Stmt>& list,
                            std::string_view prefix)
{
    return bind_load(builder, list, lifecycle, i32_ty(), std::string(prefix) + "_state");
}

// The states used here are 0 for not yet reported, 1 for start reported and 2 for end reported.
// `number` and `word` have to agree, as the word only names the binding.
ExprId lifecycle_state_is(HirBuilder& builder, ExprId state, std::int32_t number, std::vector<Stmt>& list,
                          std::string_view prefix, std::string_view word)
{
    return builder.let_named(list, bool_ty(), std::string(prefix) + "_is_" + std::string(word),
                             element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                              {state, i32_literal(builder, number)}));
}

// Builds the call and the end report into the returned `stmts` without placing them; the caller
// puts them in a list or a branch, and the child runs only where they stand. `available` is
// indexed by the entry's argument positions, `slot_types` by its output positions.
CalledInstance call_instance(HirBuilder& builder, const build::InstanceCall& entry,
                             const std::vector<ExprId>& available, const ChannelTypes& slot_types,
                             ExprId distance, ExprId trigger_key, ExprId parent_key, ExprId tempo,
                             std::string_view prefix, const tarnel::hir::CallSegment* segment,
                             MemoryId lifecycle, std::optional<ExprId> scaled_parent)
{
    const std::string p(prefix);
    CalledInstance called;
    called.voice_path = instance_voice_path(entry.instance);
    const ExprId key =
        instance_key_parts(builder, called.stmts, parent_key, entry.instance, prefix, scaled_parent).key;

    tarnel::hir::Call call;
    // Four fixed arguments come first and the child's own follow in its argument order. The child
    // gets the distance as it is, while a head function gets it negated.
    call.args = {distance, trigger_key, key, tempo};
    for (std::size_t position : entry.argument_positions)
        call.args.push_back(element_at(available, position));
    // A null segment leaves the call without one; otherwise the segment is copied, so the pointer
    // is needed only during this function.
    call.segment = segment == nullptr ? std::nullopt : std::optional<tarnel::hir::CallSegment>(*segment);
    call.origin = called.voice_path;
    call.callee = entry.function;
    // The key comes from the instance alone, not from the place of the call, so two calls of the
    // same instance carry the same state key.
    call.shared_state = tarnel::hir::StateKey(call_site_key(entry.instance));

    // The result order is tail, stage, then the child's outputs; the unpacking below relies on it
    // with values[0], values[1] and the rest from index 2.
    std::vector<std::pair<Ty, std::optional<std::string>>> results;
    results.emplace_back(f32_stream_ty(), p + "_call_tail");
    results.emplace_back(i32_ty(), p + "_call_stage");
    // Each output takes the type of the core's slot it feeds. With output positions {2, 0},
    // `_call_out0` has the type of slot 2, and `_call_out1` that of slot 0.
    for (std::size_t k = 0; k < entry.output_positions.size(); ++k)
        results.emplace_back(build::channel_value_type(slot_types[routed_slot(entry, k, slot_types.size())]),
                             p + "_call_out" + std::to_string(k));
    std::vector<ExprId> values =
        builder.let_many(called.stmts, std::move(results), builder.push_expr(std::move(call)));
    called.tail = values[0];
    called.stage = values[1];
    called.outputs.assign(values.begin() + 2, values.end());

    // These statements sit behind the stage test, so the lifecycle cell is read for the end report
    // only in blocks where the child has ended.
    std::vector<Stmt> end;
    const ExprId state = read_lifecycle_state(builder, lifecycle, end, prefix);
    // The end is reported from state 1 only, and the report moves the cell to 2. A child that
    // stays at stage 0 for many blocks thus reports its end once, and one whose start was never
    // reported does not report an end.
    const ExprId is_started = lifecycle_state_is(builder, state, 1, end, prefix, "started");
    std::vector<Stmt> report;
    report.push_back(lifecycle_report(builder, 1, called.voice_path));
    report.push_back(store(lifecycle, i32_literal(builder, 2)));
    end.push_back(if_then(builder, is_started, std::move(report)));

    // The child tells through its stage that it is over: 0 means ended, and other values leave the
    // lifecycle as it is.
    const ExprId ended =
        builder.let_named(called.stmts, bool_ty(), p + "_call_ended",
                          element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                           {called.stage, i32_literal(builder, 0)}));
    // Has to come after the call's binding, since the condition reads the stage that the call
    // returns.
    called.stmts.push_back(if_then(builder, ended, std::move(end)));
    return called;
}

// Puts the start report in front of the call's statements. A child that ends in its first block
// then goes 0 to 1 here and 1 to 2 after the call, reporting 0 and then 1. With the call first,
// its end test would find state 0 and report nothing in that block.
std::vector<Stmt> lifecycle_start_statements(HirBuilder& builder, MemoryId lifecycle,
                                             std::vector<Stmt> call_stmts,
                                             const tarnel::hir::Origin& voice_path, std::string_view prefix,
                                             std::optional<ExprId> known_state)
{
    std::vector<Stmt> list;
    // A caller that has already read the cell passes the value and saves a second load; it is
    // still bound under the usual name. It must be what the cell holds at this point, or the start
    // is reported twice or not at all.
    const ExprId state = known_state
                             ? builder.let_named(list, i32_ty(), std::string(prefix) + "_state", *known_state)
                             : read_lifecycle_state(builder, lifecycle, list, prefix);
    const ExprId uninit = lifecycle_state_is(builder, state, 0, list, prefix, "uninit");
    std::vector<Stmt> report;
    report.push_back(lifecycle_report(builder, 0, voice_path));
    report.push_back(store(lifecycle, i32_literal(builder, 1)));
    list.push_back(if_then(builder, uninit, std::move(report)));
    for (Stmt& stmt : call_stmts)
        list.push_back(std::move(stmt));
    return list;
}

// The context must hold a tempo for each instance that is gated; a missing entry fails the check
// and is not replaced by a default.
ExprId instance_tempo(const build::CoreCompileContext& context, const InstanceId& instance)
{
    const auto tempo = context.instance_tempos.find(instance);
    base::check(tempo != context.instance_tempos.end(), "no entry found for key");
    return tempo->second;
}

ExprId core_input(const build::CoreCompileContext& context, const CoreInputId& id)
{
    const auto input = context.core_inputs.find(id);
    base::check(input != context.core_inputs.end(), "no entry found for key");
    return input->second;
}

// Gives the stem followed by the decimal number: "a_gate_out" and 12 give "a_gate_out12". The
// length is reserved up front, so the two appends do not grow the string again.
std::string numbered_name(std::string_view stem, std::size_t number)
{
    // A 64-bit size_t has at most 20 digits. `to_chars` writes no terminating zero, so the digits
    // are taken up to `end` and not as a C string.
    std::array<char, 24> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    base::check(error == std::errc(), "a size_t fits 24 decimal digits");
    std::string name;
    name.reserve(stem.size() + static_cast<std::size_t>(end - digits.data()));
    name.append(stem);
    name.append(digits.data(), end);
    return name;
}

std::vector<Ty> slot_value_types(const ChannelTypes& slots)
{
    std::vector<Ty> types;
    types.reserve(slots.size());
    // Only neighbours are compared: for slots A, A, B, A the second type is copied from the first,
    // while the last A is built anew. The result still has one type per slot, in slot order.
    for (std::size_t i = 0; i < slots.size(); ++i)
        types.push_back(i > 0 && slots[i] == slots[i - 1] ? types.back()
                                                          : build::channel_value_type(slots[i]));
    return types;
}

// Wraps one child in an If on its running state. The returned values are tail, stage and then one
// value per child output, in the child's output order and not in slot order; slots the child does
// not feed are not among them.
std::vector<ExprId>
gate_routed_instance(HirBuilder& builder, std::vector<Stmt>& list, const build::CoreCompileContext& context,
                     const build::InstanceCall& entry, ExprId distance, MemoryId lifecycle,
                     std::string_view prefix, const std::vector<ExprId>& pending,
                     std::optional<ExprId> scaled_parent, std::optional<ExprId> known_state)
{
    const ChannelTypes& slots = context.instance_output_types;
    // `pending` is laid out as tail, stage, then one value for each slot of the core, not for each
    // output of the child: three slots need five values.
    base::check(pending.size() == 2 + slots.size(), "the pending values cover every slot");
    const std::string p(prefix);
    // A flag of its own beside the caller's lifecycle cell: this one latches that the child runs,
    // the other records which reports have gone out.
    const MemoryId started = builder.add_flag_memory(p + "_started");
    const ExprId tempo = instance_tempo(context, entry.instance);
    // Goes into `list` itself, outside the branches, because it is the condition that chooses
    // between them.
    const ExprId running =
        instance_is_running(builder, list, started, distance, context.trigger_key, context.instance_key,
                            tempo, entry, context.call_arguments, prefix, scaled_parent);
    // The call's statements come back in `called.stmts` and end up in the running branch only, so
    // the child is not called while it waits.
    CalledInstance called = call_instance(
        builder, entry, context.call_arguments, context.instance_output_types, distance, context.trigger_key,
        context.instance_key, tempo, prefix, nullptr, lifecycle, scaled_parent);
    std::vector<Stmt> run = lifecycle_start_statements(builder, lifecycle, std::move(called.stmts),
                                                       called.voice_path, prefix, known_state);

    // Before the child runs, the slots it feeds hold their pending neutral values; while it runs, its
    // outputs. The call has checked every slot against the core's.
    std::vector<ExprId> waiting{pending[0], pending[1]};
    // The offset 2 skips tail and stage. With output positions {2, 0} the waiting branch yields
    // pending[4] and then pending[2], the same order in which the child's outputs appear in the
    // running branch.
    for (const std::size_t slot : entry.output_positions)
        waiting.push_back(pending[2 + slot]);
    std::vector<ExprId> running_values{called.tail, called.stage};
    running_values.insert(running_values.end(), called.outputs.begin(), called.outputs.end());

    std::vector<std::pair<Ty, std::optional<std::string>>> names;
    names.reserve(2 + entry.output_positions.size());
    names.emplace_back(f32_stream_ty(), p + "_gate_tail");
    names.emplace_back(i32_ty(), p + "_gate_stage");
    const std::string stem = p + "_gate_out";
    for (std::size_t k = 0; k < entry.output_positions.size(); ++k)
    {
        const std::size_t slot = entry.output_positions[k];
        // The entry added last is that of output k - 1, so its type is copied when both slots have
        // the same channel type. At k = 0 the last entry is the stage, which is why the first
        // output builds its own.
        Ty ty = k > 0 && slots[slot] == slots[entry.output_positions[k - 1]]
                    ? names.back().first
                    : build::channel_value_type(slots[slot]);
        // Numbered by slot, unlike the `_call_out` names, which count the child's outputs:
        // positions {2, 0} give `_gate_out2` and `_gate_out0`.
        names.emplace_back(std::move(ty), numbered_name(stem, slot));
    }
    // Both branches and `names` must agree in length and order, as values are matched by position:
    // tail, stage, outputs.
    return builder.let_many(
        list, std::move(names),
        builder.push_expr(tarnel::hir::If{HirBlock{std::move(run), std::move(running_values)},
                                          HirBlock{{}, std::move(waiting)}, running}));
}

} // namespace corvane::build::core
