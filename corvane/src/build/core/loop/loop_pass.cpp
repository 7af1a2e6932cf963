// One pass of the loop's logic: bootstrap or veto, the current voice, the next iteration's test and
// prestart, the loop's tail, the next voice's prestart call and the shift to the next iteration.

#include "corvane/src/build/core/core_nodes.h"
#include "corvane/src/build/core/loop/loop_body.h"

#include "corvane/src/build/combine.h"

#include <utility>
#include <variant>

namespace corvane::build::core::loop
{

using namespace nodes;
using tarnel::hir::HirBlock;

namespace
{

// The names the passes bind: each is a fixed text.
class Pass
{
public:
    Pass(HirBuilder& builder, const LoopBodyInputs& inputs) : builder_(builder), inputs_(inputs)
    {
        for (data_type::ChannelType type : inputs.slot_types)
            slot_tys_.push_back(build::channel_value_type(type));
    }

    std::vector<Stmt> build(ExprId close_selector);

private:
    ExprId bind(const Ty& ty, const char* name, ExprId value)
    {
        return builder_.let_named_str(list_, ty, name, value);
    }
    ExprId flag(const char* name, ExprId value) { return bind(bool_ty(), name, value); }
    ExprId index(const char* name, ExprId value) { return bind(i32_ty(), name, value); }
    ExprId load(const char* name, MemoryId memory, const Ty& ty)
    {
        return bind_load(builder_, list_, memory, ty, name);
    }
    ExprId all(std::vector<ExprId> args)
    {
        return element_wise<tarnel::ops::All>(builder_, PrimitiveType::bool_, Timing::uniform,
                                              std::move(args));
    }
    ExprId any(std::vector<ExprId> args)
    {
        return element_wise<tarnel::ops::Any>(builder_, PrimitiveType::bool_, Timing::uniform,
                                              std::move(args));
    }
    ExprId equal(ExprId a, std::int32_t b)
    {
        return element_wise<tarnel::ops::Equal>(builder_, PrimitiveType::i32, Timing::uniform,
                                                {a, i32_literal(builder_, b)});
    }
    // Whether a slot cell read holds a slot: one NotEqual with -1 instead of an Equal and its Not.
    ExprId holds_slot(ExprId a)
    {
        return element_wise<tarnel::ops::NotEqual>(builder_, PrimitiveType::i32, Timing::uniform,
                                                   {a, i32_literal(builder_, -1)});
    }
    ExprId less(ExprId a, ExprId b)
    {
        return element_wise<tarnel::ops::LessThan>(builder_, PrimitiveType::i32, Timing::uniform, {a, b});
    }
    ExprId if_value(ExprId condition, ExprId then_value, ExprId else_value)
    {
        return builder_.push_expr(
            tarnel::hir::If{HirBlock{{}, {then_value}}, HirBlock{{}, {else_value}}, condition});
    }
    Stmt write(MemoryId memory, std::int32_t value) { return store(memory, i32_literal(builder_, value)); }
    Stmt write_flag(MemoryId memory, bool value) { return store(memory, bool_literal(builder_, value)); }
    // An effect-only switch on `selector` with one arm per slot, made by `arm`.
    template <class Arm> Stmt slot_switch(ExprId selector, Arm arm)
    {
        tarnel::hir::Switch chosen;
        chosen.scrutinee = selector;
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            chosen.arms.push_back(tarnel::hir::SwitchArm{
                HirBlock{arm(slot), {}}, tarnel::data_type::Scalar::i32(static_cast<std::int32_t>(slot))});
        return Stmt(tarnel::hir::Eval{builder_.push_expr(std::move(chosen))});
    }
    // Binds P_sw_* to a switch over the slot arms, in `list`.
    std::vector<ExprId> slot_values(std::vector<Stmt>& list, const std::string& prefix, ExprId selector,
                                    const std::string& arm_prefix, ExprId distance, ExprId position,
                                    ExprId length);
    // For a child whose head is Zero: the marker whose first frame is "lb_head_head_start", the current tail
    // tested against 0.0.
    std::optional<ExprId> zero_head_marker(ExprId head_start) const;
    std::vector<Stmt> allocate(std::uint32_t slot, ExprId new_iter);
    std::vector<Stmt> close_slot(std::uint32_t slot, const char* prefix, ExprId current_iter);

    HirBuilder& builder_;
    const LoopBodyInputs& inputs_;
    std::vector<Ty> slot_tys_;
    std::vector<Stmt> list_;
};

std::vector<ExprId> Pass::slot_values(std::vector<Stmt>& list, const std::string& prefix, ExprId selector,
                                      const std::string& arm_prefix, ExprId distance, ExprId position,
                                      ExprId length)
{
    tarnel::hir::Switch chosen;
    chosen.scrutinee = selector;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        chosen.arms.push_back(loop_slot_arm(builder_, inputs_, slot, arm_prefix + std::to_string(slot),
                                            distance, position, length));
    chosen.default_block = loop_slot_default_arm(builder_, inputs_.slot_types);
    std::vector<ExprId> values = builder_.let_many(list, switch_result_names(prefix, inputs_.slot_types),
                                                   builder_.push_expr(std::move(chosen)));
    accumulate_loop_outputs(builder_, list, inputs_.variables.accumulators,
                            std::vector<ExprId>(values.begin() + 2, values.end()), slot_tys_,
                            prefix + "_acc");
    return values;
}

std::optional<ExprId> Pass::zero_head_marker(ExprId head_start) const
{
    if (!std::holds_alternative<build::HeadDuration::Zero>(inputs_.child.head.value))
        return std::nullopt;
    const auto* read = builder_.exprs()[head_start.index()].as<tarnel::hir::Var>();
    if (read == nullptr)
        return std::nullopt;
    for (auto stmt = list_.rbegin(); stmt != list_.rend(); ++stmt)
        if (const auto* let = std::get_if<tarnel::hir::Let>(&stmt->kind);
            let != nullptr && let->vars.size() == 1 && let->vars[0] == read->var)
        {
            if (const auto* first = builder_.exprs()[let->value.index()].as<tarnel::hir::FindFirst>())
                return first->source;
            return std::nullopt;
        }
    return std::nullopt;
}

std::vector<Stmt> Pass::allocate(std::uint32_t slot, ExprId new_iter)
{
    const LoopCells& cells = inputs_.cells;
    std::vector<Stmt> arm;
    // A voice still started in the slot is reported ended before the new one starts.
    const ExprId started = slot_is_started(builder_, arm, inputs_, slot, "alloc_s" + std::to_string(slot));
    end_voice_if_started(builder_, arm, inputs_, started, slot, {});
    arm.push_back(Stmt(tarnel::hir::ResetState{tarnel::hir::StateKey(inputs_.slot_keys[slot])}));
    arm.push_back(store(cells.slot_iter[slot], new_iter));
    arm.push_back(lifecycle_report(builder_, 0, loop_voice_path(inputs_.child.instance, slot)));
    arm.push_back(write(cells.slot_lifecycle[slot], 1));
    arm.push_back(write(cells.slot_stage[slot], 2));
    return arm;
}

std::vector<Stmt> Pass::close_slot(std::uint32_t slot, const char* stem, ExprId current_iter)
{
    const LoopCells& cells = inputs_.cells;
    std::vector<Stmt> arm;
    const std::string prefix = stem + std::to_string(slot);
    const ExprId started = slot_is_started(builder_, arm, inputs_, slot, prefix);
    // A later shift of the block can find the slot given to a newer iteration than the current one; that
    // voice has just begun and is not a previous one. A slot whose voice is not started has nothing to close,
    // so only a started one is asked.
    std::vector<Stmt> started_voice;
    const ExprId iteration =
        bind_load(builder_, started_voice, cells.slot_iter[slot], i32_ty(), prefix + "_iter");
    const ExprId older =
        builder_.let_named(started_voice, bool_ty(), prefix + "_older", less(iteration, current_iter));
    std::vector<Stmt> free;
    free.push_back(write(cells.slot_iter[slot], -1));
    free.push_back(write(cells.slot_stage[slot], 0));
    end_voice_if_started(builder_, started_voice, inputs_, older, slot, std::move(free));
    arm.push_back(if_then(builder_, started, std::move(started_voice)));
    return arm;
}

std::vector<Stmt> Pass::build(ExprId close_selector)
{
    const LoopCells& cells = inputs_.cells;
    const LoopVariables& vars = inputs_.variables;

    const ExprId pos = load("lb_pos", cells.pos, i32_ty());
    const ExprId seg_len = index("lb_seg_len", segment_length(builder_));
    // A pass after a take-over follows one that had a current voice and vetoed nothing, and nothing vetoes
    // between passes: the loop has started and is not vetoed, so it neither bootstraps nor is vetoed here,
    // and its current iteration became current at the pass's position. Only the block's first pass reads the
    // cells that decide this.
    const ExprId after_take_over = builder_.push_expr(tarnel::hir::Var{vars.shifted});
    std::vector<Stmt> pass_list = std::exchange(list_, {});
    const ExprId voice_started = load("lb_voice_started", cells.voice_started, bool_ty());
    const ExprId vetoed = load("lb_vetoed", cells.vetoed, bool_ty());
    const ExprId read_not_vetoed = flag("lb_not_vetoed", not_of(builder_, vetoed));
    flag("lb_not_started", not_of(builder_, voice_started));
    // Neither vetoed nor started, read from the two cells in one stage.
    const ExprId at_bootstrap =
        flag("lb_at_bootstrap", element_wise<tarnel::ops::None>(builder_, PrimitiveType::bool_,
                                                                Timing::uniform, {vetoed, voice_started}));
    // Bootstrap iteration 0 in slot 0, or veto the loop, while it has neither started nor been vetoed. Once
    // it has, the test at the pass's position decides nothing, so a pass works it out only before then.
    std::vector<Stmt> first_list = std::exchange(list_, {});
    const ConditionAt at_pos =
        condition_at(inputs_.test, builder_, list_, "lb_at_pos", i32_literal(builder_, 0), pos);
    const ExprId cond_at_pos = flag("lb_cond_at_pos", at_pos.value);
    const ExprId bootstraps = flag("lb_should_bootstrap", all({cond_at_pos, at_bootstrap}));
    const ExprId has_frame = flag("lb_has_frame", less(pos, seg_len));
    const ExprId cond_vetoes_bootstrap = flag("lb_cond_vetoes_bootstrap", not_of(builder_, cond_at_pos));
    const ExprId should_veto_bootstrap =
        flag("lb_should_veto_bootstrap", all({at_bootstrap, has_frame, cond_vetoes_bootstrap}));
    const ExprId reads_bootstrap = flag("lb_reads_bootstrap", any({bootstraps, should_veto_bootstrap}));
    record_read_count(at_pos, builder_, list_, reads_bootstrap, cells);
    list_.push_back(if_then(builder_, should_veto_bootstrap,
                            [&]
                            {
                                std::vector<Stmt> veto;
                                veto.push_back(write_flag(cells.vetoed, true));
                                return veto;
                            }()));
    list_.push_back(if_then(
        builder_, bootstraps,
        [&]
        {
            std::vector<Stmt> start;
            start.push_back(Stmt(tarnel::hir::ResetState{tarnel::hir::StateKey(inputs_.slot_keys[0])}));
            start.push_back(write(cells.slot_iter[0], 0));
            start.push_back(write_flag(cells.voice_started, true));
            start.push_back(write(cells.current_iter, 0));
            start.push_back(write(cells.current_slot, 0));
            start.push_back(write(cells.last_started_iter, 0));
            start.push_back(lifecycle_report(builder_, 0, loop_voice_path(inputs_.child.instance, 0)));
            start.push_back(write(cells.slot_lifecycle[0], 1));
            start.push_back(write(cells.slot_stage[0], 2));
            return start;
        }()));
    HirBlock bootstrap{std::exchange(list_, std::move(first_list)), {bootstraps}};
    // Without the test, the loop does not bootstrap in this pass.
    const ExprId bootstrapped =
        flag("lb_bootstrapped",
             builder_.push_expr(tarnel::hir::If{
                 std::move(bootstrap), HirBlock{{}, {bool_literal(builder_, false)}}, at_bootstrap}));
    // The first pass's current iteration became current at its position when it bootstrapped; after a
    // take-over it did: this is Any("lb_shifted", "lb_should_bootstrap") as each branch knows it.
    HirBlock first_pass{std::exchange(list_, std::move(pass_list)), {read_not_vetoed, bootstrapped}};
    HirBlock taken_over{{}, {bool_literal(builder_, true), bool_literal(builder_, true)}};
    const std::vector<ExprId> opening = builder_.let_many(
        list_, {{bool_ty(), "lb_not_vetoed"}, {bool_ty(), {}}},
        builder_.push_expr(tarnel::hir::If{std::move(taken_over), std::move(first_pass), after_take_over}));
    const ExprId not_vetoed = opening[0];
    const ExprId became_current_at_pos = opening[1];

    // The current voice from the pass's position to the block's end.
    const ExprId current_slot = load("lb_current_slot", cells.current_slot, i32_ty());
    const ExprId current_iter = load("lb_current_iter", cells.current_iter, i32_ty());
    flag("lb_no_current", equal(current_slot, -1));
    const ExprId has_current = flag("lb_has_current", holds_slot(current_slot));
    const ExprId remaining =
        index("lb_remaining",
              element_wise<tarnel::ops::Sub>(builder_, PrimitiveType::i32, Timing::uniform, {seg_len, pos}));
    // An iteration that has just taken over starts its body at the pass's position: a child without a head
    // has had no earlier call to learn that from, and the loop's own distance counts from iteration 0.
    // Only such a pass works the offset out.
    const ExprId cur_shifted = flag("lb_cur_shifted", builder_.push_expr(tarnel::hir::Var{vars.shifted}));
    HirBlock from_pos;
    const ExprId dist_at_pos = builder_.let_named_str(
        from_pos.stmts, f32_ty(), "lb_cur_dist_at_pos",
        builder_.push_expr(tarnel::hir::ReduceAt{inputs_.body_dist, pos, f32_literal(builder_, 0.0f)}));
    const tarnel::ops::AtomType dist_port{PrimitiveType::f32, std::nullopt, Timing::stream};
    const tarnel::ops::AtomType offset_port{PrimitiveType::f32, std::nullopt, Timing::uniform};
    from_pos.values.push_back(builder_.let_named_str(
        from_pos.stmts, f32_stream_ty(), "lb_cur_from_pos",
        builder_.push_expr(
            tarnel::hir::Apply{{inputs_.body_dist, dist_at_pos},
                               tarnel::ops::Operator(tarnel::ops::Sub{
                                   tarnel::ops::ElementWiseSignature{{dist_port, offset_port}, dist_port}}),
                               tarnel::hir::StateKey(0)})));
    const ExprId cur_distance =
        bind(f32_stream_ty(), "lb_cur_dist",
             builder_.push_expr(
                 tarnel::hir::If{std::move(from_pos), HirBlock{{}, {inputs_.body_dist}}, cur_shifted}));
    const std::vector<ExprId> cur =
        slot_values(list_, "cur", current_slot, "cur_s", cur_distance, pos, remaining);
    const ExprId cur_tail = cur[0];

    // Where the next iteration's head starts, from the current voice's tail.
    const ExprId new_iter =
        index("lb_new_iter", element_wise<tarnel::ops::Add>(builder_, PrimitiveType::i32, Timing::uniform,
                                                            {current_iter, i32_literal(builder_, 1)}));
    const bool head_function = inputs_.child.head.function().has_value();
    const ExprId head_key = head_function
                                ? iteration_instance_key(builder_, list_, inputs_, "lb_head", new_iter)
                                : child_key_names(builder_, list_, inputs_, "lb_head");
    const ExprId head_start = bounded_head_start(builder_, list_, cur_tail, inputs_.trigger_key, head_key,
                                                 inputs_.tempo, inputs_.child, inputs_.available, "lb_head");

    // Where the current tail starts, and whether the current iteration is one without length.
    // A child without a head starts the next iteration's head where the current tail starts: the head's
    // marker is the same test of the same tail, so the tail's names refer to it rather than test it again.
    const std::optional<ExprId> same_marker = zero_head_marker(head_start);
    const ExprId tail_marker = bind(
        bool_stream_ty(), "lb_tail_tail_marker",
        same_marker ? *same_marker
                    : element_wise<tarnel::ops::LessOrEqual>(builder_, PrimitiveType::f32, Timing::stream,
                                                             {cur_tail, f32_literal(builder_, 0.0f)}));
    const ExprId tail_start = index(
        "lb_tail_tail_start",
        same_marker ? head_start
                    : builder_.push_expr(tarnel::hir::FindFirst{tail_marker, bool_literal(builder_, true)}));
    const ExprId head_fired = flag("lb_head_fired", less(head_start, seg_len));
    // With the same start as the head, the head's test is this one.
    const ExprId tail_fired = flag("lb_tail_fired", same_marker ? head_fired : less(tail_start, seg_len));
    flag("lb_shifted", builder_.push_expr(tarnel::hir::Var{vars.shifted}));
    const ExprId became_current = flag("lb_became_current_at_pos", became_current_at_pos);
    const ExprId tail_at_pos =
        flag("lb_tail_at_pos", element_wise<tarnel::ops::Equal>(builder_, PrimitiveType::i32, Timing::uniform,
                                                                {tail_start, pos}));
    const ExprId zero_length = flag("lb_zero_length", all({became_current, tail_at_pos}));

    // The next iteration's test at its head start: prestart or veto.
    const ExprId next_slot = load("lb_next_slot", cells.next_slot, i32_ty());
    const ExprId has_no_next = flag("lb_has_no_next", equal(next_slot, -1));
    const ExprId new_slot =
        index("lb_new_slot", element_wise<tarnel::ops::Modulo>(builder_, PrimitiveType::i32, Timing::uniform,
                                                               {new_iter, i32_literal(builder_, 3)}));
    const ConditionAt at_head =
        condition_at(inputs_.test, builder_, list_, "lb_at_head_start", new_iter, head_start);
    const ExprId cond_at_head = flag("lb_cond_at_head_start", at_head.value);
    const ExprId at_head_start =
        flag("lb_at_head_start", all({head_fired, has_current, has_no_next, not_vetoed}));
    record_read_count(at_head, builder_, list_, at_head_start, cells);
    const ExprId cond_vetoes = flag("lb_cond_vetoes", not_of(builder_, cond_at_head));
    const ExprId vetoes = flag("lb_vetoes", any({cond_vetoes, zero_length}));
    const ExprId continues = flag("lb_continues", not_of(builder_, vetoes));
    const ExprId should_prestart = flag("lb_should_prestart", all({at_head_start, continues}));
    const ExprId should_veto = flag("lb_should_veto", all({at_head_start, vetoes}));
    list_.push_back(if_then(builder_, should_veto,
                            [&]
                            {
                                std::vector<Stmt> veto;
                                veto.push_back(write_flag(cells.vetoed, true));
                                return veto;
                            }()));

    // The loop's tail is out of reach until the frame from which its end is known. A pass that shifts
    // is followed by another, which assigns the tail again, so only the block's last pass works it out.
    const auto pass_tail = [&]
    {
        std::vector<Stmt> last;
        const auto bind_in_last = [&](const Ty& ty, const char* name, ExprId value)
        { return builder_.let_named_str(last, ty, name, value); };
        const ExprId vetoed_after = bind_load(builder_, last, cells.vetoed, bool_ty(), "lb_vetoed_after");
        const ExprId earlier_known =
            bind_in_last(i32_ty(), "lb_earlier_known_from", if_value(vetoed_after, pos, seg_len));
        const ExprId known_from =
            bind_in_last(i32_ty(), "lb_tail_known_from", if_value(should_veto, head_start, earlier_known));
        const ExprId last_tail =
            bind_in_last(f32_stream_ty(), "lb_last_tail", if_value(has_current, cur_tail, vars.no_tail_left));
        const tarnel::ops::SpliceAt splice{PrimitiveType::f32, std::nullopt, Timing::stream, Timing::stream,
                                           false};
        const ExprId tail = bind_in_last(
            f32_stream_ty(), "lb_pass_tail",
            builder_.push_expr(tarnel::hir::Apply{
                {f32_literal(builder_, f32_max), last_tail, known_from}, tarnel::ops::Operator(splice), {}}));
        last.push_back(Stmt(tarnel::hir::Assign{vars.tail, tail}));
        return last;
    };

    // Prestart the next iteration in its slot, and play it up to the current tail's start.
    const ExprId prestart_len =
        index("lb_prestart_seg_len", element_wise<tarnel::ops::Sub>(builder_, PrimitiveType::i32,
                                                                    Timing::uniform, {tail_start, pos}));
    // The prestart writes the slot it allocates into "loop_next_slot", and nothing else writes that cell
    // before the shift: the next slot is known here without reading the cell again.
    std::vector<Stmt> prestart;
    prestart.push_back(slot_switch(new_slot, [&](std::uint32_t slot) { return allocate(slot, new_iter); }));
    prestart.push_back(store(cells.next_slot, new_slot));
    const ExprId next_for_call =
        index("lb_next_slot_for_call",
              builder_.push_expr(tarnel::hir::If{HirBlock{std::move(prestart), {new_slot}},
                                                 HirBlock{{}, {next_slot}}, should_prestart}));
    flag("lb_no_next_for_call", equal(next_for_call, -1));
    const ExprId has_next_for_call = flag("lb_has_next_for_call", holds_slot(next_for_call));
    const ExprId pre_seg_positive = flag("lb_pre_seg_gt_zero", less(i32_literal(builder_, 0), prestart_len));
    const ExprId should_call_next = flag("lb_should_call_next", all({has_next_for_call, pre_seg_positive}));
    list_.push_back(if_then(builder_, should_call_next,
                            [&]
                            {
                                std::vector<Stmt> call;
                                slot_values(call, "pre", next_for_call, "pre_s", cur_tail, pos, prestart_len);
                                return call;
                            }()));

    // At the current tail's start the next iteration takes over, and another pass runs from there.
    // The prestart call leaves "loop_next_slot" as it was.
    const ExprId next_post = index("lb_next_slot_post", next_for_call);
    flag("lb_no_next_at_shift", equal(next_post, -1));
    const ExprId has_next_at_shift = flag("lb_has_next_at_shift", has_next_for_call);
    const ExprId should_shift = flag("lb_should_shift", all({tail_fired, has_current, has_next_at_shift}));
    const auto shift_stmts = [&]
    {
        std::vector<Stmt> shift;
        shift.push_back(slot_switch(close_selector, [&](std::uint32_t slot)
                                    { return close_slot(slot, "close_promote_s", current_iter); }));
        // The voice demoted by an earlier shift of this block is never called again: it ends here.
        const ExprId demoted = bind_load(builder_, shift, cells.prev_slot, i32_ty(), "lb_prev_at_shift");
        shift.push_back(slot_switch(demoted, [&](std::uint32_t slot)
                                    { return close_slot(slot, "close_demoted_s", current_iter); }));
        shift.push_back(
            slot_switch(current_slot,
                        [&](std::uint32_t slot)
                        {
                            std::vector<Stmt> arm;
                            const std::string prefix = "demote_s" + std::to_string(slot);
                            const ExprId started = slot_is_started(builder_, arm, inputs_, slot, prefix);
                            const ExprId previous = builder_.let_named(
                                arm, i32_ty(), prefix + "_prev",
                                if_value(started, i32_literal(builder_, static_cast<std::int32_t>(slot)),
                                         i32_literal(builder_, -1)));
                            arm.push_back(store(cells.prev_slot, previous));
                            return arm;
                        }));
        shift.push_back(store(cells.current_iter, new_iter));
        shift.push_back(store(cells.current_slot, next_post));
        shift.push_back(write(cells.next_slot, -1));
        shift.push_back(store(cells.last_started_iter, new_iter));
        shift.push_back(store(cells.pos, tail_start));
        return shift;
    };
    list_.push_back(Stmt(tarnel::hir::Eval{builder_.push_expr(
        tarnel::hir::If{HirBlock{shift_stmts(), {}}, HirBlock{pass_tail(), {}}, should_shift})}));
    list_.push_back(Stmt(tarnel::hir::Assign{vars.keep_going, should_shift}));
    list_.push_back(Stmt(tarnel::hir::Assign{vars.shifted, should_shift}));
    return std::move(list_);
}

} // namespace

std::vector<Stmt> compile_body(HirBuilder& builder, const LoopBodyInputs& inputs)
{
    // Read before the block's first pass: a second shift in one block closes the slot that was previous when
    // the block began.
    const ExprId close_selector =
        bind_load(builder, builder.body_stmts(), inputs.cells.prev_slot, i32_ty(), "close_promote_slot_id");
    return Pass(builder, inputs).build(close_selector);
}

} // namespace corvane::build::core::loop
