#pragma once
// The pieces every core compiler that plays child instances shares: gating a child until its head starts,
// calling it with lifecycle reports, the idle values of a waiting or ended child, stage values, instance and
// call-site keys, and the head of a core over its children. They append to the clip function's HIR through
// the builder; every name they bind is a fixed text the probes and views rely on. Build thread.

#include "base/src/result.h"
#include "corvane/src/build/core_compile.h"
#include "corvane/src/build/head_table.h"
#include "corvane/src/build/instance_call.h"
#include "corvane/src/document/data_type/channel_type.h"
#include "corvane/src/document/source.h"
#include "corvane/src/document/uuid_id.h"
#include "tarnel/src/hir/id.h"
#include "tarnel/src/hir/origin.h"
#include "tarnel/src/hir/ty.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnel::hir
{
class HirBuilder;
struct Stmt;
struct CallSegment;
} // namespace tarnel::hir

namespace corvane::build
{
struct SharedCompileState;
}

namespace corvane::build::core
{

using document::ClipId;
using document::CoreInputId;
using document::InstanceId;
using document::OutputId;
using document::Source;
using tarnel::hir::ExprId;
namespace data_type = document::data_type;
using tarnel::hir::MemoryId;
using ChannelTypes = std::vector<data_type::ChannelType>;

// The child key factor: a child's instance key is parent key × this + the folded id, wrapping.
inline constexpr std::uint64_t instance_key_multiplier = 0x9e3779b97f4a7c15ull;

// Voice path items: a child instance, or a child instance in one of a loop's slots (the slot as index).
inline constexpr std::uint32_t instance_origin_kind = 0;
inline constexpr std::uint32_t loop_slot_origin_kind = 1;

// The id's first eight bytes XOR its last eight, each read big-endian.
std::uint64_t folded_instance_id(const InstanceId& instance) noexcept;
// The id's last eight bytes read big-endian; a 0, which would mean no key, becomes the replacement
// `state_key_of` uses.
std::uint64_t call_site_key(const InstanceId& instance) noexcept;
// The smallest f32 not below `seconds`; NaN and the infinities stay.
float seconds_to_f32(double seconds) noexcept;
// [the instance]; [the instance in `slot`].
tarnel::hir::Origin instance_voice_path(const InstanceId& instance);
tarnel::hir::Origin loop_voice_path(const InstanceId& instance, std::uint32_t slot);

// Binds P_ik_multiplier, P_ik_scaled, P_ik_id and P_instance_key (I64 streams) in `list`: the child's key
// from `parent_key`. Returns P_instance_key.
ExprId instance_key_nodes(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                          ExprId parent_key, const InstanceId& instance, std::string_view prefix);
// The four values instance_key_nodes binds, for a caller that names them again elsewhere.
struct InstanceKeyNodes
{
    ExprId multiplier;
    ExprId scaled;
    ExprId id;
    ExprId key;
};
// With `scaled`, the parent key times the multiplier worked out once by scaled_parent_key, P_ik_scaled names
// that value instead of multiplying the parent key again.
InstanceKeyNodes instance_key_parts(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                                    ExprId parent_key, const InstanceId& instance, std::string_view prefix,
                                    std::optional<ExprId> scaled = std::nullopt);
// The parent key times the instance key multiplier, unnamed in `list`: a core whose children all take the
// same parent key multiplies it once per block instead of once per child.
ExprId scaled_parent_key(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                         ExprId parent_key);

// A child call: its statements (key nodes, the call and the end report), its tail, stage and outputs.
struct CalledInstance
{
    CalledInstance();
    CalledInstance(CalledInstance&&) noexcept;
    CalledInstance& operator=(CalledInstance&&) noexcept;
    ~CalledInstance();

    std::vector<tarnel::hir::Stmt> stmts;
    ExprId tail;
    ExprId stage;
    // One per output of the child.
    std::vector<ExprId> outputs;
    tarnel::hir::Origin voice_path;
};

// The tempo value the clip compiler made for `instance`, which must be one of the core's instances.
ExprId instance_tempo(const build::CoreCompileContext& context, const InstanceId& instance);
// The value the clip compiler bound for core input `id`, which the core must declare.
ExprId core_input(const build::CoreCompileContext& context, const CoreInputId& id);

// `stem` followed by `number` in decimal: the name of one of a large clip's many per-slot values, made
// without the temporaries of joining strings.
std::string numbered_name(std::string_view stem, std::size_t number);

// The value types of `slots`, in slot order: a clip's slots are mostly of one channel type, so a slot of
// the previous slot's type takes a copy of its value type instead of building it again.
std::vector<tarnel::hir::Ty> slot_value_types(const ChannelTypes& slots);

// Binds P_gate_tail, P_gate_stage and P_gate_out<slot> for each slot the child feeds, in the order of its
// outputs, in `list`: the child's values from the block in which its head starts on, the pending values
// before. Declares P_started. Only the fed slots are bound, so a core with slots for every child's outputs
// binds a number of values linear in its children. `pending` is pending_instance_defaults of the context's
// slots, made once by the caller and shared by all its gates (a literal has no statement, so one expression
// serves every block). `known_state`, when given, is the value of `lifecycle` read earlier in the block and
// not written since: the start report tests it instead of reading the cell again.
std::vector<ExprId>
gate_routed_instance(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                     const build::CoreCompileContext& context, const build::InstanceCall& entry,
                     ExprId distance, MemoryId lifecycle, std::string_view prefix,
                     const std::vector<ExprId>& pending, std::optional<ExprId> scaled_parent = std::nullopt,
                     std::optional<ExprId> known_state = std::nullopt);

// P_is_running: true once P_started is set; the head computations run only in blocks before that.
ExprId instance_is_running(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                           MemoryId started, ExprId distance, ExprId trigger_key, ExprId parent_key,
                           ExprId tempo, const build::InstanceCall& entry,
                           const std::vector<ExprId>& available, std::string_view prefix,
                           std::optional<ExprId> scaled_parent = std::nullopt);

// P_head_start: the first frame of the block at which the child's head has begun, or the segment length.
// A bounded head calls its head function only in blocks where the distance comes within the bound.
ExprId bounded_head_start(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                          ExprId distance, ExprId trigger_key, ExprId instance_key, ExprId tempo,
                          const build::InstanceCall& entry, const std::vector<ExprId>& available,
                          std::string_view prefix);
ExprId head_start_node(tarnel::hir::HirBuilder& builder, std::vector<tarnel::hir::Stmt>& list,
                       ExprId distance, ExprId trigger_key, ExprId instance_key, ExprId tempo,
                       const build::InstanceCall& entry, const std::vector<ExprId>& available,
                       std::string_view prefix);

// The call of the child's function with its key, inputs, call-site key and voice path; `segment` null runs
// it over the whole block. Its statements report the voice ended and set `lifecycle` to 2 once it gives
// stage 0 while started.
CalledInstance call_instance(tarnel::hir::HirBuilder& builder, const build::InstanceCall& entry,
                             const std::vector<ExprId>& available, const ChannelTypes& slot_types,
                             ExprId distance, ExprId trigger_key, ExprId parent_key, ExprId tempo,
                             std::string_view prefix, const tarnel::hir::CallSegment* segment,
                             MemoryId lifecycle, std::optional<ExprId> scaled_parent = std::nullopt);

// The call's statements behind a start report (once, while `lifecycle` is 0, which it then sets to 1).
// P_state names `known_state` when given (the cell's value, unwritten since it was read), else a read of it.
std::vector<tarnel::hir::Stmt>
lifecycle_start_statements(tarnel::hir::HirBuilder& builder, MemoryId lifecycle,
                           std::vector<tarnel::hir::Stmt> call_stmts, const tarnel::hir::Origin& voice_path,
                           std::string_view prefix, std::optional<ExprId> known_state = std::nullopt);

// P_state: the lifecycle cell's value, bound in `list`.
ExprId read_lifecycle_state(tarnel::hir::HirBuilder& builder, MemoryId lifecycle,
                            std::vector<tarnel::hir::Stmt>& list, std::string_view prefix);
// P_is_<word>: `state` equals `number`, bound in `list`.
ExprId lifecycle_state_is(tarnel::hir::HirBuilder& builder, ExprId state, std::int32_t number,
                          std::vector<tarnel::hir::Stmt>& list, std::string_view prefix,
                          std::string_view word);
// P_finished_v (top level): the cell holds 2.
ExprId lifecycle_finished_node(tarnel::hir::HirBuilder& builder, MemoryId lifecycle, std::string_view prefix);
// The two values lifecycle_finished_node binds, for a caller that also tests the state another way.
struct LifecycleRead
{
    ExprId state;
    ExprId finished;
};
LifecycleRead lifecycle_read(tarnel::hir::HirBuilder& builder, MemoryId lifecycle, std::string_view prefix);

// The largest of `stages` bound as `name` (top level); a single stage comes back unbound.
ExprId max_stage_node(tarnel::hir::HirBuilder& builder, const std::vector<ExprId>& stages,
                      std::string_view name);
// 2 while `flag` holds, else 0, bound as `name` (top level) after name_flag.
ExprId flag_stage_node(tarnel::hir::HirBuilder& builder, ExprId flag, std::string_view name);

// When the build collects probes: a record of `kind` for `clip` (with `index`, a stack's layer or a loop's
// voice slot) appended to the list, and `payload` emitted each block (top level) under the event id of the
// record's place in the list.
void emit_clip_probe(tarnel::hir::HirBuilder& builder, build::SharedCompileState& shared, std::uint8_t kind,
                     const ClipId& clip, ExprId payload, std::uint64_t index = 0);

// [f32 maximum, 2, the neutral value of each slot]: a child waiting to start.
std::vector<ExprId> pending_instance_defaults(tarnel::hir::HirBuilder& builder,
                                              const ChannelTypes& slot_types);
// [0.0, 0, the neutral value of each slot]: a child that has ended or does not play.
std::vector<ExprId> ended_instance_defaults(tarnel::hir::HirBuilder& builder, const ChannelTypes& slot_types);

// A head function under construction, as the head maximum builds one.
class HeadMaxFunction
{
public:
    virtual ~HeadMaxFunction() = default;
    virtual tarnel::hir::HirBuilder& builder() = 0;
    // The function's "pos" parameter.
    virtual ExprId position() const = 0;
    // The child's head in seconds (F32 stream) at `position`, or the source its bindings miss.
    virtual base::Result<ExprId, Source> head_for_instance(const InstanceId& child, ExprId position) = 0;
    // The finished head: Bounded by `bound` when `bounded`, else Unbounded.
    virtual build::HeadDuration finish(ExprId value, bool bounded, double bound) = 0;
};

using ChildHeadLookup = std::function<build::HeadDuration(const InstanceId&)>;
using HeadFunctionMaker = std::function<std::unique_ptr<HeadMaxFunction>()>;

// The head of a core that starts all of `children` together: the longest of theirs. A function is made only
// when some child has one; a child's missing source is passed on.
base::Result<build::HeadDuration, Source> head_max_node(const ChildHeadLookup& child_head,
                                                        const HeadFunctionMaker& new_head_function,
                                                        const std::vector<InstanceId>& children);

} // namespace corvane::build::core
