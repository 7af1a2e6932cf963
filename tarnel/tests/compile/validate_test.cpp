// Pipeline validation: reset targets and duplicate outputs (pass 1), registers read before written on some
// path (pass 2, a dataflow over joins and loops), and the refusal of call cycles across a program.

#include "base/testing/stop_pattern.h"
#include "tarnel/src/compile/validate.h"
#include "tarnel/tests/support/program_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace compile_validate_test
{

using namespace tarnel_test;
using tarnel::compile::validate;
using tarnel::compile::validate_call_graph;
using tarnel::compile::ValidationError;

// Uniform f32 is the type given to the outputs and inputs declared in these cases, so the expected
// errors turn on counts and register numbers, not on types.
const PortType f32_uniform = atom(PrimitiveType::f32, Timing::uniform);

// Branch cases copy this into r0 at stage 0, so the read of r0 by the branch is already covered
// and only the register under test can fail.
StageOperand yes()
{
    return constant<bool>({true});
}
// A constant source reads no register, so a copy of it can only add a write to the dataflow.
StageOperand one()
{
    return constant<float>({1.0f});
}

// Stands for success in the same string space as the error texts, so one string comparison covers
// both results and a mismatch prints readably.
const std::string passed = "passed";

// The error's debug form, or "passed".
std::string outcome(const base::Result<void, ValidationError>& result)
{
    return result.ok() ? passed : debug_text(result.error());
}

// Filled by position, so the member order matters to every entry in the table. The two counts are
// stated by hand rather than derived from the stages, which lets a case give a count that its
// stages don't fit.
struct Case
{
    const char* name;
    std::vector<Stage> stages;
    std::uint64_t call_slots;
    std::uint64_t registers;
    std::optional<ValidationError> error; // none: the pipeline passes
};

// Stage numbers in branches, jumps and expected errors are positions in the case's own list, from
// 0. Inserting or removing a stage means renumbering all three.
std::vector<Case> cases()
{
    using E = ValidationError;
    std::vector<Case> out;
    out.push_back({"EmptyStageList", {}, 0, 0, std::nullopt});
    out.push_back({"CopyThenReturn", {copy(one(), 0), ret({reg(0)})}, 0, 1, std::nullopt});
    // No stage runs before the return, so nothing can have written r0 even though the register
    // count of 1 makes it a valid index.
    out.push_back({"ReturnAlone", {ret({reg(0)})}, 0, 1, E{E::RegisterReadBeforeWrite{0, RegisterIndex(0)}}});
    // A stage's reads are checked before its own write counts: the copy from r0 to r0 fails at
    // stage 0.
    out.push_back({"StageCannotReadItsOwnWrite",
                   {copy(reg(0), 0), ret()},
                   0,
                   1,
                   E{E::RegisterReadBeforeWrite{0, RegisterIndex(0)}}});
    // A register wrapped in a stream repeat is still a read of that register, so r1 must be
    // reported just as a plain operand would be.
    out.push_back({"RepeatOfUnwrittenRegister",
                   {ret({stream_repeat_of_register(1)})},
                   0,
                   2,
                   E{E::RegisterReadBeforeWrite{0, RegisterIndex(1)}}});
    // 1 branches to A (2..3, writes r1) and B (4); both jump to C (5), which reads r1.
    out.push_back({"JoinWrittenOnThenSideOnly",
                   {copy(yes(), 0), branch(reg(0), 2, 4), copy(one(), 1), jump(5), jump(5), ret({reg(1)})},
                   0,
                   2,
                   E{E::RegisterReadBeforeWrite{5, RegisterIndex(1)}}});
    // The same graph with the branch targets swapped, so the path without the write is now the
    // then side: 0, 1, 4, 5. Together the two cases catch a merge that trusts only one of its
    // incoming edges.
    out.push_back({"JoinWrittenOnElseSideOnly",
                   {copy(yes(), 0), branch(reg(0), 4, 2), copy(one(), 1), jump(5), jump(5), ret({reg(1)})},
                   0,
                   2,
                   E{E::RegisterReadBeforeWrite{5, RegisterIndex(1)}}});
    // Stages 2 and 4 each write r1 on their own path, so it is written on every edge into 6 and
    // the read there passes.
    out.push_back({"JoinWrittenOnBothSides",
                   {copy(yes(), 0), branch(reg(0), 2, 4), copy(one(), 1), jump(6), copy(one(), 1), jump(6),
                    ret({reg(1)})},
                   0,
                   2,
                   std::nullopt});
    // Fall-through into a leader merges like a jump: 3 is jumped to from 1 and falls in from 2.
    out.push_back({"FallThroughIntoJoinWithoutWrite",
                   {copy(yes(), 0), branch(reg(0), 2, 3), copy(one(), 1), ret({reg(1)})},
                   0,
                   2,
                   E{E::RegisterReadBeforeWrite{3, RegisterIndex(1)}}});
    // Header 1 reads r2, the body 3 writes it and jumps back; the entry edge does not write it.
    out.push_back({"LoopHeaderReadsBodyWrite",
                   {copy(yes(), 0), copy(reg(2), 3), branch(reg(0), 3, 5), copy(one(), 2), jump(1), ret()},
                   0,
                   4,
                   E{E::RegisterReadBeforeWrite{1, RegisterIndex(2)}}});
    // Header 2 is entered from 1 and from the jump at 5, and r2 is written on both ways in. The
    // header itself writes r3 before the branch, so the exit at 6 may read it even if the body
    // never runs.
    out.push_back({"LoopEntryWritesTheHeaderRead",
                   {copy(yes(), 0), copy(one(), 2), copy(reg(2), 3), branch(reg(0), 4, 6), copy(one(), 2),
                    jump(2), ret({reg(3)})},
                   0,
                   4,
                   std::nullopt});
    {
        // The selector is the constant 1, which matches the arm to stage 3, where r0 is written.
        // The default edge to 5 still counts, because validation follows every target and does not
        // evaluate the selector.
        Stage::Switch choose{constant<std::int32_t>({1}), {{Scalar::i32(0), 1}, {Scalar::i32(1), 3}}, 5};
        out.push_back({"SwitchDefaultSkipsTheWrite",
                       {choose, copy(one(), 0), jump(6), copy(one(), 0), jump(6), jump(6), ret({reg(0)})},
                       0,
                       1,
                       E{E::RegisterReadBeforeWrite{6, RegisterIndex(0)}}});
    }
    // Arguments are checked before offset and length.
    {
        // Both r1, an argument, and r2, the offset, are unwritten. Only the first failure is
        // reported, so the expected r1 pins the order of the checks.
        Stage::Call late{reg(2), segment_length(), {reg(1)}, {}, {}, {}, PipelineIndex{0}, 0};
        out.push_back({"CallArgumentsCheckedFirst",
                       {late, ret()},
                       1,
                       3,
                       E{E::RegisterReadBeforeWrite{0, RegisterIndex(1)}}});
    }
    // Register 3 is listed twice and is within the count of 4, so the repetition alone is the
    // error.
    out.push_back(
        {"ProcessWithDuplicateOutputs",
         {process(nullptr, {one()}, registers({1, 3, 3}), {f32_uniform, f32_uniform, f32_uniform}), ret()},
         0,
         4,
         E{E::DuplicateOutputRegister{0, RegisterIndex(3)}}});
    // The leading copy moves the call to stage 1, which shows that the error carries the stage's
    // real position.
    out.push_back({"CallWithDuplicateOutputs",
                   {copy(one(), 0), call(0, {}, registers({2, 2}), {f32_uniform, f32_uniform}, 0), ret()},
                   1,
                   3,
                   E{E::DuplicateOutputRegister{1, RegisterIndex(2)}}});
    // Each output register takes the type beside it: a list longer than the other is refused.
    out.push_back({"CallWithMoreOutputsThanTypes",
                   {copy(one(), 0), call(0, {}, registers({1, 2}), {f32_uniform}, 0), ret()},
                   1,
                   3,
                   E{E::OutputTypeCountMismatch{1, 2, 1}}});
    out.push_back({"CallWithMoreTypesThanOutputs",
                   {call(0, {}, registers({1}), {f32_uniform, f32_uniform}, 0), ret()},
                   1,
                   3,
                   E{E::OutputTypeCountMismatch{0, 1, 2}}});
    out.push_back({"ProcessWithMoreTypesThanOutputs",
                   {process(nullptr, {one()}, registers({1}), {f32_uniform, f32_uniform}), ret()},
                   0,
                   2,
                   E{E::OutputTypeCountMismatch{0, 1, 2}}});
    // Only a repeat within one stage's output list is refused; a later stage may overwrite a
    // register.
    out.push_back(
        {"RegisterWrittenByTwoStages", {copy(one(), 0), copy(one(), 0), ret({reg(0)})}, 0, 1, std::nullopt});
    out.push_back(
        {"ResetWithoutCallSlots", {reset_state(0), ret()}, 0, 0, E{E::ResetStateInvalidTarget{0, 0}}});
    // Two slots make 0 and 1 valid, so this is the highest one accepted. The check uses the given
    // count: no stage in the list calls anything.
    out.push_back({"ResetOfExistingSlot", {reset_state(1), ret()}, 2, 0, std::nullopt});
    // Pass 1 runs over every stage before pass 2 looks at any read.
    out.push_back({"PassOneErrorsComeFirst",
                   {ret({reg(0)}), reset_state(3)},
                   1,
                   1,
                   E{E::ResetStateInvalidTarget{1, 3}}});
    return out;
}

TEST(Validate, ReportsTheFirstError)
{
    for (const Case& c : cases())
    {
        SCOPED_TRACE(c.name);
        auto result = validate(c.stages, c.call_slots, c.registers);
        // Comparing debug text also checks the stage and register inside the error, not just its
        // kind.
        EXPECT_EQ(outcome(result), c.error ? debug_text(*c.error) : passed);
    }
}

TEST(Validate, HandWrittenPipelineGetsItsRegistersAndSlotsFromTheBuilder)
{
    // Through the builder, the register count and slot table come from the stages themselves.
    auto built = HandPipeline()
                     .inputs({f32_uniform})
                     .stage(copy(input(0), 0))
                     .stage(call(1, {reg(0)}, registers({1}), {f32_uniform}, 0))
                     .stage(reset_state(0))
                     .stage(ret({reg(1)}))
                     .try_build();
    ASSERT_TRUE(built.ok()) << debug_text(built.error());
    EXPECT_EQ(built->register_count, 2u);

    // With no call stage the slot table is empty, so even slot 0 is out of range.
    auto bad = HandPipeline().stage(reset_state(0)).stage(ret()).try_build();
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(debug_text(bad.error()), "ResetStateInvalidTarget { stage: 0, slot: 0 }");
}

TEST(ValidateCallGraph, RefusesCycles)
{
    // Builds a pipeline that calls each listed index in order, giving every call its own slot from
    // 0, then returns. The optional result type lets it sit in one table with tombstones.
    auto caller = [](std::initializer_list<std::size_t> callees) -> std::optional<Pipeline>
    {
        HandPipeline pipeline;
        std::uint64_t slot = 0;
        for (std::size_t callee : callees)
            pipeline.stage(call(callee, {}, {}, {}, slot++));
        return pipeline.stage(ret()).build();
    };
    struct GraphCase
    {
        const char* name;
        // The position in this vector is the index that calls refer to.
        std::vector<std::optional<Pipeline>> pipelines;
        const char* error; // null: accepted
    };
    std::vector<GraphCase> graphs;
    graphs.push_back({"Chain", {caller({1}), caller({2}), caller({})}, nullptr});
    // Pipeline 2 is reached both through 1 and directly from 0. Meeting a finished pipeline again
    // is not a cycle.
    graphs.push_back({"Diamond", {caller({1, 2}), caller({2}), caller({})}, nullptr});
    graphs.push_back({"CallIntoTombstone", {caller({1}), std::nullopt}, nullptr});
    // Index 4 lies outside a table of one entry; the cycle check passes over such a target instead
    // of reporting it.
    graphs.push_back({"CallPastTheTable", {caller({4})}, nullptr});
    // Nothing calls pipeline 1 from 0, so the cycle is found only if the search also starts from
    // later pipelines.
    graphs.push_back({"SelfCall", {caller({}), caller({1})}, "CallCycle { pipeline: PipelineIndex(1) }"});
    graphs.push_back(
        {"ThreeCycle", {caller({1}), caller({2}), caller({0})}, "CallCycle { pipeline: PipelineIndex(0) }"});
    // The calls run 0, 1, 2 and back to 1. The error names 1, where the cycle closes, not the root
    // 0 that leads into it.
    graphs.push_back({"CycleBelowTheRoot",
                      {caller({1}), caller({2}), caller({1})},
                      "CallCycle { pipeline: PipelineIndex(1) }"});
    for (const GraphCase& g : graphs)
    {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(outcome(validate_call_graph(g.pipelines)), g.error ? g.error : passed);
    }
}

// A register index outside the count is a broken precondition, not a validation error: the process
// stops instead of returning a result.
TEST(ValidateDeathTest, RegisterPastTheCountStops)
{
    std::vector<Stage> stages = {copy(one(), 4), ret()};
    EXPECT_DEATH((void)validate(stages, 0, 1),
                 vessik_testing::stop_pattern("index out of bounds: the len is 1 but the index is 4"));
}

} // namespace compile_validate_test
