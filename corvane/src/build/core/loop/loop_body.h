#pragma once
// The pieces of one pass of the loop core's logic: the condition test of an iteration, the calls of the
// child in the three voice slots, the accumulation of their outputs, and the voice lifecycle of a slot. The
// loop's compile declares the cells, keys and variables and places the pass in a while loop. Build thread.

#include "corvane/src/build/core/shared_pieces.h"
#include "corvane/src/build/instance_call.h"
#include "tarnel/src/hir/id.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnel::hir
{
struct HirBlock;
struct SwitchArm;
struct Ty;
} // namespace tarnel::hir

namespace corvane::build::core::loop
{

using tarnel::hir::VarId;

// The loop's state cells.
struct LoopCells
{
    MemoryId voice_started;
    MemoryId last_started_iter;
    MemoryId current_iter;
    MemoryId current_slot;
    MemoryId next_slot;
    MemoryId prev_slot;
    MemoryId vetoed;
    MemoryId pos;
    // Count mode only.
    std::optional<MemoryId> last_read_count;
    // Per slot 0, 1, 2.
    std::array<MemoryId, 3> slot_iter;
    std::array<MemoryId, 3> slot_lifecycle;
    std::array<MemoryId, 3> slot_stage;
};

// The mutable variables of the clip function the passes read and assign.
struct LoopVariables
{
    VarId keep_going;
    VarId shifted;
    VarId tail;
    // An F32 stream of 0.0.
    ExprId no_tail_left;
    // One per core output slot.
    std::vector<VarId> accumulators;
};

// What decides whether an iteration plays: "condition" (Bool), and in count mode "count" (I32).
struct LoopCondition
{
    ExprId condition;
    std::optional<ExprId> count;
};

// Everything a pass reads besides the builder.
struct LoopBodyInputs
{
    const build::InstanceCall& child;
    LoopCondition test;
    ExprId body_dist;
    ExprId trigger_key;
    ExprId instance_key;
    // The child's tempo.
    ExprId tempo;
    const std::vector<ExprId>& available;
    const ChannelTypes& slot_types;
    // Non-zero call-site keys of the three slots.
    std::array<std::uint64_t, 3> slot_keys;
    LoopCells cells;
    LoopVariables variables;
    // The child's key from the loop's "instance_key": the same for every call of a block, so it is bound
    // once a block, before the previous voice's call.
    InstanceKeyNodes child_key;
};

struct ConditionAt
{
    bool count_mode = false;
    // P_count in count mode.
    std::optional<ExprId> count;
    // The Bool the test gives, not bound.
    ExprId value;
};

// The condition at `frame` and, in count mode, whether `iteration` is below the count there.
ConditionAt condition_at(const LoopCondition& test, tarnel::hir::HirBuilder& builder,
                         std::vector<tarnel::hir::Stmt>& list, std::string_view prefix, ExprId iteration,
                         ExprId frame);
// In count mode: if `flag`, "loop_last_read_count" := the count read.
void record_read_count(const ConditionAt& read, tarnel::hir::HirBuilder& builder,
                       std::vector<tarnel::hir::Stmt>& list, ExprId flag, const LoopCells& cells);

// P_lifecycle and P_is_started of slot `slot`; returns P_is_started.
ExprId slot_is_started(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                       const LoopBodyInputs& inputs, std::uint32_t slot, std::string_view prefix);
// If `flag`: report the slot's voice ended, its lifecycle := 2, then `further`.
void end_voice_if_started(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                          const LoopBodyInputs& inputs, ExprId flag, std::uint32_t slot,
                          std::vector<tarnel::hir::Stmt> further);
// P_ik_multiplier, P_ik_scaled, P_ik_id and P_instance_key naming the child's key of the inputs; returns
// P_instance_key.
ExprId child_key_names(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                       const LoopBodyInputs& inputs, std::string_view prefix);
// P_instance_key: the child's key from the loop's plus `iteration`; P_base_* name the key of the inputs.
ExprId iteration_instance_key(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                              const LoopBodyInputs& inputs, std::string_view prefix, ExprId iteration);

// The slot's call over frames [position, position + length) while its voice is started, else the passed
// tail, stage 0 and neutral outputs; bound as P_tail_gated, P_stage_gated and P_out<j>_gated. `on_end` runs
// after the slot's own clean-up when the call ends the voice (no default: the statement type is incomplete
// here, and a default argument's vector would need it whole).
std::vector<ExprId> loop_slot_call(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                                   const LoopBodyInputs& inputs, std::uint32_t slot, std::string_view prefix,
                                   ExprId distance, ExprId position, ExprId length,
                                   std::vector<tarnel::hir::Stmt> on_end);
// The child outputs spread over the core's slots: the routed output, or the slot's neutral value.
std::vector<ExprId> route_instance_outputs(tarnel::hir::HirBuilder& builder, const LoopBodyInputs& inputs,
                                           const std::vector<ExprId>& child_outputs);
// The arm matching `slot`, with values [tail, stage, one per core output slot].
tarnel::hir::SwitchArm loop_slot_arm(tarnel::hir::HirBuilder& builder, const LoopBodyInputs& inputs,
                                     std::uint32_t slot, std::string_view prefix, ExprId distance,
                                     ExprId position, ExprId length);
// [f32 maximum, 0, the neutral values], no statements.
tarnel::hir::HirBlock loop_slot_default_arm(tarnel::hir::HirBuilder& builder, const ChannelTypes& slot_types);
// P_sw_tail, P_sw_stage, P_sw_out<k>.
std::vector<std::pair<tarnel::hir::Ty, std::optional<std::string>>>
switch_result_names(std::string_view prefix, const ChannelTypes& slot_types);
// For each slot k: P_new_acc<k> = accumulator k with value k (EventMerge for events, Add for F32), then
// accumulator k := it. `slot_types` are the Tarnel types of the slots.
void accumulate_loop_outputs(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                             const std::vector<VarId>& accumulators, const std::vector<ExprId>& values,
                             const std::vector<tarnel::hir::Ty>& slot_types, std::string_view prefix);

// One pass of the loop's logic, run while "loop_keep_going" holds. Binds "close_promote_slot_id" at the
// function's top level first, so that it holds the previous slot as it stood before the block's passes.
std::vector<tarnel::hir::Stmt> compile_body(tarnel::hir::HirBuilder& builder, const LoopBodyInputs& inputs);

} // namespace corvane::build::core::loop
