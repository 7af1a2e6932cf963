// The project record's derived values and its rebuild: the display name from the document's name or the
// folder's last component, untouched and dirty as live conditions, the history view, and the rebuild's
// revision, its two changes and the asset scans of a project with a folder.

#include "backend/src/workspace/project/project.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace workspace_project_project_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using backend::workspace::project::PlannedEdit;
using document::DocumentChange;
using document::DocumentEdit;
using project_support::unsaved_project;

// One row of the display name table. `name` becomes the suffix of the generated test's name, so it
// must be unique in the table and hold only characters that GoogleTest accepts there.
struct NameCase
{
    std::string name;
    std::string document_name;
    ProjectLocation location;
    std::string expected;
};

// Takes the folder as raw bytes, so a row can name a path that is not valid UTF-8.
ProjectLocation saved(const char* folder)
{
    return ProjectLocation{ProjectLocation::Saved{folder}};
}

class DisplayName : public testing::TestWithParam<NameCase>
{
};

// Name and location are overwritten after the project was built, so the expected text can only
// come from what the two fields hold at the time of the call.
TEST_P(DisplayName, ComesFromTheNameOrTheFolder)
{
    Project project = unsaved_project(edit_document());
    project.document.name = GetParam().document_name;
    project.location = GetParam().location;
    EXPECT_EQ(project.display_name(), GetParam().expected);
}

// A name that is not blank wins over the folder: "  Song \t" gives "Song" although the folder is
// Other.corvane. Otherwise the folder's last component counts, less one exact ".corvane" at its
// end, so "Song.corvane" gives "Song" while "Song.corvane.bak" stays whole. A trailing separator
// or "." is passed over, but ".." and "/" leave no component and give "Untitled". In the last row
// the hex escape ends at the dot, which is no hex digit; a letter from a to f there would be read
// into it.
INSTANTIATE_TEST_SUITE_P(
    Projects, DisplayName,
    testing::ValuesIn(std::vector<NameCase>{
        {"TrimmedName", "  Song \t", saved("/music/Other.corvane"), "Song"},
        {"UnicodeBlanksTrimmed", "\u00a0Song\u2003", ProjectLocation{ProjectLocation::Unsaved{}}, "Song"},
        {"BlankNameWithoutAFolder", " \u3000 ", ProjectLocation{ProjectLocation::Unsaved{}}, "Untitled"},
        {"FolderWithoutTheExtension", "", saved("/music/Song.corvane"), "Song"},
        {"OnlyTheLastExtension", "", saved("/music/Song.corvane.bak"), "Song.corvane.bak"},
        {"ExtensionMatchedExactly", "", saved("/music/Song.Corvane"), "Song.Corvane"},
        {"LeadingDotIsNoExtension", "", saved("/music/.corvane"), ".corvane"},
        {"TrailingSeparator", "", ProjectLocation{ProjectLocation::CopyOf{"/music/Beat.corvane/"}}, "Beat"},
        {"TrailingDotPart", "", saved("/music/Beat/."), "Beat"},
        {"ParentPartNamesNothing", "", saved("/music/.."), "Untitled"},
        {"RootNamesNothing", "", saved("/"), "Untitled"},
        {"RelativeFolder", "", saved("Loops"), "Loops"},
        {"InvalidBytesReplaced", "", saved("/music/Bad\xff.corvane"), "Bad\uFFFD"},
    }),
    [](const testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// Wraps a single edit the way `apply_with_undo` takes it; the history then shows it as "Rename
// Project".
PlannedEdit rename(std::string name)
{
    return PlannedEdit{PlannedEdit::One{DocumentEdit{DocumentEdit::SetName{std::move(name)}}}};
}

// Untouched follows the history: an edit touches a new project, undoing it untouches it again, and a
// project with a folder is never untouched.
TEST(Project, UntouchedAndTheHistoryViewFollowTheHistory)
{
    Project project = unsaved_project(edit_document());
    EXPECT_TRUE(project.is_untouched());
    EXPECT_EQ(project.undo_history_view(), (HistoryView{std::nullopt, std::nullopt}));

    // Must succeed before the test goes on, since the undo below needs this entry to step back
    // over.
    ASSERT_TRUE(project.apply_with_undo(rename("Song")).ok());
    EXPECT_FALSE(project.is_untouched());
    EXPECT_EQ(project.undo_history_view(), (HistoryView{"Rename Project", std::nullopt}));

    // The step reports its result as a variant, and only `Stepped` means that the entry was
    // replayed. The label then moves from the undo side of the view to the redo side.
    ASSERT_TRUE(
        std::holds_alternative<StepOutcome::Stepped>(step_history(project, StepDirection::undo).value));
    EXPECT_TRUE(project.is_untouched());
    EXPECT_EQ(project.undo_history_view(), (HistoryView{std::nullopt, "Rename Project"}));

    // Only the location changes here, not the history. The undo left the project clean, so having
    // a folder is by itself enough to end the untouched state.
    project.location = saved("/music/Song");
    EXPECT_FALSE(project.is_dirty());
    EXPECT_FALSE(project.is_untouched());
}

TEST(Rebuild, AnEmptyChangeListChangesNothing)
{
    Project project = unsaved_project(edit_document());
    // The generation stays at the 1 that the build in `unsaved_project` left, which shows that an
    // empty list does not compile again.
    EXPECT_EQ(project.rebuild({}), std::vector<ProjectChange>{});
    EXPECT_EQ(project.revision, 0u);
    EXPECT_EQ(project.build.next_generation, 1u);
}

TEST(Rebuild, CountsTheRevisionAndReportsANewBuild)
{
    // The test never edits the document, so the change lists alone make the two calls differ: a
    // new name raises the revision to 1 without a build, a removed clip raises it to 2 and adds
    // `BuildChanged` after `DocumentChanged`.
    Project project = unsaved_project(edit_document());
    const std::vector<DocumentChange> neutral = {DocumentChange{DocumentChange::NameChanged{"Song"}}};
    EXPECT_EQ(project.rebuild(neutral),
              (std::vector<ProjectChange>{{ProjectChange::DocumentChanged{neutral, 1}}}));
    const std::vector<DocumentChange> clip_gone = {DocumentChange{DocumentChange::ClipRemoved{ids::lead}}};
    EXPECT_EQ(project.rebuild(clip_gone),
              (std::vector<ProjectChange>{{ProjectChange::DocumentChanged{clip_gone, 2}},
                                          {ProjectChange::BuildChanged{}}}));
    EXPECT_EQ(project.revision, 2u);
    // An unsaved project has no folder to scan.
    EXPECT_TRUE(project.asset_scans.scans().empty());
}

// With a folder, the scans follow the registry: a removed asset's scan goes, an asset without one is scanned
// (its file is missing here), and a replaced asset is scanned again even when it had a scan.
TEST(Rebuild, BringsTheScansOfAFolderInLineWithTheRegistry)
{
    using corvane::document::asset_scans::AssetScan;
    using corvane::document::asset_scans::AssetScanFailure;
    const AssetScan missing{AssetScanFailure{AssetScanFailure::Missing{}}};
    // The kick's file is missing in both runs although its stored scan says healthy. That stale
    // scan is the probe: it survives when only the snare is removed and turns to missing once the
    // kick is reported as replaced.
    for (const bool replaced : {false, true})
    {
        SCOPED_TRACE(replaced ? "replaced" : "removed only");
        backend_test::TempDir folder;
        Project project = unsaved_project(edit_document());
        project.location = ProjectLocation{ProjectLocation::Saved{folder.path()}};
        project.asset_scans.store(ids::kick_asset, AssetScan::healthy());
        project.asset_scans.store(ids::snare_asset, AssetScan::healthy());
        // The registry has to lose the asset here, because the change list passed to `rebuild`
        // only reports the removal and does not carry it out.
        ASSERT_TRUE(project.document.assets.remove(ids::snare_asset).has_value());

        std::vector<DocumentChange> changes = {
            DocumentChange{DocumentChange::AssetRemoved{ids::snare_asset}}};
        if (replaced)
            changes.push_back(DocumentChange{DocumentChange::AssetReplaced{ids::kick_asset}});
        (void)project.rebuild(changes);
        EXPECT_EQ(project.asset_scans.scan(ids::snare_asset), nullptr);
        // Stops the test on a null scan, which the next line would dereference.
        ASSERT_NE(project.asset_scans.scan(ids::kick_asset), nullptr);
        EXPECT_EQ(*project.asset_scans.scan(ids::kick_asset), replaced ? missing : AssetScan::healthy());
    }
}

TEST(ProjectError, TextsWrapWhatFailed)
{
    cd::Document fixture = edit_document();
    // Folder 0x99 is not in the fixture, so the edit is refused and yields a real `EditError` to
    // wrap. Any other outcome makes the `std::get` below throw.
    document::EditOutcome refused = document::apply_document_entry(
        fixture, DocumentEdit{DocumentEdit::RemoveFolder{ids::id<cd::FolderId>(0x99)}});
    const document::EditError missing = std::get<document::EditOutcome::Refused>(refused.value).error;
    const std::string edit_text = "Failed to remove a folder: Folder not found";
    // Pins the inner text first, so that a mismatch in the table points to the wrapping. Undo, for
    // example, must give "Failed to undo: Failed to remove a folder: Folder not found", while
    // errors such as `NothingToUndo` stand without a prefix.
    ASSERT_EQ(missing.message(), edit_text);
    const std::pair<ProjectError, std::string> cases[] = {
        {ProjectError{ProjectError::Save{corvane::document::storage::DocumentSaveError{
             corvane::document::storage::DocumentSaveError::NotLatestVersion{}}}},
         "Failed to save project: Only the latest document format version can be written"},
        {ProjectError{ProjectError::NothingToUndo{}}, "There is nothing to undo"},
        {ProjectError{ProjectError::Undo{missing}}, "Failed to undo: " + edit_text},
        {ProjectError{ProjectError::NothingToRedo{}}, "There is nothing to redo"},
        {ProjectError{ProjectError::Redo{missing}}, "Failed to redo: " + edit_text},
        {ProjectError{ProjectError::Edit{missing}}, "Failed to edit document: " + edit_text},
        {ProjectError{ProjectError::Refused{backend::workspace::project::MutationError{
             backend::workspace::project::MutationError::ProjectNotSaved{}}}},
         "project must be saved before its assets can be imported or reloaded"},
    };
    for (const auto& [error, text] : cases)
        EXPECT_EQ(error.message(), text);
}

} // namespace workspace_project_project_test
