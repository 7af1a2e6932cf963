// The loop core compiled: the loop's cells and slot keys, the previous iteration's voice played over the
// whole block, then passes of the loop's logic in a while loop until no iteration takes over, and the tail,
// stage, outputs and probes that follow from them.

#include "corvane/src/build/core/loop/loop_compile.h"

#include "base/src/stop.h"
#include "base/src/uuid.h"
#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/loop/loop_body.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/naming.h"
#include "corvane/src/build/shared_compile_state.h"

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace corvane::build::core::loop
{

namespace
{

using namespace nodes;
using document::clip::core::loop::LoopMode;
using tarnel::hir::HirBlock;
using tarnel::hir::Var;

// Stands for "no count read": it is the first value of the count cell and the value probed in
// condition mode. Ordinary counts such as 0 or -1 cannot be mistaken for it.
constexpr std::int32_t no_read_count = std::numeric_limits<std::int32_t>::min();

ExprId uniform_op_equal(HirBuilder& builder, ExprId a, ExprId b)
{
    return element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform, {a, b});
}

} // namespace

// Depends on the clip's identifier alone, so building the same clip again gives the same keys. The
// header asks for non-zero keys, which the replacement below provides for.
std::array<std::uint64_t, 3> slot_keys(const document::ClipId& clip) noexcept
{
    std::uint64_t key = 0;
    // Folds the last eight bytes of the identifier into one number, with byte 8 as the highest. If
    // bytes 8 to 13 are 0 and the last two are 1 and 2, the key is 0x0102, or 258.
    for (std::size_t i = 8; i < 16; ++i)
        key = key << 8 | clip.uuid.bytes()[i];
    // The key an all-zero identifier is given: the same replacement every zero state key gets.
    const std::uint64_t zero_replacement = build::state_key_of(base::Uuid{}).value;
    std::array<std::uint64_t, 3> keys{};
    for (std::uint64_t slot = 0; slot < 3; ++slot)
    {
        // Using slot + 1 makes slot 0 differ from the plain key as well. A key of 5 gives
        // 0x200000005, 0x400000005 and 0x600000005 for slots 0, 1 and 2.
        const std::uint64_t flipped = key ^ ((slot + 1) << 33);
        // The result is 0 when the key equals the flipped bits themselves: a key of 2 << 33 gives
        // 0 for slot 1. At most one of the three can be hit, as each flips different bits.
        keys[slot] = flipped != 0 ? flipped : zero_replacement;
    }
    return keys;
}

// Emits the loop's statements and does not run them. The order in which they are pushed into the
// body is the order a block runs in, so the cell reset, the accumulators' first values, the
// previous voice, the while loop and the final loads have to stay in this sequence.
CompiledCore compile_core(const LoopCore& core, HirBuilder& builder, CoreCompileContext context,
                          SharedCompileState& shared)
{
    CompiledCore compiled;
    compiled.summary = CoreSummary{4, 0};
    const ChannelTypes& slots = context.instance_output_types;
    // A loop without a child returns before it adds cells, statements or probes. It still gives
    // one neutral output for each slot, so the number of outputs does not depend on the child.
    if (!core.child)
    {
        for (const data_type::ChannelType type : slots)
            compiled.instance_outputs.push_back(build::combine_node(type, builder));
        compiled.tail = f32_literal(builder, 0.0f);
        compiled.stage = i32_literal(builder, 0);
        return compiled;
    }

    const auto record = context.instances.find(*core.child);
    // Must come before the dereference below; a child that has no entry stops the build.
    base::check(record != context.instances.end(), "no entry found for key");
    const build::InstanceCall& entry = record->second;
    LoopCondition test{core_input(context, CoreInputId::checked("condition")), std::nullopt};
    LoopCells cells{};
    // The count input and its cell are set together. record_read_count relies on this, as it
    // writes the cell whenever the test has a count.
    if (core.mode == LoopMode::count)
    {
        test.count = core_input(context, CoreInputId::checked("count"));
        cells.last_read_count = builder.add_index_memory(no_read_count, "loop_last_read_count");
    }
    std::vector<Ty> slot_tys;
    for (const data_type::ChannelType type : slots)
        slot_tys.push_back(build::channel_value_type(type));

    // In the index cells for iterations and slots, -1 means none, because 0 is a valid iteration
    // and a valid slot.
    cells.voice_started = builder.add_flag_memory("loop_voice_started");
    cells.last_started_iter = builder.add_index_memory(-1, "loop_last_started_iter");
    cells.current_iter = builder.add_index_memory(-1, "loop_current_iter");
    cells.current_slot = builder.add_index_memory(-1, "loop_current_slot");
    cells.next_slot = builder.add_index_memory(-1, "loop_next_slot");
    cells.prev_slot = builder.add_index_memory(-1, "loop_prev_slot");
    cells.vetoed = builder.add_flag_memory("loop_vetoed");
    cells.pos = builder.add_index_memory(0, "loop_pos");
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        const std::string name = "loop_slot" + std::to_string(slot);
        cells.slot_iter[slot] = builder.add_index_memory(-1, name + "_iter");
        // Starts at 0, which is neither started (1) nor ended (2), so a new slot makes no call.
        cells.slot_lifecycle[slot] = builder.add_index_memory(0, name + "_lifecycle");
        cells.slot_stage[slot] = builder.add_index_memory(0, name + "_stage");
    }
    const std::array<std::uint64_t, 3> keys = slot_keys(context.clip_id);

    // Every block starts its first pass at frame 0.
    builder.push_stmt(store(cells.pos, i32_literal(builder, 0)));

    // The neutral value of each slot is bound once by name and then used as the first value of its
    // accumulator.
    std::vector<ExprId> silences;
    for (std::size_t k = 0; k < slots.size(); ++k)
        silences.push_back(builder.let_named_in_body(slot_tys[k], build::combine_node(slots[k], builder),
                                                     "loop_silence_out" + std::to_string(k)));
    std::vector<VarId> accumulators;
    for (std::size_t k = 0; k < slots.size(); ++k)
        accumulators.push_back(builder.declare_mutable("loop_acc_out" + std::to_string(k), slot_tys[k]));
    // Runs in every block, so outputs do not carry over from the block before. It has to precede
    // the previous voice, whose accumulation reads these variables.
    for (std::size_t k = 0; k < slots.size(); ++k)
        builder.push_stmt(Stmt(tarnel::hir::Let{silences[k], {accumulators[k]}}));

    const ExprId out_of_sight = f32_literal(builder, f32_max);
    const ExprId no_tail_left = builder.let_named_in_body(
        f32_stream_ty(), builder.push_expr(tarnel::hir::ToStream{f32_literal(builder, 0.0f)}),
        "loop_no_tail_left");

    // The child, the call arguments and the slot types are held by reference and must outlive
    // `inputs`, while the cells and the test are copied, so later changes to the locals would not
    // arrive. Three of the variables are still empty here; the previous voice's calls need just
    // `no_tail_left`, and the others are filled in before compile_body.
    LoopBodyInputs inputs{
        entry,
        test,
        context.body_dist,
        context.trigger_key,
        context.instance_key,
        instance_tempo(context, *core.child),
        context.call_arguments,
        slots,
        keys,
        cells,
        LoopVariables{{}, {}, {}, no_tail_left, accumulators},
        instance_key_parts(builder, builder.body_stmts(), context.instance_key, *core.child, "loop_child")};

    // The previous iteration's voice plays over the whole block from frame 0 until it ends, which leaves
    // the loop without a previous voice.
    const ExprId prev = bind_load(builder, builder.body_stmts(), cells.prev_slot, i32_ty(), "prev_slot_v");
    // Slot -1 means that no previous voice is left. `prev` is bound once, so clearing the cell in
    // an arm does not change which arm this block runs.
    const ExprId prev_idle = builder.let_named_in_body(
        bool_ty(), uniform_op_equal(builder, prev, i32_literal(builder, -1)), "prev_slot_idle");
    const ExprId prev_present =
        builder.let_named_in_body(bool_ty(), not_of(builder, prev_idle), "prev_slot_present");
    const ExprId full = builder.let_named_in_body(i32_ty(), segment_length(builder), "prev_seg_len_full");
    tarnel::hir::Switch previous;
    previous.scrutinee = prev;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        tarnel::hir::SwitchArm arm{HirBlock{},
                                   tarnel::data_type::Scalar::i32(static_cast<std::int32_t>(slot))};
        std::vector<Stmt> on_end;
        // Runs when the call ends the voice, so the next block does not find this slot as its
        // previous one.
        on_end.push_back(store(cells.prev_slot, i32_literal(builder, -1)));
        // Position 0 and the full length cover the whole block. The slot number in the prefix
        // keeps the names of the three arms apart.
        const std::vector<ExprId> gated =
            loop_slot_call(builder, arm.body.stmts, inputs, slot, "prev_s" + std::to_string(slot),
                           context.body_dist, i32_literal(builder, 0), full, std::move(on_end));
        const std::vector<ExprId> routed =
            route_instance_outputs(builder, inputs, std::vector<ExprId>(gated.begin() + 2, gated.end()));
        // The outputs are added inside the arm, so the switch has no values to hand on. The stage
        // is already in the slot's cell through the call.
        accumulate_loop_outputs(builder, arm.body.stmts, accumulators, routed, slot_tys,
                                "prev_acc_s" + std::to_string(slot));
        previous.arms.push_back(std::move(arm));
    }
    std::vector<Stmt> play_previous;
    play_previous.push_back(Stmt(tarnel::hir::Eval{builder.push_expr(std::move(previous))}));
    // The switch has arms for 0, 1 and 2 and no default, so it is entered only when the previous
    // slot is not -1.
    builder.push_stmt(if_then(builder, prev_present, std::move(play_previous)));

    // A reference, so the assignments below land in the `inputs` that compile_body receives.
    LoopVariables& variables = inputs.variables;
    variables.keep_going = builder.declare_mutable("loop_keep_going", bool_ty());
    // True at the start of each block, so at least one pass runs; after that the passes decide.
    builder.push_stmt(Stmt(tarnel::hir::Let{bool_literal(builder, true), {variables.keep_going}}));
    variables.shifted = builder.declare_mutable("loop_shifted", bool_ty());
    builder.push_stmt(Stmt(tarnel::hir::Let{bool_literal(builder, false), {variables.shifted}}));
    variables.tail = builder.declare_mutable("loop_tail", f32_stream_ty());
    // The tail is out of sight on every frame until a pass assigns it.
    builder.push_stmt(
        Stmt(tarnel::hir::Let{builder.push_expr(tarnel::hir::ToStream{out_of_sight}), {variables.tail}}));

    // Each take-over moves "loop_pos" forward or vetoes the loop, so the passes end within the block.
    std::vector<Stmt> pass = compile_body(builder, inputs);
    // The pass is built before this statement is pushed because compile_body also binds a name at
    // the function's top level, and that binding has to stand ahead of the loop.
    builder.push_stmt(Stmt(
        tarnel::hir::While{builder.push_expr(Var{variables.keep_going}), HirBlock{std::move(pass), {}}}));
    compiled.tail = builder.push_expr(Var{variables.tail});

    // Loaded after the while loop, so the stages include what this block's calls stored.
    std::vector<ExprId> stages;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        stages.push_back(bind_load(builder, builder.body_stmts(), cells.slot_stage[slot], i32_ty(),
                                   "loop_stage_s" + std::to_string(slot)));
    const ExprId wait_started =
        bind_load(builder, builder.body_stmts(), cells.voice_started, bool_ty(), "loop_wait_started");
    const ExprId wait_vetoed =
        bind_load(builder, builder.body_stmts(), cells.vetoed, bool_ty(), "loop_wait_vetoed");
    const ExprId wait_resolved = builder.let_named_in_body(
        bool_ty(),
        element_wise<tarnel::ops::Any>(builder, PrimitiveType::bool_, Timing::uniform,
                                       {wait_started, wait_vetoed}),
        "loop_wait_resolved");
    const ExprId wait_pending =
        builder.let_named_in_body(bool_ty(), not_of(builder, wait_resolved), "loop_wait_pending");
    // An empty block is one of length 0. With the loop neither started nor vetoed, length 0 makes
    // "waiting" true and length 64 makes it false.
    const ExprId wait_empty = builder.let_named_in_body(
        bool_ty(), uniform_op_equal(builder, segment_length(builder), i32_literal(builder, 0)),
        "loop_wait_empty");
    // A block of no frames before the loop has started or been vetoed: it still waits to play.
    const ExprId waiting =
        builder.let_named_in_body(bool_ty(),
                                  element_wise<tarnel::ops::All>(builder, PrimitiveType::bool_,
                                                                 Timing::uniform, {wait_pending, wait_empty}),
                                  "loop_wait_waiting");
    // Waiting is added as a fourth stage beside those of the slots, so an empty first block is not
    // taken for a loop that has finished.
    stages.push_back(flag_stage_node(builder, waiting, "loop_waiting_stage"));
    compiled.stage = max_stage_node(builder, stages, "loop_stage");

    // Read after the loop, so each output holds the previous voice together with what the passes
    // added.
    for (const VarId accumulator : accumulators)
        compiled.instance_outputs.push_back(builder.push_expr(Var{accumulator}));

    // The loads sit inside this branch, so a build without probes does not carry them.
    if (shared.probes)
    {
        emit_clip_probe(builder, shared, 6, context.clip_id,
                        bind_load(builder, builder.body_stmts(), cells.last_started_iter, i32_ty(),
                                  "loop_last_started_iter_v"));
        // The slot number goes along as the last argument and tells the three probes apart.
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            emit_clip_probe(builder, shared, 7, context.clip_id,
                            bind_load(builder, builder.body_stmts(), cells.slot_iter[slot], i32_ty(),
                                      "loop_slot" + std::to_string(slot) + "_iter_v"),
                            slot);
        // Condition mode has no count cell to load, so the literal takes its place and the probe
        // is emitted in both modes.
        const ExprId read_count = cells.last_read_count
                                      ? bind_load(builder, builder.body_stmts(), *cells.last_read_count,
                                                  i32_ty(), "loop_last_read_count_v")
                                      : i32_literal(builder, no_read_count);
        emit_clip_probe(builder, shared, 8, context.clip_id, read_count);
    }
    return compiled;
}

} // namespace corvane::build::core::loop
