// The loop body's test harness.

#include "corvane/tests/build/core/loop/loop_harness.h"

#include "corvane/src/build/combine.h"
#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/loop/loop_body.h"
#include "corvane/src/document/clip/core/loop/loop_core.h"
#include "corvane/tests/build/core/support/core_run.h"

#include <cmath>
#include <limits>

namespace corvane_test
{

using namespace corvane::build::core;
using namespace corvane::build::core::nodes;
using corvane::build::core::loop::LoopBodyInputs;
using tarnel::hir::HirBlock;
using tarnel::hir::Var;
using tarnel::hir::VarId;

namespace
{

// Binds a value to a name in the function body, so that later expressions refer to the one
// binding. The name comes before the value here, the reverse of let_in_body.
ExprId bind(HirBuilder& builder, const Ty& ty, const char* name, ExprId value)
{
    return builder.let_in_body(ty, value, name);
}

// Spreads one uniform value over the frames of the block, for the places that are typed as f32
// streams, such as the loop's tail variable.
ExprId f32_stream_of(HirBuilder& builder, ExprId uniform)
{
    return builder.push_expr(tarnel::hir::ToStream{uniform});
}

// A scripted voice whose samples can be predicted. It reads the distance it is given only to start
// its clock and to see how far the distance falls within a call; everything it returns comes from
// that clock. With a head of 40, a body of 100 and a tail of 40, it sounds for 180 frames and
// outputs 1, 2, ... 180.
tarnel::hir::HirFunction loop_child(const LoopChildScript& script, const Ty& output_ty)
{
    // The results are the distance to the tail, the stage and the sound, and both calls to finish
    // below must keep this order.
    HirBuilder builder("loop_child", {f32_stream_ty(), i32_ty(), output_ty});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    // The voice's results depend on the distance alone. The keys and the tempo are there to give
    // the child the same four parameters as the loop function.
    builder.add_param(i64_stream_ty(), "trigger_key");
    builder.add_param(i64_stream_ty(), "instance_key");
    builder.add_param(f32_stream_ty(), "tempo");
    // Tells the first call from the later ones. The 0 that next_base begins with is therefore
    // never taken for a distance: while the flag is unset, the distance passed in is chosen
    // instead.
    const tarnel::hir::MemoryId latched = builder.add_flag_memory("latched");
    const tarnel::hir::MemoryId next_base = builder.add_index_memory(0, "next_base");

    const ExprId has = bind_load(builder, builder.body_stmts(), latched, bool_ty(), "has");
    const ExprId stored = bind_load(builder, builder.body_stmts(), next_base, i32_ty(), "stored");
    const ExprId first =
        bind(builder, f32_ty(), "first",
             builder.push_expr(tarnel::hir::ReduceFirst{distance, f32_literal(builder, 0.0f)}));
    const ExprId first_i32 = bind(
        builder, i32_ty(), "first_i32",
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, first}));
    // The distance at the call's first frame: the one given at the first call, then the child's own clock.
    const ExprId base =
        bind(builder, i32_ty(), "base",
             builder.push_expr(tarnel::hir::If{HirBlock{{}, {stored}}, HirBlock{{}, {first_i32}}, has}));
    builder.push_stmt(store(latched, bool_literal(builder, true)));
    // Moves the clock on by the length of this call. A first call at distance 100 over 64 frames
    // stores 36, and the next call begins at 36 whatever distance it is given. A voice called with
    // a gap or an overlap between its segments thus gives samples that differ from the expected
    // ones.
    const ExprId after = bind(builder, i32_ty(), "after",
                              element_wise<tarnel::ops::Sub>(builder, PrimitiveType::i32, Timing::uniform,
                                                             {base, segment_length(builder)}));
    builder.push_stmt(store(next_base, after));

    const ExprId base_f32 =
        bind(builder, f32_ty(), "base_f32",
             builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}, base}));
    const ExprId first_stream = bind(builder, f32_stream_ty(), "first_stream", f32_stream_of(builder, first));
    // How far the given distance has fallen since the call's first frame: 100, 99, 98 gives 0, 1,
    // 2. Taking this from the base keeps the frame steps of the caller but not its absolute
    // distance.
    const ExprId ramp = bind(builder, f32_stream_ty(), "ramp",
                             element_wise<tarnel::ops::Sub>(builder, PrimitiveType::f32, Timing::stream,
                                                            {first_stream, distance}));
    const ExprId base_stream =
        bind(builder, f32_stream_ty(), "base_stream", f32_stream_of(builder, base_f32));
    const ExprId own = bind(
        builder, f32_stream_ty(), "own",
        element_wise<tarnel::ops::Sub>(builder, PrimitiveType::f32, Timing::stream, {base_stream, ramp}));

    // The distance at which the voice is over, counted below 0 because the body starts at 0. A
    // body of 100 and a tail of 40 give -140.
    const float end = -static_cast<float>(script.body + script.tail);
    const ExprId to_tail =
        bind(builder, f32_stream_ty(), "to_tail",
             element_wise<tarnel::ops::Add>(builder, PrimitiveType::f32, Timing::stream,
                                            {own, f32_literal(builder, static_cast<float>(script.body))}));
    // The distance to the tail stops at 0 once the tail begins. With a body of 100, an own
    // distance of 30 gives 130, and -100 or less gives 0.
    const ExprId tail = bind(builder, f32_stream_ty(), "tail",
                             element_wise<tarnel::ops::Max>(builder, PrimitiveType::f32, Timing::stream,
                                                            {to_tail, f32_literal(builder, 0.0f)}));
    // Decided once per call, from the distance at its first frame. With an end of -140, a call
    // that begins at -139 still reports stage 2 although the voice ends within it, and a call that
    // begins at -140 reports 0.
    const ExprId going =
        bind(builder, bool_ty(), "going",
             element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::f32, Timing::uniform,
                                                 {f32_literal(builder, end), base_f32}));
    const ExprId going_i32 = bind(
        builder, i32_ty(), "going_i32",
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, going}));
    // Turns the flag into the stage number: 1 × 2 is 2 while the voice is going, and 0 × 2 is 0
    // after it.
    const ExprId stage = bind(builder, i32_ty(), "stage",
                              element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i32, Timing::uniform,
                                                             {going_i32, i32_literal(builder, 2)}));
    const float head = static_cast<float>(script.head);
    // The head's first frame counts as begun, while the frame at the end distance no longer
    // sounds. The two tests together leave exactly head + body + tail frames audible.
    const ExprId begun =
        bind(builder, bool_stream_ty(), "begun",
             element_wise<tarnel::ops::LessOrEqual>(builder, PrimitiveType::f32, Timing::stream,
                                                    {own, f32_literal(builder, head)}));
    const ExprId sounding =
        bind(builder, bool_stream_ty(), "sounding",
             element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::f32, Timing::stream,
                                                 {f32_literal(builder, end), own}));
    const ExprId audible = bind(
        builder, bool_stream_ty(), "audible",
        element_wise<tarnel::ops::All>(builder, PrimitiveType::bool_, Timing::stream, {begun, sounding}));
    // The flag becomes a factor of 1 or 0, which silences the frames before the head and from the
    // end on.
    const ExprId gain = bind(
        builder, f32_stream_ty(), "gain",
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}, audible}));
    // Counts the frames from the head, beginning at 1 so that the first audible frame differs from
    // silence. With a head of 40, distance 40 gives 1 and distance 0 gives 41.
    const ExprId since = bind(builder, f32_stream_ty(), "since",
                              element_wise<tarnel::ops::Sub>(builder, PrimitiveType::f32, Timing::stream,
                                                             {f32_literal(builder, head + 1.0f), own}));
    const ExprId output =
        bind(builder, f32_stream_ty(), "output",
             element_wise<tarnel::ops::Mul>(builder, PrimitiveType::f32, Timing::stream, {gain, since}));
    // A notes output cannot carry the sample counter, so the child returns an empty event there.
    // The tail and the stage are the same for both kinds of output.
    if (output_ty.is_event())
        return std::move(builder).finish(
            {tail, stage, builder.push_expr(tarnel::hir::EmptyEvent{output_ty})});
    return std::move(builder).finish({tail, stage, output});
}

} // namespace

// One fixed id, used by compile_loop for both the call entry and the instance key parts, so that
// the two name the same child.
corvane::document::InstanceId loop_child_instance()
{
    return instance_with(0x0123456789abcdefull, 0xfedcba9876543210ull);
}

// Builds a module of two functions: the loop around the body under test, and the scripted child it
// calls. In each block the loop function first plays the previous voice, then repeats the loop
// body while keep_going holds, and last reads the cells it reports.
std::optional<CompiledModule> compile_loop(const LoopSetup& setup, float sample_rate)
{
    using corvane::build::HeadDuration;
    using corvane::document::data_type::ChannelLayout;
    using corvane::document::data_type::ChannelType;
    const ChannelTypes slots{setup.notes ? ChannelType::notes() : ChannelType::audio(ChannelLayout::mono)};
    const Ty slot_ty = corvane::build::channel_value_type(slots[0]);
    // The first three results have the same types as the child's: tail, stage and output. The
    // other three are for the test: the count last read, the passes of the block and the veto
    // flag.
    HirBuilder builder("loop", {f32_stream_ty(), i32_ty(), slot_ty, i32_ty(), i32_ty(), i32_ty()});
    const ExprId distance = builder.add_param(f32_stream_ty(), "body_dist");
    const ExprId trigger = builder.add_param(i64_stream_ty(), "trigger_key");
    const ExprId key = builder.add_param(i64_stream_ty(), "instance_key");
    const ExprId tempo = builder.add_param(f32_stream_ty(), "tempo");

    loop::LoopCells cells{};
    // The cell exists only for a loop with a count. Its first value is the lowest i32, which
    // stands apart from any ordinary count, including 0.
    if (setup.count)
        cells.last_read_count =
            builder.add_index_memory(std::numeric_limits<std::int32_t>::min(), "loop_last_read_count");
    cells.voice_started = builder.add_flag_memory("loop_voice_started");
    // Iterations and slots are numbered from 0, so -1 marks a cell that holds none yet.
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
        cells.slot_lifecycle[slot] = builder.add_index_memory(0, name + "_lifecycle");
        cells.slot_stage[slot] = builder.add_index_memory(0, name + "_stage");
    }
    const tarnel::hir::MemoryId passes = builder.add_index_memory(0, "test_passes");
    const std::uint64_t clip_key = 0x1234567ull;
    // The clip key fits in 32 bits and the slot bits lie above them, so the three keys differ from
    // each other and none is 0: 0x201234567, 0x401234567 and 0x601234567.
    const std::array<std::uint64_t, 3> slot_keys{clip_key ^ 0x200000000ull, clip_key ^ 0x400000000ull,
                                                 clip_key ^ 0x600000000ull};
    // The position and the pass counter start again at 0 in every block. The other cells keep
    // their values from one block to the next.
    builder.push_stmt(store(cells.pos, i32_literal(builder, 0)));
    builder.push_stmt(store(passes, i32_literal(builder, 0)));

    // The accumulator starts every block silent; the loop's other variables at their first values.
    const ExprId silence =
        builder.let_in_body(slot_ty, corvane::build::combine_node(slots[0], builder), "loop_silence_out0");
    const VarId accumulator = builder.declare_mutable("loop_acc_out0", slot_ty);
    builder.push_stmt(tarnel::hir::Assign{accumulator, silence});
    const ExprId no_tail_left = builder.let_in_body(
        f32_stream_ty(), f32_stream_of(builder, f32_literal(builder, 0.0f)), "loop_no_tail_left");

    const corvane::document::InstanceId child = loop_child_instance();
    HeadDuration head{HeadDuration::Zero{}};
    if (setup.head_seconds)
        head = HeadDuration{HeadDuration::Fixed{*setup.head_seconds}};
    const corvane::build::InstanceCall entry{head, false, {}, {0}, loop_child_function, child};
    const std::vector<ExprId> available;
    // Without further settings the condition always holds and there is no count.
    loop::LoopCondition test{bool_literal(builder, true), std::nullopt};
    // NaN asks for a condition that is a plain false literal instead of a per-frame comparison, so
    // it has to be tested before the threshold. A threshold of -150 holds while the distance is
    // above it: when the distance starts at 100 and falls by 1 a frame, it fails from frame 250
    // on.
    if (setup.condition_above && std::isnan(*setup.condition_above))
        test.condition = bool_literal(builder, false);
    else if (setup.condition_above)
        test.condition = builder.let_in_body(
            bool_stream_ty(),
            element_wise<tarnel::ops::LessThan>(builder, PrimitiveType::f32, Timing::stream,
                                                {f32_literal(builder, *setup.condition_above), distance}),
            "condition");
    // Makes the count change within a run. It is the set count while the distance is above the
    // threshold, and count_raise more from the frame where the distance reaches it.
    if (setup.count && setup.count_raised_below)
    {
        const ExprId raised =
            builder.let_in_body(bool_stream_ty(),
                                element_wise<tarnel::ops::LessOrEqual>(
                                    builder, PrimitiveType::f32, Timing::stream,
                                    {distance, f32_literal(builder, *setup.count_raised_below)}),
                                "count_raised");
        const ExprId raised_i32 = builder.let_in_body(
            Ty::scalar(PrimitiveType::i32, Timing::stream),
            builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, raised}),
            "count_raised_i32");
        const ExprId step = builder.let_in_body(
            Ty::scalar(PrimitiveType::i32, Timing::stream),
            element_wise<tarnel::ops::Mul>(builder, PrimitiveType::i32, Timing::stream,
                                           {raised_i32, i32_literal(builder, count_raise)}),
            "count_step");
        test.count =
            builder.let_in_body(Ty::scalar(PrimitiveType::i32, Timing::stream),
                                element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::stream,
                                                               {step, i32_literal(builder, *setup.count)}),
                                "count");
    }
    else if (setup.count)
        test.count = i32_literal(builder, *setup.count);

    const VarId keep_going = builder.declare_mutable("loop_keep_going", bool_ty());
    const VarId shifted = builder.declare_mutable("loop_shifted", bool_ty());
    const VarId tail = builder.declare_mutable("loop_tail", f32_stream_ty());
    // The key parts are added to the function body here, ahead of the while loop, so they are
    // computed once per block and every pass shares them.
    const LoopBodyInputs inputs{entry,
                                test,
                                distance,
                                trigger,
                                key,
                                tempo,
                                available,
                                slots,
                                slot_keys,
                                cells,
                                loop::LoopVariables{keep_going, shifted, tail, no_tail_left, {accumulator}},
                                instance_key_parts(builder, builder.body_stmts(), key, child, "loop_child")};

    // The previous iteration's voice plays over the whole block until it ends.
    const ExprId prev = bind_load(builder, builder.body_stmts(), cells.prev_slot, i32_ty(), "prev_slot_v");
    // The slot is read before the passes run, so a slot that the passes store as the previous one
    // is first played from here in the next block.
    const ExprId prev_idle =
        builder.let_in_body(bool_ty(),
                            element_wise<tarnel::ops::Equal>(builder, PrimitiveType::i32, Timing::uniform,
                                                             {prev, i32_literal(builder, -1)}),
                            "prev_slot_idle");
    const ExprId prev_present =
        builder.let_in_body(bool_ty(), not_of(builder, prev_idle), "prev_slot_present");
    const ExprId full = builder.let_in_body(i32_ty(), segment_length(builder), "prev_seg_len_full");
    // The slot is known only at run time, but each call is built for a fixed slot. The switch
    // therefore holds one arm for each of the three slots.
    tarnel::hir::Switch previous;
    previous.scrutinee = prev;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
    {
        tarnel::hir::SwitchArm arm{HirBlock{},
                                   tarnel::data_type::Scalar::i32(static_cast<std::int32_t>(slot))};
        std::vector<Stmt> on_end;
        // Handed to the slot call as the statements for the voice's end. They clear the previous
        // slot, so that later blocks skip the switch.
        on_end.push_back(store(cells.prev_slot, i32_literal(builder, -1)));
        const std::vector<ExprId> gated =
            loop::loop_slot_call(builder, arm.body.stmts, inputs, slot, "prev_s" + std::to_string(slot),
                                 distance, i32_literal(builder, 0), full, std::move(on_end));
        // The first two results are left out because the child's outputs come after its tail and
        // its stage.
        const std::vector<ExprId> routed = loop::route_instance_outputs(
            builder, inputs, std::vector<ExprId>(gated.begin() + 2, gated.end()));
        loop::accumulate_loop_outputs(builder, arm.body.stmts, {accumulator}, routed, {slot_ty},
                                      "prev_acc_s" + std::to_string(slot));
        previous.arms.push_back(std::move(arm));
    }
    std::vector<Stmt> play_previous;
    play_previous.push_back(Stmt(tarnel::hir::Eval{builder.push_expr(std::move(previous))}));
    // The guard keeps -1 away from the switch, which has arms for 0 to 2 only.
    builder.push_stmt(if_then(builder, prev_present, std::move(play_previous)));

    // Set to true before the loop, so the body runs at least once in every block. The tail begins
    // at the largest float, which means that no tail is in sight yet.
    builder.push_stmt(tarnel::hir::Assign{keep_going, bool_literal(builder, true)});
    builder.push_stmt(tarnel::hir::Assign{shifted, bool_literal(builder, false)});
    builder.push_stmt(tarnel::hir::Assign{tail, f32_stream_of(builder, f32_literal(builder, f32_max))});
    std::vector<Stmt> pass = corvane::build::core::loop::compile_body(builder, inputs);
    // The test counts the passes of each block.
    const ExprId counted = bind_load(builder, pass, passes, i32_ty(), "test_passes_v");
    // The counting is appended to the statements of the body, so it runs at the end of each pass,
    // and a block with a single pass reports 1.
    const ExprId next_count =
        builder.let_named(pass, i32_ty(), "test_passes_next",
                          element_wise<tarnel::ops::Add>(builder, PrimitiveType::i32, Timing::uniform,
                                                         {counted, i32_literal(builder, 1)}));
    pass.push_back(store(passes, next_count));
    // A pass that repeats without end is cut at the cap, so that the test fails on the count instead of
    // hanging.
    const ExprId capped = builder.let_named(
        pass, bool_ty(), "test_passes_capped",
        element_wise<tarnel::ops::LessOrEqual>(builder, PrimitiveType::i32, Timing::uniform,
                                               {i32_literal(builder, pass_cap), next_count}));
    // This comes last in the pass, so it overrides a keep_going that the body left true. The count
    // restarts at 0 each block, so a runaway block reports exactly pass_cap.
    std::vector<Stmt> stop;
    stop.push_back(Stmt(tarnel::hir::Assign{keep_going, bool_literal(builder, false)}));
    pass.push_back(if_then(builder, capped, std::move(stop)));
    builder.push_stmt(tarnel::hir::While{builder.push_expr(Var{keep_going}), HirBlock{std::move(pass), {}}});

    // The stages are read after the last pass, so they include what both the previous voice and
    // the passes stored. The loop takes the highest: 0, 2, 0 gives 2, and it goes on while one
    // slot does.
    std::vector<ExprId> stages;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        stages.push_back(bind_load(builder, builder.body_stmts(), cells.slot_stage[slot], i32_ty(),
                                   ("loop_stage_s" + std::to_string(slot)).c_str()));
    const ExprId stage = max_stage_node(builder, stages, "loop_stage");
    // A loop without a count reports the same lowest i32 that the cell begins with, so the result
    // reads as no count in both cases.
    const ExprId read_count = cells.last_read_count
                                  ? bind_load(builder, builder.body_stmts(), *cells.last_read_count, i32_ty(),
                                              "loop_last_read_count_v")
                                  : i32_literal(builder, std::numeric_limits<std::int32_t>::min());
    const ExprId passes_v = bind_load(builder, builder.body_stmts(), passes, i32_ty(), "test_passes_block");
    const ExprId vetoed = bind_load(builder, builder.body_stmts(), cells.vetoed, bool_ty(), "loop_vetoed_v");
    const ExprId vetoed_i32 = builder.let_in_body(
        i32_ty(),
        builder.push_expr(tarnel::hir::Cast{tarnel::hir::Atom{PrimitiveType::i32, std::nullopt}, vetoed}),
        "loop_vetoed_i32");

    tarnel::hir::HirModule module;
    // Both functions are declared before either is defined, since the loop calls the child, whose
    // definition comes second.
    module.declare_function(loop_function);
    module.declare_function(loop_child_function);
    module.define_function(loop_function, std::move(builder).finish({builder.push_expr(Var{tail}), stage,
                                                                     builder.push_expr(Var{accumulator}),
                                                                     read_count, passes_v, vetoed_i32}));
    module.define_function(loop_child_function, loop_child(setup.child, slot_ty));
    return CompiledModule::compile(module, sample_rate);
}

} // namespace corvane_test
