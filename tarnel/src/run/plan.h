#pragma once
// The execution plan of a program: what the run machine can settle about each stage before it runs, prepared
// once when the program is loaded, off the audio thread. It settles the two-input stages of the arithmetic
// kinds, uniform scalars and interleaved streams, the uniform scalar stages of the comparison and truth
// kinds (and of All, Any, Add, Mul, Min and Max over more inputs, as a fold of the pair kernel), Casts of one
// element, Loads and Stores of one-element memories, Copies, Branches, Switches, Jumps, EmitEvents and
// ReduceAts of one-element values, and searches of a comparison's stream by the FindFirst after it: their
// operands' places, their element types and a direct kernel entry or target, so that such a stage is one
// call on two elements, one copy or one test, or one loop over the block, instead of the general path. A
// stage the plan leaves out, or one whose operands at run time are not what the plan expects, runs through
// the interpreter, which keeps every stop and error of its own.

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/program/pipeline_index.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnel::program
{
struct Program;
} // namespace tarnel::program

namespace tarnel::ops
{
class PortType;
} // namespace tarnel::ops

namespace tarnel::run
{

class Processor;

// Audio thread. One element of the kernel's operand type from each of `a` and `b` (from `a` alone for a kind
// of one input) into one element of its result type at `out`, as the processor's own kernel computes a
// uniform stage of one-channel inputs; false, with `out` untouched, for a pair whose result only the
// processor's kernel can say.
using ScalarKernel = bool (*)(const void* a, const void* b, void* out) noexcept;

// The direct kernel of `processor` on `inputs` one-channel uniform inputs of `operand` into one of `result`,
// or null when its kind has none for those. For more than two inputs it is a pair kernel whose result type
// is `operand` and whose fold from the left over the inputs is the kind's result. Defined with the kernels.
// Any thread.
ScalarKernel scalar_kernel(const Processor& processor, std::size_t inputs, data_type::PrimitiveType operand,
                           data_type::PrimitiveType result) noexcept;

// How the operands of a planned stream stage are read: both as runs of the output's length, or one of them
// as a single value standing for every element.
enum class StreamForm : std::uint8_t
{
    runs,
    run_value,
    value_run,
};

// Audio thread. The `n` elements of `out` from `a` and `b` (in the form's order), as the processor's own
// kernel writes them for a stage of two inputs read that way. Writes every element of `out`.
using StreamKernel = void (*)(StreamForm form, const void* a, const void* b, void* out,
                              std::size_t n) noexcept;

// The direct stream kernel of `processor` over elements of `element`, or null when its kind has none.
// Defined with the kernels. Any thread.
StreamKernel stream_kernel(const Processor& processor, data_type::PrimitiveType element) noexcept;

// Whether a single NaN operand leaves the result's bits to the processor's kernel (Add and Mul, whose
// instructions may take their operands in either order). Defined with the kernels. Any thread.
bool single_nan_declines(const Processor& processor) noexcept;

// Audio thread. The first of the `n` frames at which comparing `a` with `b` (read as the form says, one
// channel each) gives `want`, or `n` when none does; the comparison is the kind's own on one element.
using FindKernel = std::size_t (*)(StreamForm form, const void* a, const void* b, std::size_t n,
                                   bool want) noexcept;

// The arithmetic of a chain's link settled when the plan is made: the running value r (what the stage
// before wrote) against a constant c that is not NaN, each as the kind's stream kernel computes it.
enum class ChainOp : std::uint8_t
{
    add,       // r + c, and c + r: with c a number, either order gives the same bits
    mul,       // r * c, and c * r
    sub,       // r - c
    sub_from,  // c - r
    div,       // r / c
    div_into,  // c / r
    min,       // r < c ? r : c (Min with c the later input: a NaN r gives c, a tie c)
    max,       // r > c ? r : c
    min_first, // c < r ? c : r, but c for a NaN r (Min with r the later input: a tie keeps r)
    max_first, // c > r ? c : r, but c for a NaN r
};

// One settled link: its arithmetic and its constant, in the element's own bytes.
struct ChainStep
{
    std::uint64_t bits = 0;
    ChainOp op = ChainOp::add;
};

// The kinds a chain's link may be settled for.
enum class ChainKind : std::uint8_t
{
    none,
    add,
    mul,
    sub,
    div,
    min,
    max,
};

// The kind of `processor` as a chain's link, or none. Defined with the kernels. Any thread.
ChainKind chain_kind(const Processor& processor) noexcept;

// Audio thread. The `n` elements of `out` from those of `in` (which may be `out`), each taken through the
// `count` steps in order, with the bits each kind's stream kernel gives step by step.
using ChainKernel = void (*)(const void* in, void* out, std::size_t n, const ChainStep* steps,
                             std::size_t count) noexcept;

// The settled chain loop over elements of `element` (F32 or F64), which takes AVX2; null for any other type
// or where the processor lacks AVX2. Any thread.
ChainKernel chain_kernel(data_type::PrimitiveType element) noexcept;

// Where a planned stage's operand is read at run time.
struct PlannedOperand
{
    enum class Source : std::uint8_t
    {
        constant,       // `bits`, in the element's own bytes (a stream stage's splat of one value too)
        reg,            // register `index`
        input,          // pipeline input `index`
        segment_length, // the frame's count of frames, one I32
    };
    Source source = Source::constant;
    std::uint32_t index = 0;
    std::uint64_t bits = 0;
};

// What the run does with a planned stage before it looks at the stage itself: a processor stage through
// its scalar or stream kernel, a Cast of one element through its scalar kernel, a Load of a one-element
// memory into a register, a Store of a one-element value into one, a Copy of a register, a one-element
// constant or a splat, a Branch on a one-element Bool, a Switch on a one-element I32 over I32 patterns, a
// Jump, an EmitEvent of a one-element I32 code and a one-element uniform payload or none, a ReduceAt of one
// element or one channel at a one-element I32 index; or a comparison of one-channel streams into a Bool
// stream that only the FindFirst right after it reads, run as one search that writes the FindFirst's result
// and never the stream; or a stream stage whose value only callees that never read it receive, as a Call's
// argument: its operands are checked as the stream stage's, and its register takes an empty view. A step
// (never a stage plan) may also say tested_scalar: a scalar stage writing the Bool that the Branch it goes on
// to tests, run as planned and then jumped on as that Branch would, in one step; or chain: a planned stream
// stage that starts a chain of them (see plan_stream_chains), run together tile by tile.
enum class PlannedAction : std::uint8_t
{
    none,
    scalar,
    stream,
    cast,
    load,
    store,
    copy,
    branch,
    switch_,
    jump,
    emit,
    reduce_at,
    find,
    elide,
    tested_scalar,
    chain,
};

// The most stages one chain of stream stages takes; a longer run of them makes several chains.
inline constexpr std::size_t max_chain_stages = 32;

// One arm of a planned Switch.
struct PlannedArm
{
    std::int32_t pattern = 0;
    std::uint32_t target = 0;
};

// One stage's plan: a uniform one-channel stage (or Cast) has a scalar kernel, an interleaved stream stage of
// `width` channels a stream kernel, a memory or control stage its action. Action none leaves the stage to
// the interpreter. One cache line: a pass through a pipeline of many stages reads one line per stage, so
// fields no action reads together share their bytes, and only the one its action names is ever read.
struct alignas(64) StagePlan
{
    // The scalar kernel of a scalar stage or Cast, the stream kernel of a stream or elided stage, the search
    // of a find.
    union
    {
        ScalarKernel kernel = nullptr;
        StreamKernel stream;
        FindKernel find;
    };
    PlannedOperand operands[2];
    std::uint32_t output = 0; // the register written (a search's: the FindFirst's)
    // A load or store: the memory, of one `element`; the value a store or copy reads is operands[0]. A
    // switch: its first arm in the plan's arms. A scalar stage of more than two inputs: its third input's
    // place in the plan's folded operands (their count is `else_target`). A search: the Bool it seeks. A
    // stream stage whose step starts a chain: the chain's count of stages, this one included.
    std::uint32_t memory = 0;
    // A branch's targets (its condition is operands[0]); a jump's is `then_target`, a switch's default
    // target too (its scrutinee is operands[0], its arm count `else_target`). Each target, and each arm's,
    // is where the chain of Jumps starting there leads, which the run reaches without running them. A Call
    // (whose plan has no targets): its offset and length when each is a constant it accepts (one I32
    // element, not negative); -1 leaves the operand to the interpreter, with its errors. Every Call's plan
    // sets both. A stream stage whose step starts a chain: `then_target` is its place in the plan's settled
    // chains, or no_settled_chain.
    union
    {
        std::uint32_t then_target = 0;
        std::int32_t call_offset;
    };
    union
    {
        std::uint32_t else_target = 0;
        std::int32_t call_length;
    };
    data_type::PrimitiveType element = data_type::PrimitiveType::unit;
    // The element type the operands are read as: `element` but for a scalar stage that writes Bool (a
    // comparison or truth fold) or a Cast. A one-input scalar stage reads its operand as both operands.
    data_type::PrimitiveType operand_element = data_type::PrimitiveType::unit;
    std::uint16_t width = 0;
    bool nan_value_declines = false;
    // A Call of one stream output whose register's earlier value is a buffer no other view of the frame
    // reaches: the callee's Return may write the segment into that buffer instead of a pre-filled copy.
    bool call_in_place = false;
    PlannedAction action = PlannedAction::none;
};
static_assert(sizeof(StagePlan) == 64);

// A chain whose links all have constant operands, settled when the plan is made: its loop, its steps in
// the plan's chain steps (from `first_step`), and how its first stage reads the block. When the first
// stage's other operand is a constant too, it is the first step, and its operand `run_operand` is the run
// the loop starts from; otherwise (run_operand 2) the first stage's kernel writes the block and the steps
// of the links after it run over that.
struct SettledChain
{
    ChainKernel kernel = nullptr;
    std::uint32_t first_step = 0;
    std::uint16_t steps = 0;
    std::uint8_t run_operand = 2;
};

inline constexpr std::uint32_t no_settled_chain = UINT32_MAX;

// What the run reads first for each stage: its planned action, the stage it goes on to when the stage does
// not jump (the next one, or where the chain of Jumps that follows it leads), and the index of the stage's
// kind, which the interpreter dispatches on. Kept apart from the stage plans and the stages, so that a pass
// through a pipeline reads its steps from a few dense cache lines and never waits on a stage's record to
// choose its path.
// A step's record when the stage has none.
inline constexpr std::uint16_t no_record = 0xffff;

struct PlannedStep
{
    std::uint32_t next = 0;
    PlannedAction action = PlannedAction::none;
    std::uint8_t kind = 0;
    // The stage's interpreted record in the plan's records, or no_record.
    std::uint16_t record = no_record;
};
static_assert(sizeof(PlannedStep) == 8);

// A word of an interpreted record's places: register `w`, or pipeline input `w & ~input_word` when this bit
// is set.
inline constexpr std::uint32_t input_word = 0x80000000u;

// A Call, Process or Return stage as the interpreter runs it, gathered when the plan is made: its operands
// and output registers as words, its output types, processor, state slot, callee and direct outputs. Running
// one reads its record and a line of words, where the stage itself would have it read its record's lines and
// the vectors of operands, registers and types it owns, each a line of its own elsewhere in memory. Only a
// stage whose every operand is a register or a pipeline input has one, and one whose counts of outputs and
// output types agree.
struct InterpretedStage
{
    const Processor* processor = nullptr;        // a Process's
    const ops::PortType* output_types = nullptr; // the stage's own, one per output (a Call's, a Process's)
    std::uint32_t words = 0;                     // where its words start: the operands, then the outputs
    std::uint16_t operands = 0;
    std::uint16_t outputs = 0;
    std::uint32_t slot = 0;   // a stateful Process's state slot, a Call's call-state slot
    std::uint32_t callee = 0; // a Call's
    std::uint32_t direct = 0; // the stage's entry of the direct outputs
    bool stateful = false;
    // A Call's offset or length that is the segment length, which the interpreter reads without a check.
    bool offset_is_frame_count = false;
    bool length_is_frame_count = false;
};

class ExecutionPlan
{
public:
    // Compiling or control thread. The plan of `program`, which must not change while the plan is in use.
    explicit ExecutionPlan(const program::Program& program);

    // Audio thread. The stage plans of pipeline `index`, one per stage; empty when the plan was prepared for
    // another program or has nothing for the pipeline.
    std::span<const StagePlan> stages(const program::Program& program,
                                      program::PipelineIndex index) const noexcept
    {
        if (&program != program_ || index.value >= pipelines_.size())
            return {};
        return pipelines_[index.value];
    }

    // Audio thread. The steps of pipeline `index`, one per stage, as `stages` gives its plans.
    std::span<const PlannedStep> steps(const program::Program& program,
                                       program::PipelineIndex index) const noexcept
    {
        if (&program != program_ || index.value >= steps_.size())
            return {};
        return steps_[index.value];
    }

    // Audio thread. Per stage of pipeline `index`, the direct outputs find_direct_outputs gives; empty as
    // `stages` is.
    std::span<const std::uint32_t> direct_outputs(const program::Program& program,
                                                  program::PipelineIndex index) const noexcept
    {
        if (&program != program_ || index.value >= direct_.size())
            return {};
        return direct_[index.value];
    }

    // Audio thread. The arms of every planned Switch, each Switch's in order from its `memory`.
    std::span<const PlannedArm> switch_arms() const noexcept { return arms_; }

    // Audio thread. The inputs past the second of every planned scalar stage of more inputs, each stage's in
    // order from its `memory`.
    std::span<const PlannedOperand> folded_operands() const noexcept { return folded_; }

    // Audio thread. The settled chains, which their first stages' plans name, and their steps.
    std::span<const SettledChain> settled_chains() const noexcept { return chains_; }
    std::span<const ChainStep> chain_steps() const noexcept { return chain_steps_; }

    // Audio thread. The records of the interpreted stages that have one, which their steps name, and the
    // words the records' places are kept in.
    std::span<const InterpretedStage> records() const noexcept { return records_; }
    std::span<const std::uint32_t> words() const noexcept { return words_; }

    // How many stages of the program the plan settled (for tests and benchmarks).
    std::size_t planned_stages() const noexcept { return planned_; }

    // Any thread, off the audio thread's hot path (linear in the program's stages). Whether the plan was
    // prepared for `program` as it is now: the same program, with the pipelines, stage counts and stage kinds
    // the plan's steps name, and the output types and processors its records point at.
    bool prepared_for(const program::Program& program) const noexcept;

private:
    const program::Program* program_;
    std::vector<std::vector<StagePlan>> pipelines_;
    std::vector<std::vector<PlannedStep>> steps_;
    std::vector<std::vector<std::uint32_t>> direct_;
    std::vector<PlannedArm> arms_;
    std::vector<PlannedOperand> folded_;
    std::vector<SettledChain> chains_;
    std::vector<ChainStep> chain_steps_;
    std::vector<InterpretedStage> records_;
    std::vector<std::uint32_t> words_;
    std::size_t planned_ = 0;
};

// A plan attached to the program it runs with, which is what a run takes. Attaching refuses a plan prepared
// for another program, or for this one before it changed, so that a run never dispatches a stage by a kind
// the plan names and the stage lacks; a refused plan leaves every stage to the interpreter. The program must
// not change while the attachment is in use.
class AttachedPlan
{
public:
    AttachedPlan() = default;

    // Off the audio thread (see prepared_for). `plan` for `program`, or none when `plan` is null or was not
    // prepared for it.
    static AttachedPlan attach(const ExecutionPlan* plan, const program::Program& program) noexcept
    {
        AttachedPlan attached;
        if (plan != nullptr && plan->prepared_for(program))
            attached.plan_ = plan;
        return attached;
    }

    const ExecutionPlan* get() const noexcept { return plan_; }
    const ExecutionPlan* operator->() const noexcept { return plan_; }
    friend bool operator==(const AttachedPlan& attached, std::nullptr_t) noexcept
    {
        return attached.plan_ == nullptr;
    }

private:
    const ExecutionPlan* plan_ = nullptr;
};

} // namespace tarnel::run
