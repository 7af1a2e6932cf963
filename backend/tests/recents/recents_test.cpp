// Recent projects: loading, the written texts, each update with its answer, and the subscriber that writes
// them, keeping a damaged file's bytes.

#include "backend/src/recents/recents.h"

#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace recents_recents_test
{

using namespace backend::recents;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using backend_test::TempDir;
using base::log::Level;
namespace fs = std::filesystem;
namespace storage = corvane::document::storage;

// Takes the paths exactly as given, without making them canonical or dropping duplicates, so a
// test can start from a list that Add would not produce.
Recents list_of(std::vector<fs::path> paths)
{
    return Recents{std::move(paths)};
}

// The "unchanged" answer of an update that must succeed.
bool unchanged_by(Recents& recents, RecentsUpdate update)
{
    auto answer = recents.apply(update);
    // A failed update is reported here, because the false returned for it below looks the same as
    // "changed".
    EXPECT_TRUE(answer) << storage::io_failure_text(answer.error());
    return answer && *answer;
}

TEST(RecentsText, GoldenTexts)
{
    // The text has two-space indents and no newline at the end, and an empty list stays on one
    // line as "[]".
    EXPECT_EQ(recents_text(Recents{}), "{\n  \"paths\": []\n}");
    EXPECT_EQ(recents_text(list_of({"/home/a/Song", "/home/a/Quote \"q\""})),
              "{\n  \"paths\": [\n    \"/home/a/Song\",\n    \"/home/a/Quote \\\"q\\\"\"\n  ]\n}");
}

TEST(LoadRecents, EveryKindOfFile)
{
    struct Case
    {
        const char* name;
        // Without a value no file is made, which is the first start; that is not damage and gives
        // no warning.
        std::optional<std::string> bytes;
        std::vector<fs::path> paths;
        bool damaged;
        // The WARN's text, "P" standing for the path; empty for none.
        std::string warned;
    };
    // Columns in the warnings count from 1 and point at the last byte read: in {"paths": null} the
    // word null fills columns 11 to 14, so the error is at 14. The "PathsAsWritten" row shows that
    // loading leaves duplicates, a trailing separator and a relative path alone, and ignores a key
    // it does not know.
    const std::vector<Case> cases = {
        {"Missing", std::nullopt, {}, false, ""},
        {"PathsAsWritten",
         R"({"paths": ["/b", "/a/", "/b", "relative"], "other": {"x": 1}})",
         {"/b", "/a/", "/b", "relative"},
         false,
         ""},
        {"NullPaths",
         R"({"paths": null})",
         {},
         true,
         "Ignoring damaged recent projects in `P`: invalid type: null, expected a sequence at line 1 column "
         "14"},
        {"MissingPaths",
         R"({})",
         {},
         true,
         "Ignoring damaged recent projects in `P`: missing field `paths` at line 1 column 2"},
        {"NotStrings",
         R"({"paths": [1]})",
         {},
         true,
         "Ignoring damaged recent projects in `P`: invalid type: integer `1`, expected a string at line 1 "
         "column "
         "12"},
        {"TextAfter",
         R"({"paths": []}])",
         {},
         true,
         "Ignoring damaged recent projects in `P`: trailing characters at line 1 column 14"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path file = dir.path() / "recents.json";
        if (c.bytes)
            put_file(file, *c.bytes);
        RecordingSink sink;
        // Installed before the load, since the warning is logged during it.
        ScopedSink scoped(sink);
        LoadedRecents loaded = load_recents(file);
        EXPECT_EQ(loaded.recents.paths, c.paths);
        EXPECT_EQ(loaded.damaged, c.damaged);
        // Nothing is written at load.
        EXPECT_EQ(file_bytes(file), c.bytes.value_or("<none>"));
        if (c.warned.empty())
        {
            EXPECT_TRUE(sink.records().empty());
            continue;
        }
        ASSERT_EQ(sink.records().size(), 1U);
        EXPECT_EQ(sink.records()[0].level, Level::warn);
        EXPECT_EQ(sink.records()[0].target, "vessik::recents");
        std::string expected = c.warned;
        // Finds the letter together with its backticks, then steps one past the opening backtick
        // and replaces just that one character, so the backticks stay around the real path.
        expected.replace(expected.find("`P`") + 1, 1, file.string());
        EXPECT_EQ(sink.records()[0].message, expected);
    }
}

TEST(LoadRecents, AFolderInThePlaceOfTheFileIsUnreadable)
{
    TempDir dir;
    const fs::path file = dir.path() / "recents.json";
    // A folder exists at the path but cannot be read as a file, so this is neither the missing
    // file nor the damaged text of the table above.
    fs::create_directories(file);
    RecordingSink sink;
    ScopedSink scoped(sink);
    LoadedRecents loaded = load_recents(file);
    EXPECT_TRUE(loaded.recents.paths.empty());
    // Reported as damaged although no text was read, so a caller does not take it for a first
    // start with an empty list.
    EXPECT_TRUE(loaded.damaged);
    ASSERT_EQ(sink.records().size(), 1U);
    EXPECT_EQ(sink.records()[0].message,
              "Could not read recent projects from `" + file.string() + "`: not a regular file");
}

TEST(RecentsApply, AddMovesToTheFrontAndKeepsTen)
{
    TempDir dir;
    std::vector<fs::path> folders;
    for (int i = 0; i < 12; ++i)
    {
        // The base is made canonical because Add stores canonical paths; with a symbolic link in
        // the temporary path the comparisons below would fail. The folders must also exist, or Add
        // is refused.
        folders.push_back(fs::canonical(dir.path()) / ("p" + std::to_string(i)));
        fs::create_directories(folders.back());
    }
    Recents recents;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Add{folders[i]}}), false);
    EXPECT_EQ(recents.paths, (std::vector<fs::path>{folders[2], folders[1], folders[0]}));
    // The third moves to the front, the others keeping their order; given in another form (a trailing
    // separator, a dot) it is the same folder.
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Add{folders[0] / "." / ""}}), false);
    EXPECT_EQ(recents.paths, (std::vector<fs::path>{folders[0], folders[2], folders[1]}));
    // Already first: unchanged.
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Add{folders[0]}}), true);
    // Nine more folders join the three in the list, p0, p2, p1 from the front. That makes twelve,
    // so the last two, p2 and p1, drop off and p0 becomes the last of ten.
    for (int i = 3; i < 12; ++i)
        EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Add{folders[i]}}), false);
    ASSERT_EQ(recents.paths.size(), max_recents);
    EXPECT_EQ(recents.paths.front(), folders[11]);
    // Ten kept: folders[1] and folders[2], the oldest, are gone.
    EXPECT_EQ(recents.paths.back(), folders[0]);
}

TEST(RecentsApply, DuplicatesFromTheFileStayUntilThatFolderIsAdded)
{
    TempDir dir;
    const fs::path a = fs::canonical(dir.path()) / "a";
    const fs::path b = fs::canonical(dir.path()) / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    // The folder `a` is here twice, once with a trailing separator, and both count as the same
    // folder. "/elsewhere" is not looked up when another folder is added, so it stays.
    Recents recents = list_of({b, a, a.string() + "/", "/elsewhere"});
    // Adding `a` puts it in front and removes both older entries: b, a, a/, /elsewhere becomes a,
    // b, /elsewhere.
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Add{a}}), false);
    EXPECT_EQ(recents.paths, (std::vector<fs::path>{a, b, "/elsewhere"}));

    // Here `a` is already first, so the update ends as unchanged and the second `a` further back
    // is not removed.
    Recents first_twice = list_of({a, b, a});
    EXPECT_EQ(unchanged_by(first_twice, {RecentsUpdate::Add{a}}), true);
    EXPECT_EQ(first_twice.paths, (std::vector<fs::path>{a, b, a}));
}

TEST(RecentsApply, APathThatCannotBeMadeCanonicalLeavesTheList)
{
    TempDir dir;
    Recents recents = list_of({"/x"});
    // The folder was never made, so its canonical path cannot be found. The update fails before it
    // touches the list.
    auto added = recents.apply({RecentsUpdate::Add{dir.path() / "gone"}});
    ASSERT_FALSE(added);
    EXPECT_EQ(storage::io_failure_text(added.error()), "No such file or directory (os error 2)");
    EXPECT_EQ(recents.paths, std::vector<fs::path>{"/x"});

    // Through the store nobody is told.
    RecentsStore store = RecentsStore::create("backend::recents::Recents", recents);
    int told = 0;
    auto watching = store.subscribe([&](const Recents&, const bool&) { ++told; });
    // The lambda passes apply's answer on as its own, and through it the store learns that the
    // update failed and must not call subscribers.
    auto outcome =
        store.mutate([&](Recents& value) { return value.apply({RecentsUpdate::Add{dir.path() / "gone"}}); });
    EXPECT_FALSE(outcome);
    EXPECT_EQ(told, 0);
}

TEST(RecentsApply, ClearAndRemoveUnavailable)
{
    TempDir dir;
    const fs::path a = dir.path() / "a";
    const fs::path b = dir.path() / "b";
    const fs::path c = dir.path() / "c";
    for (const fs::path& folder : {a, b, c})
        fs::create_directories(folder);
    Recents recents = list_of({a, b, c});
    // The three folders still exist, so nothing is removed and the answer is "unchanged".
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::RemoveUnavailable{}}), true);
    fs::remove(b);
    // A dangling link is unavailable too: its metadata is read through the link.
    fs::create_symlink(dir.path() / "nowhere", dir.path() / "link");
    // Put into the list directly, because Add would refuse a link whose target does not exist.
    recents.paths.push_back(dir.path() / "link");
    // Both the deleted folder and the link go in one update, and the two that remain keep their
    // order.
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::RemoveUnavailable{}}), false);
    EXPECT_EQ(recents.paths, (std::vector<fs::path>{a, c}));
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Clear{}}), false);
    EXPECT_TRUE(recents.paths.empty());
    // Clearing a list that is already empty counts as unchanged, so a subscriber has nothing to
    // write.
    EXPECT_EQ(unchanged_by(recents, {RecentsUpdate::Clear{}}), true);
}

TEST(SaveRecents, APathThatIsNotUtf8IsLeftOutAndTheRestSaved)
{
    TempDir dir;
    const fs::path file = dir.path() / "recents.json";
    put_file(file, "old");
    // The byte 0xff cannot occur in UTF-8, so the middle path has no form in JSON text. It is
    // skipped instead of making the whole save fail.
    const Recents recents = list_of({"/ok", std::string("/bad\xff"), "/also"});
    ASSERT_TRUE(save_recents(recents, file));
    EXPECT_EQ(file_bytes(file), "{\n  \"paths\": [\n    \"/ok\",\n    \"/also\"\n  ]\n}");
    // The save after it is not stopped either.
    ASSERT_TRUE(save_recents(list_of({std::string("/bad\xff"), "/new"}), file));
    // Loading again shows that the file is valid after a path at the front was skipped, where a
    // stray comma would be easy to leave.
    EXPECT_EQ(load_recents(file).recents, list_of({"/new"}));
}

TEST(RecentsApply, AFolderWhoseNameIsNotUtf8IsRefused)
{
    TempDir dir;
    const fs::path bad = dir.path() / std::string("bad\xff");
    // The folder is really made, so the refusal comes from its name and not from a missing folder.
    // Add refuses such a path at once, whereas saving only leaves it out.
    fs::create_directories(bad);
    Recents recents = list_of({"/x"});
    auto added = recents.apply({RecentsUpdate::Add{bad}});
    ASSERT_FALSE(added);
    EXPECT_EQ(storage::io_failure_text(added.error()), "path contains invalid UTF-8 characters");
    EXPECT_EQ(recents.paths, std::vector<fs::path>{"/x"});
}

// The system's files with renames failing while `fail_renames` is set.
class RenameFails final : public storage::SaveFiles
{
public:
    // Looked at on each rename, so a test can switch it between two saves that use the same
    // object.
    bool fail_renames = false;
    base::Result<void, storage::IoFailure> create_folders(const fs::path& folder) override
    {
        return system().create_folders(folder);
    }
    base::Result<File, storage::IoFailure> create_new(const fs::path& file) override
    {
        return system().create_new(file);
    }
    base::Result<void, storage::IoFailure> write(File file, std::string_view bytes) override
    {
        return system().write(file, bytes);
    }
    base::Result<void, storage::IoFailure> sync(File file) override { return system().sync(file); }
    void close(File file) override { system().close(file); }
    base::Result<void, storage::IoFailure> rename(const fs::path& from, const fs::path& to) override
    {
        // Returns before the system is called, so both files stay as they were. The EIO code gives
        // the text "Input/output error (os error 5)" that the test expects in the log.
        if (fail_renames)
            return base::fail(
                storage::IoFailure::io(wobrix::io::format::IoErrorKind::other, std::strerror(EIO), EIO));
        return system().rename(from, to);
    }
    base::Result<void, storage::IoFailure> remove(const fs::path& file) override
    {
        return system().remove(file);
    }
    base::Result<void, storage::IoFailure> sync_folder(const fs::path& folder) override
    {
        return system().sync_folder(folder);
    }

private:
    static storage::SaveFiles& system() { return storage::system_save_files(); }
};

TEST(PersistRecents, ChangesAreWrittenAndADamagedFileIsKeptAside)
{
    TempDir dir;
    const fs::path file = dir.path() / "recents.json";
    const fs::path kept = dir.path() / "recents.json.damaged";
    // Cut off in the middle of the array, so it cannot be parsed, and these exact bytes must turn
    // up later in the file kept aside.
    const std::string damaged = "{\"paths\": [\"/a\",";
    put_file(file, damaged);
    // An earlier kept file is already there, to show that the newer damaged one takes its place.
    put_file(kept, "an older damaged file");
    LoadedRecents loaded = load_recents(file);
    ASSERT_TRUE(loaded.damaged);
    RecentsStore store = RecentsStore::create("backend::recents::Recents", loaded.recents);
    // Declared before the subscription, so it is destroyed after it. The test changes its flag
    // while the subscription is active.
    RenameFails files;
    auto persisting = persist_recents_on_change(store, file, loaded.damaged, files);
    const fs::path project = dir.path() / "project";
    fs::create_directories(project);
    const auto add = [&](const fs::path& path)
    { return store.mutate([&](Recents& value) { return value.apply({RecentsUpdate::Add{path}}); }); };

    // Installed only now, after the load has logged its own warning, so the counts below cover
    // just what the subscriber logs.
    RecordingSink sink;
    ScopedSink scoped(sink);
    // While the old file cannot be kept aside, it is not replaced.
    files.fail_renames = true;
    // The update itself succeeds although nothing could be written: the store has the project
    // while the file still has the damaged bytes.
    ASSERT_TRUE(add(project));
    EXPECT_EQ(file_bytes(file), damaged);
    ASSERT_EQ(sink.records().size(), 1U);
    EXPECT_EQ(sink.records()[0].level, Level::warn);
    EXPECT_EQ(sink.records()[0].message, "Could not keep the damaged recent projects `" + file.string() +
                                             "` as `" + kept.string() +
                                             "`, so they are not replaced: Input/output error (os error 5)");

    files.fail_renames = false;
    // The list holds the project from the step before, so Clear is a real change and starts
    // another save. This time the rename works: the damaged file is moved aside first and the
    // empty list is then written.
    ASSERT_TRUE(store.mutate([](Recents& value) { return value.apply({RecentsUpdate::Clear{}}); }));
    EXPECT_EQ(file_bytes(kept), damaged);
    EXPECT_EQ(file_bytes(file), "{\n  \"paths\": []\n}");
    // One record from the failed attempt and one from this one.
    ASSERT_EQ(sink.records().size(), 2U);
    EXPECT_EQ(sink.records()[1].target, "vessik::recents");
    EXPECT_EQ(sink.records()[1].message,
              "Kept the damaged recent projects `" + file.string() + "` as `" + kept.string() + "`");

    // Later changes replace the file only; unchanged answers write nothing.
    ASSERT_TRUE(add(project));
    const std::string written = file_bytes(file);
    EXPECT_EQ(written, recents_text(list_of({fs::canonical(project)})));
    // A marker in place of the saved text. Adding the project that is already first is unchanged,
    // so the marker must survive; any write would replace it.
    put_file(file, "edited");
    ASSERT_TRUE(add(project));
    EXPECT_EQ(file_bytes(file), "edited");
    EXPECT_EQ(file_bytes(kept), damaged);
}

TEST(PersistRecents, AFailedWriteIsLoggedAndTheListKept)
{
    TempDir dir;
    // A regular file where the path needs a folder, so writing below it fails with "Not a
    // directory".
    put_file(dir.path() / "blocked", "");
    const fs::path file = dir.path() / "blocked" / "recents.json";
    RecentsStore store = RecentsStore::create("backend::recents::Recents", list_of({"/a"}));
    // The file is not marked as damaged, so there is nothing to keep aside and the failure comes
    // from the write itself.
    auto persisting = persist_recents_on_change(store, file, false);
    RecordingSink sink;
    ScopedSink scoped(sink);
    ASSERT_TRUE(store.mutate([](Recents& value) { return value.apply({RecentsUpdate::Clear{}}); }));
    // The cleared list stays in the store; a failed write does not bring "/a" back.
    EXPECT_TRUE(store.read()->paths.empty());
    ASSERT_EQ(sink.records().size(), 1U);
    EXPECT_EQ(sink.records()[0].target, "vessik");
    EXPECT_EQ(sink.records()[0].message,
              "Could not write recent projects to `" + file.string() + "`: Not a directory (os error 20)");
}

} // namespace recents_recents_test
