// Voice parameter refusals: the debug text of every variant, nested data types included.

#include "backend/src/command/set_voice_param_error.h"

#include "corvane/src/document/debug_text.h"

#include <gtest/gtest.h>

#include <string>

namespace command_set_voice_param_error_test
{

using backend::command::SetVoiceParamError;
using corvane::document::debug_text;
using corvane::document::debug_text_multi_line;
using tarnel::data_type::DataType;
using tarnel::data_type::PrimitiveType;
using E = SetVoiceParamError;

// Variants without data print as their bare name; the mismatch prints both fields in braces, each
// data type spelled out with its arguments, all on one line.
TEST(SetVoiceParamError, EveryVariantHasItsForm)
{
    struct Case
    {
        SetVoiceParamError error;
        std::string form;
    };
    // Keep ElementTypeMismatch at index 2: the multi-line check after the loop picks it by
    // position.
    const Case cases[] = {
        {{E::VoiceNotFound{}}, "VoiceNotFound"},
        {{E::InputOutOfRange{}}, "InputOutOfRange"},
        {{E::ElementTypeMismatch{DataType::primitive(PrimitiveType::f32),
                                 DataType::vector(PrimitiveType::f32, 2)}},
         "ElementTypeMismatch { expected: Primitive(F32), actual: Vector(F32, 2) }"},
        {{E::AudioLoopClosed{}}, "AudioLoopClosed"},
        {{E::CommandQueueFull{}}, "CommandQueueFull"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(debug_text(c.error), c.form);
    // In the multi-line form each nesting level indents by four spaces, every item ends in a
    // comma, the last included, and a closing bracket returns to the indent of the line that
    // opened it.
    EXPECT_EQ(debug_text_multi_line(cases[2].error),
              "ElementTypeMismatch {\n    expected: Primitive(\n        F32,\n    "
              "),\n    actual: Vector(\n        F32,\n        2,\n    ),\n}");
}

TEST(SetVoiceParamError, FailureLineNamesVoiceIndexAndForm)
{
    // The largest 32-bit unsigned value shows that the id prints unsigned and not as -1.
    EXPECT_EQ(backend::command::set_voice_param_failure(4294967295u, 3, {E::InputOutOfRange{}}),
              "set_voice_param(voice=VoiceId(4294967295), index=3) failed: InputOutOfRange");
    // Zero is printed like any other id or index, and the error's nested fields stay on the same
    // line.
    EXPECT_EQ(
        backend::command::set_voice_param_failure(
            0, 0,
            {E::ElementTypeMismatch{DataType::primitive(PrimitiveType::i32),
                                    DataType::primitive(PrimitiveType::f32)}}),
        "set_voice_param(voice=VoiceId(0), index=0) failed: ElementTypeMismatch { expected: Primitive(I32), "
        "actual: Primitive(F32) }");
}

} // namespace command_set_voice_param_error_test
