// Tests of the instruction compiler: which instructions make stages, where constants and views go, the
// operand kinds, operator and call stages with their slots, and the instruction errors.

#include "tarnel/tests/compile/function_support.h"

#include <gtest/gtest.h>

namespace tarnel_test::codegen
{
namespace compile_instruction_test
{

using program::PipelineBuilder;

// A function whose values the test declares, compiled one instruction at a time.
class InstructionCompiler : public ::testing::Test
{
protected:
    // The block is never defined: instructions are handed to the compiler one by one, so no body
    // or terminator is needed.
    InstructionCompiler() : builder({f32_uniform}) { builder.blocks(1); }

    ValueId value(PortType ty) { return builder.value(std::move(ty)); }
    // Inputs have to be declared before start() or the first run(), since start() maps those it
    // finds and nothing maps later ones. Plain values can be added at any time and have no operand
    // until an instruction defines them.
    ValueId input(PortType ty) { return builder.input(std::move(ty)); }

    // Starts compiling: inputs are mapped to pipeline inputs, as the function compiler does first.
    compile::FunctionCompiler& start()
    {
        // The context is taken from the tables here, so tests fill in parameters and pipelines
        // first. The compiler is then built on the context and the builder's function.
        context.emplace(tables.context());
        compiler.emplace(*context, builder.function());
        // Only inputs that aren't unit are counted: for inputs x, unit, y this gives x in0 and y
        // in1, and the unit one stays unmapped.
        std::uint64_t next = 0;
        for (ValueId in : builder.function().inputs)
            if (!compile::is_unit_type(builder.function().value(in).ty))
                compiler->value_to_operand.insert_or_assign(in, StageOperand::PipelineInput{next++});
        return *compiler;
    }

    // The stage text of the instruction's stage, "" when it made none, or its error's debug form.
    std::string run(const mir::Instruction& instruction)
    {
        if (!compiler)
            start();
        // Stages, registers and slots add up over the calls within one test, so the numbers
        // expected depend on what ran before.
        auto produced = compile::compile_instruction(*compiler, stages, instruction);
        if (!produced)
            return "error " + compile::debug_text(produced.error());
        // Success without a stage index is not an error: the instruction was either folded into
        // the operand of its destination or dropped.
        if (!*produced)
            return "";
        return stage_text(stages.stage(**produced));
    }

    std::string operand_of(ValueId id)
    {
        auto found = compiler->value_to_operand.find(id);
        return found == compiler->value_to_operand.end() ? "none" : operand_text(found->second);
    }

    // Members are destroyed in reverse order, so the compiler goes before the context, the builder
    // and the tables that it was built on.
    ContextTables tables;
    MirBuilder builder;
    std::optional<compile::CompileContext> context;
    std::optional<compile::FunctionCompiler> compiler;
    PipelineBuilder stages;
};

// A stream constant with equal lanes needs just one scalar and a lane count, so it becomes a
// splat. When the lanes differ, the values are written out for the whole frame as a row, which
// equal constants share.
TEST_F(InstructionCompiler, ToStreamOfAConstantIsASplatOrASharedRow)
{
    ValueId same = value(atom(PrimitiveType::f32, Timing::stream, 2));
    ValueId differs = value(atom(PrimitiveType::f32, Timing::stream, 2));
    ValueId again = value(atom(PrimitiveType::f32, Timing::stream, 2));
    EXPECT_EQ(run(mir::ToStream{constant({1.0f, 1.0f}), same}), "");
    EXPECT_EQ(run(mir::ToStream{constant({1.0f, 2.0f}), differs}), "");
    EXPECT_EQ(run(mir::ToStream{constant({1.0f, 2.0f}), again}), "");
    EXPECT_EQ(operand_of(same), "splat(F32(1.0) x2)");
    EXPECT_EQ(operand_of(differs), "row0");
    EXPECT_EQ(operand_of(again), "row0");
    // The two conversions of {1.0, 2.0} leave one entry, stored frame by frame: 4 frames of 2
    // channels make 8 values.
    ASSERT_EQ(compiler->stream_constants.size(), 1u);
    const program::StreamConstantEntry& row = compiler->stream_constants[0];
    EXPECT_EQ(row.frame_count, 4u);
    EXPECT_EQ(row.channel_count, 2u);
    EXPECT_EQ(values_text(row.repeated), "f32[1.0, 2.0, 1.0, 2.0, 1.0, 2.0, 1.0, 2.0]");
    EXPECT_EQ(stages.stage_count(), 0u);
}

// A one-lane uniform can be read as a stream by repeating it, so the destination is mapped to a
// view of the source and nothing has to run. Once the destination has two lanes, a stage writes a
// register of its own.
TEST_F(InstructionCompiler, ToStreamOfAOneLaneSourceIsAViewWithoutAStage)
{
    tables.add_parameter(4, Scalar::f32(0));
    ValueId one_lane_input = input(f32_uniform);
    ValueId one_lane = value(f32_uniform);
    ValueId two_lanes = value(atom(PrimitiveType::f32, Timing::uniform, 2));
    struct Case
    {
        const char* name;
        Operand source;
        ops::Width width;
        std::string stage;
        std::string operand;
    };
    const Case cases[] = {
        {"Register", val(one_lane), std::nullopt, "", "repeat(r0)"},
        {"PipelineInput", val(one_lane_input), std::nullopt, "", "repeat(in0)"},
        {"SegmentLength", mir::SegmentLength{}, std::nullopt, "", "repeat(len)"},
        {"Parameter", mir::Param{ParamId(4)}, std::nullopt, "", "repeat(param0)"},
        {"TwoLaneRegister", val(two_lanes), 2, "to_stream r2 = r1", "r2"},
        {"OneLaneSourceToTwoLanes", val(one_lane), 2, "to_stream r3 = r0", "r3"},
    };
    start();
    // These take r0 and r1, as if earlier stages had defined them. Views use no register, so the
    // first case with a stage writes r2 and the next r3; swapping those two cases would change the
    // numbers.
    compiler->fresh_register(one_lane);
    compiler->fresh_register(two_lanes);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueId dest = builder.value(atom(PrimitiveType::f32, Timing::stream, c.width));
        EXPECT_EQ(run(mir::ToStream{c.source, dest}), c.stage);
        EXPECT_EQ(operand_of(dest), c.operand);
    }
}

// The constant is spread to four 3s while compiling and takes no register, which is why the splat
// of the input gets r0.
TEST_F(InstructionCompiler, SplatOfAOneElementConstantIsABroadcastConstant)
{
    ValueId source = input(i32_uniform);
    ValueId broadcast = value(atom(PrimitiveType::i32, Timing::uniform, 4));
    ValueId from_input = value(atom(PrimitiveType::i32, Timing::uniform, 4));
    ValueId refused = value(atom(PrimitiveType::i32, Timing::uniform, 4));
    EXPECT_EQ(run(mir::Splat{i32(3), broadcast, 4}), "");
    EXPECT_EQ(operand_of(broadcast), "i32[3, 3, 3, 3]");
    EXPECT_EQ(run(mir::Splat{val(source), from_input, 4}), "splat r0 = in0 x4");
    // A splat accepts one lane. The two-lane constant is refused with its lane count, and the
    // destination stays unmapped, as after any instruction not yet compiled.
    EXPECT_EQ(run(mir::Splat{constant<std::int32_t>({3, 4}), refused, 4}),
              "error Splat { source: InputNotScalar { lanes: 2 } }");
    EXPECT_EQ(operand_of(refused), "none");
}

// An instruction that would only define a unit value leaves nothing behind and is dropped, as is a
// store of unit. An event counts for happening at all, so its emit stays and loses just the
// payload. The cast stays too and even takes a register.
TEST_F(InstructionCompiler, UnitDestinationsMakeNoStageButCastAndEmitAlwaysDo)
{
    mir::MirMemoryId memory = builder.function().new_memory(ElementVec::from_elements<float>({0}));
    ValueId x = input(f32_uniform);
    ValueId stream = input(f32_stream);
    ValueId nothing = input(unit);
    ValueId unit_dest = value(unit);
    ValueId cast_dest = value(unit);
    struct Case
    {
        const char* name;
        mir::Instruction instruction;
        std::string stage;
    };
    const Case cases[] = {
        {"CopyIntoUnit", mir::Copy{val(x), unit_dest}, ""},
        {"ToStreamIntoUnit", mir::ToStream{val(x), unit_dest}, ""},
        {"ReduceFirstIntoUnit", mir::ReduceFirst{val(stream), val(x), unit_dest}, ""},
        {"ReduceLastIntoUnit", mir::ReduceLast{val(stream), val(x), unit_dest}, ""},
        {"ReduceAtIntoUnit", mir::ReduceAt{val(stream), i32(0), val(x), unit_dest}, ""},
        {"FindFirstIntoUnit", mir::FindFirst{val(stream), val(x), unit_dest}, ""},
        {"LoadIntoUnit", mir::Load{memory, unit_dest}, ""},
        {"StoreOfUnit", mir::Store{val(nothing), memory}, ""},
        {"CastIntoUnit", mir::Cast{val(x), hir::Atom{PrimitiveType::unit, std::nullopt}, cast_dest},
         "cast r0 = in0 as ()"},
        {"EmitWithUnitPayload", mir::EmitEvent{i32(2), val(nothing), {}}, "emit i32[2]"},
        {"EmitWithPayload", mir::EmitEvent{i32(2), val(x), {}}, "emit i32[2] with in0"},
    };
    start();
    // No function-level compile runs here, so memory 0 is given slot 0 by hand.
    compiler->memory_slots[0] = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.instruction), c.stage);
    }
}

// Order matters most for ReduceAt: the index in2 and the fallback in1 are both uniforms, so mixing
// them up would still make a stage, and only its text would show it.
TEST_F(InstructionCompiler, ReductionsReadTheirOperandsInFieldOrder)
{
    ValueId stream = input(f32_stream);
    ValueId fallback = input(f32_uniform);
    ValueId index = input(i32_uniform);
    struct Case
    {
        const char* name;
        mir::Instruction instruction;
        std::string stage;
    };
    std::vector<ValueId> dests{value(f32_uniform), value(f32_uniform), value(f32_uniform), value(i32_uniform),
                               value(f32_uniform)};
    const Case cases[] = {
        {"ReduceFirst", mir::ReduceFirst{val(stream), val(fallback), dests[0]},
         "reduce_first r0 = in0 or in1"},
        {"ReduceLast", mir::ReduceLast{val(stream), f32(0), dests[1]}, "reduce_last r1 = in0 or f32[0.0]"},
        {"ReduceAt", mir::ReduceAt{val(stream), val(index), val(fallback), dests[2]},
         "reduce_at r2 = in0 at in2 or in1"},
        {"FindFirst", mir::FindFirst{val(stream), f32(1), dests[3]}, "find_first r3 = in0 == f32[1.0]"},
        {"Copy", mir::Copy{mir::SegmentLength{}, dests[4]}, "copy r4 = len"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.instruction), c.stage);
    }
}

TEST_F(InstructionCompiler, OperandsOfEveryKind)
{
    // Ids 3 and 9 become positions 0 and 1, so ParamId(9) is read as param1.
    tables.add_parameter(3, Scalar::f32(0));
    tables.add_parameter(9, Scalar::i32(0));
    ValueId defined = input(f32_uniform);
    ValueId later = value(f32_uniform);
    PortType event = atom(PrimitiveType::f32, Timing::event);
    struct Case
    {
        const char* name;
        Operand operand;
        std::string text;
    };
    // The sample rate is known while compiling and turns into a constant, a splat for stream
    // timing. The last two cases fail for different reasons: value 1 is declared but has no
    // operand yet, while value 40 was never declared.
    const Case cases[] = {
        {"UniformConstant", constant({1.0f, 2.0f}), "f32[1.0, 2.0]"},
        {"StreamConstantOfOneValue", f32(5, Timing::stream), "splat(F32(5.0) x1)"},
        {"Value", val(defined), "in0"},
        {"SegmentLength", mir::SegmentLength{}, "len"},
        {"UniformSampleRate", mir::SampleRate{Timing::uniform}, "f32[48000.0]"},
        {"StreamSampleRate", mir::SampleRate{Timing::stream}, "splat(F32(48000.0) x1)"},
        {"Parameter", mir::Param{ParamId(9)}, "param1"},
        {"EmptyEvent", mir::EmptyEvent{event}, "empty"},
        {"UseBeforeDef", val(later), "UseBeforeDef { value: ValueId(1) }"},
        {"UndefinedValue", val(ValueId(40)), "UndefinedValue { value: ValueId(40) }"},
    };
    start();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto compiled = compile::compile_operand(*compiler, c.operand);
        EXPECT_EQ(compiled ? operand_text(*compiled) : compile::debug_text(compiled.error()), c.text);
    }
}

TEST_F(InstructionCompiler, UnitParametersConstantsAndValuesAreElided)
{
    tables.add_parameter(1, Scalar::unit());
    tables.add_parameter(2, Scalar::f32(1));
    ValueId nothing = value(unit);
    ValueId event_of_unit = value(atom(PrimitiveType::unit, Timing::event));
    start();
    const MirFunction& function = builder.function();
    EXPECT_TRUE(compile::is_elided(function, *context, mir::Param{ParamId(1)}));
    EXPECT_FALSE(compile::is_elided(function, *context, mir::Param{ParamId(2)}));
    EXPECT_TRUE(compile::is_elided(function, *context, mir::Const{ElementVec::unit(2), Timing::uniform}));
    EXPECT_TRUE(compile::is_elided(function, *context, val(nothing)));
    // An event of unit is kept: that it occurs is information even without a payload.
    EXPECT_FALSE(compile::is_elided(function, *context, val(event_of_unit)));
    // An undeclared value is not elided, so it goes on to the operand lookup and is reported there
    // instead of vanishing.
    EXPECT_FALSE(compile::is_elided(function, *context, val(ValueId(99))));
    EXPECT_FALSE(compile::is_elided(function, *context, mir::SampleRate{Timing::uniform}));
}

// When its only result is unit, an operator earns a stage just for what running it changes.
// DbToAmp has no state and is dropped; Filter has a slot to update, so it stays with an empty
// output list.
TEST_F(InstructionCompiler, ApplyWithoutUsedResultsRunsOnlyForItsEffects)
{
    ValueId x = input(f32_stream);
    ValueId unused = value(unit);
    start();
    EXPECT_EQ(run(apply(ops::Operator(ops::DbToAmp{}), {val(x)}, {unused})), "");
    EXPECT_EQ(run(apply(ops::Operator(ops::Filter{false}), {val(x)}, {unused}, StateKey(21))),
              "process Filter(in0) -> () state 0");
    EXPECT_EQ(compiler->processor_slot_keys, std::vector<StateKey>{StateKey(21)});
    // Unlike a call, an apply does not skip a unit operand but looks it up. The lookup fails
    // because neither apply above gave the unused result an operand.
    EXPECT_EQ(run(apply(element_wise<ops::Add>(atom(PrimitiveType::f32, Timing::stream)),
                        {val(x), val(unused)}, {value(f32_stream)})),
              "error ValueLookup(UseBeforeDef { value: ValueId(1) })");
}

TEST_F(InstructionCompiler, CallsWithoutASegmentRunOverTheWholeFrame)
{
    tables.pipelines.emplace(FunctionId(1), program::PipelineIndex{3});
    tables.pipelines.emplace(FunctionId(2), program::PipelineIndex{5});
    ValueId x = input(f32_uniform);
    ValueId nothing = input(unit);
    ValueId first = value(f32_uniform);
    ValueId unit_result = value(unit);
    ValueId second = value(f32_uniform);
    // The unit argument and the unit result are both left out, so the call reads in0 alone and
    // writes r0. It also makes function 1 the owner of key 5.
    EXPECT_EQ(run(call(FunctionId(1), {val(nothing), val(x)}, {unit_result, first}, StateKey(5))),
              "call p3 slot 0 [i32[0], len](in0) -> (r0)");
    // A slot holds the state of one callee, so key 5 can't serve function 2 as well. The error
    // names both by function id, not by pipeline index.
    EXPECT_EQ(run(call(FunctionId(2), {val(first)}, {second}, StateKey(5))),
              "error SharedStateKeyTargetMismatch { state_key: StateKey(5), owner_target: FunctionId(1), "
              "current_target: FunctionId(2) }");
    EXPECT_EQ(run(call(FunctionId(2), {val(ValueId(77))}, {second})),
              "error ValueLookup(UndefinedValue { value: ValueId(77) })");
    EXPECT_EQ(stages.stage_count(), 1u);
}

// The wrapping tells which kind of instruction failed. Copy holds the lookup error directly, the
// others in a source field, even when the failing operand is an index, a fallback or a payload.
TEST_F(InstructionCompiler, OperandErrorsNameTheirInstructionKind)
{
    ValueId later = value(f32_uniform);
    ValueId dest = value(f32_uniform);
    ValueId stream_dest = value(f32_stream);
    mir::MirMemoryId memory = builder.function().new_memory(ElementVec::from_elements<float>({0}));
    std::string lookup = "ValueLookup(UseBeforeDef { value: ValueId(0) })";
    struct Case
    {
        const char* name;
        mir::Instruction instruction;
        std::string error;
    };
    // Where an instruction has further operands they are constants, so the error can only come
    // from later. ReduceFirst fails by its fallback, ReduceLast by its stream and ReduceAt by its
    // index.
    const Case cases[] = {
        {"Copy", mir::Copy{val(later), dest}, "Copy(" + lookup + ")"},
        {"ToStream", mir::ToStream{val(later), stream_dest}, "ToStream { source: " + lookup + " }"},
        {"Splat", mir::Splat{val(later), dest, 2}, "Splat { source: " + lookup + " }"},
        {"ReduceFirst", mir::ReduceFirst{f32(0, Timing::stream), val(later), dest},
         "ReduceFirst { source: " + lookup + " }"},
        {"ReduceLast", mir::ReduceLast{val(later), f32(0), dest}, "ReduceLast { source: " + lookup + " }"},
        {"ReduceAt", mir::ReduceAt{f32(0, Timing::stream), val(later), f32(0), dest},
         "ReduceAt { source: " + lookup + " }"},
        {"FindFirst", mir::FindFirst{f32(0, Timing::stream), val(later), dest},
         "FindFirst { source: " + lookup + " }"},
        {"Cast", mir::Cast{val(later), hir::Atom{PrimitiveType::f64, std::nullopt}, dest},
         "Cast { source: " + lookup + " }"},
        {"EmitEventFrame", mir::EmitEvent{val(later), std::nullopt, {}},
         "EmitEvent { source: " + lookup + " }"},
        {"EmitEventPayload", mir::EmitEvent{i32(0), val(later), {}}, "EmitEvent { source: " + lookup + " }"},
        {"Store", mir::Store{val(later), memory}, "Store { source: " + lookup + " }"},
    };
    start();
    compiler->memory_slots[0] = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.instruction), "error " + c.error);
    }
    // A failed operand stops an instruction before its stage is added, so stage indexes don't
    // shift.
    EXPECT_EQ(stages.stage_count(), 0u);
}

} // namespace compile_instruction_test
} // namespace tarnel_test::codegen
