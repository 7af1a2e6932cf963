// The debug forms of the validation error tree, whole, from the function level down to one value lookup.

#include "tarnel/src/compile/validation_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace compile_validation_error_test
{

using namespace tarnel::compile;

// Wraps an instruction error in the two outer levels, block and then instruction index, so a table
// row spells out only the innermost part.
ValidationError in_block(std::uint32_t block, std::uint64_t index, InstructionError error)
{
    return {
        ValidationError::Block{BlockId(block), BlockError{BlockError::Instruction{index, std::move(error)}}}};
}

// Returns the operand-level wrapper. Rows whose error holds a bare value lookup take its
// value_lookup member instead, which leaves one level out of the printed text.
OperandLookupError undefined(std::uint32_t value)
{
    return {ValueLookupError{ValueLookupError::UndefinedValue{ValueId(value)}}};
}

OperandLookupError use_before_def(std::uint32_t value)
{
    return {ValueLookupError{ValueLookupError::UseBeforeDef{ValueId(value)}}};
}

// Texts are compared whole, so spacing, field names and nesting are all fixed by these rows.
TEST(ValidationErrorDebugText, PrintsEveryLevel)
{
    struct Case
    {
        ValidationError error;
        std::string text;
    };
    using I = InstructionError;
    // The rows go from errors with no block, through a terminator, which has a block but no
    // instruction index, to instruction errors with both. Wrappers print in two styles: Copy and
    // Terminator put the inner error in round brackets, while Splat names it as a source field in
    // braces. Long texts are split into adjacent literals that join into one line, so a space at a
    // split belongs to the expected text.
    const std::vector<Case> cases = {
        {{ValidationError::EntryBlockHasParams{}}, "EntryBlockHasParams"},
        {{ValidationError::RegisterReadBeforeWrite{4, RegisterIndex(1)}},
         "RegisterReadBeforeWrite { stage: 4, register: RegisterIndex(1) }"},
        {{ValidationError::DuplicateOutputRegister{2, RegisterIndex(3)}},
         "DuplicateOutputRegister { stage: 2, register: RegisterIndex(3) }"},
        {{ValidationError::ResetStateUnknownTarget{StateKey(9)}},
         "ResetStateUnknownTarget { state_key: StateKey(9) }"},
        {{ValidationError::ResetStateInvalidTarget{5, 0}}, "ResetStateInvalidTarget { stage: 5, slot: 0 }"},
        {{ValidationError::CallCycle{PipelineIndex{3}}}, "CallCycle { pipeline: PipelineIndex(3) }"},
        {{ValidationError::OutputTypeCountMismatch{1, 2, 3}},
         "OutputTypeCountMismatch { stage: 1, outputs: 2, output_types: 3 }"},
        {{ValidationError::Block{BlockId(0), BlockError{BlockError::Terminator{use_before_def(4)}}}},
         "Block { id: BlockId(0), source: Terminator(ValueLookup(UseBeforeDef { value: ValueId(4) })) }"},
        {in_block(2, 0, I{I::Splat{SplatError{SplatError::InputNotScalar{3}}}}),
         "Block { id: BlockId(2), source: Instruction { index: 0, source: Splat { source: InputNotScalar { "
         "lanes: 3 } "
         "} } }"},
        {in_block(1, 6, I{I::Splat{SplatError{undefined(8).value_lookup}}}),
         "Block { id: BlockId(1), source: Instruction { index: 6, source: Splat { source: "
         "ValueLookup(UndefinedValue "
         "{ value: ValueId(8) }) } } }"},
        {in_block(1, 2, I{I::ValueLookup{undefined(9).value_lookup}}),
         "Block { id: BlockId(1), source: Instruction { index: 2, source: ValueLookup(UndefinedValue { "
         "value: "
         "ValueId(9) }) } }"},
        {in_block(0, 1, I{I::Copy{use_before_def(1)}}),
         "Block { id: BlockId(0), source: Instruction { index: 1, source: Copy(ValueLookup(UseBeforeDef { "
         "value: "
         "ValueId(1) })) } }"},
        {in_block(3, 0, I{I::SharedStateKeyTargetMismatch{StateKey(5), FunctionId(1), FunctionId(2)}}),
         "Block { id: BlockId(3), source: Instruction { index: 0, source: SharedStateKeyTargetMismatch { "
         "state_key: "
         "StateKey(5), owner_target: FunctionId(1), current_target: FunctionId(2) } } }"},
    };
    for (const Case& c : cases)
    {
        // The expected text doubles as the label, since these rows have no name of their own.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(debug_text(c.error), c.text);
    }
}

// These kinds differ only in the printed name, so one shared source is enough and the expected
// text is put together from the name.
TEST(ValidationErrorDebugText, NamesEachOperandKindWithASource)
{
    using I = InstructionError;
    struct Case
    {
        I error;
        // Serves as both the trace label and the start of the expected text, so it must match the
        // printed kind exactly.
        const char* name;
    };
    const OperandLookupError source = use_before_def(7);
    // Each row pairs a kind with its own name, so a printer that mixes up two kinds fails on the
    // row concerned.
    const Case cases[] = {
        {{I::ToStream{source}}, "ToStream"},     {{I::ReduceFirst{source}}, "ReduceFirst"},
        {{I::ReduceLast{source}}, "ReduceLast"}, {{I::ReduceAt{source}}, "ReduceAt"},
        {{I::FindFirst{source}}, "FindFirst"},   {{I::Cast{source}}, "Cast"},
        {{I::EmitEvent{source}}, "EmitEvent"},   {{I::Store{source}}, "Store"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For Cast the whole text is "Cast { source: ValueLookup(UseBeforeDef { value: ValueId(7)
        // }) }". The explicit std::string is needed because two character pointers can't be added.
        EXPECT_EQ(debug_text(c.error),
                  std::string(c.name) + " { source: ValueLookup(UseBeforeDef { value: ValueId(7) }) }");
    }
}

} // namespace compile_validation_error_test
