/*
 * Checks how whitespace around names and texts is tidied when stored records become live, and how
 * a stored clip tree is placed into a ClipTree and collected back. The text tests call
 * tidy_read_name and tidy_read_text directly and compare the result as well as the logged events.
 * The tree tests send nested entries through build_clip_tree_from_stored and then
 * folder_to_stored_entries, expecting the input back with its folder names tidied, first on random
 * trees and then on a small one checked place by place.
 */
#include "corvane/src/document/storage/tidy.h"

#include "corvane/src/document/storage/records/tree.h"
#include "corvane/src/document/tree/clip_tree.h"
#include "corvane/src/document/whitespace.h"
#include "corvane/tests/document/recording_log.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace document_storage_tidy_test
{

using namespace corvane::document;
using corvane::document::storage::records::ClipTreeEntryV7;
using corvane::document::storage::records::FolderV7;

using corvane_test::LogEvent;
using corvane_test::RecordingLog;

// Spreads the number over two bytes so that ids stay distinct past 255: 258 gives 1 in the first
// byte and 2 in the last. A random tree can hold up to 4 + 16 + 64 + 256 + 1024 = 1364 entries,
// too many for one byte.
base::Uuid uuid_of(int n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = static_cast<std::uint8_t>(n >> 8);
    bytes[15] = static_cast<std::uint8_t>(n);
    return base::Uuid(bytes);
}

// The complete event a tidied value has to log. Level, source, message and both fields all take
// part in the comparison, so rewording the message in the code breaks these tests.
LogEvent tidied(std::string_view message, std::string field, std::string was)
{
    return {base::log::Level::info,
            "corvane::document::storage",
            std::string(message),
            {{"field", std::move(field)}, {"was", std::move(was)}}};
}

TEST(TidyReadText, TrimsSurroundingWhitespaceAndLogsEachChange)
{
    struct Case
    {
        // One input with its two outcomes: name is what the optional form gives, where blank means
        // absent, and text is what the plain form gives, where blank stays an empty string.
        std::optional<std::string> read;
        std::optional<std::string> name;
        std::string text;
        std::string was; // empty: nothing logged
    };
    // Multi-byte spaces in UTF-8, so trimming has to work on whole characters and not on single
    // bytes. Inside a text they are left alone.
    const std::string nbsp = "\xc2\xa0";
    const std::string ideographic = "\xe3\x80\x80";
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "", ""},
        {"bass", "bass", "bass", ""},
        {"two  words", "two  words", "two  words", ""},
        {"  bass ", "bass", "bass", "\"  bass \""},
        {"\t" + nbsp + "bass\n" + ideographic, "bass", "bass",
         "\"\\t" + nbsp + "bass\\n" + ideographic + "\""},
        {nbsp + "in " + nbsp + " side" + nbsp, "in " + nbsp + " side", "in " + nbsp + " side",
         "\"" + nbsp + "in " + nbsp + " side" + nbsp + "\""},
        {"", std::nullopt, "", "\"\""},
        {" \t" + nbsp, std::nullopt, "", "\" \\t" + nbsp + "\""},
        {"\"quoted\" ", "\"quoted\"", "\"quoted\"", "\"\\\"quoted\\\" \""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.read.value_or("(absent)"));
        RecordingLog sink;
        auto name = storage::tidy_read_name("clip name", c.read);
        EXPECT_EQ(name, c.name);
        std::vector<LogEvent> expected;
        // An empty name that was read turns into an absent one, which counts as a change and is
        // logged. The same empty string read as text stays empty and logs nothing, so that row
        // expects one event and not two.
        bool changed = c.read && (!name || *name != *c.read);
        if (changed)
            expected.push_back(tidied("Tidied whitespace around a read name", "clip name", c.was));
        if (c.read)
        {
            std::string text = storage::tidy_read_text("folder name", *c.read);
            EXPECT_EQ(text, c.text);
            if (text != *c.read)
                expected.push_back(tidied("Tidied whitespace around read text", "folder name", c.was));
        }
        // The expected events above are derived from the results themselves. This ties them to the
        // table, so a function that stopped trimming could not pass by expecting nothing.
        EXPECT_EQ(expected.empty(), c.was.empty());
        EXPECT_EQ(sink.events, expected);
    }
}

TEST(TidyReadText, HandsBackAnUntouchedTextWithoutCopying)
{
    // 100 characters are too long for the string's inline buffer, so the bytes sit on the heap and
    // keep their address through a move. With a short string the address would change even without
    // a copy.
    for (const std::string& read : {std::string(100, 'x'), std::string(" ") + std::string(100, 'x')})
    {
        SCOPED_TRACE(read);
        RecordingLog sink;
        const bool untouched = read.front() != ' ';
        std::optional<std::string> name = read;
        // Taken before the move, to be compared with where the result keeps its bytes. The padded
        // text has to come back at another address, since its first character is cut off.
        const char* name_bytes = name->data();
        std::optional<std::string> kept = storage::tidy_read_name("clip name", std::move(name));
        ASSERT_TRUE(kept.has_value());
        EXPECT_EQ(kept->data() == name_bytes, untouched);
        std::string text = read;
        const char* text_bytes = text.data();
        EXPECT_EQ(storage::tidy_read_text("folder name", std::move(text)).data() == text_bytes, untouched);
    }
}

// A random stored tree: up to `depth` levels of folders with clips, empty folders and padded names.
std::vector<ClipTreeEntryV7> random_entries(std::mt19937& random, int depth, int& next_id)
{
    std::vector<ClipTreeEntryV7> entries;
    int count = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < count; ++i)
    {
        // Numbered before the recursion below, so a folder's number is lower than those of its
        // contents. The counter is shared by the whole tree, which keeps the ids unique.
        int id = ++next_id;
        base::Uuid uuid = uuid_of(id);
        // At depth 0 only clips are made, which ends the recursion. Above that, one entry in three
        // is a clip and the rest are folders.
        if (depth == 0 || std::uniform_int_distribution<int>(0, 2)(random) == 0)
        {
            entries.emplace_back(ClipId{uuid});
            continue;
        }
        std::string name = "folder " + std::to_string(id);
        // A quarter of the folders get padding, a quarter a blank name that tidies to the empty
        // string, and half keep a clean name.
        switch (std::uniform_int_distribution<int>(0, 3)(random))
        {
        case 0:
            name = "  " + name + "\t";
            break;
        case 1:
            name = " ";
            break;
        default:
            break;
        }
        entries.emplace_back(FolderV7{FolderId{uuid}, name, random_entries(random, depth - 1, next_id)});
    }
    return entries;
}

// The stored entries with every folder name tidied, as the live tree keeps them.
std::vector<ClipTreeEntryV7> trimmed(std::vector<ClipTreeEntryV7> entries)
{
    // Goes through every level, because the live tree tidies nested folder names too. Clips carry
    // no name and pass through unchanged.
    for (ClipTreeEntryV7& entry : entries)
        if (auto* folder = std::get_if<FolderV7>(&entry))
        {
            folder->name = tidy_whitespace(folder->name);
            folder->entries = trimmed(std::move(folder->entries));
        }
    return entries;
}

TEST(StoredClipTree, PlacedAndCollectedAgainInStoredOrder)
{
    // The seed is the only input to a tree, so the number in the trace is enough to build a
    // failing one again.
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        int next_id = 0;
        std::vector<ClipTreeEntryV7> stored = random_entries(random, 4, next_id);
        // A new recorder for each seed, so the check below sees only this tree's events.
        RecordingLog sink;
        tree::ClipTree live;
        storage::build_clip_tree_from_stored(live, stored, std::nullopt);
        EXPECT_EQ(storage::folder_to_stored_entries(live, std::nullopt), trimmed(stored));
        for (const LogEvent& event : sink.events)
            EXPECT_EQ(event.fields.at(0).second, "folder name");
    }
    // No entries at all is valid input, and gives an empty tree that collects to an empty list.
    tree::ClipTree empty;
    storage::build_clip_tree_from_stored(empty, {}, std::nullopt);
    EXPECT_TRUE(empty.top_level().empty());
    EXPECT_TRUE(storage::folder_to_stored_entries(empty, std::nullopt).empty());
}

TEST(StoredClipTree, NestedFoldersKeepTheirPlaces)
{
    const base::Uuid a = uuid_of(1), b = uuid_of(2), c = uuid_of(3), d = uuid_of(4);
    std::vector<ClipTreeEntryV7> stored;
    // The clip stands before the subfolder here and has to stay there: the two kinds share one
    // order instead of being grouped.
    stored.emplace_back(
        FolderV7{FolderId{a},
                 " drums ",
                 {ClipTreeEntryV7(ClipId{c}), ClipTreeEntryV7(FolderV7{FolderId{b}, "fills", {}})}});
    stored.emplace_back(FolderV7{FolderId{d}, "keys", {}});
    RecordingLog sink;
    tree::ClipTree live;
    storage::build_clip_tree_from_stored(live, stored, std::nullopt);
    ASSERT_EQ(live.top_level().size(), 2u);
    EXPECT_EQ(live.folders().at(FolderId{a}).name, "drums");
    auto inside = live.children(FolderId{a});
    ASSERT_TRUE(inside.has_value());
    ASSERT_EQ(inside->size(), 2u);
    EXPECT_EQ(*(*inside)[0].as_clip(), ClipId{c});
    EXPECT_EQ(*(*inside)[1].as_folder(), FolderId{b});
    // Exactly one event, since \"fills\" and \"keys\" have nothing to trim.
    EXPECT_EQ(sink.events, std::vector<LogEvent>{
                               tidied("Tidied whitespace around read text", "folder name", "\" drums \"")});
    // Names are collected as they stand, untrimmed.
    live.rename_folder(FolderId{d}, " keys ");
    auto collected = storage::folder_to_stored_entries(live, std::nullopt);
    EXPECT_EQ(std::get<FolderV7>(collected[1]).name, " keys ");
}

} // namespace document_storage_tidy_test
