/*
 * Tests writing a document into a project folder: which files a save creates, replaces and
 * removes, what it refuses, and what is left on disk when a file operation fails. A save goes
 * through a SaveFiles object, so a test can pass the system's files or a double that counts
 * operations and makes a chosen one fail. The outcome is judged by comparing the files below the
 * folder with expected_files, and in some tests by reading the folder back with read_folder. Most
 * tests use a double that leaves out the slow syncs.
 */
#include "corvane/src/document/storage/save.h"

#include "corvane/src/document/storage/current_folder.h"
#include "corvane/src/document/storage/document_json.h"
#include "corvane/src/document/storage/records/document.h"
#include "corvane/tests/document/storage/generated_document.h"
#include "corvane/tests/document/storage/stored_fixture.h"
#include "corvane/tests/document/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace document_storage_save_test
{

using namespace corvane::document;
using namespace corvane::document::storage;
using namespace corvane::document::storage::records;
using corvane_test::files_below;
using corvane_test::stored_id;
using corvane_test::TempFolder;
namespace fs = std::filesystem;
namespace format = wobrix::io::format;

// Plants a file with exact bytes, making its parent folders first. The stream is a temporary, so
// the file is flushed and closed before the function returns.
void put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// The files a save of `document` writes, by name.
std::map<std::string, std::string> expected_files(const StoredDocumentV14& document)
{
    // Uses the same generator value as save below, so the texts can match byte for byte. The
    // result is dereferenced without a check: the document passed in must be one that can be
    // turned into JSON.
    const FolderTexts texts = *folder_texts(document, corvane_test::fixture_generator());
    std::map<std::string, std::string> files;
    for (const auto& [id, text] : texts.clip_files)
        files[clip_file_name(id)] = text;
    files["clip_tree.json"] = texts.clip_tree;
    files["assets.json"] = texts.assets;
    files["clips.json"] = texts.clips;
    files["document.json"] = texts.document;
    return files;
}

// Reads a project back in three steps that depend on each other: the JSON of the document file,
// the header out of it, then the rest of the folder with that header. The first error ends the
// read and is returned as it is. The last std::get throws if the folder reads as another document
// version.
base::Result<StoredDocumentV14, DocumentLoadError> read_folder(const fs::path& folder)
{
    const FolderReader reader(folder);
    auto json = read_document_json(reader);
    if (!json)
        return base::fail(std::move(json).error());
    auto meta = read_document_meta_v13(json->value);
    if (!meta)
        return base::fail(std::move(meta).error());
    auto read = read_bundle_v14(reader, std::move(*meta));
    if (!read)
        return base::fail(std::move(read).error());
    return std::get<StoredDocumentV14>(std::move(*read));
}

// Saves through the given files, always with the fixture generator, so that expected_files and two
// saves of one document agree.
base::Result<void, DocumentSaveError> save(const fs::path& folder, const StoredDocumentV14& document,
                                           SaveFiles& files)
{
    return write_bundle(folder, document, corvane_test::fixture_generator(), files);
}
// Declared here because tests above its definition use it; the definition needs FailingFiles and
// so comes after that class.
base::Result<void, DocumentSaveError> save(const fs::path& folder, const StoredDocumentV14& document);

const ClipId kept = stored_id<ClipId>(0x66, 1);
// The clip that tests leave out of a later save to see its file removed.
const ClipId dropped = stored_id<ClipId>(0xa1, 1);

// Only the clip itself is taken out; the clip tree, assets and header stay as in the fixture, so
// the two saves differ by little more than the dropped clip.
StoredDocumentV14 without_dropped()
{
    StoredDocumentV14 document = corvane_test::fixture_document();
    document.clips.erase(dropped);
    return document;
}

TEST(WriteBundle, Scenarios)
{
    const StoredDocumentV14 full = corvane_test::fixture_document();
    const StoredDocumentV14 smaller = without_dropped();
    StoredDocumentV14 empty = full;
    empty.clips.clear();
    const std::string dropped_file = clip_file_name(dropped);
    const std::string stray_file = clip_file_name(stored_id<ClipId>(0x99, 9));

    // One starting state, one save, and the files expected afterwards.
    struct Row
    {
        std::string name;
        // Run in the empty temporary folder; returns the project folder.
        std::function<fs::path(const fs::path&)> before;
        // Points at one of the three documents above, which outlive the table.
        const StoredDocumentV14* document;
        // Beside the written files.
        std::map<std::string, std::string> also;
    };
    // The returned function keeps a reference, so it must be given a document that still lives
    // when the row runs, never a temporary.
    const auto saved = [&](const StoredDocumentV14& document)
    {
        return [&document](const fs::path& root)
        {
            EXPECT_TRUE(save(root, document));
            return root;
        };
    };
    // Saves first and then disturbs the folder. The change is captured by copy because the
    // parameter is gone once this returns, while the document is again held by reference.
    const auto saved_then =
        [&](const StoredDocumentV14& document, std::function<void(const fs::path&)> change)
    {
        return [&document, change](const fs::path& root)
        {
            EXPECT_TRUE(save(root, document));
            change(root);
            return root;
        };
    };
    // What a save may remove is decided by the old clips.json: files of clips it names that the
    // new document lacks. In the row with a second save, clips.json no longer names the dropped
    // clip, so a file put back under its name is left alone, as is a stray file that was never
    // listed. A listed file that is already gone does not make the save fail.
    const std::vector<Row> rows = {
        {"a missing folder is created with every kind of file",
         [](const fs::path& root) { return root / "a" / "b"; },
         &full,
         {}},
        {"saving again rewrites the same bytes and removes nothing", saved(full), &full, {}},
        {"a clip dropped since the last save loses its file", saved(full), &smaller, {}},
        {"a second save after the drop removes nothing more",
         [&](const fs::path& root)
         {
             EXPECT_TRUE(save(root, full));
             EXPECT_TRUE(save(root, smaller));
             put(root / dropped_file, "{}");
             return root;
         },
         &smaller,
         {{dropped_file, "{}"}}},
        {"a dropped clip's file already deleted by hand",
         saved_then(full, [&](const fs::path& root) { fs::remove(root / dropped_file); }),
         &smaller,
         {}},
        {"a clip file the old list does not name stays",
         saved_then(full, [&](const fs::path& root) { put(root / stray_file, "stray"); }),
         &smaller,
         {{stray_file, "stray"}}},
        {"a project without clips removes every listed clip file", saved(full), &empty, {}},
    };
    // If the old list cannot be used in full, nothing is removed: broken JSON, an object, an entry
    // that is no UUID, a number, or a valid list with more text after it. The save itself still
    // succeeds and replaces the list.
    for (const std::string& old_list : {std::string("[not json"), std::string("{}"), std::string("[\"x\"]"),
                                        "[\"" + dropped.to_string() + "\"] []", std::string("[3]")})
    {
        SCOPED_TRACE("old clips.json: " + old_list);
        TempFolder temp("save");
        ASSERT_TRUE(save(temp.path(), full));
        put(temp.path() / "clips.json", old_list);
        ASSERT_TRUE(save(temp.path(), smaller));
        auto files = expected_files(smaller);
        // The dropped clip's file stays with its old text, since the save could not learn from the
        // list that the file was its own.
        files[dropped_file] = expected_files(full).at(dropped_file);
        EXPECT_EQ(files_below(temp.path()), files);
    }
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TempFolder temp("save");
        const fs::path folder = row.before(temp.path());
        ASSERT_TRUE(save(folder, *row.document));
        auto files = expected_files(*row.document);
        files.insert(row.also.begin(), row.also.end());
        EXPECT_EQ(files_below(folder), files);
        // The comparison above looks at files, so an empty folder would go unnoticed; the project
        // without clips must still have its "clips" folder.
        EXPECT_TRUE(fs::is_directory(folder / "clips"));
    }
    EXPECT_EQ(expected_files(empty).at("clips.json"), "[]\n");
}

// For generated documents, saving and reading must lose nothing, and saving what was read must
// give the same bytes. The second half also catches text that depends on something the document
// does not hold, such as the order in which it was built.
TEST(WriteBundle, RoundTrips)
{
    for (std::uint64_t seed : {1U, 2U, 3U})
    {
        SCOPED_TRACE(seed);
        const StoredDocumentV14 document = corvane_test::generated_document(seed);
        TempFolder first("save");
        ASSERT_TRUE(save(first.path(), document, system_save_files()));
        auto read = read_folder(first.path());
        ASSERT_TRUE(read) << read.error().message();
        EXPECT_EQ(*read, document);
        TempFolder second("save");
        ASSERT_TRUE(save(second.path(), *read, system_save_files()));
        EXPECT_EQ(files_below(second.path()), files_below(first.path()));
    }
}

TEST(WriteBundle, RefusedTextsLeaveTheDiskAlone)
{
    StoredDocumentV14 not_finite = corvane_test::fixture_document();
    // JSON has no way to write infinity, so this value can only be refused.
    not_finite.meta.context_values[ContextKindV11{}] = InputValueV8(std::numeric_limits<float>::infinity());
    StoredDocumentV14 too_deep = corvane_test::fixture_document();
    FolderV7 folder{stored_id<FolderId>(1, 1), "deep", {}};
    // Builds from the inside out: each round puts the folder so far into a new one. The right side
    // is complete before the assignment, so moving from folder there is fine. The result is 61
    // folders deep, and as JSON objects each one adds three levels of nesting,
    // {"folder":{"entries":[.
    for (int level = 0; level < 60; ++level)
        folder = FolderV7{stored_id<FolderId>(1, static_cast<std::uint8_t>(level + 2)),
                          "deep",
                          {ClipTreeEntryV7(std::move(folder))}};
    too_deep.clip_tree.entries.push_back(ClipTreeEntryV7(std::move(folder)));
    for (const StoredDocumentV14* document : {&not_finite, &too_deep})
    {
        TempFolder temp("save");
        // The target does not exist yet. That it is still absent after the refusal shows that all
        // texts are made before the first folder is created.
        auto saved = save(temp.path() / "project", *document);
        ASSERT_FALSE(saved);
        EXPECT_TRUE(std::holds_alternative<DocumentSaveError::Serialize>(saved.error().value));
        EXPECT_FALSE(fs::exists(temp.path() / "project"));
    }
}

// Clip files are written and dropped ones removed in "clips": through a link there they would land outside.
TEST(WriteBundle, RefusesALinkedClipsFolder)
{
    TempFolder outside("outside");
    // Cutting six characters takes "clips/" off the name. The file outside gets the dropped clip's
    // name on purpose, so a removal that followed the link would hit it.
    put(outside.path() / clip_file_name(dropped).substr(6), "someone's file");
    TempFolder temp("save");
    const fs::path folder = temp.path() / "project";
    // The first save leaves a clips.json that names the dropped clip; without it the later save
    // would have no reason to remove anything.
    ASSERT_TRUE(save(folder, corvane_test::fixture_document()));
    fs::remove_all(folder / "clips");
    fs::create_directory_symlink(outside.path(), folder / "clips");
    const auto before = files_below(folder);

    auto saved = save(folder, without_dropped());
    ASSERT_FALSE(saved);
    // The refusal comes from the step that prepares folders, before any file is written. It
    // carries a message but no system error number, because no system call failed.
    EXPECT_EQ(saved.error(),
              (DocumentSaveError{DocumentSaveError::CreateDirs{IoFailure::io(
                  format::IoErrorKind::invalid_input, "path passes through a linked folder: clips")}}));
    EXPECT_EQ(files_below(outside.path()),
              (std::map<std::string, std::string>{{clip_file_name(dropped).substr(6), "someone's file"}}));
    EXPECT_EQ(files_below(folder), before);
}

// The system's files, with the n-th operation (from 1) failing with a chosen error; every operation named.
class FailingFiles final : public SaveFiles
{
public:
    // Operations count from 1, so 0 matches none and gives a double that only records. The default
    // error is EIO.
    explicit FailingFiles(int fail_at, IoFailure error = IoFailure::io(format::IoErrorKind::other,
                                                                       std::strerror(EIO), EIO))
        : fail_at_(fail_at), error_(std::move(error))
    {
    }

    base::Result<void, IoFailure> create_folders(const fs::path& folder) override
    {
        return step("create_folders", [&] { return system().create_folders(folder); });
    }
    base::Result<File, IoFailure> create_new(const fs::path& file) override
    {
        // Does by hand what step does for the others, since the result here is a File and not
        // void.
        if (fails("create_new"))
            return base::fail(error_);
        return system().create_new(file);
    }
    base::Result<void, IoFailure> write(File file, std::string_view bytes) override
    {
        // The line feed after a text is written on its own and has its own error variant, so it is
        // recorded under its own name.
        return step(bytes == "\n" ? "write_newline" : "write", [&] { return system().write(file, bytes); });
    }
    base::Result<void, IoFailure> sync(File) override
    {
        // Counted, not done: what this double watches is the files left, and the disk's syncs are slow.
        return step("sync", [] { return base::Result<void, IoFailure>(); });
    }
    // Not counted, as closing returns nothing and so has no failure to pass on.
    void close(File file) override { system().close(file); }
    base::Result<void, IoFailure> rename(const fs::path& from, const fs::path& to) override
    {
        return step("rename", [&] { return system().rename(from, to); });
    }
    base::Result<void, IoFailure> remove(const fs::path& file) override
    {
        return step("remove", [&] { return system().remove(file); });
    }
    base::Result<void, IoFailure> sync_folder(const fs::path&) override
    {
        return step("sync_folder", [] { return base::Result<void, IoFailure>(); });
    }

    // The names in call order, the failing one included. Tests use a first, undisturbed run to
    // learn which operation has which number.
    std::vector<std::string> operations;

private:
    static SaveFiles& system() { return system_save_files(); }
    // Records the name before comparing, which makes the size the number of the current operation.
    bool fails(const char* name)
    {
        operations.emplace_back(name);
        return static_cast<int>(operations.size()) == fail_at_;
    }
    // A failing operation is not carried out at all: the error is returned in place of calling
    // run, so the disk stays as the previous operation left it.
    base::Result<void, IoFailure> step(const char* name,
                                       const std::function<base::Result<void, IoFailure>()>& run)
    {
        if (fails(name))
            return base::fail(error_);
        return run();
    }

    int fail_at_;
    IoFailure error_;
};

// Without the disk's slow syncs; the round trips and the file-mode test use the system's own.
base::Result<void, DocumentSaveError> save(const fs::path& folder, const StoredDocumentV14& document)
{
    FailingFiles files(0);
    return save(folder, document, files);
}

// The variant a failure of each operation gives.
std::size_t variant_of(const std::string& operation)
{
    // The numbers are positions in the variant of DocumentSaveError, so reordering its
    // alternatives means changing them. Writing and syncing a file share one, as do renaming and
    // syncing the folder. at() throws for an operation that is not listed.
    static const std::map<std::string, std::size_t> variants = {
        {"create_folders", 3}, {"create_new", 0}, {"write", 1},       {"write_newline", 2},
        {"sync", 1},           {"rename", 4},     {"sync_folder", 4}, {"remove", 5}};
    return variants.at(operation);
}

TEST(WriteBundle, AFailingOperationLeavesEachFileOldOrNew)
{
    // Three clips keep the number of operations, and of saves below, small.
    StoredDocumentV14 old_document = corvane_test::fixture_document();
    std::erase_if(old_document.clips,
                  [](const auto& entry) {
                      return entry.first != kept && entry.first != dropped &&
                             entry.first != stored_id<ClipId>(0x33, 1);
                  });
    // Every file the second save writes must differ from its old text, or the comparison could not
    // tell old from new. Hence the changed descriptions, tree, assets and name; clips.json differs
    // through the dropped clip.
    StoredDocumentV14 new_document = old_document;
    new_document.clips.erase(dropped);
    for (auto& [id, clip] : new_document.clips)
        clip.description = "changed";
    new_document.clip_tree.entries.pop_back();
    new_document.assets.clear();
    new_document.meta.name = "renamed";
    const auto old_files = expected_files(old_document);
    const auto new_files = expected_files(new_document);
    // The targets in writing order.
    std::vector<std::string> targets;
    // Two clips remain, so there are six targets: their files first and document.json last.
    for (const auto& [id, clip] : new_document.clips)
        targets.push_back(clip_file_name(id));
    for (const char* name : {"clip_tree.json", "assets.json", "clips.json", "document.json"})
        targets.emplace_back(name);

    // A run without failures gives the list of operations. The loop below then repeats the same
    // save once for each of them and lets that one fail.
    FailingFiles counting(0);
    {
        TempFolder temp("save");
        ASSERT_TRUE(save(temp.path(), old_document));
        ASSERT_TRUE(save(temp.path(), new_document, counting));
    }
    // Removal must come last. Were it earlier, a failure after it could leave an old clips.json
    // naming a clip whose file is gone.
    ASSERT_EQ(counting.operations.back(), "remove");
    for (std::size_t fail_at = 1; fail_at <= counting.operations.size(); ++fail_at)
    {
        const std::string& operation = counting.operations[fail_at - 1];
        SCOPED_TRACE(std::to_string(fail_at) + ": " + operation);
        TempFolder temp("save");
        ASSERT_TRUE(save(temp.path(), old_document));
        FailingFiles files(static_cast<int>(fail_at));
        auto saved = save(temp.path(), new_document, files);
        ASSERT_FALSE(saved);
        // The variant tells the caller which step failed, while cause() gives the system's own
        // text.
        EXPECT_EQ(saved.error().value.index(), variant_of(operation));
        EXPECT_EQ(saved.error().cause(), "Input/output error (os error 5)");

        // Every file is written before any is renamed: a failure while writing leaves the old project
        // whole. Targets renamed into place before a failed rename are new, the rest old.
        std::size_t renamed = 0;
        // Counts the renames before the failing operation, whose index is fail_at - 1. With
        // fail_at 1 the condition holds for no index and the count is 0.
        for (std::size_t i = 0; i + 1 < fail_at; ++i)
            renamed += counting.operations[i] == "rename" ? 1 : 0;
        if (operation != "rename" && operation != "sync_folder" && operation != "remove")
        {
            EXPECT_EQ(renamed, 0u);
        }
        // Starts from all old files and replaces the first renamed targets. The dropped clip's
        // file stays expected throughout, since a failure always comes before its removal is done.
        // An exact match also means that no temporary file is left behind.
        auto expected = old_files;
        for (std::size_t i = 0; i < renamed && i < targets.size(); ++i)
            expected[targets[i]] = new_files.at(targets[i]);
        EXPECT_EQ(files_below(temp.path()), expected);

        // Any mixture of old and new files must still open as a project, not only the two pure
        // states.
        auto read = read_folder(temp.path());
        ASSERT_TRUE(read) << read.error().message();
        if (renamed == 0)
        {
            EXPECT_EQ(*read, old_document);
        }
        // All targets are new here, but the dropped clip's file is still on disk. The project
        // reads as the new document all the same, so a left-over clip file that is not listed does
        // no harm.
        if (renamed == targets.size())
        {
            EXPECT_EQ(*read, new_document);
        }
    }
}

TEST(ReplaceFile, WritesTheBytesExactlyAndAFailingStepLeavesTheOldFile)
{
    // No line feed added, none taken away.
    const std::string bytes = "{\n  \"version\": 1\n}";
    FailingFiles counting(0);
    {
        TempFolder temp("replace");
        put(temp.path() / "settings.json", "old");
        ASSERT_TRUE(replace_file(counting, temp.path() / "settings.json", bytes));
        EXPECT_EQ(files_below(temp.path()), (std::map<std::string, std::string>{{"settings.json", bytes}}));
    }
    // The file is synced before the rename, so the final name never points to bytes that may not
    // have reached the disk; the folder is synced afterwards to make the rename itself last. No
    // "write_newline" appears, unlike in a bundle save.
    const std::vector<std::string> steps = {"create_folders", "create_new", "write",
                                            "sync",           "rename",     "sync_folder"};
    ASSERT_EQ(counting.operations, steps);
    // Differs from the double's default error, and the comparison below shows that replace_file
    // hands it on unchanged, without wrapping it in a save error.
    const IoFailure full = IoFailure::io(format::IoErrorKind::other, std::strerror(ENOSPC), ENOSPC);
    for (std::size_t fail_at = 1; fail_at <= steps.size(); ++fail_at)
    {
        SCOPED_TRACE(steps[fail_at - 1]);
        TempFolder temp("replace");
        put(temp.path() / "settings.json", "old");
        FailingFiles files(static_cast<int>(fail_at), full);
        auto replaced = replace_file(files, temp.path() / "settings.json", bytes);
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error(), full);
        // A failed folder sync follows its rename: the new bytes are in place, nothing else is left.
        const std::string expected = steps[fail_at - 1] == "sync_folder" ? bytes : "old";
        EXPECT_EQ(files_below(temp.path()),
                  (std::map<std::string, std::string>{{"settings.json", expected}}));
    }
}

TEST(WriteBundle, TakenTemporaryNamesAreRetriedAHundredTimes)
{
    // Every name taken: the hundredth refusal ends the write.
    class TakenNames final : public SaveFiles
    {
    public:
        // How many names have been refused so far.
        int taken = 0;
        // The number of refusals before a name is accepted; a negative number refuses without end.
        int free_after = 0;
        base::Result<void, IoFailure> create_folders(const fs::path& folder) override
        {
            return system_save_files().create_folders(folder);
        }
        base::Result<File, IoFailure> create_new(const fs::path& file) override
        {
            // A temporary name is ".tmp" and six more characters, ten in all.
            EXPECT_EQ(file.filename().string().size(), 10U);
            EXPECT_TRUE(file.filename().string().starts_with(".tmp"));
            if (free_after < 0 || taken < free_after)
            {
                ++taken;
                // EEXIST is what leads to another try. The same kind of failure with EIO ends the
                // save at once, as the test of failing operations shows: there only one create_new
                // fails, and a retry would have succeeded.
                return base::fail(IoFailure::io(format::IoErrorKind::other, std::strerror(EEXIST), EEXIST));
            }
            return system_save_files().create_new(file);
        }
        base::Result<void, IoFailure> write(File file, std::string_view bytes) override
        {
            return system_save_files().write(file, bytes);
        }
        base::Result<void, IoFailure> sync(File file) override { return system_save_files().sync(file); }
        void close(File file) override { system_save_files().close(file); }
        base::Result<void, IoFailure> rename(const fs::path& from, const fs::path& to) override
        {
            return system_save_files().rename(from, to);
        }
        base::Result<void, IoFailure> remove(const fs::path& file) override
        {
            return system_save_files().remove(file);
        }
        base::Result<void, IoFailure> sync_folder(const fs::path& folder) override
        {
            return system_save_files().sync_folder(folder);
        }
    };
    TempFolder temp("save");
    TakenNames all_taken;
    all_taken.free_after = -1;
    auto refused = write_bundle_file(all_taken, temp.path() / "a.json", "{}\n");
    ASSERT_FALSE(refused);
    EXPECT_TRUE(std::holds_alternative<DocumentSaveError::CreateTempFile>(refused.error().value));
    // Counts the attempts from outside, so a limit that is off by one in either direction fails
    // here.
    EXPECT_EQ(all_taken.taken, max_temp_file_attempts);

    TakenNames some_taken;
    // With 99 refusals the hundredth and last attempt succeeds, and afterwards the folder holds
    // the target alone.
    some_taken.free_after = 99;
    ASSERT_TRUE(write_bundle_file(some_taken, temp.path() / "a.json", "{}\n"));
    EXPECT_EQ(files_below(temp.path()), (std::map<std::string, std::string>{{"a.json", "{}\n"}}));
}

TEST(WriteBundle, TemporaryFilesAreReadableByOthersUnderTheUmask)
{
    TempFolder temp("save");
    // The mask belongs to the whole process, so it is put back right after the write and before
    // the first ASSERT, which could leave the test early. With 022, a file created with 0666 ends
    // up as 0644.
    const mode_t old_mask = ::umask(022);
    auto written = write_bundle_file(system_save_files(), temp.path() / "a.json", "{}\n");
    ::umask(old_mask);
    ASSERT_TRUE(written);
    // The mask with perms::all leaves just the nine read, write and execute bits to compare.
    EXPECT_EQ(fs::status(temp.path() / "a.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// The suite name ends in DeathTest because GoogleTest runs suites named so before the others,
// while few threads exist.
TEST(WriteBundleDeathTest, BrokenInvariantsStop)
{
    struct Row
    {
        std::function<void()> run;
        const char* message;
    };
    const std::vector<Row> rows = {
        {[] { (void)write_bundle_file(system_save_files(), "document.json", "{}\n"); },
         "a replaced file's path always has a parent directory"},
    };
    // EXPECT_DEATH runs the call in a child process and looks for the message, read as a regular
    // expression, in what that process writes to its error output.
    for (const Row& row : rows)
        EXPECT_DEATH(row.run(), row.message);
}

} // namespace document_storage_save_test
