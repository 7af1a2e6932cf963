/*
 * Covers the plain data side of the file dialogs, with no dialog opened. Options arrive as parsed
 * JSON and become OpenOptions or SaveOptions, or are refused with one fixed message per dialog
 * kind. Extensions become file name patterns, and the chosen paths go back as JSON text.
 */
#include "bridge/src/services/file_dialogs.h"

#include "base/src/json/value.h"

#include <gtest/gtest.h>

namespace services_file_dialogs_test
{

using bridge::services::FileFilter;
using bridge::services::OpenOptions;
using bridge::services::SaveOptions;

// A text that does not parse is recorded as a failure and yields a default Value, so the failed
// result is never dereferenced and the test can go on.
base::json::Value parsed(std::string_view text)
{
    auto value = base::json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return value ? *value : base::json::Value();
}

TEST(ReadOpenOptions, TakesWhatThePageSendsWithDefaultsForTheRest)
{
    struct Case
    {
        std::string_view args;
        OpenOptions expected;
    };
    // A missing key and a null title both leave the default, and a null argument counts as an
    // empty object. A filter with an empty extension list is kept, not dropped.
    const Case cases[] = {
        {R"({"title":null,"directory":false,"multiple":true,"filters":[{"name":"Audio","extensions":["wav","flac"]}]})",
         {std::nullopt, false, true, {{"Audio", {"wav", "flac"}}}}},
        {R"({"title":"Choose a folder","directory":true,"multiple":false,"filters":[]})",
         {"Choose a folder", true, false, {}}},
        {R"({"filters":[{"name":"Corvane","extensions":["corvane"]},{"name":"None","extensions":[]}]})",
         {std::nullopt, false, false, {{"Corvane", {"corvane"}}, {"None", {}}}}},
        {R"({})", {}},
        {R"(null)", {}},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.args);
        const auto options = bridge::services::read_open_options(parsed(row.args));
        ASSERT_TRUE(options.ok()) << options.error().message;
        EXPECT_EQ(*options, row.expected);
    }
}

TEST(ReadOpenOptions, RefusesMalformedOptionsWhole)
{
    // Each text is valid JSON, so the refusal comes from reading the options and not from parsing.
    // One wrong element is enough: [\"wav\",3] refuses everything instead of keeping \"wav\".
    for (const std::string_view args : {
             R"([])",
             R"({"title":5})",
             R"({"directory":"yes"})",
             R"({"multiple":1})",
             R"({"filters":{"name":"Audio"}})",
             R"({"filters":[{"extensions":["wav"]}]})",
             R"({"filters":[{"name":"Audio","extensions":"wav"}]})",
             R"({"filters":[{"name":"Audio","extensions":["wav",3]}]})",
             R"({"filters":["wav"]})",
         })
    {
        SCOPED_TRACE(args);
        const auto options = bridge::services::read_open_options(parsed(args));
        ASSERT_FALSE(options.ok());
        EXPECT_EQ(
            options.error().message,
            "an open dialog takes a \"title\" text or null, \"directory\" and \"multiple\" as true or false, "
            "and \"filters\": a list of {\"name\": text, \"extensions\": list of texts}");
    }
}

TEST(ReadSaveOptions, TakesTitleAndFiltersAndRefusesOthers)
{
    const auto options = bridge::services::read_save_options(
        parsed(R"({"title":"Save As","filters":[{"name":"Corvane","extensions":["corvane"]}]})"));
    ASSERT_TRUE(options.ok()) << options.error().message;
    EXPECT_EQ(*options, (SaveOptions{"Save As", {{"Corvane", {"corvane"}}}}));
    // An explicit null title with an empty filter list equals a default SaveOptions, so the two
    // spellings cannot be told apart afterwards.
    EXPECT_EQ(*bridge::services::read_save_options(parsed(R"({"title":null,"filters":[]})")), SaveOptions{});

    for (const std::string_view args :
         {R"({"title":[]})", R"({"filters":[{"name":1,"extensions":[]}]})", R"(7)"})
    {
        SCOPED_TRACE(args);
        const auto refused = bridge::services::read_save_options(parsed(args));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message,
                  "a save dialog takes a \"title\" text or null and \"filters\": a list of {\"name\": text, "
                  "\"extensions\": list of texts}");
    }
}

TEST(ExtensionPattern, MatchesAnyLetterCaseAndTakesPatternCharactersLiterally)
{
    // A letter becomes a bracket holding both cases, lower case first whatever the input: \"MP3\"
    // gives [mM][pP]3. Digits and dots stand as they are. The characters *, ?, [, ] and the
    // backslash are each put alone in a bracket, so they match only themselves; \"*\" would
    // otherwise match any ending.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"wav", "*.[wW][aA][vV]"},
        {"MP3", "*.[mM][pP]3"},
        {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
        {"*", "*.[*]"},
        {"a?[]\\", "*.[aA][?][[][]][\\]"},
        {"", "*."},
    };
    for (const auto& [extension, pattern] : cases)
        EXPECT_EQ(bridge::services::extension_pattern(extension), pattern) << extension;
}

TEST(ChosenPaths, WriteJsonOrNullAndRefuseAPathThatIsNotText)
{
    using bridge::services::chosen_path_json;
    using bridge::services::chosen_paths_json;
    // No choice is the JSON word null, distinct from a list. In the list below, quotes inside a
    // path are escaped while ü stays as UTF-8.
    EXPECT_EQ(*chosen_paths_json(std::nullopt), "null");
    EXPECT_EQ(*chosen_paths_json(std::vector<std::string>{"/home/a/b \"c\".wav", "/ü"}),
              R"(["/home/a/b \"c\".wav","/ü"])");
    EXPECT_EQ(*chosen_path_json(std::nullopt), "null");
    EXPECT_EQ(*chosen_path_json(std::string("/home/a/Song.corvane")), R"("/home/a/Song.corvane")");

    // The byte E9 is é in Latin-1. In UTF-8 it opens a three-byte sequence, and the dot after it
    // cannot continue one, so the path is not valid text.
    const std::string latin1 = "/home/a/caf\xe9.wav";
    const std::string refusal = "the chosen path is not UTF-8 text, which the page cannot hold";
    // The valid first path does not rescue the list: one bad path refuses the whole result, with
    // the same message as a single choice.
    const auto many = chosen_paths_json(std::vector<std::string>{"/ok.wav", latin1});
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error().message, refusal);
    const auto one = chosen_path_json(latin1);
    ASSERT_FALSE(one.ok());
    EXPECT_EQ(one.error().message, refusal);
}

} // namespace services_file_dialogs_test
