// The file paths of a project's assets: refusals in order (unknown project, never saved, unknown asset), the
// path under a home folder and under the folder a copy was made from, and the readable path refused with the
// recorded scan's failure, even where the file on disk would now pass.

#include "backend/src/workspace/workspace.h"

#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/stop_pattern.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace workspace_asset_files_test
{

namespace fs = std::filesystem;
using namespace backend::workspace;
using namespace document_edit_fixture;
using backend::protocol::answer::QueryError;
using backend::settings::Settings;
using corvane::document::asset_scans::AssetScan;
using corvane::document::asset_scans::AssetScanFailure;
using workspace_support::project_id;

const cd::AssetId unknown_asset = ids::id<cd::AssetId>(0x99);

// Where the fixture's kick file lies in a project folder; its bundle path is "assets/kick.wav".
fs::path kick_file(const fs::path& folder)
{
    return folder / "assets" / "assets" / "kick.wav";
}

// A folder holding the fixture document with the kick's file in place and the snare's never written.
void write_folder(const fs::path& folder)
{
    workspace_support::write_project(folder, edit_document());
    fs::create_directories(kick_file(folder).parent_path());
    backend_test::write_float_wav(kick_file(folder), {std::vector<float>(48000, 0.25f)});
}

using Expected = std::variant<fs::path, QueryError>;

void expect_answer(const base::Result<fs::path, QueryError>& answer, const Expected& expected)
{
    if (const auto* path = std::get_if<fs::path>(&expected))
    {
        ASSERT_TRUE(answer.ok()) << answer.error().message();
        EXPECT_EQ(*answer, *path);
        return;
    }
    ASSERT_FALSE(answer.ok()) << *answer;
    const QueryError& error = std::get<QueryError>(expected);
    EXPECT_EQ(answer.error(), error) << answer.error().message() << "\nexpected: " << error.message();
}

// Project 1 opened from root/home, 2 opened as a copy of root/source, 3 new. The home project's kick was last
// scanned as changed although its file is still the one imported.
TEST(AssetFilePath, AnswersTheFileUnderTheProjectFolderOrRefusesInOrder)
{
    backend_test::TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path source = root.path() / "source";
    write_folder(home);
    write_folder(source);
    Workspace workspace;
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink scoped(quiet);
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::OpenProject{home, project_id(1)}}, Settings{}).ok());
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::OpenCopy{source, project_id(2)}}, Settings{}).ok());
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::NewProject{project_id(3)}}, Settings{}).ok());
    ASSERT_EQ(workspace.projects().size(), 3u);
    workspace.find(project_id(1))
        ->asset_scans.store(ids::kick_asset, AssetScan{AssetScanFailure{AssetScanFailure::Changed{}}});

    const QueryError unknown_project{QueryError::UnknownProject{}};
    const QueryError not_saved{QueryError::ProjectNotSaved{}};
    const QueryError unknown{QueryError::UnknownAsset{unknown_asset}};
    const fs::path home_snare = home / "assets" / "assets" / "snare.wav";
    const fs::path source_snare = source / "assets" / "assets" / "snare.wav";
    const struct
    {
        const char* name;
        std::uint8_t project;
        cd::AssetId asset;
        Expected path;
        Expected readable;
    } cases[] = {
        {"UnknownProject", 9, ids::kick_asset, unknown_project, unknown_project},
        {"NeverSaved", 3, ids::kick_asset, not_saved, not_saved},
        {"NeverSavedBeforeUnknownAsset", 3, unknown_asset, not_saved, not_saved},
        {"UnknownAsset", 1, unknown_asset, unknown, unknown},
        {"RecordedFailureOverAGoodFile", 1, ids::kick_asset, kick_file(home),
         QueryError{QueryError::UnreadableAsset{kick_file(home),
                                                "The file changed since it was imported or last reloaded"}}},
        {"MissingFile", 1, ids::snare_asset, home_snare,
         QueryError{QueryError::UnreadableAsset{home_snare, "The file is missing"}}},
        {"CopyReadsItsSource", 2, ids::kick_asset, kick_file(source), kick_file(source)},
        {"CopyMissingFile", 2, ids::snare_asset, source_snare,
         QueryError{QueryError::UnreadableAsset{source_snare, "The file is missing"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        expect_answer(workspace.asset_file_path(project_id(c.project), c.asset), c.path);
        expect_answer(workspace.readable_asset_file_path(project_id(c.project), c.asset), c.readable);
    }
}

TEST(AssetFilePathDeathTest, StopsOnASavedProjectWithoutTheAssetsScan)
{
    backend_test::TempDir root;
    Workspace workspace;
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink scoped(quiet);
    backend::workspace::project::Project project = project_support::unsaved_project(edit_document());
    project.location = project::ProjectLocation{project::ProjectLocation::Saved{root.path()}};
    (void)workspace.insert_project(project_id(1), std::move(project));
    EXPECT_DEATH((void)workspace.readable_asset_file_path(project_id(1), ids::kick_asset),
                 vessik_testing::stop_pattern("a saved project scans every asset it holds"));
}

} // namespace workspace_asset_files_test
