/*
 * Checks how bundle files are opened and read, first on a real temporary folder and then on an
 * in-memory one whose failures are scripted. The folder tests go through FolderReader and
 * read_bundle_file, with put laying out the files and load_text flattening a result into one
 * string that a table row can hold. The later tests run the clip list, clip tree and asset readers
 * on top of a FakeFolder and compare whole messages, including line and column. Tests share no
 * state, since each builds its own folder.
 */
#include "corvane/src/document/storage/bundle_files.h"

#include "corvane/src/document/storage/records/assets.h"
#include "corvane/src/document/storage/records/tree.h"
#include "corvane/tests/document/storage/fake_folder.h"
#include "corvane/tests/document/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace document_storage_bundle_files_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using corvane_test::FakeFolder;
namespace format = wobrix::io::format;

using corvane_test::TempFolder;

// Writes `bytes` to the file `name` below `folder`, making its folders.
void put(const TempFolder& folder, const std::string& name, const std::string& bytes)
{
    // For a bare name such as x.json the parent is the folder itself, which already exists;
    // create_directories accepts that without an error.
    std::filesystem::create_directories((folder.path() / name).parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // bytes are there for the next read.
    std::ofstream(folder.path() / name, std::ios::binary) << bytes;
}

// The "ok: " prefix keeps file contents apart from error messages, so a file whose text looked
// like an error could not satisfy a row that expects a failure.
std::string load_text(const base::Result<std::string, DocumentLoadError>& read)
{
    return read.ok() ? "ok: " + *read : read.error().message();
}

// Refusal depends on the spelling alone: clips/../x.json would resolve to an existing file inside
// the folder and is refused all the same. A colon or a backslash anywhere in the name is refused
// too, although both are legal in POSIX file names.
TEST(FolderReader, RefusesNamesThatLeaveTheFolder)
{
    TempFolder folder("folder");
    // Both files exist, so a refused name below cannot be explained by a missing target.
    put(folder, "x.json", "{}");
    put(folder, "clips/x.json", "{}");
    const FolderReader reader(folder.path());
    for (const char* name : {"../x.json", "clips/../x.json", "clips/..", "..", "c:x.json",
                             "x.json:", "clips\\x.json", "\\x.json", "x.json\\"})
    {
        SCOPED_TRACE(name);
        auto opened = reader.open(name);
        ASSERT_FALSE(opened.ok());
        // The reader itself reports invalid_input with the name as given; read_bundle_file then
        // puts its own "Opening" prefix in front, so the name appears twice in the full message.
        EXPECT_EQ(opened.error(), format::DecoderError::io(format::IoErrorKind::invalid_input,
                                                           std::string("path escapes root: ") + name));
        EXPECT_EQ(load_text(read_bundle_file(reader, name)),
                  std::string("Opening `") + name + "` failed: path escapes root: " + name);
    }
}

// Empty and "." components are dropped, which makes clips//./x.json and /clips/x.json/ the same
// file as clips/x.json; a leading slash does not make the name absolute. Only a component that is
// exactly ".." counts as leaving, so "..." and "..x" are ordinary names.
TEST(FolderReader, JoinsTheOtherComponentsOntoTheFolder)
{
    TempFolder folder("folder");
    put(folder, "clips/x.json", "[1]");
    put(folder, "...", "dots");
    put(folder, "..x/y", "dotted");
    // A link in the last place that leads to a regular file is followed, unlike the linked folders
    // in the next test.
    std::filesystem::create_symlink(folder.path() / "clips" / "x.json", folder.path() / "link.json");
    const FolderReader reader(folder.path());
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"clips/x.json", "ok: [1]"},
        {"./clips/x.json", "ok: [1]"},
        {"clips//./x.json", "ok: [1]"},
        {"/clips/x.json/", "ok: [1]"},
        {"...", "ok: dots"},
        {"..x/y", "ok: dotted"},
        {"link.json", "ok: [1]"},
        {"clips/y.json", "Opening `clips/y.json` failed: No such file or directory (os error 2)"},
        {"clips", "Opening `clips` failed: not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_text(read_bundle_file(reader, c.name)), c.text);
    }
    // Opened directly, the error still carries its kind and errno as separate fields; the message
    // above shows them only as text.
    auto missing = reader.open("clips/y.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().io_kind, format::IoErrorKind::not_found);
    EXPECT_EQ(missing.error().os_error, ENOENT);
}

// A project from someone else: nothing that would wait, never end or lead out of the folder is read.
TEST(FolderReader, RefusesPipesDevicesAndLinkedFoldersAtOnce)
{
    // The files behind the links really exist, so following a link would give "ok:" and their
    // contents instead of a refusal.
    TempFolder outside("outside");
    put(outside, "x.json", "[1]");
    put(outside, "kick.wav", "outside");
    TempFolder folder("folder");
    std::filesystem::create_directories(folder.path() / "assets" / "drums");
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here;
    // a reader that opened it plainly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder.path() / "document.json").c_str(), 0600), 0);
    // Reading /dev/zero never reaches an end, so the type of the target has to be checked before
    // any attempt to read the whole file.
    std::filesystem::create_symlink("/dev/zero", folder.path() / "clips.json");
    std::filesystem::create_directory_symlink(outside.path(), folder.path() / "clips");
    // This link sits below two real folders, which shows that each folder on the way is checked
    // and not just the first.
    std::filesystem::create_directory_symlink(outside.path(), folder.path() / "assets" / "drums" / "linked");
    const FolderReader reader(folder.path());
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"document.json", "Opening `document.json` failed: not a regular file"},
        {"clips.json", "Opening `clips.json` failed: not a regular file"},
        {"clips/x.json", "Opening `clips/x.json` failed: path passes through a linked folder: clips/x.json"},
        {"assets/drums/linked/kick.wav",
         "Opening `assets/drums/linked/kick.wav` failed: path passes through a "
         "linked folder: assets/drums/linked/kick.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_text(read_bundle_file(reader, c.name)), c.text);
    }
}

// The verb tells the stage: a failed open says "Opening", a failure while bytes are being read
// says "Deserializing". The "(os error N)" suffix appears only when the error holds an errno, so
// c.json and e.json end without one. The numbers are Linux errno values, such as EACCES 13 and
// EMFILE 24.
TEST(BundleFile, FailuresToOpenAndToReadNameTheFile)
{
    FakeFolder folder;
    folder.fail_open("a.json", format::DecoderError::io(format::IoErrorKind::permission_denied,
                                                        "Permission denied", EACCES));
    folder.fail_open("b.json",
                     format::DecoderError::io(format::IoErrorKind::other, "Too many open files", EMFILE));
    folder.fail_open("c.json", format::DecoderError::io(format::IoErrorKind::interrupted, "Interrupted"));
    folder.fail_read("d.json", "[\"some bytes\"]", 5,
                     format::DecoderError::io(format::IoErrorKind::other, "Input/output error", EIO));
    folder.fail_read("e.json", "", 0,
                     format::DecoderError::io(format::IoErrorKind::unexpected_eof, "unexpected end of file"));
    // All 100002 bytes must come back, leading spaces included, because this level returns raw
    // text and does not parse it.
    folder.add("f.json", std::string(100000, ' ') + "[]");
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"a.json", "Opening `a.json` failed: Permission denied (os error 13)"},
        {"b.json", "Opening `b.json` failed: Too many open files (os error 24)"},
        {"c.json", "Opening `c.json` failed: Interrupted"},
        {"d.json", "Deserializing `d.json` failed: Input/output error (os error 5)"},
        {"e.json", "Deserializing `e.json` failed: unexpected end of file"},
        {"f.json", "ok: " + std::string(100000, ' ') + "[]"},
        {"g.json", "Opening `g.json` failed: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load_text(read_bundle_file(folder, c.name)), c.text);
    }
}

// Upper case, missing hyphens, braces and a urn:uuid: prefix in mixed case are accepted, and each
// id prints back in lower case with hyphens. Duplicates stay in the list.
TEST(ClipIdList, ReadsEveryUuidSpellingInFileOrder)
{
    const std::string hyphenated = "a1000000-0000-4000-8000-000000000001";
    const struct
    {
        std::string text;
        std::vector<std::string> ids;
    } cases[] = {
        {"[]", {}},
        {" [ ]\n\n", {}},
        {"[\"" + hyphenated + "\",\"" + hyphenated + "\"]", {hyphenated, hyphenated}},
        {"[\"B1000000000040008000000000000002\", \"{c1000000-0000-4000-8000-000000000003}\", "
         "\"URN:uuid:d1000000-0000-4000-8000-000000000004\", \"" +
             hyphenated + "\"]\n",
         {"b1000000-0000-4000-8000-000000000002", "c1000000-0000-4000-8000-000000000003",
          "d1000000-0000-4000-8000-000000000004", hyphenated}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        FakeFolder folder;
        folder.add("clips.json", c.text);
        auto ids = read_clip_id_list(folder);
        ASSERT_TRUE(ids.ok()) << ids.error().message();
        std::vector<std::string> texts;
        for (const ClipId& id : *ids)
            texts.push_back(id.to_string());
        EXPECT_EQ(texts, c.ids);
    }
}

// A refused scalar is placed at its last character, so null gives column 4, while a refused map is
// placed just before its opening brace, so {} gives column 0. In the trailing comma row the
// bracket, quoted id and comma fill columns 1 to 40, and the error points at the closing bracket
// in 41.
TEST(ClipIdList, RefusesAnythingElseAsDeserialize)
{
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"{}", "invalid type: map, expected a sequence at line 1 column 0"},
        {"null", "invalid type: null, expected a sequence at line 1 column 4"},
        {"\"[]\"", "invalid type: string \"[]\", expected a sequence at line 1 column 4"},
        {"[1]", "invalid type: integer `1`, expected a formatted UUID string at line 1 column 2"},
        {"[null]", "invalid type: null, expected a formatted UUID string at line 1 column 5"},
        {"[\"nope\"]",
         "UUID parsing failed: invalid character: expected a hexadecimal digit or `-`, found `n` at 1 "
         "at line 1 column 7"},
        {"[] x", "trailing characters at line 1 column 4"},
        {"[][]", "trailing characters at line 1 column 3"},
        {"[\"a1000000-0000-4000-8000-000000000001\",]", "trailing comma at line 1 column 41"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        FakeFolder folder;
        folder.add("clips.json", c.text);
        auto ids = read_clip_id_list(folder);
        ASSERT_FALSE(ids.ok());
        EXPECT_EQ(ids.error().message(), "Deserializing `clips.json` failed: " + c.error);
    }
}

// A missing file of the three is Open with the system's not-found error, as any other open failure.
TEST(BundleFile, MissingListTreeAndAssetsAreOpenErrors)
{
    FakeFolder folder;
    const auto open_error = [](const char* name) {
        return DocumentLoadError{DocumentLoadError::Open{name, corvane_test::not_found_error()}};
    };
    auto ids = read_clip_id_list(folder);
    ASSERT_FALSE(ids.ok());
    EXPECT_EQ(ids.error(), open_error("clips.json"));
    auto tree = read_clip_tree_v7(folder);
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.error(), open_error("clip_tree.json"));
    auto assets = read_asset_registry_v9(folder);
    ASSERT_FALSE(assets.ok());
    EXPECT_EQ(assets.error(), open_error("assets.json"));
    // Failed opens are recorded as well, so this also shows that each reader asks for its one file
    // and tries no other name.
    EXPECT_EQ(folder.opened(), (std::vector<std::string>{"clips.json", "clip_tree.json", "assets.json"}));
}

TEST(BundleFile, TreeAndAssetsReadTheirRecords)
{
    FakeFolder folder;
    folder.add(
        "clip_tree.json",
        R"({"entries":[{"clip":"a1000000-0000-4000-8000-000000000001"},{"folder":{"id":"f1000000-0000-4000-8000-000000000001","name":"F","entries":[]}}]})");
    folder.add("assets.json",
               "{\n  \"a1000000-0000-4000-8000-000000000001\": {\"path\": \"../kick.wav\"}\n}");
    auto tree = read_clip_tree_v7(folder);
    ASSERT_TRUE(tree.ok()) << tree.error().message();
    EXPECT_EQ(tree->entries.size(), 2u);
    auto assets = read_asset_registry_v9(folder);
    ASSERT_FALSE(assets.ok());
    EXPECT_EQ(assets.error().message(), "Deserializing `assets.json` failed: bundle path escapes the bundle "
                                        "root via `..` at line 2 column 64");
    // Adding the same name again replaces the earlier text. The first object ends at column 61,
    // and the second begins at 63 after a space.
    folder.add("clip_tree.json", R"({"entries":[{"clip":"a1000000-0000-4000-8000-000000000001"}]} {})");
    auto trailing = read_clip_tree_v7(folder);
    ASSERT_FALSE(trailing.ok());
    EXPECT_EQ(trailing.error().message(),
              "Deserializing `clip_tree.json` failed: trailing characters at line 1 column 63");
}

// Each byte gives two lower-case digits, zero padded, so 0xAB, 1, 2, 3 becomes ab010203 and 10
// becomes 0a.
TEST(BundleFile, ClipFilesAreNamedByTheirHyphenatedId)
{
    EXPECT_EQ(
        clip_file_name(ClipId{base::Uuid({0xAB, 1, 2, 3, 4, 5, 0x46, 7, 0x88, 9, 10, 11, 12, 13, 14, 15})}),
        "clips/ab010203-0405-4607-8809-0a0b0c0d0e0f.json");
}

} // namespace document_storage_bundle_files_test
