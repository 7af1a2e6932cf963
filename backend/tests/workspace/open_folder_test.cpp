// Opening project folders: folders the storage writer made and an older-version folder open clean, as home or
// as a copy; a home folder named again in any spelling answers the open project and loads nothing; view-state
// folders the document lacks are dropped and counted; every failure leaves the workspace as it was.

#include "backend/src/workspace/workspace.h"

#include "backend/src/workspace/project/view_state/view_state.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/fixture_dirs.h"
#include "base/testing/silent_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace workspace_open_folder_test
{

namespace fs = std::filesystem;
using namespace backend::workspace;
using namespace document_edit_fixture;
using backend::settings::Settings;
using project::Project;
using project::ProjectLocation;
using workspace_support::lines_of;
using workspace_support::project_id;

// Drives a Workspace through its request interface against real folders in a temporary directory
// and checks what each open leaves behind. A test writes a project folder, in some cases spoils
// one part of it, sends an open request through this helper and unwraps the answer as changes or
// as an error. The fixture gives each test one workspace, one document and one folder. The id
// passed here is meant for a project about to be inserted, so a different id in the answer shows
// that an open project was found instead. The closing tests build their own workspace, or call the
// document loader directly.
WorkspaceOutcome open(Workspace& workspace, const fs::path& path, std::uint8_t id, bool copy = false)
{
    if (copy)
        return workspace.apply({WorkspaceRequest::OpenCopy{path, project_id(id)}}, Settings{});
    return workspace.apply({WorkspaceRequest::OpenProject{path, project_id(id)}}, Settings{});
}

// The outcome has two layers: a result that may be an error, and inside it changes that may be
// absent. Both the error and the absent case come back as empty WorkspaceChanges, so a caller's
// comparison fails instead of reading through nothing. EXPECT is used because gtest's ASSERT
// macros return without a value, which a function with a result can't do.
WorkspaceChanges changes_of(WorkspaceOutcome outcome)
{
    EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.error().message());
    return outcome.ok() && *outcome ? **outcome : WorkspaceChanges{};
}

// Describes a project straight after loading: nothing to undo, redo or save, with base_id and
// saved_id both at 0 and next_id one above them. It must not count as untouched either, since an
// untouched project is one that the next successful open replaces.
void expect_clean(const Project& project)
{
    EXPECT_FALSE(project.is_dirty());
    EXPECT_FALSE(project.is_untouched());
    EXPECT_TRUE(project.undo.empty());
    EXPECT_TRUE(project.redo.empty());
    EXPECT_EQ(project.base_id, 0u);
    EXPECT_EQ(project.next_id, 1u);
    EXPECT_EQ(project.saved_id, 0u);
    EXPECT_EQ(project.revision, 0u);
    EXPECT_TRUE(project.examined_asset_files.empty());
}

// The edit fixture's document in root/Song.corvane, with a view state naming two of its folders and two it
// lacks.
class OpenFolder : public testing::Test
{
protected:
    // The project is written before the view state so that both end up in the same folder. If the
    // view state can't be written, the ASSERT here keeps the test body from running.
    void SetUp() override
    {
        song = root.path() / "Song.corvane";
        document = edit_document();
        workspace_support::write_project(song, document);
        // Two ids come from the fixture document and two are freshly generated, so the document
        // can't hold them. Loading should keep the first two and count the others, which gives the
        // 2 in the log line expected below.
        const project::view_state::ExpandedFolders expanded = {ids::drums, ids::sketches,
                                                               corvane::document::FolderId::new_v4(),
                                                               corvane::document::FolderId::new_v4()};
        ASSERT_TRUE(project::view_state::write_view_state(expanded, song).ok());
    }

    // Members are destroyed in reverse order, so the workspace and its projects go before the
    // temporary folder their paths point into.
    backend_test::TempDir root;
    fs::path song;
    corvane::document::Document document;
    backend_test::RecordingSink sink;
    Workspace workspace;
};

TEST_F(OpenFolder, OpensAHomeFolderClean)
{
    {
        // The inner block limits the capture to the open itself, so the records compared further
        // down come from loading alone.
        backend_test::ScopedSink scoped(sink);
        EXPECT_EQ(changes_of(open(workspace, song, 1)),
                  (WorkspaceChanges{{WorkspaceChange::ProjectInserted{project_id(1)}}}));
    }
    // The project is looked up after the block, from the workspace rather than from the answer,
    // since the answer carries only the id.
    const Project& project = *workspace.find(project_id(1));
    expect_clean(project);
    EXPECT_EQ(project.location, ProjectLocation{ProjectLocation::Saved{song}});
    EXPECT_EQ(project.document, document);
    // Only the two folders the document holds remain, although four were written.
    EXPECT_EQ(project.view_state, (project::view_state::ExpandedFolders{ids::drums, ids::sketches}));
    EXPECT_EQ(lines_of(sink.records(), "vessik::workspace::project"),
              std::vector<std::string>{"Dropped the view state of 2 folder(s) the document no longer holds"});
    // Both assets' files are missing from the folder: scanned, and opening went on.
    EXPECT_EQ(project.asset_scans.scans().size(), 2u);
    // The fixture never wrote the kick's file, so its scan exists but records a failure. A scan
    // entry is there for each asset, healthy or not.
    EXPECT_FALSE(project.asset_scans.scan(ids::kick_asset)->is_healthy());
    // Missing audio does not hold back the build: the project has one as soon as it is open.
    EXPECT_TRUE(project.build.build.has_value());
    EXPECT_EQ(workspace.focus(), project_id(1));
}

TEST_F(OpenFolder, AHomeFolderOpenAgainUnderAnySpellingAnswersItsProject)
{
    ASSERT_TRUE(open(workspace, song, 1).ok());
    // A link shares no final component with the folder it points to, so comparing path components
    // alone can't match this spelling. The two have to be recognised as the same folder on disk.
    fs::create_directory_symlink(song, root.path() / "link");
    // Joining with an empty path adds a trailing separator. The double slash is put together as a
    // string because joining with the path operator would insert just one. The relative spelling
    // depends on the directory the test runs in.
    const std::vector<fs::path> spellings = {
        song,
        song / "",
        root.path() / "." / "Song.corvane" / ".",
        fs::path(root.path().string() + "//Song.corvane"),
        fs::relative(song),
        root.path() / "link",
    };
    for (const fs::path& spelling : spellings)
    {
        SCOPED_TRACE(spelling.string());
        // The request asks for id 2, yet the answer names project 1. Id 2 is never used, so every
        // spelling in the loop can ask for it again.
        EXPECT_EQ(changes_of(open(workspace, spelling, 2)),
                  (WorkspaceChanges{{WorkspaceChange::ProjectReopened{project_id(1)}}}));
        EXPECT_EQ(workspace.projects().size(), 1u);
        EXPECT_EQ(workspace.focus(), project_id(1));
    }
}

TEST_F(OpenFolder, ACopyOpensBesideTheOriginalAndDoesNotCountForOpening)
{
    // The folder is open as a home first, so the copy has to be inserted beside it rather than
    // answered with the project already there.
    ASSERT_TRUE(open(workspace, song, 1).ok());
    EXPECT_EQ(changes_of(open(workspace, song, 2, true)),
              (WorkspaceChanges{{WorkspaceChange::ProjectInserted{project_id(2)}}}));
    const Project& copy = *workspace.find(project_id(2));
    expect_clean(copy);
    // The location remembers the source folder as CopyOf, not Saved, and this is what keeps the
    // copy from matching when the same folder is later opened as a home.
    EXPECT_EQ(copy.location, ProjectLocation{ProjectLocation::CopyOf{song}});
    EXPECT_EQ(copy.document, document);
    // The folder's view state names two folders the document does hold, but a copy doesn't take
    // them over.
    EXPECT_TRUE(copy.view_state.empty());
    EXPECT_EQ(copy.asset_scans.scans().size(), 2u);

    // Open only as a copy, the folder loads again as a home.
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::CloseProject{project_id(1)}}, Settings{}).ok());
    // Project 1 is closed and only copy 2 still refers to the folder. The answer is an insertion
    // of project 3, not a reopening of 2, which leaves projects 2 and 3 open.
    EXPECT_EQ(changes_of(open(workspace, song, 3)),
              (WorkspaceChanges{{WorkspaceChange::ProjectInserted{project_id(3)}}}));
    EXPECT_EQ(workspace.projects().size(), 2u);
}

TEST_F(OpenFolder, AnOlderVersionOpensUpgraded)
{
    const fs::path older =
        fs::path(vessik_testing::source_dir()) / "corvane/tests/document/storage/older_folders/v2";
    // ASSERT is needed because the lookup below dereferences the project, which exists only if the
    // open succeeded.
    ASSERT_EQ(changes_of(open(workspace, older, 1)),
              (WorkspaceChanges{{WorkspaceChange::ProjectInserted{project_id(1)}}}));
    const Project& project = *workspace.find(project_id(1));
    // An upgraded project still counts as unedited: reading an older format adds no undo step and
    // doesn't mark the project dirty.
    expect_clean(project);
    EXPECT_EQ(project.document.name, "Fixture 2");
    EXPECT_EQ(project.document.sample_rate, 44100u);
    EXPECT_FALSE(project.document.clips.empty());
}

void put(const fs::path& file, const std::string& bytes)
{
    backend_test::put_file(file, bytes);
}

// Each failure answers OpenFailed with the path as asked for and leaves the workspace as it was: one project
// open, focused and untouched, which a successful open would have replaced.
TEST_F(OpenFolder, FailuresLeaveTheWorkspaceAsItWas)
{
    // The new project is the witness for every row. Had any open gone through, this untouched
    // project would have been replaced.
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::NewProject{project_id(1)}}, Settings{}).ok());
    const fs::path newer = root.path() / "Newer.corvane";
    workspace_support::write_project(newer, workspace_support::small_document("Newer"));
    // Only the version number matters here. It is above what the loader accepts, so the answer is
    // the request to update, although the document beside it is an empty object.
    put(newer / "document.json", R"({"version":15,"document":{}})");
    const fs::path damaged = root.path() / "Damaged";
    workspace_support::write_project(damaged, workspace_support::small_document("Damaged"));
    // The array is cut off after its comma. The file can be read but not parsed, which is reported
    // as damaged rather than unreadable.
    put(damaged / "clips.json", "[1,");
    const fs::path empty = root.path() / "Empty";
    // The folder exists but holds no document.json. It is therefore reported as unreadable, not as
    // missing.
    fs::create_directories(empty);

    // The next two folders hold entries that would never finish loading if they were read like
    // plain files.
    const fs::path piped = root.path() / "Piped";
    workspace_support::write_project(piped, workspace_support::small_document("Piped"));
    fs::remove(piped / "document.json");
    // Opening a pipe for reading normally waits for a writer, and none ever comes. The name must
    // be free first, because mkfifo fails on an existing entry.
    ASSERT_EQ(::mkfifo((piped / "document.json").c_str(), 0600), 0);
    const fs::path zero = root.path() / "Zero";
    workspace_support::write_project(zero, workspace_support::small_document("Zero"));
    fs::remove(zero / "clips.json");
    // Reading /dev/zero never reaches an end, so a loader that followed this link would keep
    // reading. The row expects a prompt refusal.
    fs::create_symlink("/dev/zero", zero / "clips.json");
    // Folders whose clips or assets folder is a link to another project's.
    const fs::path linked_clips = root.path() / "Linked clips";
    workspace_support::write_project(linked_clips, workspace_support::small_document("Linked clips"));
    // The real clips folder is removed first, since a link can't be created over an existing
    // entry.
    fs::remove_all(linked_clips / "clips");
    fs::create_directory_symlink(song / "clips", linked_clips / "clips");
    const fs::path linked_assets = root.path() / "Linked assets";
    workspace_support::write_project(linked_assets, workspace_support::small_document("Linked assets"));
    // The target is created so that the link leads to a real folder. The refusal then comes from
    // the link and not from a dangling target.
    fs::create_directories(song / "assets");
    fs::create_directory_symlink(song / "assets", linked_assets / "assets");

    // The two missing cases differ in depth: here only the last component is absent, while the
    // orphan's parent folder is absent too. Both must be reported as missing.
    const fs::path gone = root.path() / "Gone.corvane";
    const fs::path orphan = root.path() / "no parent" / "Song.corvane";
    // Each row gives the path, the way it is opened, the first paragraph of the message and
    // whether the path counts as missing. Some rows open as a copy, so both kinds of request are
    // seen to fail.
    const struct
    {
        fs::path path;
        bool copy;
        std::string headline;
        bool missing;
    } cases[] = {
        {gone, false, "“Gone.corvane” could not be found. It may have been moved or deleted.", true},
        {gone, true, "“Gone.corvane” could not be found. It may have been moved or deleted.", true},
        {orphan, false, "“Song.corvane” could not be found. It may have been moved or deleted.", true},
        {newer, false,
         "“Newer.corvane” was saved by a newer version of Corvane Vessik. Update Corvane Vessik to open it.",
         false},
        {damaged, true, "“Damaged” is damaged and can't be opened.", false},
        {empty, false, "“Empty” could not be read.", false},
        {piped, false, "“Piped” could not be read.", false},
        {zero, false, "“Zero” could not be read.", false},
        {linked_clips, false, "“Linked clips” could not be read.", false},
        {linked_assets, true, "“Linked assets” could not be read.", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        WorkspaceOutcome outcome = open(workspace, c.path, 2, c.copy);
        ASSERT_FALSE(outcome.ok());
        // get_if gives null when the error holds another alternative, so the ASSERT below also
        // checks the kind of error.
        const auto* failed = std::get_if<WorkspaceError::OpenFailed>(&outcome.error().value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->path, c.path);
        EXPECT_EQ(failed->missing, c.missing);
        const std::string message = outcome.error().message();
        // The headline is the text before the first blank line. Without a blank line, find gives
        // npos and substr keeps the whole message.
        EXPECT_EQ(message.substr(0, message.find("\n\n")), c.headline);
        if (c.missing)
        {
            // For a missing folder the rest of the message is the path alone. Adding 2 skips the
            // two newlines that find stopped at.
            EXPECT_EQ(message.substr(message.find("\n\n") + 2), c.path.string());
        }
        EXPECT_EQ(workspace.projects().size(), 1u);
        EXPECT_TRUE(workspace.find(project_id(1))->is_untouched());
        EXPECT_EQ(workspace.focus(), project_id(1));
    }
}

// Asset files from someone else: a playlist named like a sound file fetches nothing it names, and a pipe is
// not waited on; both are reported on their assets and the project opens.
TEST_F(OpenFolder, AssetFilesThatAreNotAudioFetchAndWaitOnNothing)
{
    // The listener starts before the playlist is written because its address goes into the text.
    // Anything that followed the playlist to its segment would connect here and be noticed.
    vessik_testing::SilentListener listener;
    put(*document.assets.file_path_of(ids::kick_asset, song / "assets"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + listener.url("segment0.ts") +
            "\n#EXT-X-ENDLIST\n");
    const fs::path snare = *document.assets.file_path_of(ids::snare_asset, song / "assets");
    // mkfifo makes no parent folders, so the snare's folder has to exist beforehand.
    fs::create_directories(snare.parent_path());
    ASSERT_EQ(::mkfifo(snare.c_str(), 0600), 0);

    // The changes aren't needed, but unwrapping them still checks that the open succeeded.
    changes_of(open(workspace, song, 1));
    EXPECT_FALSE(listener.was_contacted());
    const Project& project = *workspace.find(project_id(1));
    // The scan must be unhealthy before its failure is read on the next line, so this check ends
    // the test otherwise.
    ASSERT_FALSE(project.asset_scans.scan(ids::kick_asset)->is_healthy());
    EXPECT_EQ(project.asset_scans.scan(ids::kick_asset)->failure->message(),
              "The file can't be read as audio: no container format recognised");
    ASSERT_FALSE(project.asset_scans.scan(ids::snare_asset)->is_healthy());
    EXPECT_EQ(project.asset_scans.scan(ids::snare_asset)->failure->message(),
              "The file can't be opened: not a regular file");
}

// The longest asset a project may hold is the largest 32-bit frame count; one frame more refuses the project.
TEST(LoadProjectDocument, RefusesAnAssetPastTheFrameLimit)
{
    // Both values run through the same steps, so the single extra frame is the only difference
    // between the accepted and the refused project.
    for (const std::uint64_t frames : {std::uint64_t{4294967295}, std::uint64_t{4294967296}})
    {
        SCOPED_TRACE(frames);
        backend_test::TempDir root;
        corvane::document::Document document = edit_document();
        // The entry is taken out, changed and put back under the same id, so the rest of the
        // document still refers to it. No audio of this length is written: the limit is judged
        // from the stored metadata.
        corvane::document::asset::AssetEntry entry = *document.assets.remove(ids::snare_asset);
        std::get<corvane::document::asset::AudioAssetMeta>(entry.kind).duration_frames = frames;
        // The path text is copied now because the entry is moved away on the next line, while the
        // expected error needs the text later.
        const std::string stored_path = entry.path.text();
        document.assets.insert(ids::snare_asset, std::move(entry));
        workspace_support::write_project(root.path() / "Long", document);

        Workspace workspace;
        backend_test::RecordingSink quiet;
        backend_test::ScopedSink scoped(quiet);
        WorkspaceOutcome outcome = open(workspace, root.path() / "Long", 1);
        if (frames == 4294967295)
        {
            EXPECT_TRUE(outcome.ok());
            continue;
        }
        ASSERT_FALSE(outcome.ok());
        // The error names the asset by its path inside the bundle and gives the refused count,
        // 4294967296. The final false says the folder was not missing.
        EXPECT_EQ(outcome.error(),
                  (WorkspaceError{WorkspaceError::OpenFailed{
                      root.path() / "Long",
                      ProjectLoadError{ProjectLoadError::AudioTooLong{stored_path, frames}}, false}}));
        EXPECT_TRUE(workspace.projects().empty());
    }
}

// A reader whose every file the system refuses to open, as a folder without read permission does for a user
// that is not root.
class DeniedReader final : public corvane::document::storage::BundleFileReader
{
public:
    // Fails for whatever file is asked for, so loading stops at the first one it opens. The 13 is
    // the system's error number, which reappears at the end of the message.
    base::Result<std::unique_ptr<wobrix::io::format::ByteSource>, wobrix::io::format::DecoderError>
    open(const std::string&) const override
    {
        return base::fail(wobrix::io::format::DecoderError::io(
            wobrix::io::format::IoErrorKind::permission_denied, "Permission denied", 13));
    }
};

TEST(LoadProjectDocument, APermissionFailureGetsItsHeadline)
{
    // The loader takes a reader rather than a path, so the refusal can be produced without
    // changing permissions on disk, which wouldn't stop a test running as root.
    auto loaded = load_project_document(DeniedReader{});
    ASSERT_FALSE(loaded.ok());
    // The path is never opened. It only supplies the name in the headline, which is its last
    // component, “Locked”.
    const WorkspaceError error{WorkspaceError::OpenFailed{"/music/Locked", std::move(loaded).error(), false}};
    EXPECT_EQ(error.message(), "Corvane Vessik doesn't have permission to read “Locked”.\n\nOpening "
                               "`document.json` failed: Permission denied (os error 13)");
}

} // namespace workspace_open_folder_test
