/*
 * Runs the reader of a version 14 document folder against fake folders and checks what it returns,
 * what it logs and which files it opens. A small two-clip document is turned into the files it
 * would be stored as, and a test then replaces or fails single files before reading. The expected
 * order is clips.json, assets.json, clip_tree.json and then the clip files as listed. The failure
 * tests rest on that order, because the first broken file must be the one reported. The document's
 * metadata does not come from these files: the caller hands it to the reader.
 */
#include "corvane/src/document/storage/current_folder.h"

#include "corvane/src/document/storage/current_format.h"
#include "corvane/tests/document/recording_log.h"
#include "corvane/tests/document/storage/fake_folder.h"
#include "corvane/tests/document/storage/stored_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

namespace document_storage_current_folder_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::FakeFolder;
using corvane_test::LogEvent;
using corvane_test::RecordingLog;
using corvane_test::stored_id;
namespace format = wobrix::io::format;

// Each logged event as "level target: message" and its fields as key=value.
std::vector<std::string> lines_of(const RecordingLog& log)
{
    std::vector<std::string> lines;
    for (const LogEvent& event : log.events)
    {
        // Fields are appended in the order the event holds them, so an expected line fixes that
        // order too: the warning about a missing clip file must give clip= before file=.
        std::string line =
            std::string(base::log::level_name(event.level)) + " " + event.target + ": " + event.message;
        for (const auto& [key, value] : event.fields)
            line += " " + key + "=" + value;
        lines.push_back(std::move(line));
    }
    return lines;
}

// The first argument becomes the id's first byte and the second its last, as the paths below show.
// A sorts after B, so a list naming A first differs from the key order of the clip map, and the
// tests can tell the two orders apart.
const ClipId clip_a = stored_id<ClipId>(0xa1, 1);
const ClipId clip_b = stored_id<ClipId>(0x66, 1);
// Spelled out instead of built with clip_file_name, so a change in how that function names files
// shows up as a mismatch in the opened paths.
const std::string file_a = "clips/a1000000-0000-4000-8000-000000000001.json";
const std::string file_b = "clips/66000000-0000-4000-8000-000000000001.json";

// Two clips, A at the top and B in a folder, with the fixture's assets.
StoredDocumentV14 small_document()
{
    StoredDocumentV14 full = corvane_test::fixture_document();
    StoredDocumentV14 document;
    document.meta = full.meta;
    document.assets = full.assets;
    // Both ids must exist in the fixture, as at() throws for a missing key.
    document.clips[clip_a] = full.clips.at(clip_a);
    document.clips[clip_b] = full.clips.at(clip_b);
    document.clip_tree.entries = {ClipTreeEntryV7(clip_a),
                                  ClipTreeEntryV7(FolderV7{stored_id<FolderId>(0xf1, 1), "f", {clip_b}})};
    return document;
}

// The folder of `document` (clips listed in descending order: A, then B), without "document.json".
FakeFolder folder_of(const StoredDocumentV14& document)
{
    FakeFolder folder;
    std::string list = "[";
    for (auto it = document.clips.rbegin(); it != document.clips.rend(); ++it)
    {
        // The list holds just its opening bracket before the first id, so its size is 1 and no
        // comma is added; from the second id on a comma goes first.
        list += std::string(list.size() > 1 ? "," : "") + "\"" + it->first.to_string() + "\"";
        // The texts are dereferenced without a check here and below, so the document passed in
        // must be one that the writers accept.
        folder.add(clip_file_name(it->first), *clip_file_text(it->second));
    }
    folder.add("clips.json", list + "]");
    folder.add("assets.json", *assets_json_text(document.assets));
    folder.add("clip_tree.json", *clip_tree_json_text(document.clip_tree));
    return folder;
}

// An open error of another kind than "not found". The difference matters for clip files: a missing
// one is skipped with a warning, while this one makes the whole read fail.
format::DecoderError denied()
{
    return format::DecoderError::io(format::IoErrorKind::permission_denied, "Permission denied", EACCES);
}

// Unwraps the reader's result so that tests can compare a StoredDocumentV14 directly, and passes a
// failure on unchanged. The default metadata serves tests that look at the other parts of the
// document.
base::Result<StoredDocumentV14, DocumentLoadError> read(const FakeFolder& folder, DocumentMetaV13 meta = {})
{
    auto read = read_bundle_v14(folder, std::move(meta));
    if (!read)
        return base::fail(std::move(read).error());
    return std::get<StoredDocumentV14>(std::move(*read));
}

TEST(ReadCurrentFolder, ReadsEveryFileIntoTheStoredDocument)
{
    const StoredDocumentV14 expected = small_document();
    const FakeFolder folder = folder_of(expected);
    auto document = read(folder, expected.meta);
    ASSERT_TRUE(document) << document.error().message();
    EXPECT_EQ(*document, expected);
    // The clip files follow the list, A before B, although the map of clips is sorted the other
    // way round.
    EXPECT_EQ(folder.opened(),
              (std::vector<std::string>{"clips.json", "assets.json", "clip_tree.json", file_a, file_b}));

    // The narrower reader takes no metadata and returns the clips, tree and assets alone. It runs
    // after the check of opened files, so its own reads cannot disturb that comparison.
    auto files = read_clips_v14(folder);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->clips, expected.clips);
    EXPECT_EQ(files->tree, expected.clip_tree);
    EXPECT_EQ(files->assets, expected.assets);
}

// Each row changes one file of an otherwise complete folder in a way the reader must accept. Clips
// that were read must equal the originals, and the tree must come back whole.
TEST(ReadCurrentFolder, EdgeCases)
{
    const StoredDocumentV14 base_document = small_document();
    // The opened files are compared in exact order, repeats included. The clips may be given in
    // any order, because they are sorted before the comparison.
    struct Row
    {
        std::string name;
        std::function<void(FakeFolder&)> change;
        std::vector<ClipId> clips_read;
        std::vector<std::string> opened;
        std::vector<std::string> log;
    };
    const std::string warn_b =
        "WARN corvane::document::storage: Skipped a listed clip whose file is missing clip=" +
        clip_b.to_string() + " file=" + file_b;
    // The changes rely on add replacing the text that folder_of stored under the same name. In the
    // row with a repeated id, the list A, B, A opens three files but leaves two clips, since both
    // readings of A land on one map key.
    const std::vector<Row> rows = {
        {"an empty list reads no clip; the tree placing clips still passes",
         [](FakeFolder& folder) { folder.add("clips.json", " [ ]\n"); },
         {},
         {"clips.json", "assets.json", "clip_tree.json"},
         {}},
        {"a missing clip file is skipped with a warning, though the tree places it",
         [&](FakeFolder& folder) { folder.fail_open(file_b, corvane_test::not_found_error()); },
         {clip_a},
         {"clips.json", "assets.json", "clip_tree.json", file_a, file_b},
         {warn_b}},
        {"an id listed twice is read twice into one entry",
         [](FakeFolder& folder)
         {
             folder.add("clips.json", "[\"" + clip_a.to_string() + "\",\"" + clip_b.to_string() + "\",\"" +
                                          clip_a.to_string() + "\"]");
         },
         {clip_a, clip_b},
         {"clips.json", "assets.json", "clip_tree.json", file_a, file_b, file_a},
         {}},
        {"any spelling of an id looks up its canonical file name",
         [](FakeFolder& folder)
         {
             folder.add("clips.json", R"(["{A1000000-0000-4000-8000-000000000001}",
                                          "urn:uuid:66000000-0000-4000-8000-000000000001"])");
         },
         {clip_a, clip_b},
         {"clips.json", "assets.json", "clip_tree.json", file_a, file_b},
         {}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        FakeFolder folder = folder_of(base_document);
        row.change(folder);
        // The sink is not passed to the reader, so it has to exist before the read starts in order
        // to collect its events. A new one for each row keeps the warnings of one row out of the
        // next.
        RecordingLog sink;
        auto document = read(folder);
        ASSERT_TRUE(document) << document.error().message();
        std::vector<ClipId> read_ids;
        for (const auto& [id, clip] : document->clips)
        {
            read_ids.push_back(id);
            EXPECT_EQ(clip, base_document.clips.at(id));
        }
        // The ids read come out of the map in ascending order. The row's list is sorted to match:
        // A, B becomes B, A, because 66 comes before a1.
        std::vector<ClipId> expected_ids = row.clips_read;
        std::sort(expected_ids.begin(), expected_ids.end());
        EXPECT_EQ(read_ids, expected_ids);
        // Compared with the unchanged tree even where a clip file was missing: the reader leaves
        // the placement of a skipped clip in the tree.
        EXPECT_EQ(document->clip_tree, base_document.clip_tree);
        EXPECT_EQ(folder.opened(), row.opened);
        EXPECT_EQ(lines_of(sink), row.log);
    }
}

// The row with a repeated id above serves the same text twice and cannot show which reading is
// kept. Here the two readings differ in their description.
TEST(ReadCurrentFolder, TheLaterOfTwoReadsOfOneIdWins)
{
    // A folder that serves a listed file's second reading with other content.
    class ChangingFolder final : public BundleFileReader
    {
    public:
        explicit ChangingFolder(FakeFolder first, FakeFolder second)
            : first_(std::move(first)), second_(std::move(second))
        {
        }
        base::Result<std::unique_ptr<format::ByteSource>, format::DecoderError>
        open(const std::string& path) const override
        {
            // The count goes up just for clip A's file, because && stops at any other path. The
            // first opening sees 0 and is served from the first folder; the second sees 1 and gets
            // the changed text.
            return (path == file_a && seen_++ > 0 ? second_ : first_).open(path);
        }

    private:
        FakeFolder first_;
        FakeFolder second_;
        // Mutable because open is const in the interface, yet must remember how often the file was
        // asked for.
        mutable int seen_ = 0;
    };
    StoredDocumentV14 document = small_document();
    FakeFolder first = folder_of(document);
    // The list names clip A twice and leaves B out. It comes from the first folder, as everything
    // but the second reading of A does, so the result must hold exactly one clip.
    first.add("clips.json", "[\"" + clip_a.to_string() + "\",\"" + clip_a.to_string() + "\"]");
    StoredDocumentV14 changed = document;
    changed.clips[clip_a].description = "second";
    const ChangingFolder folder(first, folder_of(changed));
    auto files = read_clips_v14(folder);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->clips.size(), 1U);
    EXPECT_EQ(files->clips.at(clip_a).description, "second");
}

// Each way a file can be broken, and the error it gives.
struct Break
{
    std::string name;
    std::function<void(FakeFolder&)> apply;
    // A beginning of the message, not the whole of it: some rows stop before the line or column
    // number, which depends on the text being parsed.
    std::string message;
};

// The rows stand in the order in which the reader must meet the problems, and the test that
// combines two of them depends on this. The misplaced clip comes last, since a broken clip file
// has to be reported before it.
std::vector<Break> breaks()
{
    // A second JSON value after a complete clip, so the clip itself parses and the error is about
    // trailing characters. The lambda that uses this copies it, because the returned rows outlive
    // this function.
    const std::string tail = "\n\"and more\"";
    return {
        {"clips.json", [](FakeFolder& folder) { folder.add("clips.json", "{}"); },
         "Deserializing `clips.json` failed: invalid type: map, expected a sequence at line 1 column "},
        {"assets.json",
         [](FakeFolder& folder) { folder.fail_open("assets.json", corvane_test::not_found_error()); },
         "Opening `assets.json` failed: No such file or directory (os error 2)"},
        {"clip_tree.json", [](FakeFolder& folder) { folder.add("clip_tree.json", "{\"entries\": 3}"); },
         "Deserializing `clip_tree.json` failed: invalid type: integer `3`, expected a sequence at line 1 "
         "column 13"},
        {"clip A",
         [=](FakeFolder& folder)
         { folder.add(file_a, *clip_file_text(small_document().clips.at(clip_a)) + tail); },
         "Deserializing `" + file_a + "` failed: trailing characters at line "},
        {"clip B", [](FakeFolder& folder) { folder.fail_open(file_b, denied()); },
         "Opening `" + file_b + "` failed: Permission denied (os error 13)"},
        {"tree",
         [](FakeFolder& folder)
         {
             // Well-formed JSON of the right shape that places clip A twice. Parsing accepts it,
             // and the error comes from the later check of the tree itself.
             ClipTreeV7 tree{{ClipTreeEntryV7(clip_a), ClipTreeEntryV7(clip_a)}};
             folder.add("clip_tree.json", *clip_tree_json_text(tree));
         },
         "The clip tree is broken: clip " + clip_a.to_string() + " is placed more than once"},
    };
}

TEST(ReadCurrentFolder, EachBrokenFileNamesItself)
{
    for (const Break& broken : breaks())
    {
        SCOPED_TRACE(broken.name);
        FakeFolder folder = folder_of(small_document());
        broken.apply(folder);
        auto document = read(folder);
        ASSERT_FALSE(document);
        EXPECT_TRUE(document.error().message().starts_with(broken.message)) << document.error().message();
    }
}

// Applies two breaks at once and expects the message of the earlier one. Six breaks make 15 pairs,
// of which 14 are run.
TEST(ReadCurrentFolder, TheFirstBrokenFileInReadingOrderIsReported)
{
    const std::vector<Break> all = breaks();
    for (std::size_t first = 0; first < all.size(); ++first)
        for (std::size_t second = first + 1; second < all.size(); ++second)
        {
            // Both breaks replace the text of clip_tree.json, so the second would wipe out the
            // first and the expected parse error could not appear.
            if (all[first].name == "clip_tree.json" && all[second].name == "tree")
                continue; // the same file, broken twice
            SCOPED_TRACE(all[first].name + " and " + all[second].name);
            FakeFolder folder = folder_of(small_document());
            all[first].apply(folder);
            all[second].apply(folder);
            auto document = read(folder);
            ASSERT_FALSE(document);
            EXPECT_TRUE(document.error().message().starts_with(all[first].message))
                << document.error().message();
        }
}

// The folder has two broken files, but the list of opened files must end at assets.json. Even the
// intact clip_tree.json, which comes next in the order, is left unopened.
TEST(ReadCurrentFolder, NoFileIsOpenedAfterTheFirstFailure)
{
    FakeFolder folder = folder_of(small_document());
    folder.add("assets.json", "[]");
    folder.add(file_b, "{");
    ASSERT_FALSE(read(folder));
    EXPECT_EQ(folder.opened(), (std::vector<std::string>{"clips.json", "assets.json"}));
}

} // namespace document_storage_current_folder_test
