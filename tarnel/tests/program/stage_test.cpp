// What each stage kind reads, writes and names as a target: the counts behind a pipeline's scratch sizes,
// the order in which operands are checked, and the leaders of the register dataflow.

#include "tarnel/src/program/stage.h"
#include "tarnel/tests/support/program_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace program_stage_test
{

using namespace tarnel_test;

const PortType f32_uniform = atom(PrimitiveType::f32, Timing::uniform);

TEST(Stage, CountsOperandsAndWritesPerKind)
{
    struct Case
    {
        Stage stage;
        const char* name;
        std::size_t operands;
        std::size_t written;
    };
    // The same register stands in for the operands of the whole table, so the counts are of
    // operands read and not of distinct registers: the Process with {a, a, a} reads 3.
    const StageOperand a = reg(0);
    const Case cases[] = {
        {copy(a, 1), "Copy", 1, 1},
        {process(nullptr, {a, a, a}, registers({1, 2}), {f32_uniform, f32_uniform}), "Process", 3, 2},
        {call(0, {a, a}, registers({1, 2, 3}), {f32_uniform, f32_uniform, f32_uniform}, 0), "Call", 4, 3},
        {jump(0), "Jump", 0, 0},
        {branch(a, 1, 2), "Branch", 1, 0},
        {Stage::Switch{a, {{Scalar::i32(0), 1}}, 2}, "Switch", 1, 0},
        {ret({a, a}), "Return", 2, 0},
        {Stage::ToStream{a, RegisterIndex(1)}, "ToStream", 1, 1},
        {Stage::ReduceFirst{a, a, RegisterIndex(1)}, "ReduceFirst", 2, 1},
        {Stage::ReduceLast{a, a, RegisterIndex(1)}, "ReduceLast", 2, 1},
        {Stage::ReduceAt{a, a, a, RegisterIndex(1)}, "ReduceAt", 3, 1},
        {Stage::FindFirst{a, a, RegisterIndex(1)}, "FindFirst", 2, 1},
        {Stage::Cast{a, RegisterIndex(1), {PrimitiveType::f32, std::nullopt}}, "Cast", 1, 1},
        {Stage::EmitEvent{a, std::nullopt, {}}, "EmitEvent", 1, 0},
        {Stage::EmitEvent{a, a, {}}, "EmitEvent", 2, 0},
        {load(0, 1), "Load", 0, 1},
        {store(a, 0), "Store", 1, 0},
        {reset_state(0), "ResetState", 0, 0},
        {Stage::Splat{a, RegisterIndex(1), 4}, "Splat", 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.stage.kind_name(), c.name);
        EXPECT_EQ(c.stage.read_operands().size(), c.operands);
        EXPECT_EQ(c.stage.written_registers().size(), c.written);
    }
}

TEST(Stage, ListsOperandsInCheckingOrder)
{
    // The initializer puts offset 10 and length 11 before the arguments, but they are read last.
    // Distinct register numbers make the order visible, and error messages number operands by this
    // order.
    Stage::Call call_stage{reg(10), reg(11), {reg(1), reg(2)}, {}, {}, {}, PipelineIndex{0}, 0};
    Stage::ReduceAt reduce{reg(3), reg(4), reg(5), RegisterIndex(6)};
    struct Case
    {
        const char* name;
        Stage stage;
        std::vector<std::uint64_t> registers;
    };
    const Case cases[] = {
        {"CallArgumentsThenOffsetThenLength", call_stage, {1, 2, 10, 11}},
        {"ReduceAtSourceIndexFallback", reduce, {3, 4, 5}},
        {"EmitEventFrameThenPayload", Stage::EmitEvent{reg(7), reg(8), {}}, {7, 8}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> read;
        // The list holds pointers into the stage, so the stage must outlive it. Each operand in
        // this table is a plain register, which makes dereferencing the optional result valid.
        for (const StageOperand* operand : c.stage.read_operands())
            read.push_back(operand->read_register()->value);
        EXPECT_EQ(read, c.registers);
    }
}

TEST(Stage, NamesTargetsThenBeforeElseAndArmsBeforeDefault)
{
    EXPECT_EQ(jump(4).targets(), (std::vector<std::uint64_t>{4}));
    // 7 comes before 3, so the targets keep their roles and are not sorted by index.
    EXPECT_EQ(branch(reg(0), 7, 3).targets(), (std::vector<std::uint64_t>{7, 3}));
    // Arms are listed in the order written, 5 then 2, and the default 9 comes last. Code that
    // reads the list by position relies on this.
    Stage choose = Stage::Switch{reg(0), {{Scalar::i32(0), 5}, {Scalar::i32(1), 2}}, 9};
    EXPECT_EQ(choose.targets(), (std::vector<std::uint64_t>{5, 2, 9}));
    EXPECT_TRUE(ret().targets().empty());
}

TEST(StageOperand, FindsRegistersAndParametersThroughRepeats)
{
    EXPECT_EQ(reg(3).read_register(), RegisterIndex(3));
    EXPECT_EQ(stream_repeat_of_register(4).read_register(), RegisterIndex(4));
    EXPECT_EQ(parameter(2).read_parameter(), 2u);
    // The repeat is looked through, so the parameter inside is reported as if it were used
    // directly. The range check on parameters depends on this.
    EXPECT_EQ(StageOperand(StageOperand::StreamRepeatOf{StageOperand::Parameter{5}}).read_parameter(), 5u);
    // Operands that name neither a register nor a parameter. The last two are repeats as well, to
    // show that a repeat reports what it wraps and is not itself taken for a register.
    const StageOperand others[] = {
        constant<float>({1.0f}),
        StageOperand::StreamConstant{0},
        StageOperand::SplatConstant{Scalar::f32(1.0f), 2},
        StageOperand::EmptyEvent{atom(PrimitiveType::f32, Timing::event)},
        input(0),
        segment_length(),
        StageOperand::StreamRepeatOf{StageOperand::SegmentLength{}},
        StageOperand::StreamRepeatOf{StageOperand::PipelineInput{1}},
    };
    for (const StageOperand& operand : others)
    {
        // These operands have no names, so the trace shows which alternative of the operand's
        // variant failed.
        SCOPED_TRACE(operand.kind.index());
        EXPECT_FALSE(operand.read_register().has_value());
        EXPECT_FALSE(operand.read_parameter().has_value());
    }
}

} // namespace program_stage_test
