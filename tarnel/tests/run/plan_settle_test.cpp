// Which stages the execution plan settles: arithmetic, comparisons and truth of uniform scalars and streams,
// and memory, copy, cast, control and event stages of one element.

#include "tarnel/tests/run/plan_harness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarnel_test
{
namespace run_plan_settle_test
{

using namespace run_plan_harness;

// What a row expects of its stage. The checks turn it into an action with a matching kernel
// pointer, and into the number of planned stages.
enum class Planned
{
    // The stage is left to the interpreter, so the Copy before it is the only planned stage and
    // the count is 1.
    no,
    // The action is scalar and the kernel pointer is set. This holds even though nothing reads
    // register 1, as only the stream rows allow for an elided stage.
    scalar,
    // The stream pointer is set, and the action may be either stream or elide.
    stream,
};

// One stage with the outcome expected for it. The name is only used to trace a failure.
struct PlanRow
{
    std::string name;
    // It runs as stage 1, after a Copy into register 0 and before the Return, so it may read
    // reg(0) and should write from register 1 up.
    Stage stage;
    Planned planned;
};

// Each row is put into a small program of its own, which is planned but never run. The checks look
// only at what the plan recorded: the action, the kernel pointers and the count of planned stages.
// A row that changes from no to planned therefore also needs tests elsewhere that compare its
// values with the interpreter's.
TEST(ExecutionPlan, SettlesArithmeticComparisonsAndTruthOfUniformScalarsAndStreamsOnly)
{
    // Both pipeline inputs have this type, and register 0 is a copy of the first. The rows hold a
    // constant to its type but not a register: Add into F32 with an I32 constant is not planned,
    // while Sub into I32 that reads register 0 is expected to be scalar.
    const PortType f32 = uniform(PrimitiveType::f32);
    // The segment length counts as an I32 operand. Adding it to an I32 constant is planned, and
    // adding it to an F32 constant for an F32 output is not.
    const PortType i32 = uniform(PrimitiveType::i32);
    // Comparisons and truth stages settle only into one uniform Bool. NotEqual into an F32, Equal
    // into a Bool stream and Not into two channels are all left unplanned. Equal of two Bool
    // constants is too, although its output type fits.
    const PortType flag = uniform(PrimitiveType::bool_);
    // The number of operands matters as well as their types. With three or more, Add of I64, Max
    // of I32 and Any of Bool are planned, while Sub, None and an Add or All of F32 are not. One
    // constant of two channels is enough to rule a stage out. Arithmetic may write a stream, also
    // one of two channels, but an event output, a second output register or a state slot leaves
    // the stage to the interpreter, as does Pow in both its uniform and its stream form.
    const std::vector<PlanRow> rows = {
        {"Add of a register and a constant",
         process(kind_processor(11), {reg(0), constant<float>({2.0f})}, registers({1}), {f32}),
         Planned::scalar},
        {"Add of two inputs", process(kind_processor(11), {input(0), input(1)}, registers({1}), {f32}),
         Planned::scalar},
        {"Sub in I32",
         process(kind_processor(28), {reg(0), constant<std::int32_t>({3})}, registers({1}), {i32}),
         Planned::scalar},
        {"Div in F64",
         process(kind_processor(16), {constant<double>({1.0}), constant<double>({3.0})}, registers({1}),
                 {uniform(PrimitiveType::f64)}),
         Planned::scalar},
        {"Min with a width of one",
         process(kind_processor(37), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 1)}),
         Planned::scalar},
        {"Pow, a kind without a direct kernel",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}), {f32}), Planned::no},
        {"Add of three inputs",
         process(kind_processor(11), {reg(0), input(0), input(1)}, registers({1}), {f32}), Planned::no},
        {"a stream output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::stream},
        {"a stream of two channels in I64",
         process(kind_processor(28), {reg(0), constant<std::int64_t>({2})}, registers({1}),
                 {atom(PrimitiveType::i64, Timing::stream, 2)}),
         Planned::stream},
        {"a stream of Pow",
         process(kind_processor(24), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::stream)}),
         Planned::no},
        {"an event output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}),
                 {atom(PrimitiveType::f32, Timing::event)}),
         Planned::no},
        {"two channels",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::f32, 2)}),
         Planned::no},
        {"a Bool output",
         process(kind_processor(11), {reg(0), input(0)}, registers({1}), {uniform(PrimitiveType::bool_)}),
         Planned::no},
        {"a constant of two channels",
         process(kind_processor(11), {reg(0), constant<float>({1.0f, 2.0f})}, registers({1}), {f32}),
         Planned::no},
        {"a constant of another type",
         process(kind_processor(11), {reg(0), constant<std::int32_t>({1})}, registers({1}), {f32}),
         Planned::no},
        {"a segment length operand",
         process(kind_processor(11), {constant<std::int32_t>({1}), segment_length()}, registers({1}), {i32}),
         Planned::scalar},
        {"a segment length operand of another type",
         process(kind_processor(11), {constant<float>({1.0f}), segment_length()}, registers({1}), {f32}),
         Planned::no},
        {"two outputs", process(kind_processor(11), {reg(0), input(0)}, registers({1, 2}), {f32, f32}),
         Planned::no},
        {"a stateful stage", process(kind_processor(11), {reg(0), input(0)}, registers({1}), {f32}, 0),
         Planned::no},
        {"Equal of a copied register and an input",
         process(kind_processor(31), {reg(0), input(1)}, registers({1}), {flag}), Planned::scalar},
        {"LessThan of an input and an I32 constant",
         process(kind_processor(33), {input(0), constant<std::int32_t>({3})}, registers({1}), {flag}),
         Planned::no},
        {"GreaterOrEqual of two F64 constants",
         process(kind_processor(36), {constant<double>({1.0}), constant<double>({3.0})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"NotEqual into an F32", process(kind_processor(32), {reg(0), input(1)}, registers({1}), {f32}),
         Planned::no},
        {"Equal of three inputs",
         process(kind_processor(31), {reg(0), input(0), input(1)}, registers({1}), {flag}), Planned::no},
        {"Equal into a stream",
         process(kind_processor(31), {reg(0), input(1)}, registers({1}),
                 {atom(PrimitiveType::bool_, Timing::stream)}),
         Planned::no},
        {"Equal of Bool constants",
         process(kind_processor(31), {constant<bool>({true}), constant<bool>({false})}, registers({1}),
                 {flag}),
         Planned::no},
        {"All of an F32 input and a Bool constant",
         process(kind_processor(6), {input(0), constant<bool>({true})}, registers({1}), {flag}), Planned::no},
        {"Any of two Bool constants",
         process(kind_processor(8), {constant<bool>({true}), constant<bool>({false})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"None of two inputs", process(kind_processor(7), {input(0), input(1)}, registers({1}), {flag}),
         Planned::scalar},
        {"All of an I32 constant and a register",
         process(kind_processor(6), {constant<std::int32_t>({1}), reg(0)}, registers({1}), {flag}),
         Planned::no},
        {"Not of a register", process(kind_processor(9), {reg(0)}, registers({1}), {flag}), Planned::scalar},
        {"Not of a Bool constant",
         process(kind_processor(9), {constant<bool>({false})}, registers({1}), {flag}), Planned::scalar},
        {"Not of two channels",
         process(kind_processor(9), {reg(0)}, registers({1}), {uniform(PrimitiveType::bool_, 2)}),
         Planned::no},
        {"Not of an I64 constant",
         process(kind_processor(9), {constant<std::int64_t>({0})}, registers({1}), {flag}), Planned::no},
        {"Sub of one input", process(kind_processor(28), {input(0)}, registers({1}), {f32}), Planned::no},
        {"Max of four I32 operands",
         process(kind_processor(38),
                 {constant<std::int32_t>({1}), segment_length(), constant<std::int32_t>({2}),
                  constant<std::int32_t>({-3})},
                 registers({1}), {i32}),
         Planned::scalar},
        {"Add of three I64 constants",
         process(kind_processor(11),
                 {constant<std::int64_t>({1}), constant<std::int64_t>({2}), constant<std::int64_t>({3})},
                 registers({1}), {uniform(PrimitiveType::i64)}),
         Planned::scalar},
        {"Sub of three I32 constants",
         process(kind_processor(28),
                 {constant<std::int32_t>({1}), constant<std::int32_t>({2}), constant<std::int32_t>({3})},
                 registers({1}), {i32}),
         Planned::no},
        {"Max of three I32 with a constant of two channels",
         process(kind_processor(38),
                 {constant<std::int32_t>({1}), constant<std::int32_t>({2}), constant<std::int32_t>({3, 4})},
                 registers({1}), {i32}),
         Planned::no},
        {"Any of three Bool constants",
         process(kind_processor(8),
                 {constant<bool>({false}), constant<bool>({false}), constant<bool>({true})}, registers({1}),
                 {flag}),
         Planned::scalar},
        {"All of three F32 inputs",
         process(kind_processor(6), {input(0), input(1), input(0)}, registers({1}), {flag}), Planned::no},
        {"None of three Bool constants",
         process(kind_processor(7),
                 {constant<bool>({false}), constant<bool>({false}), constant<bool>({true})}, registers({1}),
                 {flag}),
         Planned::no},
        {"All of a Bool and two I32 constants",
         process(kind_processor(6),
                 {constant<bool>({true}), constant<std::int32_t>({1}), constant<std::int32_t>({1})},
                 registers({1}), {flag}),
         Planned::no},
    };
    // Program and plan are built anew for each row, so no row can depend on what the plan settled
    // for another.
    for (const PlanRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        // The Copy gives reg(0) a writer before the row's stage reads it. The pipeline declares no
        // outputs and the Return takes none, so the result in register 1 has no reader.
        pipeline.inputs({f32, f32}).stage(copy(input(0), 0)).stage(row.stage).stage(ret());
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        // The Copy of the input is planned too.
        EXPECT_EQ(plan.planned_stages(), row.planned != Planned::no ? 2u : 1u);
        // There is one entry for each stage, planned or not, so the row's stage is at index 1 and
        // the Return at index 2. The size is asserted before the entries are indexed.
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        ASSERT_EQ(stages.size(), 3u);
        // Comparing the two conditions for equality checks both directions: a scalar row must have
        // the action and its kernel, and any other row must not have the pair.
        EXPECT_EQ(stages[1].action == PlannedAction::scalar && stages[1].kernel != nullptr,
                  row.planned == Planned::scalar);
        // Nothing reads the stage's output, so a planned stream stage is elided, its kernel kept.
        EXPECT_EQ((stages[1].action == PlannedAction::stream || stages[1].action == PlannedAction::elide) &&
                      stages[1].stream != nullptr,
                  row.planned == Planned::stream);
        // The program has a single pipeline, so index 1 is out of range, and the plan answers with
        // an empty span instead of failing.
        EXPECT_TRUE(plan.stages(program, PipelineIndex{1}).empty());
        // The copy has the same contents but is another object, and that is enough for the plan to
        // give no stages. Code that copies a program has to build a new plan for the copy.
        const Program copied = program;
        EXPECT_TRUE(plan.stages(copied, PipelineIndex{0}).empty()) << "a plan serves only its own program";
    }
}

// One stage with the exact action expected for it, where none means that it is left to the
// interpreter. Unlike in the rows above, the kernel pointers are not looked at.
struct ActionRow
{
    std::string name;
    Stage stage;
    PlannedAction action;
};

// After a Copy of input 0 into register 0 (an F32), the stage of each row, then a Return; memory 0 holds one
// I32, memory 1 two F32s.
TEST(ExecutionPlan, SettlesMemoryCopyCastAndControlStagesOfOneElement)
{
    // Operands whose type is known in advance must fit. An F32 constant can't be stored into the
    // I32 memory, select a Branch or be an event code, and one F32 pattern rules out a whole
    // Switch. A register is let through: register 0 holds an F32, yet its Store into memory 0, its
    // Switch over I32 patterns and its Branch are all planned. A Copy takes a splat of width 3 but
    // not a constant of two elements. The targets of the control stages are all 2, the index of
    // the Return, so they stay within the pipeline.
    const std::vector<ActionRow> rows = {
        {"a Load of one element", load(0, 1), PlannedAction::load},
        {"a Load of two elements", load(1, 1), PlannedAction::none},
        {"a Store of an I32 constant", store(constant<std::int32_t>({4}), 0), PlannedAction::store},
        {"a Store of a register", store(reg(0), 0), PlannedAction::store},
        {"a Store of the segment length", store(segment_length(), 0), PlannedAction::store},
        {"a Store of a constant of another type", store(constant<float>({4.0f}), 0), PlannedAction::none},
        {"a Store into two elements", store(constant<float>({1.0f, 2.0f}), 1), PlannedAction::none},
        {"a Copy of a register", copy(reg(0), 1), PlannedAction::copy},
        {"a Copy of a one-element constant", copy(constant<double>({0.5}), 1), PlannedAction::copy},
        {"a Copy of a two-element constant", copy(constant<float>({1.0f, 2.0f}), 1), PlannedAction::none},
        {"a Copy of an input", copy(input(1), 1), PlannedAction::copy},
        {"a Copy of the segment length", copy(segment_length(), 1), PlannedAction::copy},
        {"a Copy of a splat", copy(StageOperand::SplatConstant{Scalar::i64(-2), 3}, 1), PlannedAction::copy},
        {"a Switch on a register over I32 patterns",
         Stage::Switch{reg(0), {{Scalar::i32(1), 2}, {Scalar::i32(-1), 2}}, 2}, PlannedAction::switch_},
        {"a Switch with an F32 pattern",
         Stage::Switch{reg(0), {{Scalar::i32(1), 2}, {Scalar::f32(1.0f), 2}}, 2}, PlannedAction::none},
        {"a Switch on an I64 constant", Stage::Switch{constant<std::int64_t>({1}), {{Scalar::i32(1), 2}}, 2},
         PlannedAction::none},
        {"a Branch on a register", branch(reg(0), 2, 2), PlannedAction::branch},
        {"a Branch on a Bool constant", branch(constant<bool>({true}), 2, 2), PlannedAction::branch},
        {"a Branch on an F32 constant", branch(constant<float>({1.0f}), 2, 2), PlannedAction::none},
        {"a Jump", jump(2), PlannedAction::jump},
        {"a Cast of an F32 register to I64",
         Stage::Cast{reg(0), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::i64, std::nullopt}},
         PlannedAction::cast},
        {"a Cast of an F32 register to Bool, which has no conversion",
         Stage::Cast{reg(0), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::bool_, std::nullopt}},
         PlannedAction::none},
        {"a Cast of a Bool constant to F64",
         Stage::Cast{constant<bool>({true}), RegisterIndex(1),
                     tarnel::hir::Atom{PrimitiveType::f64, std::nullopt}},
         PlannedAction::cast},
        {"a Cast of the segment length to F32",
         Stage::Cast{segment_length(), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}},
         PlannedAction::cast},
        {"an EmitEvent of an I32 constant code",
         Stage::EmitEvent{constant<std::int32_t>({3}), std::nullopt, {}}, PlannedAction::emit},
        {"an EmitEvent of a register payload", Stage::EmitEvent{constant<std::int32_t>({3}), reg(0), {}},
         PlannedAction::emit},
        {"an EmitEvent of an F32 code", Stage::EmitEvent{constant<float>({3.0f}), std::nullopt, {}},
         PlannedAction::none},
        {"an EmitEvent of a two-element payload",
         Stage::EmitEvent{constant<std::int32_t>({3}), constant<float>({1.0f, 2.0f}), {}},
         PlannedAction::none},
        {"an EmitEvent of a payload of unknown type",
         Stage::EmitEvent{constant<std::int32_t>({3}), input(1), {}}, PlannedAction::none},
        {"a Cast of an input of unknown type",
         Stage::Cast{input(1), RegisterIndex(1), tarnel::hir::Atom{PrimitiveType::f32, std::nullopt}},
         PlannedAction::none},
    };
    // Only input 0 has this type. Input 1 is an empty structure with no element type to plan by,
    // so the rows that Cast it or emit it as a payload expect none, while a Copy of it, which
    // converts nothing, is still planned.
    const PortType f32 = uniform(PrimitiveType::f32);
    for (const ActionRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        HandPipeline pipeline;
        // The rows rely on this order of memories. Index 0 holds one element, so its Load and
        // Store can be planned, and index 1 holds two, so the same stages on it can't.
        pipeline.inputs({f32, PortType::structured({})})
            .memories({ElementVec::from_elements<std::int32_t>({7}),
                       ElementVec::from_elements<float>({1.0f, 2.0f})})
            .stage(copy(input(0), 0))
            .stage(row.stage)
            .stage(ret());
        const Program program = one_pipeline(std::move(pipeline));
        const ExecutionPlan plan(program);
        std::span<const StagePlan> stages = plan.stages(program, PipelineIndex{0});
        // The entries are indexed right below, so a wrong size has to end the test here.
        ASSERT_EQ(stages.size(), 3u);
        EXPECT_EQ(stages[1].action, row.action);
        // Whatever the row's stage is, the Copy before it must stay planned. The count below
        // relies on that.
        EXPECT_EQ(stages[0].action, PlannedAction::copy);
        // The count is the Copy plus the row's stage if that was settled; the Return adds nothing.
        // A Load from memory 0 gives 2, and a Load from memory 1 gives 1.
        EXPECT_EQ(plan.planned_stages(), row.action != PlannedAction::none ? 2u : 1u);
    }
}

} // namespace run_plan_settle_test
} // namespace tarnel_test
