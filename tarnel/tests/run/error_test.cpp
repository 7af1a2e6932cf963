/*
 * Pins the wording of run errors and of I/O view errors. A run error has two forms, a sentence
 * from text() and a record form from debug_text(), and a table of samples checks both. Further
 * tests fix the numeric codes and follow a failure through nested pipelines, where each level
 * keeps its own call stack. View errors have their text compared directly and then again as the
 * message printed when stop_with() ends the process.
 */
#include "base/testing/stop_pattern.h"
#include "tarnel/src/run/error.h"

#include <gtest/gtest.h>

namespace run_error_test
{

using namespace tarnel::run;
using tarnel::data_type::PrimitiveType;

// One sample error with the exact output expected of text() and of debug_text(); the name only
// labels a failing row.
struct ErrorCase
{
    const char* name;
    RunError error;
    const char* text;
    const char* debug;
};

// Rows follow the order of the variant's alternatives, with a second row where one error has two
// cases worth showing. Counting such pairs once, CapacityOverflow comes out at 5 and
// InvalidSegmentRange at 15, the codes checked further down. PipelineFailed has no row, as its
// nested forms get a test of their own.
std::vector<ErrorCase> error_cases()
{
    using namespace errors;
    const auto in = PortDirection::input;
    const auto out = PortDirection::output;
    const auto f32 = DataType::primitive(PrimitiveType::f32);
    std::vector<ErrorCase> cases;
    cases.push_back({"MissingInput", MissingInput{2}, "Missing input 2", "MissingInput(2)"});
    cases.push_back({"MissingOutput", MissingOutput{0}, "Missing output 0", "MissingOutput(0)"});
    cases.push_back({"PortCountMismatch", PortCountMismatch{out, 2, 1},
                     "output port count mismatch: pipeline declares 2, 1 were provided",
                     "PortCountMismatch { direction: Output, expected: 2, actual: 1 }"});
    cases.push_back(
        {"NonInterleavedStreamInput", NonInterleavedStreamInput{3},
         "Stream input 3 must be interleaved (or frame-contiguous mono); interleave the buffer before run",
         "NonInterleavedStreamInput { port: 3 }"});
    // The fields hold the maximum first and the actual size second, while the sentence names them
    // the other way round; two different numbers make a swap show up.
    cases.push_back({"BlockSizeExceedsMax", BlockSizeExceedsMax{512, 1024},
                     "Block of 1024 frames exceeds the program's max block size of 512",
                     "BlockSizeExceedsMax { max: 512, actual: 1024 }"});
    // One flag for each capacity that is computed; setting only the second shows that the flags
    // are not mixed up.
    cases.push_back({"CapacityOverflow", CapacityOverflow{false, true},
                     "Run capacities overflow usize (events: false, event_buffers: true)",
                     "CapacityOverflow { events: false, event_buffers: true }"});
    cases.push_back({"PortTimingMismatch", PortTimingMismatch{in, 0, Timing::stream, Timing::uniform},
                     "input port 0 is declared Stream-timed, but the host supplied Uniform",
                     "PortTimingMismatch { direction: Input, port: 0, expected: Stream, actual: Uniform }"});
    cases.push_back({"PortWidthMismatch", PortWidthMismatch{in, 1, 2, 1},
                     "input port 1 declares width 2, but the host supplied 1",
                     "PortWidthMismatch { direction: Input, port: 1, expected: 2, actual: 1 }"});
    // A type is spelled differently in the two forms: f32<2> in the sentence, Vector(F32, 2) in
    // the record.
    cases.push_back({"PortElementTypeMismatch",
                     PortElementTypeMismatch{in, 0, DataType::vector(PrimitiveType::f32, 2),
                                             DataType::primitive(PrimitiveType::i32)},
                     "input port 0 is declared f32<2>, but the host supplied i32",
                     "PortElementTypeMismatch { direction: Input, port: 0, expected: Vector(F32, 2), actual: "
                     "Primitive(I32) }"});
    // The sentence picks the article to suit the event kind, "a structured event" but "an atom
    // event", so the kind can't simply be pasted after a fixed "a".
    cases.push_back(
        {"PortEventStructureMismatch",
         PortEventStructureMismatch{out, 4, EventKind::structured, EventKind::atom},
         "output port 4 is declared a structured event, but the host supplied an atom event",
         "PortEventStructureMismatch { direction: Output, port: 4, expected: Structured, actual: Atom }"});
    cases.push_back({"PortArityMismatch", PortArityMismatch{in, 2, 3, 2},
                     "input port 2 is declared a structured event of 3 fields, but the host supplied 2",
                     "PortArityMismatch { direction: Input, port: 2, expected: 3, actual: 2 }"});
    // The first number is the port and the second the field within that port; both count from 0.
    cases.push_back({"PortFieldTypeMismatch",
                     PortFieldTypeMismatch{in, 0, 1, DataType::vector(PrimitiveType::f32, 2), f32},
                     "input port 0 field 1 is declared f32<2>, but the host supplied f32",
                     "PortFieldTypeMismatch { direction: Input, port: 0, field: 1, expected: Vector(F32, 2), "
                     "actual: Primitive(F32) }"});
    cases.push_back({"SegmentOperandNotScalar", SegmentOperandNotScalar{"length"},
                     "Call segment `length` must be a uniform-rate scalar operand",
                     "SegmentOperandNotScalar { kind: \"length\" }"});
    cases.push_back({"InvalidSegmentOperandValueNegative",
                     InvalidSegmentOperandValue{"offset", Scalar::i32(-1)},
                     "Call segment `offset` must be a non-negative integer, found -1",
                     "InvalidSegmentOperandValue { kind: \"offset\", value: I32(-1) }"});
    // A float is refused even when its value is whole. It prints as 2.0 and not 2, so the sentence
    // still shows why the operand was rejected.
    cases.push_back({"InvalidSegmentOperandValueFloat",
                     InvalidSegmentOperandValue{"length", Scalar::f32(2.0f)},
                     "Call segment `length` must be a non-negative integer, found 2.0",
                     "InvalidSegmentOperandValue { kind: \"length\", value: F32(2.0) }"});
    // The sentence gives the bare value 1, and only the record form adds its type, I32(1). The
    // site likewise reads as words in one and as an enumerator name in the other.
    cases.push_back(
        {"OperandTypeMismatch",
         OperandTypeMismatch{OperandSite::branch_condition, DataType::primitive(PrimitiveType::bool_),
                             Scalar::i32(1)},
         "Branch condition expected bool, found 1",
         "OperandTypeMismatch { site: BranchCondition, expected: Primitive(Bool), found: I32(1) }"});
    cases.push_back(
        {"OperandTypeMismatchArm",
         OperandTypeMismatch{OperandSite::switch_arm_pattern, DataType::primitive(PrimitiveType::i32),
                             Scalar::boolean(true)},
         "Switch arm pattern expected i32, found true",
         "OperandTypeMismatch { site: SwitchArmPattern, expected: Primitive(I32), found: Bool(true) }"});
    // The offset and length are fine alone, but 10 + 300 = 310 runs past the 256 frames.
    cases.push_back({"InvalidSegmentRange", InvalidSegmentRange{10, 300, 256},
                     "Invalid call segment range: offset=10, length=300, frame_count=256",
                     "InvalidSegmentRange { offset: 10, length: 300, frame_count: 256 }"});
    return cases;
}

TEST(RunError, TextAndDebugFormsOfEveryVariant)
{
    for (const ErrorCase& c : error_cases())
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.error), c.text);
        EXPECT_EQ(debug_text(c.error), c.debug);
    }
}

// The code is the alternative's position in the variant, so inserting or reordering alternatives
// changes the codes of those after it. Checking the first, one in the middle and the last two
// catches such a shift.
TEST(RunError, VariantOrderIsTheCode)
{
    EXPECT_EQ(RunError(errors::MissingInput{0}).code(), 0u);
    EXPECT_EQ(RunError(errors::CapacityOverflow{true, true}).code(), 5u);
    EXPECT_EQ(RunError(errors::InvalidSegmentRange{0, 0, 0}).code(), 15u);
    EXPECT_EQ(RunError::pipeline_failed({}, errors::MissingInput{0}).code(), 16u);
}

// A failure one call deep: the outer error names the root frame alone, its inner error the two-frame stack,
// and the innermost error is the one first raised.
TEST(RunError, NestedPipelineFailuresKeepEachCallStack)
{
    // The callee is entered from stage 4 of pipeline 0 and covers only frames 64 to 128 of the
    // root's 0 to 256, so the two frames can't be confused in the output.
    CallFrame root{std::nullopt, PipelineIndex{0}, {0, 256}};
    CallFrame callee{CallSite{PipelineIndex{0}, 4}, PipelineIndex{1}, {64, 128}};
    RunError inner = RunError::pipeline_failed({root, callee}, errors::MissingInput{2});
    // The inner error is moved into the outer one, so from here on it is reached only through
    // outer.
    RunError outer = RunError::pipeline_failed({root}, std::move(inner));

    // The sentence stops at the outer call stack and leaves out the cause; only the record form
    // spells out the whole chain.
    EXPECT_EQ(text(outer), "Running pipeline [CallFrame { pipeline: PipelineIndex(0), call_site: None, "
                           "segment: 0..256 }] failed");
    EXPECT_EQ(
        debug_text(outer),
        "PipelineFailed { call_stack: [CallFrame { pipeline: PipelineIndex(0), call_site: None, segment: "
        "0..256 }], error: PipelineFailed { call_stack: [CallFrame { pipeline: PipelineIndex(0), call_site: "
        "None, segment: 0..256 }, CallFrame { pipeline: PipelineIndex(1), call_site: Some(CallSite { "
        "pipeline: PipelineIndex(0), stage: 4 }), segment: 64..128 }], error: MissingInput(2) } }");
    // Passes through both PipelineFailed layers to reach the error that started it.
    EXPECT_EQ(debug_text(outer.innermost()), "MissingInput(2)");
    // get_if gives null when the error holds another alternative, so each level is asserted before
    // it is dereferenced.
    const auto* failed = outer.get_if<errors::PipelineFailed>();
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(failed->error->get_if<errors::PipelineFailed>(), nullptr);
    EXPECT_EQ(failed->error->get_if<errors::PipelineFailed>()->call_stack.size(), 2u);
}

// Covers the pieces the longer record forms are built from, with an empty call stack printed as a
// bare pair of brackets.
TEST(RunError, SmallRecordForms)
{
    EXPECT_EQ(debug_text(PipelineIndex{3}), "PipelineIndex(3)");
    EXPECT_EQ(debug_text(CallSite{PipelineIndex{0}, 4}), "CallSite { pipeline: PipelineIndex(0), stage: 4 }");
    EXPECT_EQ(debug_text(std::vector<CallFrame>{}), "[]");
    EXPECT_EQ(text(OperandSite::switch_scrutinee), "Switch scrutinee");
    EXPECT_EQ(debug_text(OperandSite::switch_scrutinee), "SwitchScrutinee");
}

struct ViewCase
{
    IoViewError error;
    const char* text;
};

// The numbers are chosen to break one rule each: 128 frames fall short of 256, 64 differs from 32,
// an end of 300 passes 256, and a start of 5 lies after an end of 3. The backwards range needs no
// frame count, since it is wrong for a view of any length.
const ViewCase view_cases[] = {
    {IoViewError::port_too_short(1, 128, 256), "port 1 covers 128 frames, short of the view's 256"},
    {IoViewError::frame_count_mismatch(64, 32), "inputs cover 64 frames and outputs 32; the two must agree"},
    {IoViewError::range_escapes_view(0, 300, 256), "sub-range 0..300 escapes the view's 256 frames"},
    {IoViewError::range_runs_backwards(5, 3), "sub-range 5..3 runs backwards"},
};

TEST(IoViewError, Texts)
{
    for (const ViewCase& c : view_cases)
        EXPECT_EQ(text(c.error), c.text);
}

// Stopping ends the process, so every row runs in a death test of its own, and the expected
// message comes from the same table as the plain text check.
TEST(IoViewErrorDeathTest, StopPrintsTheSameText)
{
    for (const ViewCase& c : view_cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_DEATH(stop_with(c.error), vessik_testing::stop_pattern(c.text));
    }
}

} // namespace run_error_test
