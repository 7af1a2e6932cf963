/*
 * Checks the envelope that all project mutations share: an action, given by name or by index,
 * picks the variant, and the remaining members or elements fill its fields. A table written out by
 * hand fixes the number, name and field count of each action, independently of the code under
 * test. Most other tests feed JSON text through the local read and error_of helpers and compare
 * the result or the exact error message. Transactions get a test of their own because their
 * elements go through the same reader again.
 */
#include "backend/src/protocol/project_mutation/project_mutation.h"

#include "backend/src/protocol/request/kinds.h"
#include "backend/tests/protocol/support/mutation_cases.h"
#include "base/src/json/io.h"
#include "base/src/json/messages.h"
#include "base/src/json/reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_project_mutation_project_mutation_test
{

namespace pm = backend::protocol::project_mutation;
using backend_test::as_written;
using backend_test::expect_field_errors_passed_up;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::VariantSample;

// One row of the numbering. The index is both the number accepted in JSON and the position of the
// alternative in the ProjectMutation variant, so moving an alternative breaks the test.
struct ActionRow
{
    std::size_t index;
    std::string_view action;
    std::size_t fields; // 0: a unit variant
};

// The protocol's numbering of the actions, written out once.
constexpr ActionRow actions[] = {
    {0, "undo", 0},
    {1, "redo", 0},
    {2, "save_as", 1},
    {3, "transaction", 2},
    {4, "import_asset", 2},
    {5, "reload_asset", 1},
    {6, "document_insert_new_clip", 4},
    {7, "document_remove_entries", 1},
    {8, "document_insert_folder", 4},
    {9, "document_move_entries", 3},
    {10, "document_rename_folder", 2},
    {11, "document_set_name", 1},
    {12, "document_set_authors", 1},
    {13, "document_set_description", 1},
    {14, "document_set_sample_rate", 1},
    {15, "document_set_context_value", 2},
    {16, "set_folder_expansion", 2},
    {17, "clip_rename", 2},
    {18, "clip_set_description", 2},
    {19, "clip_set_color", 2},
    {20, "clip_set_public", 2},
    {21, "audio_set_head_start", 2},
    {22, "audio_set_body_start", 2},
    {23, "audio_set_tail_start", 2},
    {24, "audio_set_tail_end", 2},
    {25, "audio_set_load_mode", 2},
    {26, "notes_insert", 6},
    {27, "notes_remove", 2},
    {28, "notes_move", 4},
    {29, "notes_resize", 3},
    {30, "notes_set_velocity", 3},
    {31, "notes_set_body_length", 2},
    {32, "sequence_insert_stage", 4},
    {33, "sequence_remove_stage", 2},
    {34, "sequence_move_stage", 3},
    {35, "choice_insert_option", 4},
    {36, "choice_remove_option", 2},
    {37, "choice_move_option", 3},
    {38, "choice_set_mode", 2},
    {39, "loop_set_mode", 2},
    {40, "loop_replace_child", 3},
    {41, "stack_insert_layer", 4},
    {42, "stack_remove_layer", 2},
    {43, "stack_move_layer", 3},
    {44, "timeline_insert_lane", 3},
    {45, "timeline_remove_lane", 2},
    {46, "timeline_move_lane", 3},
    {47, "timeline_rename_lane", 3},
    {48, "timeline_name_lane_after", 3},
    {49, "timeline_set_body_length", 2},
    {50, "timeline_place_clip", 5},
    {51, "timeline_remove_item", 2},
    {52, "timeline_move_item", 4},
    {53, "timeline_copy_item", 5},
    {54, "insert_input", 4},
    {55, "remove_input", 2},
    {56, "move_input", 3},
    {57, "rename_input", 3},
    {58, "set_input_description", 3},
    {59, "set_input_setting", 3},
    {60, "insert_modulator", 4},
    {61, "remove_modulator", 2},
    {62, "rename_modulator", 3},
    {63, "connect_source", 4},
    {64, "disconnect_source", 3},
    {65, "set_modulation_mapping", 4},
    {66, "set_input_value", 3},
    {67, "set_input_base", 3},
    {68, "clear_instance_context", 3},
    {69, "clear_input_base", 2},
    {70, "mixer_insert_channel", 5},
    {71, "mixer_remove_channel", 2},
    {72, "mixer_rename_channel", 3},
    {73, "mixer_set_channel_data_type", 3},
    {74, "mixer_insert_output", 2},
    {75, "mixer_remove_output", 2},
    {76, "mixer_insert_device", 5},
    {77, "mixer_paste_devices", 5},
    {78, "mixer_remove_step", 3},
    {79, "mixer_move_step", 4},
    {80, "mixer_move_to_parent", 4},
    {81, "mixer_set_step_bypassed", 4},
    {82, "mixer_set_step_label", 4},
    {83, "connect_channel", 3},
    {84, "disconnect_channel", 3},
    {85, "connect_instance_outputs", 2},
};

// Kept as text for the JSON and as parsed ids for the expected records, both from one constant.
constexpr std::string_view folder_text = "f01de700-0000-4000-8000-000000000003";
constexpr std::string_view asset_text = "a55e7000-0000-4000-8000-000000000005";
const auto folder = id_of<corvane::document::FolderId>(folder_text);
const auto asset = id_of<corvane::document::AssetId>(asset_text);

// Takes the singular into account, since several records here have one field: shape("SaveAs", 1)
// ends in "with 1 element", shape("ImportAsset", 2) in "with 2 elements".
std::string shape(std::string_view variant, std::size_t fields)
{
    return "struct variant ProjectMutation::" + std::string(variant) + " with " + std::to_string(fields) +
           (fields == 1 ? " element" : " elements");
}

// Goes through as_written because a parse would sort the members by key, and several cases depend
// on where the action stands or on its appearing twice.
base::Result<pm::ProjectMutation> read(std::string_view text)
{
    return pm::deserialize_project_mutation(as_written(text));
}

// Gives "ok" for a successful read, so one table can hold accepted and refused texts side by side.
std::string error_of(std::string_view text)
{
    auto got = read(text);
    return got.ok() ? "ok" : got.error().message;
}

// Takes each row by name, by index, as a lone array element and as an object with nothing but the
// action.
TEST(ProjectMutation, NumberEveryActionAsTheTableDoes)
{
    // The loop below sees only the rows that exist, so this count is what catches a row dropped
    // from the table. Indices 0 to 85 make 86.
    ASSERT_EQ(std::size(actions), 86u);
    // Collected in table order because the error for an unknown action is built from this list;
    // the order has to match as well as the names.
    std::vector<std::string_view> names;
    for (const ActionRow& row : actions)
        names.push_back(row.action);
    // A new action needs its row, the count above and the upper bound in the last expectation of
    // this test.
    for (const ActionRow& row : actions)
    {
        SCOPED_TRACE(std::string(row.action));
        auto by_name = pm::deserialize_project_mutation_tag(as_written(quoted(row.action)));
        ASSERT_TRUE(by_name.ok()) << by_name.error().message;
        EXPECT_EQ(*by_name, row.index);
        auto by_index = pm::deserialize_project_mutation_tag(as_written(std::to_string(row.index)));
        ASSERT_TRUE(by_index.ok()) << by_index.error().message;
        EXPECT_EQ(*by_index, row.index);

        // The variant read is the one numbered, and a lone action tells its field count in the error.
        auto alone = read("[" + std::to_string(row.index) + "]");
        // A unit variant is complete with its action alone, so the read succeeds and the variant's
        // index can be compared directly.
        if (row.fields == 0)
        {
            ASSERT_TRUE(alone.ok()) << alone.error().message;
            EXPECT_EQ(alone->index(), row.index);
            continue;
        }
        ASSERT_FALSE(alone.ok());
        // The length leaves the action out, so a lone action counts as 0. For save_as the text
        // ends in "ProjectMutation::SaveAs with 1 element", model_name having turned the action
        // into the variant's name.
        EXPECT_EQ(alone.error().message,
                  "invalid length 0, expected " + shape(base::json::model_name(row.action), row.fields));
        auto object = read(R"({"action":)" + quoted(row.action) + "}");
        ASSERT_FALSE(object.ok());
        // The table holds no field names, so only the start of the message is compared. Searching
        // backwards from position 0 can match nowhere else, which makes this a test for a prefix.
        EXPECT_EQ(object.error().message.rfind("missing field `", 0), 0u) << object.error().message;
    }
    // Names match exactly: a capital, a trailing space or a hyphen for an underscore each make an
    // unknown action, and the message quotes the name as it was sent.
    EXPECT_EQ(error_of(R"({"action":"Undo"})"), base::json::unknown_variant("Undo", names));
    EXPECT_EQ(error_of(R"(["undo "])"), base::json::unknown_variant("undo ", names));
    EXPECT_EQ(error_of(R"({"action":"save-as","path":"x"})"), base::json::unknown_variant("save-as", names));
    // 86 is the first index past the table, so this tests the bound itself.
    EXPECT_EQ(error_of(R"({"action":86})"),
              "invalid value: integer `86`, expected variant index 0 <= i < 86");
}

// Covers what surrounds the fields: where the action may stand, which types it may have and what
// becomes of surplus members or elements.
TEST(ProjectMutation, ReadTheEnvelopeAndRefuseWhatIsNoMutation)
{
    struct Case
    {
        std::string_view text;
        std::string_view error; // "ok" when it reads as `index`
        // Compared only for rows marked "ok"; rows expecting an error leave it at 0.
        std::size_t index = 0;
    };
    // An object may carry unknown members, even one with an action nested inside it, whereas an
    // array must have the exact length: undo with a stray path reads, but ["undo",1] is refused.
    // With the action missing, an empty array gives the same error as an object. A lone save_as
    // reports the missing field as an object and the length as an array.
    const Case cases[] = {
        {R"({"stale":[1,{"action":2}],"action":"undo","path":7})", "ok", 0},
        {R"(["undo"])", "ok", 0},
        {R"({"action":1})", "ok", 1},
        {R"(["redo"])", "ok", 1},
        {R"({"action":85,"clip":"c1a1b2c3-0000-4000-8000-000000000001",)"
         R"("instance":"17257a3c-0000-4000-8000-000000000007"})",
         "ok", 85},
        {R"(["undo",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"(["redo",null,null])", "invalid length 2, expected 0 elements in sequence"},
        {R"("undo")", "invalid type: string \"undo\", expected internally tagged enum ProjectMutation"},
        {"null", "invalid type: null, expected internally tagged enum ProjectMutation"},
        {"[]", "missing field `action`"},
        {R"({"path":"x"})", "missing field `action`"},
        {R"({"action":"undo","action":"redo"})", "duplicate field `action`"},
        {R"({"action":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"({"action":2.0})", "invalid type: floating point `2.0`, expected variant identifier"},
        {R"({"action":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"([null])", "invalid type: null, expected variant identifier"},
        {R"([{"undo":null}])", "invalid type: map, expected variant identifier"},
        {R"({"action":"save_as"})", "missing field `path`"},
        {R"(["save_as"])",
         "invalid length 0, expected struct variant ProjectMutation::SaveAs with 1 element"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text));
        auto got = read(c.text);
        // A refused text has no value to look at, so the row ends here once its message is
        // compared.
        if (c.error != "ok")
        {
            ASSERT_FALSE(got.ok());
            EXPECT_EQ(got.error().message, c.error);
            continue;
        }
        ASSERT_TRUE(got.ok()) << got.error().message;
        EXPECT_EQ(got->index(), c.index);
    }
}

// Gives each record a valid sample and the value it should read as. The order of the sample fields
// is that of the record, since the array form depends on it.
TEST(ProjectMutation, ReadTheProjectWideRecordsInEveryForm)
{
    expect_mutation_cases<pm::SaveAs>("save_as", {{{"path", R"("../Songs/Tune")"}}, shape("SaveAs", 1)},
                                      {{"../Songs/Tune"}});
    // The raw string keeps both backslashes of each JSON escape, and reading turns each pair into
    // one. The expected literal is escaped for C++ and so holds the same path.
    expect_mutation_cases<pm::ImportAsset>(
        "import_asset",
        {{{"id", quoted(asset_text)}, {"path", R"("C:\\Samples\\kick.wav")"}}, shape("ImportAsset", 2)},
        {{asset, "C:\\Samples\\kick.wav"}});
    expect_mutation_cases<pm::ReloadAsset>(
        "reload_asset", {{{"id", quoted(asset_text)}}, shape("ReloadAsset", 1)}, {{asset}});
    // The rate is sent as a string and becomes an enumerator; the next test shows that the bare
    // number 48000 is refused.
    expect_mutation_cases<pm::DocumentSetSampleRate>(
        "document_set_sample_rate", {{{"sample_rate", R"("88200")"}}, shape("DocumentSetSampleRate", 1)},
        {{backend::protocol::request::SampleRate::hz_88200}});
    // 132.5 is exact in binary, so the decimal read from the text equals 132.5F.
    expect_mutation_cases<pm::DocumentSetContextValue>(
        "document_set_context_value",
        {{{"context", R"("tempo")"}, {"value", R"({"type":"decimal","value":132.5})"}},
         shape("DocumentSetContextValue", 2)},
        {{corvane::document::clip::context::ContextKind::tempo,
          corvane::document::ScalarValue::decimal(132.5F)}});
    expect_mutation_cases<pm::SetFolderExpansion>(
        "set_folder_expansion",
        {{{"folder", quoted(folder_text)}, {"expanded", "true"}}, shape("SetFolderExpansion", 2)},
        {{folder, true}});
    // The two elements mix the forms on purpose: an array with the action's name, then an object
    // with index 1, which is redo.
    expect_mutation_cases<pm::Transaction>(
        "transaction",
        {{{"description", R"("Nudge")"}, {"mutations", R"([["undo"],{"action":1}])"}},
         shape("Transaction", 2)},
        {{"Nudge", {pm::Undo{}, pm::Redo{}}}});
}

// Paths are stored as they arrive, an empty one included, and fields of the wrong type are refused
// rather than converted.
TEST(ProjectMutation, TakePathsAndTextsAsSentAndTheRateAsANameOnly)
{
    struct Case
    {
        std::string_view text;
        std::string_view error;
    };
    // An unknown path beside reload_asset's id is skipped in an object, while a surplus element in
    // an array is an error. Array lengths do not count the action: import_asset followed by one id
    // has length 1. With both of its fields absent, import_asset reports the first one, id.
    const Case cases[] = {
        {R"({"action":"save_as","path":""})", "ok"},
        {R"({"action":"reload_asset","id":")"
         "a55e7000-0000-4000-8000-000000000005"
         R"(","path":7})",
         "ok"},
        {R"({"action":"save_as","path":7})", "invalid type: integer `7`, expected path string"},
        {R"({"action":"save_as","path":null})", "invalid type: null, expected path string"},
        {R"({"action":"import_asset"})", "missing field `id`"},
        {R"(["import_asset","a55e7000-0000-4000-8000-000000000005"])",
         "invalid length 1, expected struct variant ProjectMutation::ImportAsset with 2 elements"},
        {R"(["reload_asset","a55e7000-0000-4000-8000-000000000005",1])",
         "invalid length 2, expected 1 element in sequence"},
        {R"({"action":"document_set_sample_rate","sample_rate":48000})",
         "invalid type: integer `48000`, expected string or map"},
        {R"(["set_folder_expansion","f01de700-0000-4000-8000-000000000003",1])",
         "invalid type: integer `1`, expected a boolean"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.text), c.error) << c.text;

    auto path = read(R"(["save_as"," ./a/../b\\c "])");
    ASSERT_TRUE(path.ok()) << path.error().message;
    // Compares the stored characters themselves, so any tidying of the path would show.
    EXPECT_EQ(std::get<pm::SaveAs>(*path).path.native(), " ./a/../b\\c ");

    // A valid body whose value the bad ones below replace in turn, leaving the value as the only
    // possible cause of an error.
    const VariantSample context{{{"context", R"("tempo")"}, {"value", R"({"type":"bool","value":true})"}},
                                shape("DocumentSetContextValue", 2)};
    // An integer written with a fraction, a type without its value, an array and a bare number.
    // The array shows that the scalar reader does not take the positional form that mutations
    // accept.
    const std::string_view bad_values[] = {R"({"type":"integer","value":3.0})", R"({"type":"bool"})",
                                           R"([3,1])", "1"};
    // The expected wording comes from the scalar reader itself, so this checks that the message
    // passes through the mutation unchanged.
    expect_field_errors_passed_up<pm::DocumentSetContextValue>(
        "document_set_context_value", context, "value", bad_values,
        backend::protocol::request::deserialize_scalar_value);
}

// Follows nesting from a small mixed example through the empty list to the deepest text the parser
// accepts, then turns to the errors.
TEST(ProjectMutation, ReadTransactionsNestedInOrderAndFailWholeAtTheFirstBadElement)
{
    // The outer object puts its action last, after the mutations, so the reader cannot count on
    // knowing the action before it meets the list. Arrays and objects alternate further in.
    auto nested = read(R"({"mutations":[{"action":"transaction","description":"inner","mutations":[)"
                       R"(["transaction","",[["redo"]]],{"action":"undo"}]},["redo"]],)"
                       R"("description":"","action":"transaction"})");
    ASSERT_TRUE(nested.ok()) << nested.error().message;
    // Built from the inside out. The order within each list matters: the innermost transaction
    // comes before undo, and the inner one before redo.
    const pm::Transaction innermost{"", {pm::Redo{}}};
    const pm::Transaction inner{"inner", {innermost, pm::Undo{}}};
    EXPECT_EQ(*nested, pm::ProjectMutation(pm::Transaction{"", {inner, pm::Redo{}}}));

    // An empty list is a valid transaction and, with an empty description, equals a default one.
    auto empty = read(R"({"action":"transaction","description":"","mutations":[]})");
    ASSERT_TRUE(empty.ok()) << empty.error().message;
    EXPECT_EQ(*empty, pm::ProjectMutation(pm::Transaction{}));

    // As deep as the parse allows, the reader adding no limit of its own: ["undo"] holds one bracket and
    // each level two more, so that one level deeper the parse itself refuses the text.
    const int deepest = (base::json::nesting_limit - 1 - 1) / 2;
    // The text holds 1 + 2 * deepest brackets: one wrapping gives ["transaction","d",[["undo"]]],
    // which nests three deep. A limit of 128, for instance, would give 63 levels and 127 brackets,
    // and one more level would make 129.
    std::string deep = R"(["undo"])";
    for (int depth = 0; depth < deepest; ++depth)
        deep = R"(["transaction","d",[)" + deep + "]]";
    // Shows that deepest really is the last level that fits; without it the test could stop short
    // of the limit and still pass.
    EXPECT_FALSE(base::json::parse_value(R"(["transaction","d",[)" + deep + "]]").ok());
    auto parsed = base::json::parse_value(deep);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    auto read_deep = pm::deserialize_project_mutation(*parsed);
    ASSERT_TRUE(read_deep.ok()) << read_deep.error().message;
    // Points into read_deep and moves down one level at a time without copying, so read_deep has
    // to outlive the walk unchanged.
    const pm::ProjectMutation* level = &*read_deep;
    int depth = 0;
    // get_if gives null for any other alternative, which ends the loop at the innermost mutation.
    while (const auto* transaction = std::get_if<pm::Transaction>(level))
    {
        // Checked before front() is called, which is undefined on an empty vector.
        ASSERT_EQ(transaction->mutations.size(), 1u);
        level = &transaction->mutations.front();
        ++depth;
    }
    // An equal count shows that no level was lost or merged on the way.
    EXPECT_EQ(depth, deepest);
    // Index 0 is undo, the mutation the text was wrapped around.
    EXPECT_EQ(level->index(), 0u);

    struct Case
    {
        std::string_view text;
        std::string_view error;
    };
    // The first bad element decides the error: in the first row the bare string "undo" is reported
    // and the unknown action "oops" after it is not. An error from a nested transaction comes up
    // with its wording unchanged and without a position, as the 86 two levels down shows.
    const Case cases[] = {
        {R"({"action":"transaction","description":"","mutations":["undo",{"action":1},{"action":"oops"}]})",
         "invalid type: string \"undo\", expected internally tagged enum ProjectMutation"},
        {R"(["transaction","",[["undo"],["redo"],["save_as"]]])",
         "invalid length 0, expected struct variant ProjectMutation::SaveAs with 1 element"},
        {R"(["transaction","",[["undo"],["transaction","",[{"action":86}]]]])",
         "invalid value: integer `86`, expected variant index 0 <= i < 86"},
        {R"({"action":"transaction","description":"","mutations":null})",
         "invalid type: null, expected a sequence"},
        {R"({"action":"transaction","description":"","mutations":{"action":"undo"}})",
         "invalid type: map, expected a sequence"},
        {R"({"action":"transaction","mutations":[]})", "missing field `description`"},
    };
    // The text is printed with a mismatch, since the compared messages alone would not tell which
    // row failed.
    for (const Case& c : cases)
        EXPECT_EQ(error_of(c.text), c.error) << c.text;

    // Reads a list without the transaction around it. The elements may still use either form, and
    // their order is kept: redo, then undo.
    auto list = pm::deserialize_mutation_list(as_written(R"([["redo"],{"action":0}])"));
    ASSERT_TRUE(list.ok()) << list.error().message;
    EXPECT_EQ(*list, (std::vector<pm::ProjectMutation>{pm::Redo{}, pm::Undo{}}));
}

} // namespace protocol_project_mutation_project_mutation_test
