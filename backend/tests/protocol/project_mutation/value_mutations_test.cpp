/*
 * Checks how the JSON bodies that set or clear input values, input bases and instance contexts are
 * read into typed values. Samples at namespace scope serve twice: whole, to compare against the
 * expected values, and with one field replaced by a faulty one, to see that the refusal of that
 * field's reader comes through. Between these, one test shows that reading does not judge ranges
 * or name lengths.
 */
#include "backend/src/protocol/project_mutation/value_mutations.h"

#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

namespace protocol_project_mutation_value_mutations_test
{

using backend::protocol::project_mutation::ClearInputBase;
using backend::protocol::project_mutation::ClearInstanceContext;
using backend::protocol::project_mutation::SetInputBase;
using backend::protocol::project_mutation::SetInputValue;
using backend::protocol::request::InputPath;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using backend_test::VariantSample;
using corvane::document::ScalarValue;
using corvane::document::Source;
using corvane::document::clip::context::ContextKind;
namespace input_path = backend::protocol::request::input_path;

constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view instance_text = "17257a3c-0000-4000-8000-000000000007";
constexpr std::string_view input_text = "1a9b7c3d-0000-4000-8000-000000000002";
const auto clip = id_of<corvane::document::ClipId>(clip_text);
// This and the other namespace constants are initialised from top to bottom. The ids must stay
// above the target, and target_json above the samples that copy it.
const auto instance = id_of<corvane::document::InstanceId>(instance_text);
const auto input = id_of<corvane::document::ClipInputId>(input_text);

// The same path in two forms, JSON here and typed in the next constant. Both use instance_text and
// input_text, and a change to one form needs the same change in the other.
const std::string target_json = R"({"type":"instance_input","instance":)" + quoted(instance_text) +
                                R"(,"input":)" + quoted(input_text) + "}";
const InputPath target = input_path::InstanceInput{instance, input};

// For example, text("ClearInputBase", 2) gives "struct variant ProjectMutation::ClearInputBase
// with 2 elements".
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// The value carries its own type tag, so -7 is expected as an integer scalar and not as a decimal.
const VariantSample value_sample{
    {{"clip", quoted(clip_text)}, {"target", target_json}, {"value", R"({"type":"integer","value":-7})"}},
    text("SetInputValue", 3)};
// The source names the same input as the target does, so the expected value is
// Source::input(input).
const VariantSample base_sample{{{"clip", quoted(clip_text)},
                                 {"target", target_json},
                                 {"source", R"({"type":"input","input":)" + quoted(input_text) + "}"}},
                                text("SetInputBase", 3)};
const VariantSample context_sample{
    {{"clip", quoted(clip_text)}, {"instance", quoted(instance_text)}, {"context", R"("tempo")"}},
    text("ClearInstanceContext", 3)};

TEST(ValueMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    expect_mutation_cases<SetInputValue>("set_input_value", value_sample,
                                         {{clip, target, ScalarValue::integer(-7)}});
    expect_mutation_cases<SetInputBase>("set_input_base", base_sample,
                                        {{clip, target, Source::input(input)}});
    expect_mutation_cases<ClearInstanceContext>("clear_instance_context", context_sample,
                                                {{clip, instance, ContextKind::tempo}});
    // Built in place, unlike the other samples, because no other test uses it.
    expect_mutation_cases<ClearInputBase>(
        "clear_input_base",
        {{{"clip", quoted(clip_text)}, {"target", target_json}}, text("ClearInputBase", 2)},
        {{clip, target}});
}

// A decimal beyond the f32 range reads as an infinity, which the planner refuses; the path's names stay as
// sent, however long.
TEST(ValueMutations, ReadValuesAndPathsUnchecked)
{
    const std::string long_name(300, 'x');
    // The largest finite f32 is about 3.4e38, so 1e39 does not fit and becomes positive infinity.
    // The read must still succeed.
    auto read = read_body<SetInputValue>(
        "set_input_value", R"({"clip":)" + quoted(clip_text) + R"(,"target":{"type":"core_input","input":)" +
                               backend_test::quoted(long_name) +
                               R"(},"value":{"type":"decimal","value":1e39}})");
    ASSERT_TRUE(read.ok()) << read.error().message;
    // as_decimal gives a pointer, and the next line follows it, so the test has to stop here if it
    // is null.
    ASSERT_NE(read->value.as_decimal(), nullptr);
    // std::isinf is true for both signs; the comparison with zero rules out negative infinity.
    EXPECT_TRUE(std::isinf(*read->value.as_decimal()) && *read->value.as_decimal() > 0);
    EXPECT_EQ(read->target, InputPath(input_path::CoreInput{long_name}));
}

// Each value field hands its reader's refusal up as that reader words it.
TEST(ValueMutations, PassValueReadersErrorsUp)
{
    // An output tag where an input path is due, an instance context whose instance is the plain
    // text "x", and a bare string in place of a tagged object.
    const std::string_view bad_targets[] = {R"({"type":"core_output","output":"left"})",
                                            R"({"type":"instance_context","instance":"x","context":"tempo"})",
                                            R"("core_input")"};
    expect_field_errors_passed_up<SetInputValue>("set_input_value", value_sample, "target", bad_targets,
                                                 backend::protocol::request::deserialize_input_path);
    expect_field_errors_passed_up<SetInputBase>("set_input_base", base_sample, "target", bad_targets,
                                                backend::protocol::request::deserialize_input_path);
    // 2147483648 is one more than the largest i32, 2147483647. The others are null, a number
    // without its type tag, a bool given as 1, and a tag on its own.
    const std::string_view bad_values[] = {"null", "0.5", R"({"type":"integer","value":2147483648})",
                                           R"({"type":"bool","value":1})", R"("decimal")"};
    expect_field_errors_passed_up<SetInputValue>("set_input_value", value_sample, "value", bad_values,
                                                 backend::protocol::request::deserialize_scalar_value);
    // An input source without its input, a context name used as the source tag, and an empty
    // array, which lacks even the tag.
    const std::string_view bad_sources[] = {R"({"type":"input"})", R"({"type":"tempo"})", "[]"};
    expect_field_errors_passed_up<SetInputBase>("set_input_base", base_sample, "source", bad_sources,
                                                backend::protocol::request::deserialize_source);
    // Names are matched with their case: "tempo" is accepted in the sample above, while "Tempo"
    // must be refused.
    const std::string_view bad_contexts[] = {R"("Tempo")", R"("swing")", "0.5", "null"};
    expect_field_errors_passed_up<ClearInstanceContext>("clear_instance_context", context_sample, "context",
                                                        bad_contexts,
                                                        backend::protocol::request::deserialize_context_kind);
}

} // namespace protocol_project_mutation_value_mutations_test
