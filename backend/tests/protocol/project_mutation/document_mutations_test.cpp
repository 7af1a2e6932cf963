/*
 * Checks how the JSON bodies of document-level edits (inserting, moving and removing entries,
 * naming folders, setting the document's name, authors and description) turn into typed mutations,
 * and with which exact message bad bodies are refused. The constants at the top hold the same
 * values twice, as JSON text and as typed objects, and the first test hands both to a table helper
 * that compares them. The later tests read single bodies for what a table shows poorly: untouched
 * texts, absent fields, the range of an index and the wording of errors. The last one compares a
 * mutation's error with that of the value reader called directly.
 */
#include "backend/src/protocol/project_mutation/document_mutations.h"

#include "backend/src/protocol/request/clip_values.h"
#include "backend/tests/protocol/support/mutation_cases.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol_project_mutation_document_mutations_test
{

using backend::protocol::project_mutation::DocumentInsertFolder;
using backend::protocol::project_mutation::DocumentInsertNewClip;
using backend::protocol::project_mutation::DocumentMoveEntries;
using backend::protocol::project_mutation::DocumentRemoveEntries;
using backend::protocol::project_mutation::DocumentRenameFolder;
using backend::protocol::project_mutation::DocumentSetAuthors;
using backend::protocol::project_mutation::DocumentSetDescription;
using backend::protocol::project_mutation::DocumentSetName;
using backend_test::as_written;
using backend_test::error_of;
using backend_test::expect_mutation_cases;
using backend_test::id_of;
using backend_test::quoted;
using backend_test::read_body;
using base::json::Value;
using corvane::document::clip::NewClipArgs;
using corvane::document::tree::ClipTreeEntry;
namespace model = corvane::document;

// The ids differ from their first group on. The folder and the parent are both of type FolderId,
// so the compiler would not catch one read in place of the other; only unequal values can show it.
constexpr std::string_view clip_text = "c1a1b2c3-0000-4000-8000-000000000001";
constexpr std::string_view folder_text = "f01db2c3-0000-4000-8000-000000000002";
constexpr std::string_view parent_text = "9a7e2b3c-0000-4000-8000-000000000003";
constexpr std::string_view asset_text = "a55e7bc3-0000-4000-8000-000000000004";

// These constants are built from top to bottom, and the entry list further down copies the clip
// and folder ids, so it has to stay below them.
const auto clip = id_of<model::ClipId>(clip_text);
const auto folder = id_of<model::FolderId>(folder_text);
const auto parent = id_of<model::FolderId>(parent_text);
// The typed arguments and the JSON text below describe one value. Change them together, or the
// insert case compares two different things.
const NewClipArgs audio_args{NewClipArgs::Audio{id_of<model::AssetId>(asset_text)}};
const std::string args_text = R"({"kind":"audio","asset_id":)" + quoted(asset_text) + "}";
// One clip and one folder, in that order, so both entry types and the order of the list take part
// in the comparison. The text below puts the type before the id in the clip and after it in the
// folder, so key order within an entry must not matter.
const std::vector<ClipTreeEntry> entries = {ClipTreeEntry::clip(clip), ClipTreeEntry::folder(folder)};
const std::string entries_text = R"([{"type":"clip","id":)" + quoted(clip_text) + R"(},{"id":)" +
                                 quoted(folder_text) + R"(,"type":"folder"}])";

// For a mutation, the helper gets the wire name, a sample made of field texts, a short description
// and the optional fields, and then the expected values. The first expected value has all fields
// set; the others each lack one optional field.
TEST(DocumentMutations, ReadEveryVariantInEveryFormAndRefuseEveryShapeFault)
{
    // The number beside an optional field is a position in the list of expected values. Here
    // parent has 1, and value 1 is the one with no parent but index 3; index has 2, and value 2
    // keeps the parent but has no index.
    expect_mutation_cases<DocumentInsertNewClip>(
        "document_insert_new_clip",
        {{{"id", quoted(clip_text)}, {"args", args_text}, {"parent", quoted(parent_text)}, {"index", "3"}},
         "struct variant ProjectMutation::DocumentInsertNewClip with 4 elements",
         {{"parent", 1}, {"index", 2}}},
        {{clip, audio_args, parent, 3},
         {clip, audio_args, std::nullopt, 3},
         {clip, audio_args, parent, std::nullopt}});
    // With no optional fields listed, one expected value is enough. The description says "1
    // element" in the singular, where the larger mutations say "elements".
    expect_mutation_cases<DocumentRemoveEntries>(
        "document_remove_entries",
        {{{"entries", entries_text}}, "struct variant ProjectMutation::DocumentRemoveEntries with 1 element"},
        {{entries}});
    // The index is 0 on purpose: a present zero must stay apart from an absent index, which is the
    // third expected value. The id and the parent share a type here, so their different values are
    // what reveals a swap.
    expect_mutation_cases<DocumentInsertFolder>(
        "document_insert_folder",
        {{{"id", quoted(folder_text)},
          {"name", R"("Drums")"},
          {"parent", quoted(parent_text)},
          {"index", "0"}},
         "struct variant ProjectMutation::DocumentInsertFolder with 4 elements",
         {{"parent", 1}, {"index", 2}}},
        {{folder, "Drums", parent, 0},
         {folder, "Drums", std::nullopt, 0},
         {folder, "Drums", parent, std::nullopt}});
    // The field is called new_parent here, not parent as in the inserts, and both it and the index
    // may be missing while the entries may not.
    expect_mutation_cases<DocumentMoveEntries>(
        "document_move_entries",
        {{{"entries", entries_text}, {"new_parent", quoted(parent_text)}, {"index", "7"}},
         "struct variant ProjectMutation::DocumentMoveEntries with 3 elements",
         {{"new_parent", 1}, {"index", 2}}},
        {{entries, parent, 7}, {entries, std::nullopt, 7}, {entries, parent, std::nullopt}});
    expect_mutation_cases<DocumentRenameFolder>(
        "document_rename_folder",
        {{{"folder", quoted(folder_text)}, {"name", R"("Keys")"}},
         "struct variant ProjectMutation::DocumentRenameFolder with 2 elements"},
        {{folder, "Keys"}});
    expect_mutation_cases<DocumentSetName>(
        "document_set_name",
        {{{"name", R"("Night Drive")"}}, "struct variant ProjectMutation::DocumentSetName with 1 element"},
        {{"Night Drive"}});
    // The braces nest three deep in the expected value: the list of expected values, the mutation,
    // then its list of authors.
    expect_mutation_cases<DocumentSetAuthors>(
        "document_set_authors",
        {{{"authors", R"(["Ann","Bo"])"}},
         "struct variant ProjectMutation::DocumentSetAuthors with 1 element"},
        {{{"Ann", "Bo"}}});
    expect_mutation_cases<DocumentSetDescription>(
        "document_set_description",
        {{{"description", R"("for the demo")"}},
         "struct variant ProjectMutation::DocumentSetDescription with 1 element"},
        {{"for the demo"}});
}

// The planner trims and judges texts; the readers keep them whole, empty ones and empty lists too.
TEST(DocumentMutations, KeepTextsAndListsAsSent)
{
    // The bodies are raw strings, so \t and \n reach the JSON parser as escapes and come out as a
    // real tab and newline. Keeping a text whole therefore means after JSON decoding. The third
    // body uses the array form, where the name is known by its position.
    const std::pair<const char*, std::string> names[] = {
        {R"({"name":""})", ""}, {R"({"name":"  Song \t"})", "  Song \t"}, {R"(["\n"])", "\n"}};
    for (const auto& [body, name] : names)
    {
        SCOPED_TRACE(body);
        auto read = read_body<DocumentSetName>("document_set_name", body);
        // A failed read has no value to look at, so the test must stop here, and it prints the
        // reader's message as the reason.
        ASSERT_TRUE(read.ok()) << read.error().message;
        EXPECT_EQ(read->name, name);
    }

    // The list has a padded name, an empty one and a near duplicate: " Ann " and "Ann" would
    // become equal if the reader trimmed, and the middle one would vanish if it dropped blanks.
    auto authors = read_body<DocumentSetAuthors>("document_set_authors", R"({"authors":[" Ann ","","Ann"]})");
    ASSERT_TRUE(authors.ok()) << authors.error().message;
    // The extra parentheses keep the commas inside the braces from being taken as separators of
    // the macro's arguments.
    EXPECT_EQ(authors->authors, (std::vector<std::string>{" Ann ", "", "Ann"}));
    authors = read_body<DocumentSetAuthors>("document_set_authors", R"({"authors":[]})");
    ASSERT_TRUE(authors.ok()) << authors.error().message;
    EXPECT_TRUE(authors->authors.empty());

    // The outer array is the body in array form and the inner one is its single field, so this is
    // a removal of no entries, not a body without fields.
    auto removed = read_body<DocumentRemoveEntries>("document_remove_entries", "[[]]");
    ASSERT_TRUE(removed.ok()) << removed.error().message;
    EXPECT_TRUE(removed->entries.empty());

    // In array form an optional field can be written as null to hold its place; both nulls must
    // come out as no value.
    auto moved = read_body<DocumentMoveEntries>("document_move_entries", "[[],null,null]");
    ASSERT_TRUE(moved.ok()) << moved.error().message;
    EXPECT_EQ(*moved, (DocumentMoveEntries{{}, std::nullopt, std::nullopt}));
}

// Without a parent and an index, a new clip goes after the last entry of the top level.
TEST(DocumentMutations, LeaveOutEveryOptionalFieldAtOnce)
{
    // The arguments come before the id, the reverse of the order in the table above, and the notes
    // kind needs no asset id. Parent and index are left out altogether instead of being null.
    auto inserted = read_body<DocumentInsertNewClip>(
        "document_insert_new_clip", R"({"args":{"kind":"notes"},"id":)" + quoted(clip_text) + "}");
    ASSERT_TRUE(inserted.ok()) << inserted.error().message;
    EXPECT_EQ(*inserted,
              (DocumentInsertNewClip{clip, NewClipArgs{NewClipArgs::Notes{}}, std::nullopt, std::nullopt}));

    auto folder_read = read_body<DocumentInsertFolder>("document_insert_folder",
                                                       R"({"id":)" + quoted(folder_text) + R"(,"name":"F"})");
    ASSERT_TRUE(folder_read.ok()) << folder_read.error().message;
    EXPECT_EQ(*folder_read, (DocumentInsertFolder{folder, "F", std::nullopt, std::nullopt}));
}

// The upper limit is 4294967295, the largest 32-bit unsigned value, and one more is refused as a
// value out of range. A number written with a point or an exponent is refused by type even when it
// is whole: 1e2 is reported as 100.0.
TEST(DocumentMutations, ReadIndexAsAnyU32OrNull)
{
    // The text stops right after the index key, so each case supplies the raw JSON of the value
    // and the loop closes the object.
    const std::string head = R"({"id":)" + quoted(folder_text) + R"(,"name":"F","index":)";
    const std::pair<const char*, std::string> cases[] = {
        {"0", "ok 0"},
        {"4294967295", "ok 4294967295"},
        {"null", "ok none"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
        {"-1", "invalid value: integer `-1`, expected u32"},
        {"2.5", "invalid type: floating point `2.5`, expected u32"},
        {"1e2", "invalid type: floating point `100.0`, expected u32"},
        {R"("3")", R"(invalid type: string "3", expected u32)"},
        {"true", "invalid type: boolean `true`, expected u32"},
    };
    for (const auto& [index, expected] : cases)
    {
        SCOPED_TRACE(index);
        auto read = read_body<DocumentInsertFolder>("document_insert_folder", head + index + "}");
        // Folds three outcomes into one string for the table: the error message, "ok" with the
        // number, or "ok none". The middle test asks whether the optional holds something, not
        // whether the number is nonzero, so an index of 0 gives "ok 0".
        const std::string got = !read.ok()    ? read.error().message
                                : read->index ? "ok " + std::to_string(*read->index)
                                              : "ok none";
        EXPECT_EQ(got, expected);
    }
}

TEST(DocumentMutations, RefuseWrongTypesOfTextsAndIds)
{
    // Each left side runs its read while the table is built; the loop below only compares strings.
    // In the folder case the id has 8 characters, which is the count the message ends with.
    const std::pair<std::string, std::string> cases[] = {
        {error_of<DocumentSetName>("document_set_name", R"({"name":null})"),
         "invalid type: null, expected a string"},
        {error_of<DocumentSetName>("document_set_name", R"({"name":5})"),
         "invalid type: integer `5`, expected a string"},
        {error_of<DocumentSetAuthors>("document_set_authors", R"({"authors":"Ann"})"),
         R"(invalid type: string "Ann", expected a sequence)"},
        {error_of<DocumentSetAuthors>("document_set_authors", R"({"authors":["Ann",null]})"),
         "invalid type: null, expected a string"},
        {error_of<DocumentRenameFolder>("document_rename_folder", R"({"folder":"f01db2c3","name":"x"})"),
         "UUID parsing failed: invalid length: expected 32, 36, 38 or 45 characters, found 8"},
        {error_of<DocumentInsertNewClip>("document_insert_new_clip",
                                         R"({"id":null,"args":{"kind":"notes"}})"),
         "invalid type: null, expected a formatted UUID string"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

// Each value field hands its reader's refusal up as that reader words it.
TEST(DocumentMutations, PassValueReadersErrorsUp)
{
    const Value bad_args = as_written(R"({"kind":"folder"})");
    // The first entry is complete and the second lacks its id, so the fault lies past the start of
    // the list.
    const Value bad_entries =
        as_written(R"([{"type":"clip","id":)" + quoted(clip_text) + R"(},{"type":"clip"}])");
    // The readers are called directly to get the expected messages, so this test does not repeat
    // their wording and keeps passing when that wording changes.
    const auto args_error = backend::protocol::request::deserialize_new_clip_args(bad_args);
    const auto entries_error = backend::protocol::request::deserialize_clip_tree_entries(bad_entries);
    // Both samples must really be refused; otherwise there would be no error message to compare
    // with below.
    ASSERT_FALSE(args_error.ok());
    ASSERT_FALSE(entries_error.ok());

    // The id is valid, so the arguments are the only thing in this body that can be refused.
    auto insert = backend::protocol::project_mutation::read_mutation_body<DocumentInsertNewClip>(
        Value(Value::Object{{"id", Value(std::string(clip_text))}, {"args", bad_args}}),
        "document_insert_new_clip");
    // This body is in array form and the next one is an object, so the same bad entries are passed
    // through both ways of finding a field. The move leaves out its parent and index, which is
    // allowed, so only the entries can fail.
    auto remove = backend::protocol::project_mutation::read_mutation_body<DocumentRemoveEntries>(
        Value(Value::Array{bad_entries}), "document_remove_entries");
    auto move = backend::protocol::project_mutation::read_mutation_body<DocumentMoveEntries>(
        Value(Value::Object{{"entries", bad_entries}}), "document_move_entries");
    ASSERT_FALSE(insert.ok());
    ASSERT_FALSE(remove.ok());
    ASSERT_FALSE(move.ok());
    EXPECT_EQ(insert.error().message, args_error.error().message);
    EXPECT_EQ(remove.error().message, entries_error.error().message);
    EXPECT_EQ(move.error().message, entries_error.error().message);
}

} // namespace protocol_project_mutation_document_mutations_test
