/*
 * Checks how the JSON bodies of edits to a clip's inputs (insert, remove, move, rename, describe,
 * change a setting) are read into typed mutations or refused. Two samples at the top serve twice:
 * the table test reads them as valid bodies, and the last test uses them as the frame for bad
 * kinds and settings. In between, one test keeps texts untouched and reads further settings, and
 * another pins the messages for values of the wrong type.
 */
#include "backend/src/protocol/project_mutation/input_mutations.h"

#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace protocol_project_mutation_input_mutations_test
{

using backend::protocol::project_mutation::InsertInput;
using backend::protocol::project_mutation::MoveInput;
using backend::protocol::project_mutation::RemoveInput;
using backend::protocol::project_mutation::RenameInput;
using backend::protocol::project_mutation::SetInputDescription;
using backend::protocol::project_mutation::SetInputSetting;
using backend_test::error_of;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using backend_test::VariantSample;
using corvane::document::ScalarValue;
using corvane::document::ValueKind;
using corvane::document::clip::inputs::InputSetting;

// The clip and the input are told apart, so that a table that swapped them would show.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view input_text = "1a9b7c3d-0000-4000-8000-000000000002";
// The clip and input ids have different types as well as different values, so the typed constants
// cannot be swapped unnoticed, though their JSON texts could be.
const auto clip = id_of<corvane::document::ClipId>(clip_text);
const auto input = id_of<corvane::document::ClipInputId>(input_text);

// Builds the description a sample carries: "InsertInput" and 4 give "struct variant
// ProjectMutation::InsertInput with 4 elements". The plural is fixed, so this suits variants with
// two fields or more.
std::string text(std::string_view variant, int fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           " elements";
}

// The fields stand in the order of the members in the expected value, with the kind third. No
// optional fields are listed, so this insert needs its index, unlike the inserts of clips and
// folders into the document tree.
const VariantSample insert_sample{
    {{"clip", quoted(clip_text)}, {"id", quoted(input_text)}, {"kind", R"("decimal")"}, {"index", "3"}},
    text("InsertInput", 4)};
// The setting is tagged twice: the outer type picks which setting it is, and the inner one says
// that its scalar is an integer. The value is negative, so a lost sign would show.
const VariantSample setting_sample{{{"clip", quoted(clip_text)},
                                    {"input", quoted(input_text)},
                                    {"setting", R"({"type":"min","value":{"type":"integer","value":-3}})"}},
                                   text("SetInputSetting", 3)};

// Each call pairs a wire name in snake case with its mutation type, a sample and the values
// expected from it.
TEST(InputMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    expect_mutation_cases<InsertInput>("insert_input", insert_sample, {{clip, input, ValueKind::decimal, 3}});
    expect_mutation_cases<RemoveInput>(
        "remove_input",
        {{{"clip", quoted(clip_text)}, {"input", quoted(input_text)}}, text("RemoveInput", 2)},
        {{clip, input}});
    expect_mutation_cases<MoveInput>(
        "move_input",
        {{{"clip", quoted(clip_text)}, {"input", quoted(input_text)}, {"index", "4"}}, text("MoveInput", 3)},
        {{clip, input, 4}});
    // Only the name may be missing here. The 1 points to the second expected value, where the name
    // is empty as an optional; the clip and the input stay required.
    expect_mutation_cases<RenameInput>(
        "rename_input",
        {{{"clip", quoted(clip_text)}, {"input", quoted(input_text)}, {"name", R"("Cutoff")"}},
         text("RenameInput", 3),
         {{"name", 1}}},
        {{clip, input, "Cutoff"}, {clip, input, std::nullopt}});
    // Unlike the name, the description is not listed as optional, so one expected value is enough.
    expect_mutation_cases<SetInputDescription>(
        "set_input_description",
        {{{"clip", quoted(clip_text)}, {"input", quoted(input_text)}, {"description", R"("bright")"}},
         text("SetInputDescription", 3)},
        {{clip, input, "bright"}});
    expect_mutation_cases<SetInputSetting>("set_input_setting", setting_sample,
                                           {{clip, input, {InputSetting::Min{ScalarValue::integer(-3)}}}});
}

TEST(InputMutations, KeepTextsAsSentAndReadEverySetting)
{
    // Wraps one raw JSON member, key included, in an object that already names the clip and the
    // input. Passing "name":"" gives a full rename body.
    const auto body = [](std::string_view member)
    {
        return R"({"clip":)" + quoted(clip_text) + R"(,"input":)" + quoted(input_text) + "," +
               std::string(member) + "}";
    };
    // An empty name is not the same as no name: the optional must hold an empty string. The padded
    // name must keep its spaces.
    const std::pair<std::string, std::optional<std::string>> names[] = {
        {body(R"("name":"")"), ""},
        {body(R"("name":" Drive  ")"), " Drive  "},
    };
    // The first binding hides the text function of this namespace inside the loop; here it is the
    // JSON body.
    for (const auto& [text, name] : names)
    {
        SCOPED_TRACE(text);
        auto read = read_body<RenameInput>("rename_input", text);
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->name, name);
    }
    auto described = read_body<SetInputDescription>("set_input_description", body(R"("description":"")"));
    ASSERT_TRUE(described.ok()) << described.error().message;
    EXPECT_EQ(described->description, "");

    // Together with the minimum in the table test, these cover four settings. Bipolar takes a bare
    // boolean, while the default and the maximum take a tagged scalar. The decimal is 0.5, which a
    // float holds exactly, so comparing for equality is sound.
    const std::pair<std::string_view, InputSetting> settings[] = {
        {R"({"type":"bipolar","value":true})", {InputSetting::Bipolar{true}}},
        {R"({"type":"default","value":{"type":"bool","value":false}})",
         {InputSetting::Default{ScalarValue::boolean(false)}}},
        {R"({"type":"max","value":{"type":"decimal","value":0.5}})",
         {InputSetting::Max{ScalarValue::decimal(0.5f)}}},
    };
    for (const auto& [setting, expected] : settings)
    {
        SCOPED_TRACE(setting);
        auto read =
            read_body<SetInputSetting>("set_input_setting", body(R"("setting":)" + std::string(setting)));
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->setting, expected);
    }
}

TEST(InputMutations, RefuseValuesOfTheWrongType)
{
    // Clip, id and kind are fixed and valid, so whatever is refused is refused because of the
    // index alone.
    const auto insert_with = [](std::string_view index)
    {
        return R"({"clip":)" + quoted(clip_text) + R"(,"id":)" + quoted(input_text) +
               R"(,"kind":"bool","index":)" + std::string(index) + "}";
    };
    // error_of gives "ok" for a body that reads well, so the table can hold the largest accepted
    // index, 4294967295, next to the first refused one. 2.0 is refused although it is whole, since
    // the written form decides the type. The last case shows that a description, unlike a name,
    // cannot be null.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<InsertInput>("insert_input", insert_with("4294967295")), "ok"},
        {error_of<InsertInput>("insert_input", insert_with("4294967296")),
         "invalid value: integer `4294967296`, expected u32"},
        {error_of<InsertInput>("insert_input", insert_with("-1")),
         "invalid value: integer `-1`, expected u32"},
        {error_of<InsertInput>("insert_input", insert_with("1.5")),
         "invalid type: floating point `1.5`, expected u32"},
        {error_of<InsertInput>("insert_input", insert_with("2.0")),
         "invalid type: floating point `2.0`, expected u32"},
        {error_of<InsertInput>("insert_input", insert_with("1e2")),
         "invalid type: floating point `100.0`, expected u32"},
        {error_of<RenameInput>("rename_input", R"({"clip":)" + quoted(clip_text) + R"(,"input":)" +
                                                   quoted(input_text) + R"(,"name":5})"),
         "invalid type: integer `5`, expected a string"},
        {error_of<SetInputDescription>("set_input_description", R"({"clip":)" + quoted(clip_text) +
                                                                    R"(,"input":)" + quoted(input_text) +
                                                                    R"(,"description":null})"),
         "invalid type: null, expected a string"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// The kind and the setting hand their readers' refusals up as those readers word them.
TEST(InputMutations, PassValueReadersErrorsUp)
{
    // Each entry is raw JSON, so the quotes belong to the value: a wrong capital, an unknown word,
    // a number and null.
    const std::string_view bad_kinds[] = {R"("Decimal")", R"("float")", "2", "null"};
    // The reader itself is passed along as the source of the expected message, so no wording is
    // repeated here. The field name must match a key of the sample.
    expect_field_errors_passed_up<InsertInput>("insert_input", insert_sample, "kind", bad_kinds,
                                               backend::protocol::request::deserialize_input_kind);
    // The first two have a known type but the wrong shape of value: a number for a boolean, and a
    // bare number where a tagged scalar belongs. Then come an unlisted type, a string in place of
    // the object, and null.
    const std::string_view bad_settings[] = {
        R"({"type":"bipolar","value":1})",
        R"({"type":"min","value":0.5})",
        R"({"type":"step","value":1})",
        R"("bipolar")",
        "null",
    };
    expect_field_errors_passed_up<SetInputSetting>("set_input_setting", setting_sample, "setting",
                                                   bad_settings,
                                                   backend::protocol::request::deserialize_input_setting);
}

} // namespace protocol_project_mutation_input_mutations_test
