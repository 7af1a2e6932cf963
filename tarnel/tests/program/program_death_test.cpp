// Every stop of programs, pipelines and their builders, with its exact message.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/program/builder.h"
#include "tarnel/src/program/program.h"
#include "tarnel/tests/support/program_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace program_program_death_test
{

using namespace tarnel_test;
using tarnel::hir::ParamId;
using tarnel::hir::StateKey;
using tarnel::program::PipelineBuilder;
using tarnel::program::ProgramBuilder;

constexpr std::uint64_t all_ones = std::numeric_limits<std::uint64_t>::max();

// Declares no signature for whichever stage it is asked about, so a stage that owns a slot leads
// state_layout into its stop.
std::optional<int> no_signature(const Stage::Process&)
{
    return std::nullopt;
}

// The value 1 carries no meaning. A signature merely has to be present, so that an unclaimed slot
// is the one thing left for state_layout to object to.
std::optional<int> some_signature(const Stage::Process&)
{
    return 1;
}

// Index 0 holds a pipeline and index 1 a tombstone, so the table has length 2. A lookup at 1 thus
// meets the tombstone, and a lookup at 5 lies past the end.
Program two_slot_program()
{
    HandProgram hand;
    hand.add(HandPipeline().stage(ret()).build());
    hand.tombstone();
    return std::move(hand).build(64);
}

// One expected stop. The lambdas in the table capture nothing, which lets them convert to this
// plain function pointer; a case must therefore build what it needs inside its own body.
struct StopCase
{
    const char* name;
    void (*stop)();
    const char* message;
};

const StopCase stop_cases[] = {
    {"LookupOfTombstone", [] { (void)two_slot_program().pipeline(PipelineIndex{1}); },
     "Pipeline at index PipelineIndex(1) is a tombstone"},
    {"LookupPastTable", [] { (void)two_slot_program().pipeline(PipelineIndex{5}); },
     "index out of bounds: the len is 2 but the index is 5"},
    {"PlacePastTable", [] { ProgramBuilder(3).place(PipelineIndex{3}, HandPipeline().stage(ret()).build()); },
     "Pipeline index PipelineIndex(3) is out of bounds"},
    {"PlaceTwice",
     []
     {
         // The builder has one slot, and the first place fills it. The second call uses an index
         // in range, so what stops it is the slot being taken.
         ProgramBuilder builder(1);
         builder.place(PipelineIndex{0}, HandPipeline().stage(ret()).build());
         builder.place(PipelineIndex{0}, HandPipeline().stage(ret()).build());
     },
     "Pipeline at index PipelineIndex(0) is already defined"},
    {"ParameterTwice",
     []
     {
         // The two defaults differ, yet the id alone decides that the second insertion is a
         // duplicate.
         ProgramBuilder builder(0);
         builder.insert_parameter(ParamId(7), Scalar::f32(0.0f));
         builder.insert_parameter(ParamId(7), Scalar::f32(1.0f));
     },
     "Parameter at id 7 is already defined"},
    // A Call counts its arguments first, then offset and length: the parameter offset is operand 2.
    {"ParameterOperandWithoutParameters",
     []
     {
         // Pipeline 0 is a valid target for the Call below, which leaves the parameter operand as
         // the one bad reference.
         HandProgram hand;
         hand.add(HandPipeline().stage(ret()).build());
         // Operands are numbered in reading order: the two registers are 0 and 1, the parameter is
         // 2 and the segment length is 3.
         Stage::Call into_zero{
             parameter(0), segment_length(), {reg(0), reg(0)}, {}, {}, {}, PipelineIndex{0}, 0};
         // The copy fills register 0, which the Call reads, and pushes the Call to stage 1, as the
         // message reports.
         hand.add(
             HandPipeline().stage(copy(constant<float>({1.0f}), 0)).stage(into_zero).stage(ret()).build());
         (void)std::move(hand).build(64);
     },
     "pipeline operand references parameter index 0 out of range (program has 0 parameters) at pipeline 1, "
     "stage 1, operand 2"},
    {"RepeatedParameterPastTheList",
     []
     {
         // With one parameter, index 0 is the last valid one. Index 1 sits inside a repeat, so the
         // check has to look through the repeat to find it.
         HandProgram hand;
         hand.parameter(3, Scalar::i32(0));
         hand.add(
             HandPipeline().stage(ret({StageOperand::StreamRepeatOf{StageOperand::Parameter{1}}})).build());
         (void)std::move(hand).build(64);
     },
     "pipeline operand references parameter index 1 out of range (program has 1 parameters) at pipeline 0, "
     "stage 0, operand 0"},
    {"ProcessorSlotOfAllOnes",
     [] { PipelineBuilder().push(process(nullptr, {}, registers({0}), {}, all_ones)); },
     "processor state slot index overflow: must be less than usize::MAX"},
    {"CallSlotOfAllOnes", [] { PipelineBuilder().push(call(0, {}, {}, {}, all_ones)); },
     "call state slot index overflow: must be less than usize::MAX"},
    {"CallSlotUnclaimed",
     []
     {
         // Using slot 1 makes the table two slots long and leaves slot 0 without a Call. Push
         // accepts this, since a later Call could still claim slot 0; finish is where the gap
         // stops.
         PipelineBuilder builder;
         builder.push(call(0, {}, {}, {}, 1));
         (void)std::move(builder).finish({}, {});
     },
     "call state slot 0 is claimed by no Call stage"},
    {"CallSlotWithTwoTargets",
     []
     {
         // Sharing a call slot is allowed when the callee is the same. Here slot 0 would stand for
         // pipelines 0 and 1 at once, and one slot records one target.
         PipelineBuilder builder;
         builder.push(call(0, {}, {}, {}, 0));
         builder.push(call(1, {}, {}, {}, 0));
         (void)std::move(builder).finish({}, {std::optional<StateKey>(StateKey(4))});
     },
     "calls sharing call state slot 0 target different pipelines"},
    {"StreamConstantPastTable",
     []
     {
         // The table has a single row, so 0 is its only valid index and the operand's 2 lies past
         // it.
         PipelineBuilder builder;
         builder.set_stream_constants(
             {stream_constant_row(ElementVec::from_elements<float>({1.0f, 2.0f}), 4)});
         builder.push(ret({StageOperand::StreamConstant{2}}));
         (void)std::move(builder).finish({}, {});
     },
     "operand references constant 2 out of range (pipeline defines 1 constants)"},
    {"ProcessorSlotUnclaimed",
     []
     {
         // Two keys make two processor slots, but the one stage claims slot 0. Slot 1 has a key
         // and no stage that could supply its signature.
         PipelineBuilder builder;
         builder.push(process(nullptr, {}, registers({0}), {}, 0));
         Pipeline pipeline = std::move(builder).finish({StateKey(1), StateKey(2)}, {});
         (void)tarnel::program::state_layout(pipeline, some_signature);
     },
     "every processor state slot is claimed by a stage"},
    {"SlotOwnerWithoutSignature",
     []
     {
         // The slot is claimed here, unlike in the case before; what is missing is the signature
         // of the stage that claims it.
         PipelineBuilder builder;
         builder.push(process(nullptr, {}, registers({0}), {}, 0));
         (void)tarnel::program::state_layout(std::move(builder).finish({}, {}), no_signature);
     },
     "a processor owning a state slot declares a state signature"},
};

// Takes its cases from the table, so that each stop runs and is reported as a test of its own.
class ProgramDeathTest : public testing::TestWithParam<StopCase>
{
};

TEST_P(ProgramDeathTest, StopsWithExactMessage)
{
    // The death assertion runs the stop in a child process, so the test program itself survives
    // and goes on to the next case.
    EXPECT_DEATH(GetParam().stop(), vessik_testing::stop_pattern(GetParam().message));
}

// GoogleTest builds the test names from these strings, so a new case needs a unique name made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Stops, ProgramDeathTest, testing::ValuesIn(stop_cases),
                         [](const testing::TestParamInfo<StopCase>& info)
                         { return std::string(info.param.name); });

} // namespace program_program_death_test
