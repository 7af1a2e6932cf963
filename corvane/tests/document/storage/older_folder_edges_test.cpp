/*
 * Runs the version-5 and version-11 folder readers over an in-memory copy of their fixture folders
 * with one thing changed, and checks the clips read, the files opened, the warnings logged or the
 * error returned. versions() hides both readers behind one signature, so the tests loop over them
 * without knowing the record types. Each case takes a fresh folder, changes it and only then reads
 * it. The tables pin one reading order: clip list, assets, tree, listed clip files, and last the
 * check of the tree. A listed clip file that isn't found costs a warning, while the other breaks
 * tested here end the read.
 */
#include "corvane/src/document/storage/older_folders.h"

#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/storage/older_folder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace document_storage_older_folder_edges_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using namespace corvane_test;
namespace format = wobrix::io::format;

// Each logged event as "level: message" and its field values.
std::vector<std::string> lines_of(const RecordingLog& log)
{
    std::vector<std::string> lines;
    for (const LogEvent& event : log.events)
    {
        std::string line = std::string(base::log::level_name(event.level)) + ": " + event.message;
        // Only the values are added, in field order and without their keys, so a skipped clip
        // gives the message followed by the clip's id and its file name.
        for (const auto& [key, value] : event.fields)
            line += " " + value;
        lines.push_back(std::move(line));
    }
    return lines;
}

// One flat-tree version and one folder-tree version: what the tests ask of their reads.
struct Version
{
    // Picks the fixture folder as well as labelling failures, so it has to match the reader held
    // in `read`.
    int number;
    // The identifiers of the clips read, in map order.
    std::function<base::Result<std::vector<std::string>, DocumentLoadError>(const FakeFolder&)> read;
    // A tree that parses but fails the version's check, and that failure's message.
    std::string broken_tree;
    // Compared for equality when the clip list is empty, so it has to be the whole message and not
    // just its start.
    std::string broken_tree_message;
};

// Wraps one version's reader so that readers with different record and meta types fit the same
// std::function. Document has to be named by the caller, while Meta is deduced from the function
// pointer. A failed read passes its error on unchanged; a successful one is reduced to the ids of
// its clips.
template <class Document, class Meta>
std::function<base::Result<std::vector<std::string>, DocumentLoadError>(const FakeFolder&)>
clip_ids_read(base::Result<StoredDocument, DocumentLoadError> (*read)(const BundleFileReader&, Meta))
{
    return [read](const FakeFolder& folder) -> base::Result<std::vector<std::string>, DocumentLoadError>
    {
        // The meta is handed in by the caller and not read from the folder, so an empty one is
        // enough where only clips, files and errors are compared.
        auto document = read(folder, Meta{});
        if (!document)
            return base::fail(std::move(document).error());
        std::vector<std::string> ids;
        // std::get throws if the reader returned another version's record, so a wrong pairing of
        // Document and reader can't pass unnoticed.
        for (const auto& entry : std::get<Document>(*document).clips)
            ids.push_back(entry.first.to_string());
        return ids;
    };
}

// Version 5 stands for the trees that keep rows in a flat "nodes" map, version 11 for those that
// nest "entries". Their checks differ, so each gets its own broken tree: a root naming a row that
// "nodes" lacks, and clip A placed twice.
std::vector<Version> versions()
{
    const std::string missing_row = "e3000000-0000-4000-8000-000000000001";
    return {
        {5, clip_ids_read<StoredDocumentV5>(&read_bundle_v5),
         R"({"nodes":{},"roots":[")" + missing_row + R"("]})",
         "The clip tree is broken: a folder lists row " + missing_row + ", which doesn't exist"},
        {11, clip_ids_read<StoredDocumentV11>(&read_bundle_v11),
         R"({"entries":[{"clip":")" + older_clip_a + R"("},{"clip":")" + older_clip_a + R"("}]})",
         "The clip tree is broken: clip " + older_clip_a + " is placed more than once"},
    };
}

// Builds the text of a clip list. The ids are quoted without escaping, which is enough for UUIDs,
// and no ids at all give "[]".
std::string list_of(const std::vector<std::string>& ids)
{
    std::string text = "[";
    // The text holds just "[" before the first id, so a size above 1 means that an id is already
    // there and a comma is due.
    for (const std::string& id : ids)
        text += (text.size() > 1 ? ",\"" : "\"") + id + "\"";
    return text + "]";
}

// An open failure other than "not found". For a clip file the difference matters: a file that
// isn't there is skipped with a warning, but this error fails the whole read.
format::DecoderError denied()
{
    return format::DecoderError::io(format::IoErrorKind::permission_denied, "Permission denied", EACCES);
}

// Opened in this order before any clip file, even when the list is empty. "document.json" is not
// among them, because the readers get the meta as an argument.
const std::vector<std::string> head_files = {"clips.json", "assets.json", "clip_tree.json"};

// The full expected sequence of opens: the three head files, then the clip files in the order the
// list names them, repeats included.
std::vector<std::string> head_then(std::vector<std::string> clip_files)
{
    std::vector<std::string> opened = head_files;
    opened.insert(opened.end(), clip_files.begin(), clip_files.end());
    return opened;
}

// Every change in this table leaves a folder that still reads. The first row changes nothing and
// so shows that the fixture itself gives no warnings; the other rows differ from it by their
// change alone.
TEST(ReadOlderFolders, EdgeCasesOfFlatAndFolderTreeVersions)
{
    const std::string unlisted = "c3000000-0000-4000-8000-000000000001";
    // The warning carries two fields, the clip's id and then the file name, which lines_of joins
    // with spaces.
    const std::string warn_b =
        "WARN: Skipped a listed clip whose file is missing " + older_clip_b + " " + older_file_b;
    const std::string warn_a =
        "WARN: Skipped a listed clip whose file is missing " + older_clip_a + " " + older_file_a;
    struct Row
    {
        std::string name;
        std::function<void(FakeFolder&, const Version&)> change;
        // In map order and not in list order: a list of B, A, B is expected to give A, B.
        std::vector<std::string> clips_read;
        // Counts attempts and not successes, so a file that fails to open is still expected here.
        std::vector<std::string> opened;
        std::vector<std::string> log;
    };
    // The tree is left alone in these rows, though it places both A and B. They therefore also
    // show that a tree may place a clip that was not read. The last row lists clip A in capitals
    // and braces and still expects the lower-case file name.
    const std::vector<Row> rows = {
        {"the fixture reads whole",
         [](FakeFolder&, const Version&) {},
         {older_clip_a, older_clip_b},
         head_then({older_file_a, older_file_b}),
         {}},
        {"an empty list opens no clip file",
         [](FakeFolder& f, const Version&) { f.add("clips.json", "[]"); },
         {},
         head_files,
         {}},
        {"an id listed twice is read twice into one entry",
         [](FakeFolder& f, const Version&) {
             // B comes first so that the order of opening can be told from the order of the map,
             // and the second B shows that a repeat opens the file again.
             f.add("clips.json", list_of({older_clip_b, older_clip_a, older_clip_b}));
         },
         {older_clip_a, older_clip_b},
         head_then({older_file_b, older_file_a, older_file_b}),
         {}},
        {"a missing clip file is left out, though the tree places it",
         [](FakeFolder& f, const Version&) { f.fail_open(older_file_b, not_found_error()); },
         {older_clip_a},
         head_then({older_file_a, older_file_b}),
         {warn_b}},
        {"no clip file found at all reads no clips",
         [](FakeFolder& f, const Version&)
         {
             // With both files gone the read still succeeds, with an empty map and one warning for
             // each clip in list order.
             f.fail_open(older_file_a, not_found_error());
             f.fail_open(older_file_b, not_found_error());
         },
         {},
         head_then({older_file_a, older_file_b}),
         {warn_a, warn_b}},
        {"a clip file not listed is never opened",
         [&](FakeFolder& f, const Version&)
         {
             // The contents would fail to parse, so a reader that went through the "clips"
             // directory instead of the list would return an error here.
             f.add("clips/" + unlisted + ".json", "not even JSON");
             f.add("clips.json", list_of({older_clip_a}));
         },
         {older_clip_a},
         head_then({older_file_a}),
         {}},
        {"any spelling of an id looks up its canonical file name",
         [](FakeFolder& f, const Version&)
         { f.add("clips.json", R"(["{C1000000-0000-4000-8000-000000000001}"])"); },
         {older_clip_a},
         head_then({older_file_a}),
         {}},
    };
    for (const Version& version : versions())
        for (const Row& row : rows)
        {
            SCOPED_TRACE("version " + std::to_string(version.number) + ": " + row.name);
            // Built anew for each row, since both the changes and the record of opened files stay
            // in the folder.
            FakeFolder folder = older_folder(version.number);
            row.change(folder, version);
            // The reader isn't handed this log, so it has to exist before the read to catch the
            // warnings. A new one for each row keeps out the events of earlier rows.
            RecordingLog sink;
            auto read = version.read(folder);
            // The fatal form, because the next check dereferences the result. It also ends the
            // test, so later rows don't run after a failed read.
            ASSERT_TRUE(read) << read.error().message();
            EXPECT_EQ(*read, row.clips_read);
            EXPECT_EQ(folder.opened(), row.opened);
            EXPECT_EQ(lines_of(sink), row.log);
        }
}

// With no clips to place, a reader could be tempted to skip the tree. The broken tree has to be
// reported all the same, with the same message as in a full folder.
TEST(ReadOlderFolders, AnEmptyListStillChecksTheTree)
{
    for (const Version& version : versions())
    {
        SCOPED_TRACE(version.number);
        FakeFolder folder = older_folder(version.number);
        folder.add("clips.json", "[]");
        folder.add("clip_tree.json", version.broken_tree);
        auto read = version.read(folder);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().message(), version.broken_tree_message);
    }
}

// Each way a file of the folder can be broken, in reading order, and the error it gives.
struct Break
{
    std::string name;
    // Takes the version because the broken tree text differs between the two kinds of tree; the
    // other breaks are the same for both.
    std::function<void(FakeFolder&, const Version&)> apply;
    // The start of the expected message. Clip A's stops after "at line ", as the position depends
    // on how the fixture file is laid out.
    std::function<std::string(const Version&)> message;
};

// The order of this table is itself tested: OfTwoBrokenFilesTheOneReadFirstIsReported takes a
// lower index to mean an earlier failure, so a new break has to go in at its place in the reading
// order. The broken asset text is four characters long, hence column 4. Clip A keeps its valid
// object and gets a string after it, so the failure comes only once the object has been parsed.
std::vector<Break> breaks()
{
    return {
        {"clips.json", [](FakeFolder& f, const Version&) { f.add("clips.json", "{}"); },
         [](const Version&)
         {
             return "Deserializing `clips.json` failed: invalid type: map, expected a sequence at line 1 "
                    "column 0";
         }},
        {"assets.json", [](FakeFolder& f, const Version&) { f.add("assets.json", "{\"a\""); },
         [](const Version&)
         { return "Deserializing `assets.json` failed: EOF while parsing an object at line 1 column 4"; }},
        {"clip_tree.json",
         [](FakeFolder& f, const Version&) { f.fail_open("clip_tree.json", not_found_error()); },
         [](const Version&)
         { return "Opening `clip_tree.json` failed: No such file or directory (os error 2)"; }},
        {"clip A",
         [](FakeFolder& f, const Version&)
         { f.add(older_file_a, *read_bundle_file(f, older_file_a) + "\"more\""); },
         [](const Version&)
         { return "Deserializing `" + older_file_a + "` failed: trailing characters at line "; }},
        {"clip B", [](FakeFolder& f, const Version&) { f.fail_open(older_file_b, denied()); },
         [](const Version&)
         { return "Opening `" + older_file_b + "` failed: Permission denied (os error 13)"; }},
        {"tree check", [](FakeFolder& f, const Version& v) { f.add("clip_tree.json", v.broken_tree); },
         [](const Version& v) { return v.broken_tree_message; }},
    };
}

TEST(ReadOlderFolders, EachBrokenFileNamesItself)
{
    for (const Version& version : versions())
        for (const Break& broken : breaks())
        {
            SCOPED_TRACE("version " + std::to_string(version.number) + ": " + broken.name);
            FakeFolder folder = older_folder(version.number);
            broken.apply(folder, version);
            auto read = version.read(folder);
            ASSERT_FALSE(read);
            EXPECT_TRUE(read.error().message().starts_with(broken.message(version)))
                << read.error().message();
        }
}

// Shows that a read stops at its first failure. Six breaks make 15 pairs for each version. The
// tree's two breaks touch the same file: the broken text is written first, then opening is made to
// fail, and the open error is the one expected.
TEST(ReadOlderFolders, OfTwoBrokenFilesTheOneReadFirstIsReported)
{
    const std::vector<Break> all = breaks();
    for (const Version& version : versions())
        for (std::size_t first = 0; first < all.size(); ++first)
            for (std::size_t second = first + 1; second < all.size(); ++second)
            {
                SCOPED_TRACE("version " + std::to_string(version.number) + ": " + all[first].name + " and " +
                             all[second].name);
                FakeFolder folder = older_folder(version.number);
                // The later break first, so that one written over the other still leaves the first broken.
                all[second].apply(folder, version);
                all[first].apply(folder, version);
                auto read = version.read(folder);
                ASSERT_FALSE(read);
                EXPECT_TRUE(read.error().message().starts_with(all[first].message(version)))
                    << read.error().message();
            }
}

} // namespace document_storage_older_folder_edges_test
