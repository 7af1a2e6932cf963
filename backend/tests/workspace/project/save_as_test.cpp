// Saving a project to a folder: a new folder, an existing one through the desktop's recycle bin, its own
// folder under another spelling, a new folder with the assets along; the targets that would bin the
// project's own files refused before anything happens; every failure with its whole text and the project as
// it was; and the name an unnamed document takes from the folder.

#include "backend/src/workspace/project/project.h"
#include "backend/src/workspace/recycle_bin/recycle_bin.h"
#include "backend/src/workspace/workspace.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/fixture_dirs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace workspace_project_save_as_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using backend::workspace::recycle_bin::RecycleBin;
using backend_test::file_bytes;
using backend_test::put_file;
using backend_test::TempDir;
using project_support::set_description;
using project_support::unsaved_project;
using Changes = std::vector<ProjectChange>;
namespace fs = std::filesystem;
namespace storage = corvane::document::storage;

const backend::settings::Settings no_settings;

// Records what it is asked to bin and leaves it where it is, or refuses with the given text.
class FakeBin final : public RecycleBin
{
public:
    explicit FakeBin(std::optional<std::string> refusal = std::nullopt) : refusal_(std::move(refusal)) {}

    base::Result<void, std::string> move_to_bin(const fs::path& path) override
    {
        asked.push_back(path);
        if (refusal_)
            return base::fail(*refusal_);
        return {};
    }

    std::vector<fs::path> asked;

private:
    std::optional<std::string> refusal_;
};

// The system's files, but making a folder or a new file whose path holds `fragment` fails as a read-only
// disk does.
class FailingFiles final : public storage::SaveFiles
{
public:
    explicit FailingFiles(std::string fragment) : fragment_(std::move(fragment)) {}

    base::Result<void, storage::IoFailure> create_folders(const fs::path& folder) override
    {
        if (hit(folder))
            return base::fail(read_only());
        return system().create_folders(folder);
    }
    base::Result<File, storage::IoFailure> create_new(const fs::path& file) override
    {
        if (hit(file))
            return base::fail(read_only());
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

    static storage::IoFailure read_only()
    {
        return storage::IoFailure::io(wobrix::io::format::IoErrorKind::other, "Read-only file system", 30);
    }

private:
    static storage::SaveFiles& system() { return storage::system_save_files(); }
    bool hit(const fs::path& path) const { return path.native().find(fragment_) != std::string::npos; }

    std::string fragment_;
};

// Every file and folder under `root` with the bytes of each file, links marked as links.
std::map<std::string, std::string> tree_of(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_symlink())
            tree[name] = "<link>";
        else if (it->is_directory())
            tree[name] = "<folder>";
        else
            tree[name] = file_bytes(it->path());
    }
    return tree;
}

// A clean project at home in `folder`, whose files are written there.
Project saved_project(const fs::path& folder, cd::Document document)
{
    workspace_support::write_project(folder, document);
    Project project = unsaved_project(std::move(document));
    project.location = ProjectLocation{ProjectLocation::Saved{folder}};
    return project;
}

ProjectOutcome save(Project& project, fs::path target)
{
    return project.apply({ProjectRequest::SaveAs{std::move(target)}}, no_settings);
}

// An undoable edit, which makes the project dirty.
void edit_description(Project& project, std::string text)
{
    ASSERT_TRUE(project
                    .apply({ProjectRequest::ApplyEdit{{backend::workspace::project::PlannedEdit::One{
                               set_description(std::move(text))}}}},
                           no_settings)
                    .ok());
}

std::string error_text(const ProjectOutcome& outcome)
{
    return outcome.ok() ? "<saved>" : outcome.error().message();
}

cd::Document document_at(const fs::path& folder)
{
    auto loaded = backend::workspace::load_project_document(folder);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? std::move(*loaded) : cd::Document{};
}

TEST(SaveAs, AnUnsavedProjectGoesToANewFolderWithItsSidecar)
{
    TempDir root;
    const fs::path target = root.path() / "Song.corvane";
    Project project = unsaved_project(edit_document());
    project.view_state = {ids::drums};
    FakeBin bin;
    project.save_disk.bin = &bin;
    edit_description(project, "before the save");
    const base::Uuid id = project.document.id;

    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    ProjectOutcome saved = save(project, target);
    ASSERT_TRUE(saved.ok()) << error_text(saved);
    // The edit made it dirty; the save makes it clean, and the history stays.
    EXPECT_EQ(*saved, (Changes{{ProjectChange::Saved{target}}, {ProjectChange::DirtyChanged{false}}}));
    EXPECT_TRUE(bin.asked.empty());
    EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{target}}));
    EXPECT_EQ(project.document.id, id);
    EXPECT_FALSE(project.is_dirty());
    EXPECT_EQ(project.undo.size(), 1u);

    EXPECT_EQ(document_at(target), project.document);
    const std::string document_json = file_bytes(target / "document.json");
    EXPECT_NE(document_json.find(R"("name": "corvane-vessik")"), std::string::npos) << document_json;
    EXPECT_NE(document_json.find(R"("version": "0.22.0")"), std::string::npos) << document_json;
    EXPECT_EQ(file_bytes(target / ".user" / "view.json"), view_state::view_state_text({ids::drums}));
    EXPECT_EQ(workspace_support::lines_of(sink.records(), "vessik::workspace::project"),
              std::vector<std::string>{"Saved project to '" + target.string() + "'"});
}

// What stood at the target goes to the desktop's bin, whole, before the project is written there. The bin
// lives under XDG_DATA_HOME (CTest points it into the build folder), and the folders are made beside it so
// that they share its file system, which the bin needs.
TEST(SaveAs, AnExistingTargetGoesToTheRecycleBinFirst)
{
    const fs::path data_home = vessik_testing::folder_from_environment(
        "XDG_DATA_HOME", "a folder for the recycle bin of the save tests, on the file system of the build");
    ASSERT_TRUE(fs::create_directories(data_home) || fs::is_directory(data_home));
    std::string pattern = (data_home / "save-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const std::string unique = root.filename().string();
    const fs::path target = root / ("Over " + unique);
    put_file(target / "document.json", "{}");
    put_file(target / "old.txt", "what stood here");

    Project project = unsaved_project(edit_document());
    ProjectOutcome saved = save(project, target);
    ASSERT_TRUE(saved.ok()) << error_text(saved);
    EXPECT_EQ(*saved, (Changes{{ProjectChange::Saved{target}}}));
    EXPECT_FALSE(fs::exists(target / "old.txt"));
    EXPECT_EQ(document_at(target), project.document);

    const fs::path binned = data_home / "Trash" / "files" / target.filename();
    EXPECT_EQ(file_bytes(binned / "old.txt"), "what stood here");
    std::error_code ignored;
    fs::remove_all(binned, ignored);
    fs::remove(data_home / "Trash" / "info" / (target.filename().string() + ".trashinfo"), ignored);
    fs::remove_all(root, ignored);
}

// The own folder under another spelling: nothing binned or copied, the id kept, the project clean.
TEST(SaveAs, ASavedProjectSavedToItsOwnFolderStaysItself)
{
    for (const bool dirty : {false, true})
    {
        SCOPED_TRACE(dirty ? "dirty" : "clean");
        TempDir root;
        const fs::path folder = root.path() / "Song";
        Project project = saved_project(folder, edit_document());
        put_file(folder / "assets" / "kick.wav", "kick");
        FakeBin bin;
        project.save_disk.bin = &bin;
        if (dirty)
            edit_description(project, "changed");
        const base::Uuid id = project.document.id;
        const fs::path spelling = root.path() / "." / "Song" / "assets" / ".." / "";

        ProjectOutcome saved = save(project, spelling);
        ASSERT_TRUE(saved.ok()) << error_text(saved);
        Changes expected{{ProjectChange::Saved{spelling}}};
        if (dirty)
            expected.push_back({ProjectChange::DirtyChanged{false}});
        EXPECT_EQ(*saved, expected);
        EXPECT_TRUE(bin.asked.empty());
        EXPECT_EQ(project.document.id, id);
        EXPECT_FALSE(project.is_dirty());
        EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{spelling}}));
        EXPECT_EQ(document_at(folder), project.document);
        EXPECT_FALSE(fs::exists(folder / "assets" / "assets"));
    }
}

// A project whose folder was deleted while open, saved to that folder, is still saved in place.
TEST(SaveAs, AProjectWhoseFolderHasGoneSavedThereKeepsItsId)
{
    TempDir root;
    const fs::path folder = root.path() / "Song";
    Project project = saved_project(folder, edit_document());
    FakeBin bin;
    project.save_disk.bin = &bin;
    const base::Uuid id = project.document.id;
    fs::remove_all(folder);

    ProjectOutcome saved = save(project, folder);
    ASSERT_TRUE(saved.ok()) << error_text(saved);
    EXPECT_TRUE(bin.asked.empty());
    EXPECT_EQ(project.document.id, id);
    EXPECT_EQ(document_at(folder), project.document);
}

// Elsewhere the project becomes a new document, its assets (without links) come along, what was examined in
// the old folder is forgotten and the scans look at the new one and report what changed.
TEST(SaveAs, ASavedProjectSavedElsewhereTakesItsAssetsAlong)
{
    using corvane::document::asset_scans::AssetScan;
    using corvane::document::asset_scans::AssetScanFailure;
    for (const bool with_assets : {true, false})
    {
        SCOPED_TRACE(with_assets ? "with assets" : "without assets");
        TempDir root;
        const fs::path old_folder = root.path() / "Old";
        const fs::path target = root.path() / "New";
        Project project = saved_project(old_folder, edit_document());
        const fs::path kick_file =
            *project.document.assets.file_path_of(ids::kick_asset, old_folder / "assets");
        if (with_assets)
        {
            put_file(kick_file, "not really audio");
            put_file(old_folder / "assets" / "takes" / "take 1.txt", "take");
            fs::create_directory_symlink(root.path(), old_folder / "assets" / "outside");
        }
        const AssetScan missing{AssetScanFailure{AssetScanFailure::Missing{}}};
        project.asset_scans.store(ids::kick_asset, missing);
        project.asset_scans.store(ids::snare_asset, AssetScan::healthy());
        project.examined_asset_files.emplace(ids::kick_asset,
                                             assets::ExaminedFacts{assets::ExaminedFacts::Missing{}});
        FakeBin bin;
        project.save_disk.bin = &bin;
        const base::Uuid old_id = project.document.id;
        const auto old_tree = tree_of(old_folder);

        ProjectOutcome saved = save(project, target);
        ASSERT_TRUE(saved.ok()) << error_text(saved);
        // Both are reported: the snare's file is missing in the new folder, and a scan that was not healthy
        // reports what it finds now, found or missing.
        ASSERT_TRUE(*saved);
        Changes changes = **saved;
        ASSERT_FALSE(changes.empty());
        EXPECT_EQ(changes.back(), (ProjectChange{ProjectChange::Saved{target}}));
        changes.pop_back();
        const Changes scans{{ProjectChange::AssetScanChanged{ids::snare_asset}},
                            {ProjectChange::AssetScanChanged{ids::kick_asset}}};
        EXPECT_TRUE(std::is_permutation(changes.begin(), changes.end(), scans.begin(), scans.end()))
            << changes.size() << " changes before the save";
        EXPECT_TRUE(bin.asked.empty());
        EXPECT_NE(project.document.id, old_id);
        EXPECT_EQ(document_at(target).id, project.document.id);
        EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{target}}));
        EXPECT_TRUE(project.examined_asset_files.empty());
        EXPECT_EQ(tree_of(old_folder), old_tree);

        ASSERT_NE(project.asset_scans.scan(ids::snare_asset), nullptr);
        EXPECT_EQ(*project.asset_scans.scan(ids::snare_asset), missing);
        if (with_assets)
        {
            // The kick's bundle path is "assets/kick.wav", under the assets folder.
            EXPECT_EQ(tree_of(target / "assets"),
                      (std::map<std::string, std::string>{{"assets", "<folder>"},
                                                          {"assets/kick.wav", "not really audio"},
                                                          {"takes", "<folder>"},
                                                          {"takes/take 1.txt", "take"}}));
            ASSERT_NE(project.asset_scans.scan(ids::kick_asset), nullptr);
            EXPECT_NE(*project.asset_scans.scan(ids::kick_asset), missing);
        }
        else
            EXPECT_FALSE(fs::exists(target / "assets"));
    }
}

// Targets whose binning would take the project's own files: refused before anything is binned or written.
TEST(SaveAs, RefusesTargetsThatHoldOrLieInsideTheProjectsOwnFiles)
{
    const std::string inside_assets =
        "Failed to save project: Failed to copy assets: destination is inside source";
    const std::string holds_project = "Failed to save project: Failed to trash the existing bundle: the "
                                      "target holds the project's own folder";
    struct Case
    {
        const char* name;
        fs::path target; // under the root, whose "music/Song" is the project
        std::string error;
    };
    const Case cases[] = {
        {"TheAssetsFolder", "music/Song/assets", inside_assets},
        {"AFolderInsideTheAssets", "music/Song/assets/takes", inside_assets},
        {"ANewFolderInsideTheAssets", "music/Song/assets/takes/new", inside_assets},
        {"ANewFolderTwoLevelsInsideTheAssets", "music/Song/assets/new/deeper", inside_assets},
        {"TheParent", "music", holds_project},
        {"TheParentSpelledOtherwise", "music/Song/..", holds_project},
        {"TheGrandparent", ".", holds_project},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path folder = root.path() / "music" / "Song";
        Project project = saved_project(folder, edit_document());
        put_file(folder / "assets" / "takes" / "take 1.wav", "take");
        edit_description(project, "changed");
        FakeBin bin;
        project.save_disk.bin = &bin;
        const auto tree = tree_of(root.path());
        const base::Uuid id = project.document.id;
        const std::string name = project.document.name;

        EXPECT_EQ(error_text(save(project, root.path() / c.target)), c.error);
        EXPECT_TRUE(bin.asked.empty());
        EXPECT_EQ(tree_of(root.path()), tree);
        EXPECT_EQ(project.document.id, id);
        EXPECT_EQ(project.document.name, name);
        EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{folder}}));
        EXPECT_TRUE(project.is_dirty());
    }
}

// Each failure reports its whole text and leaves the project where it was with its id; only the copy fails
// after the bundle was written, which stays at the target.
TEST(SaveAs, FailuresLeaveTheProjectAsItWas)
{
    enum class Fault
    {
        bin_refuses,
        writer_fails,
        copy_fails,
    };
    struct Case
    {
        const char* name;
        Fault fault;
        std::string error;
        bool bundle_written;
    };
    const Case cases[] = {
        {"BinRefuses", Fault::bin_refuses,
         "Failed to save project: Failed to trash the existing bundle: Error during a `trash` operation: "
         "Error { domain: g-io-error-quark, code: 15, message: \"no bin here\" }",
         false},
        {"WriterFails", Fault::writer_fails,
         "Failed to save project: Creating all parent directories of the target failed: Read-only file "
         "system "
         "(os error 30)",
         false},
        // A pipe in the assets folder cannot be copied as a file.
        {"CopyFails", Fault::copy_fails,
         "Failed to save project: Failed to copy assets: Invalid argument (os error 22)", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path old_folder = root.path() / "Old";
        const fs::path target = root.path() / "NewHome";
        Project project = saved_project(old_folder, edit_document());
        project.document.name = "";
        FakeBin bin(c.fault == Fault::bin_refuses
                        ? std::optional<std::string>(
                              "Error { domain: g-io-error-quark, code: 15, message: \"no bin here\" }")
                        : std::nullopt);
        FailingFiles files("NewHome");
        project.save_disk.bin = &bin;
        if (c.fault == Fault::bin_refuses)
        {
            put_file(target / "document.json", "{}");
            put_file(target / "old.txt", "kept");
        }
        if (c.fault == Fault::writer_fails)
            project.save_disk.files = &files;
        if (c.fault == Fault::copy_fails)
        {
            fs::create_directories(old_folder / "assets");
            ASSERT_EQ(::mkfifo((old_folder / "assets" / "pipe").c_str(), 0600), 0);
        }
        const cd::Document before = project.document;

        EXPECT_EQ(error_text(save(project, target)), c.error);
        EXPECT_EQ(project.document, before);
        EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{old_folder}}));
        EXPECT_TRUE(project.undo.empty());
        EXPECT_FALSE(project.is_dirty());
        if (c.fault != Fault::bin_refuses)
        {
            EXPECT_EQ(fs::exists(target / "document.json"), c.bundle_written);
        }
        if (c.fault == Fault::bin_refuses)
        {
            EXPECT_EQ(bin.asked, std::vector<fs::path>{target});
            EXPECT_EQ(tree_of(target),
                      (std::map<std::string, std::string>{{"document.json", "{}"}, {"old.txt", "kept"}}));
        }
    }
}

// Only a project folder is replaced: what else stands at the target stays, and so does everything else.
TEST(SaveAs, RefusesToReplaceWhatIsNotAProjectFolder)
{
    const std::string not_a_project =
        "Failed to save project: Failed to trash the existing bundle: the target is "
        "not a project folder, so it is left where it is";
    const std::string holds_home = "Failed to save project: Failed to trash the existing bundle: the target "
                                   "is the home folder or holds it";
    struct Case
    {
        const char* name;
        fs::path target; // under the root, whose "home/Documents" holds a user's files
        std::string error;
    };
    const Case cases[] = {
        {"AFolderOfDocuments", "home/Documents", not_a_project},
        {"AFile", "home/letter.txt", not_a_project},
        {"AFolderWhoseDocumentIsALink", "home/Fake.corvane", not_a_project},
        {"ALinkToAProject", "home/Link.corvane", not_a_project},
        {"TheHomeFolder", "home", holds_home},
        {"AboveTheHomeFolder", ".", holds_home},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path home = root.path() / "home";
        put_file(home / "Documents" / "thesis.txt", "years of work");
        put_file(home / "letter.txt", "dear");
        put_file(home / "Real.corvane" / "document.json", "{}");
        put_file(home / "document.json", "{}");
        put_file(root.path() / "document.json", "{}");
        fs::create_directories(home / "Fake.corvane");
        fs::create_symlink(home / "Real.corvane" / "document.json", home / "Fake.corvane" / "document.json");
        fs::create_directory_symlink(home / "Real.corvane", home / "Link.corvane");
        const char* old_home = std::getenv("HOME");
        const std::string kept_home = old_home != nullptr ? old_home : "";
        ::setenv("HOME", home.c_str(), 1);
        Project project = unsaved_project(edit_document());
        FakeBin bin;
        project.save_disk.bin = &bin;
        const auto tree = tree_of(root.path());

        EXPECT_EQ(error_text(save(project, root.path() / c.target)), c.error);
        if (old_home != nullptr)
            ::setenv("HOME", kept_home.c_str(), 1);
        else
            ::unsetenv("HOME");
        EXPECT_TRUE(bin.asked.empty());
        EXPECT_EQ(tree_of(root.path()), tree);
        EXPECT_EQ(project.location, ProjectLocation{});
    }
}

// A linked assets folder would take what it points at into the new project: refused before anything moves.
TEST(SaveAs, RefusesToTakeALinkedAssetsFolderAlong)
{
    TempDir root;
    put_file(root.path() / "private" / "diary.txt", "secret");
    const fs::path old_folder = root.path() / "Old";
    Project project = saved_project(old_folder, edit_document());
    fs::create_directory_symlink(root.path() / "private", old_folder / "assets");
    FakeBin bin;
    project.save_disk.bin = &bin;
    const auto tree = tree_of(root.path());

    EXPECT_EQ(error_text(save(project, root.path() / "New")),
              "Failed to save project: Failed to copy assets: path passes through a linked folder: assets");
    EXPECT_EQ(tree_of(root.path()), tree);
    EXPECT_EQ(project.location, (ProjectLocation{ProjectLocation::Saved{old_folder}}));
}

TEST(SaveAs, ASidecarThatCannotBeWrittenIsOnlyLogged)
{
    TempDir root;
    const fs::path target = root.path() / "Song";
    Project project = unsaved_project(edit_document());
    FailingFiles files(".user");
    project.save_disk.files = &files;
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);

    ProjectOutcome saved = save(project, target);
    ASSERT_TRUE(saved.ok()) << error_text(saved);
    EXPECT_EQ(*saved, (Changes{{ProjectChange::Saved{target}}}));
    EXPECT_EQ(document_at(target), project.document);
    EXPECT_EQ(
        workspace_support::lines_of(sink.records(), "vessik::workspace::project"),
        (std::vector<std::string>{"Failed to write view-state sidecar: Read-only file system (os error 30)",
                                  "Saved project to '" + target.string() + "'"}));
}

// An unnamed document takes its name from the folder's last component as a "Rename Project" entry, newest
// on the undo list of a clean project; undoing it makes the project dirty. A named one keeps its name.
TEST(SaveAs, AnUnnamedDocumentIsNamedAfterItsFolder)
{
    struct Case
    {
        const char* name;
        std::string document_name;
        std::string folder; // under the root, made by the save
        std::string stored;
    };
    const Case cases[] = {
        {"ExtensionDropped", "", "beat-tape.corvane", "Beat Tape"},
        {"NoExtension", "", "beat-tape", "Beat Tape"},
        {"OtherExtensionKept", "", "Song.corvane.bak", "Song Corvane Bak"},
        {"SeparatorsAndCamelCase", "", "my_first-songMix", "My First Song Mix"},
        {"CapitalRun", "", "HTMLFile", "Html File"},
        {"DigitsStayWithTheLetterBefore", "", "take2Mix 03", "Take2 Mix 03"},
        {"LettersOutsideAscii", "", "été_ÜBERSchall", "Été Über Schall"},
        {"TrailingSeparator", "", "night drive/", "Night Drive"},
        {"BlanksCountAsEmpty", " \u00a0 ", "beat-tape", "Beat Tape"},
        {"NoLetterOrDigitGivesNoName", "", "__.corvane", ""},
        {"NoLastComponent", "", "made/..", ""},
        {"NamedDocumentKeepsItsName", "Song", "beat-tape", "Song"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempDir root;
        fs::create_directory(root.path() / "made");
        // Only the folder that ends in ".." exists already, as an older project; the fake bin leaves it
        // there.
        put_file(root.path() / "document.json", "{}");
        const fs::path target = root.path() / c.folder;
        cd::Document document = edit_document();
        document.name = c.document_name;
        Project project = unsaved_project(std::move(document));
        FakeBin bin;
        project.save_disk.bin = &bin;

        ProjectOutcome saved = save(project, target);
        ASSERT_TRUE(saved.ok()) << error_text(saved);
        EXPECT_EQ(document_at(target).name, c.stored);
        EXPECT_FALSE(project.is_dirty());
        const bool derived = c.document_name != "Song" && !c.stored.empty();
        if (!derived)
        {
            EXPECT_EQ(*saved, (Changes{{ProjectChange::Saved{target}}}));
            EXPECT_EQ(project.document.name, c.document_name);
            EXPECT_TRUE(project.undo.empty());
            continue;
        }
        EXPECT_EQ(
            *saved,
            (Changes{{ProjectChange::DocumentChanged{{{document::DocumentChange::NameChanged{c.stored}}}, 1}},
                     {ProjectChange::Saved{target}},
                     {ProjectChange::HistoryChanged{"Rename Project", std::nullopt}}}));
        EXPECT_EQ(project.document.name, c.stored);
        ASSERT_EQ(project.undo.size(), 1u);
        EXPECT_EQ(project.undo.back().label, "Rename Project");

        ProjectOutcome undone = project.apply({ProjectRequest::Undo{}}, no_settings);
        ASSERT_TRUE(undone.ok());
        EXPECT_TRUE(project.is_dirty());
        EXPECT_EQ(project.document.name, c.document_name);
    }
}

} // namespace workspace_project_save_as_test
