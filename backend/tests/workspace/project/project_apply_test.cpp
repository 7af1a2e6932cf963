// Requests to an open project: the change list of every request kind with `DirtyChanged` and
// `HistoryChanged` appended exactly when they moved, errors that leave document and history as they were,
// transactions put back whole or diverging, and folder expansion with its sidecar.

#include "backend/src/workspace/project/project.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace workspace_project_project_apply_test
{

using namespace backend::workspace::project;
using namespace document_edit_fixture;
using backend::workspace::project::MutationError;
using backend::workspace::project::PlannedEdit;
using document::DocumentChange;
using document::DocumentEdit;
using project_support::remove_folder;
using project_support::set_description;
using project_support::set_name;
using project_support::set_tempo;
using project_support::unsaved_project;
using Changes = std::vector<ProjectChange>;

const backend::settings::Settings no_settings;
// An id the fixture's clip tree doesn't hold. Removing it is refused, which gives the tests an
// edit that fails, while folder expansion accepts it.
const cd::FolderId missing_folder = ids::id<cd::FolderId>(0x99);

// The kick asset's entry with another content hash, which its reload edit changes.
DocumentEdit reload_kick()
{
    // Starting from the fixture's own entry leaves the hash as the one difference, so the edit
    // counts as a real change. The same entry without a new hash is the unchanged reload case
    // further down.
    cd::asset::AssetEntry entry = *edit_document().assets.get(ids::kick_asset);
    std::array<std::uint8_t, 32> hash{};
    hash.fill(0x7f);
    entry.content_hash = cd::asset::ContentHash(hash);
    return DocumentEdit{DocumentEdit::ReplaceAsset{ids::kick_asset, std::move(entry)}};
}

// Gets an expected error by running the edit on a fresh fixture document, without a project around
// it, so the tests don't spell out error contents. The edit must be one the fixture refuses:
// `std::get` throws if it was applied or changed nothing.
document::EditError refusal_of(DocumentEdit edit)
{
    cd::Document document = edit_document();
    document::EditOutcome outcome = document::apply_document_entry(document, std::move(edit));
    return std::get<document::EditOutcome::Refused>(std::move(outcome.value)).error;
}

// Wraps a single edit as `PlannedEdit::One`, whose history label comes from the edit itself.
// Groups and transactions bring their own label and are built where they are used.
ProjectRequest edit(DocumentEdit edit)
{
    return {ProjectRequest::ApplyEdit{PlannedEdit{PlannedEdit::One{std::move(edit)}}}};
}

// For preparation steps that have to succeed. The assertion returns from this helper only, so
// after a failure the calling test goes on, already marked as failed.
void apply_ok(Project& project, ProjectRequest request)
{
    ASSERT_TRUE(project.apply(std::move(request), no_settings).ok());
}

// A transaction body applying `edits` through the recorder and then ending with `end`, if given.
TransactionBody body_of(std::vector<DocumentEdit> edits, std::optional<ProjectError> end = std::nullopt)
{
    // The lambda is mutable because it moves the edits and the ending error out of its captures. A
    // body is therefore good for one run; a second would apply moved-from edits.
    return [edits = std::move(edits), end = std::move(end)](
               EditRecorder& recorder,
               const backend::settings::Settings&) mutable -> base::Result<void, ProjectError>
    {
        // The first refused edit ends the body with that refusal as `ProjectError::Edit`. Later
        // edits and `end` are then not reached.
        for (DocumentEdit& edit : edits)
            if (std::optional<document::EditError> refused = recorder.apply(std::move(edit)))
                return base::fail(ProjectError{ProjectError::Edit{std::move(*refused)}});
        // Comes after every edit was accepted, so the document has already changed when this error
        // is returned. That is what makes the project put the earlier edits back.
        if (end)
            return base::fail(std::move(*end));
        return {};
    };
}

// Pushes the edits one by one because a vector's initializer list copies its elements, and edits
// can only be moved.
template <class... Edits> std::vector<DocumentEdit> edits(Edits... each)
{
    std::vector<DocumentEdit> list;
    (list.push_back(std::move(each)), ...);
    return list;
}

// The revision is the project's count after the request. It goes up for undo and redo as well as
// for edits: rename, undo and redo report 1, 2 and 3.
ProjectChange document_changed(std::vector<DocumentChange> changes, std::uint32_t revision)
{
    return {ProjectChange::DocumentChanged{std::move(changes), revision}};
}

ProjectChange name_changed(std::string name, std::uint32_t revision)
{
    return document_changed({DocumentChange{DocumentChange::NameChanged{std::move(name)}}}, revision);
}

// Each argument is the label of the newest entry on that list, and `nullopt` stands for an empty
// list. After undoing the only rename, the change is `history(std::nullopt, rename_label)`.
ProjectChange history(std::optional<std::string> undo, std::optional<std::string> redo)
{
    return {ProjectChange::HistoryChanged{std::move(undo), std::move(redo)}};
}

ProjectChange dirty(bool value)
{
    return {ProjectChange::DirtyChanged{value}};
}

const std::string rename_label = "Rename Project";
// Read from the fixture and not typed in, so the cases that undo a rename, or rename to the
// current name, stay right when the fixture's name changes.
const std::string fixture_name = edit_document().name;

// One request with its expected answer. A set `error` means the request must fail, and `changes`
// is then not looked at. With `error` empty, `changes` is compared whole.
struct FrameCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    std::string name;
    // Runs on a clean project saved in an empty folder.
    std::function<void(Project&)> prepare;
    // A function for two reasons: the temporary folder exists only once the test runs, and edits
    // can't be copied while table rows are. Each lambda therefore builds its edits inside its body
    // and captures only copyable values.
    std::function<ProjectRequest(const std::filesystem::path& folder)> request;
    // `nullopt` together with an empty `error` means success with nothing to report, which is not
    // the same as an empty list.
    std::optional<Changes> changes;
    std::optional<ProjectError> error;
};

std::vector<FrameCase> frame_cases()
{
    const auto nothing = [](Project&) {};
    // Leaves the project dirty at revision 1 with one undo entry, which is why edits applied after
    // it are expected at revision 2.
    const auto renamed_a = [](Project& project) { apply_ok(project, edit(set_name("A"))); };
    // Leaves the project clean again at revision 2, with the rename on the redo list. Failing
    // requests start from here so that a lost redo entry would be noticed.
    const auto renamed_a_and_undone = [](Project& project)
    {
        apply_ok(project, edit(set_name("A")));
        apply_ok(project, {ProjectRequest::Undo{}});
    };
    const ProjectError not_empty{ProjectError::Edit{refusal_of(remove_folder(ids::drums))}};
    const document::EditError folder_missing = refusal_of(remove_folder(missing_folder));
    const ProjectError not_saved{ProjectError::Refused{MutationError{MutationError::ProjectNotSaved{}}}};
    // A scan result saying that the kick's file is missing. It names the folder it was taken in,
    // because the project takes results for its own folder and ignores those of another one.
    const auto kick_missing = [](const std::filesystem::path& folder)
    {
        return assets::ExaminedFiles{
            folder, {assets::ExaminedAssetFile{ids::kick_asset, assets::ExaminedAssetFile::Missing{}}}};
    };
    // Entries put on a list by hand: one whose edit is refused, one whose edit changes nothing.
    const auto refused_entry_on = [](bool undo)
    {
        // `undo` is captured by value, since the returned lambda runs long after this call has
        // ended. It picks the list the entry goes on, so one helper serves both refused cases.
        return [undo](Project& project)
        {
            (undo ? project.undo : project.redo)
                .push_back(HistoryEntry{"Label", edits(remove_folder(missing_folder)), 1});
            // The entry was given id 1 by hand, so the next free id moves to 2. Taking
            // `current_id()` as the saved id afterwards makes the project count as saved in this
            // state.
            project.next_id = 2;
            project.saved_id = project.current_id();
        };
    };
    const std::string put_back_tail =
        " failed in a way Corvane didn't expect, so the undo history was cleared. Your project is as it was "
        "before. This is a bug in Corvane; please report it.";

    // Expected lists are compared in order: document changes first, then what follows from them,
    // then `DirtyChanged`, then `HistoryChanged`. The last two are left out when the request
    // didn't move them, as in the second rename, where the project was dirty already and the label
    // stays "Rename Project".
    return {
        {"EditOfACleanProject", nothing, [](auto&) { return edit(set_name("Song")); },
         Changes{name_changed("Song", 1), dirty(true), history(rename_label, std::nullopt)}, std::nullopt},
        // Still dirty, and the newest undo label reads as before.
        {"EditUnderTheSameLabel", renamed_a, [](auto&) { return edit(set_name("B")); },
         Changes{name_changed("B", 2)}, std::nullopt},
        {"EditUnderAnotherLabel", renamed_a, [](auto&) { return edit(set_description("Loud")); },
         Changes{document_changed({DocumentChange{DocumentChange::DescriptionChanged{"Loud"}}}, 2),
                 history("Edit Description", std::nullopt)},
         std::nullopt},
        {"EditChangingNothing", nothing, [](auto&) { return edit(set_name(fixture_name)); }, std::nullopt,
         std::nullopt},
        {"RefusedEdit", renamed_a, [](auto&) { return edit(remove_folder(ids::drums)); }, std::nullopt,
         not_empty},
        {"RefusedGroup", renamed_a_and_undone,
         [](auto&)
         {
             // The first two edits are accepted and the third is refused, so the group must fail
             // as a whole: neither the name X nor the tempo may stay behind.
             return ProjectRequest{ProjectRequest::ApplyEdit{PlannedEdit{PlannedEdit::Group{
                 "Tidy", edits(set_name("X"), set_tempo(90.0f), remove_folder(ids::drums))}}}};
         },
         std::nullopt, not_empty},
        {"Undo", renamed_a, [](auto&) { return ProjectRequest{ProjectRequest::Undo{}}; },
         Changes{name_changed(fixture_name, 2), dirty(false), history(std::nullopt, rename_label)},
         std::nullopt},
        {"Redo", renamed_a_and_undone, [](auto&) { return ProjectRequest{ProjectRequest::Redo{}}; },
         Changes{name_changed("A", 3), dirty(true), history(rename_label, std::nullopt)}, std::nullopt},
        {"NothingToUndo", nothing, [](auto&) { return ProjectRequest{ProjectRequest::Undo{}}; }, std::nullopt,
         ProjectError{ProjectError::NothingToUndo{}}},
        {"NothingToRedo", renamed_a, [](auto&) { return ProjectRequest{ProjectRequest::Redo{}}; },
         std::nullopt, ProjectError{ProjectError::NothingToRedo{}}},
        {"UndoRefused", refused_entry_on(true), [](auto&) { return ProjectRequest{ProjectRequest::Undo{}}; },
         std::nullopt, ProjectError{ProjectError::Undo{folder_missing}}},
        {"RedoRefused", refused_entry_on(false), [](auto&) { return ProjectRequest{ProjectRequest::Redo{}}; },
         std::nullopt, ProjectError{ProjectError::Redo{folder_missing}}},
        // The history diverges on an edit that changes nothing: it is cleared, and the clean project stays
        // clean.
        {"UndoDiverged",
         [](Project& project)
         {
             // Undoing this entry sets the name the document already has. An undo step that
             // changes nothing shows that history and document no longer match. The saved id
             // equals the entry's id, so the project starts out clean.
             project.undo.push_back(HistoryEntry{"Label", edits(set_name(fixture_name)), 1});
             project.next_id = 2;
             project.saved_id = 1;
         },
         [](auto&) { return ProjectRequest{ProjectRequest::Undo{}}; },
         Changes{ProjectChange{ProjectChange::HistoryDiverged{"Undoing “Label”" + put_back_tail}},
                 history(std::nullopt, std::nullopt)},
         std::nullopt},
        {"Transaction", nothing,
         [](auto&)
         {
             // Both edits arrive as one `DocumentChanged` with a single revision step, in the
             // order they were applied, and as one history entry under the transaction's label.
             return ProjectRequest{ProjectRequest::ApplyTransaction{
                 "Batch", body_of(edits(set_name("T"), set_description("D")))}};
         },
         Changes{document_changed({DocumentChange{DocumentChange::NameChanged{"T"}},
                                   DocumentChange{DocumentChange::DescriptionChanged{"D"}}},
                                  1),
                 dirty(true), history("Batch", std::nullopt)},
         std::nullopt},
        {"TransactionRefused", renamed_a_and_undone,
         [not_saved](auto&)
         {
             // The rename is accepted before the body ends with an error, so the document has to
             // get its old name back while the undone rename stays on the redo list.
             return ProjectRequest{
                 ProjectRequest::ApplyTransaction{"Batch", body_of(edits(set_name("T")), not_saved)}};
         },
         std::nullopt, not_saved},
        {"ExpandFolder", renamed_a,
         [](auto&) {
             // Folder expansion is not part of the document: even on a project with history, only
             // its own change is reported, without a revision, dirty or history change.
             return ProjectRequest{ProjectRequest::SetFolderExpansion{ids::drums, true}};
         },
         Changes{ProjectChange{ProjectChange::FolderExpansionChanged{ids::drums, true}}}, std::nullopt},
        {"CollapseFolderNotExpanded", nothing,
         [](auto&) {
             // Nothing is expanded at the start, so the set of expanded folders stays the same and
             // there is nothing to report.
             return ProjectRequest{ProjectRequest::SetFolderExpansion{ids::drums, false}};
         },
         std::nullopt, std::nullopt},
        {"RecordExaminedFiles", nothing,
         [kick_missing](const std::filesystem::path& folder)
         { return ProjectRequest{ProjectRequest::RecordExaminedFiles{kick_missing(folder)}}; },
         Changes{ProjectChange{ProjectChange::AssetScanChanged{ids::kick_asset}}}, std::nullopt},
        {"RecordExaminedFilesOfAnotherFolder", nothing,
         [kick_missing](const std::filesystem::path& folder)
         { return ProjectRequest{ProjectRequest::RecordExaminedFiles{kick_missing(folder / "other")}}; },
         std::nullopt, std::nullopt},
        // The edit's changes come first, then the scans, then the frame's.
        {"ReloadAsset", nothing,
         [kick_missing](const std::filesystem::path& folder) {
             // One request carries the edit and the scan results. Unlike a rename, replacing the
             // asset also reports `BuildChanged`, directly after the document change.
             return ProjectRequest{ProjectRequest::ReloadAsset{reload_kick(), kick_missing(folder)}};
         },
         Changes{document_changed({DocumentChange{DocumentChange::AssetReplaced{ids::kick_asset}}}, 1),
                 ProjectChange{ProjectChange::BuildChanged{}},
                 ProjectChange{ProjectChange::AssetScanChanged{ids::kick_asset}}, dirty(true),
                 history("Reload Audio File", std::nullopt)},
         std::nullopt},
        {"ReloadAssetChangingNothingOfAnotherFolder", nothing,
         [kick_missing](const std::filesystem::path& folder)
         {
             // Neither half has an effect: the entry is the one already there, and the scan
             // belongs to another folder. The answer is no change list at all.
             return ProjectRequest{ProjectRequest::ReloadAsset{
                 DocumentEdit{DocumentEdit::ReplaceAsset{ids::kick_asset,
                                                         *edit_document().assets.get(ids::kick_asset)}},
                 kick_missing(folder / "other")}};
         },
         std::nullopt, std::nullopt},
        {"ReloadAssetRefused", renamed_a,
         [kick_missing](const std::filesystem::path& folder)
         {
             // No asset has this id, so the edit is refused. The scan is for the right folder, but
             // it must not be recorded either, which the check for empty `examined_asset_files`
             // covers.
             return ProjectRequest{ProjectRequest::ReloadAsset{
                 DocumentEdit{DocumentEdit::ReplaceAsset{ids::id<cd::AssetId>(0x99),
                                                         *edit_document().assets.get(ids::kick_asset)}},
                 kick_missing(folder)}};
         },
         std::nullopt,
         ProjectError{ProjectError::Edit{refusal_of(DocumentEdit{DocumentEdit::ReplaceAsset{
             ids::id<cd::AssetId>(0x99), *edit_document().assets.get(ids::kick_asset)}})}}},
    };
}

class Frame : public testing::TestWithParam<FrameCase>
{
};

TEST_P(Frame, ReportsTheChangesAndLeavesNothingBehindAnError)
{
    const FrameCase& test = GetParam();
    backend_test::TempDir folder;
    // Edits cannot be copied, so the state before is a twin prepared the same way.
    const auto prepared = [&]
    {
        Project project = unsaved_project(edit_document());
        // Saved in the temporary folder, so scan results for `folder.path()` count as the
        // project's own and expanding a folder writes its sidecar there and not elsewhere.
        project.location = ProjectLocation{ProjectLocation::Saved{folder.path()}};
        test.prepare(project);
        return project;
    };
    Project project = prepared();
    const Project before = prepared();

    // A divergence logs its ERROR line, which the divergence tests check.
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    ProjectOutcome outcome = project.apply(test.request(folder.path()), no_settings);
    if (test.error)
    {
        // Has to stop the test on success, because the next line reads the error of the outcome.
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), *test.error);
        // After an error, the document, both history lists and the saved id must equal those of
        // the twin that never got the request.
        EXPECT_EQ(project.document, before.document);
        EXPECT_EQ(project.undo, before.undo);
        EXPECT_EQ(project.redo, before.redo);
        EXPECT_EQ(project.saved_id, before.saved_id);
        // None of the preparations records a scan, so anything found here came from the failed
        // request.
        EXPECT_TRUE(project.examined_asset_files.empty());
        return;
    }
    ASSERT_TRUE(outcome.ok()) << outcome.error().message();
    // Compares the optional itself: a missing list matches only a missing list, and a present one
    // must hold the same changes in the same order.
    EXPECT_EQ(*outcome, test.changes);
}

INSTANTIATE_TEST_SUITE_P(Requests, Frame, testing::ValuesIn(frame_cases()),
                         [](const testing::TestParamInfo<FrameCase>& info) { return info.param.name; });

struct TransactionFailureCase
{
    std::string name;
    // A plain function pointer, so that a case can be copied out of the initializer list below
    // although edits can't. The lambdas given for it must capture nothing.
    std::vector<DocumentEdit> (*body_edits)();
    // Left empty when one of the edits is itself refused; otherwise the error the body returns
    // after all its edits were accepted.
    std::optional<ProjectError> end;
    ProjectError expected;
};

// A body failing after earlier elements changed the document: they are put back, nothing is recorded, and
// the history keeps its entries on both lists.
TEST(Transaction, ALaterFailurePutsTheEarlierElementsBack)
{
    const ProjectError not_saved{ProjectError::Refused{MutationError{MutationError::ProjectNotSaved{}}}};
    const std::vector<TransactionFailureCase> cases = {
        {"RefusedEdit", [] { return edits(set_name("T"), set_tempo(90.0f), remove_folder(ids::drums)); },
         std::nullopt, ProjectError{ProjectError::Edit{refusal_of(remove_folder(ids::drums))}}},
        {"RefusedElement", [] { return edits(set_name("T"), set_description("D")); }, not_saved, not_saved},
    };
    for (const TransactionFailureCase& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Leaves the rename on the undo list and the description change on the redo list, so a
        // loss on either side would show in the comparison with the twin.
        const auto prepared = []
        {
            Project project = unsaved_project(edit_document());
            apply_ok(project, edit(set_name("A")));
            apply_ok(project, edit(set_description("B")));
            apply_ok(project, {ProjectRequest::Undo{}});
            return project;
        };
        Project project = prepared();
        const Project before = prepared();
        int runs = 0;
        // Wraps the body to count its runs. The failure has to be answered from a single run,
        // because the body gives its edits away and can't repeat them.
        TransactionBody counted =
            [&runs, body = body_of(test.body_edits(), test.end)](
                EditRecorder& recorder, const backend::settings::Settings& settings) mutable
        {
            ++runs;
            return body(recorder, settings);
        };

        ProjectOutcome outcome =
            project.apply({ProjectRequest::ApplyTransaction{"Batch", std::move(counted)}}, no_settings);
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error(), test.expected);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(project.document, before.document);
        EXPECT_EQ(project.undo, before.undo);
        EXPECT_EQ(project.redo, before.redo);
        // The failed attempt uses up neither a history id nor a revision: both equal those of the
        // twin after its two edits and one undo.
        EXPECT_EQ(project.next_id, before.next_id);
        EXPECT_EQ(project.revision, before.revision);
    }
}

// The put-back of the tempo change asks for a tempo of 10, which the edit refuses: the history is cleared,
// what remains is reported, and the project that was clean is dirty.
TEST(Transaction, AFailingPutBackDiverges)
{
    Project project = unsaved_project(edit_document());
    // Written straight into the document, past the edit that would refuse it. Changing the tempo
    // to 140 then makes 10 the value to put back, and the refused folder removal triggers that
    // put-back.
    project.document.context_values.insert_or_assign(cd::clip::context::ContextKind::tempo,
                                                     cd::ScalarValue::decimal(10.0f));
    // Gives the history an entry whose loss can be seen, and takes the project to revision 1, so
    // the transaction reports 2.
    apply_ok(project, edit(set_name("Song")));
    // Marks the project as saved in this state, so that `dirty(true)` must appear among the
    // changes.
    project.saved_id = project.current_id();
    const std::string refused_text = refusal_of(remove_folder(missing_folder)).message();

    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    ProjectOutcome outcome =
        project.apply({ProjectRequest::ApplyTransaction{
                          "Retune", body_of(edits(set_tempo(140.0f), remove_folder(missing_folder)))}},
                      no_settings);
    // The request succeeds although its body failed. The tempo of 140 is still in the document, so
    // the project answers with a change list that includes the divergence and not with an error.
    ASSERT_TRUE(outcome.ok()) << outcome.error().message();
    EXPECT_EQ(
        *outcome,
        (Changes{
            document_changed(
                {DocumentChange{DocumentChange::ContextValueChanged{cd::ScalarValue::decimal(140.0f)}}}, 2),
            ProjectChange{ProjectChange::BuildChanged{}},
            ProjectChange{ProjectChange::HistoryDiverged{
                "“Retune” failed, and putting the project back failed too, so the undo history was "
                "cleared. Part of “Retune” may still be in your project; check it before you save. "
                "This is a bug in Corvane; please report it."}},
            dirty(true), history(std::nullopt, std::nullopt)}));
    // The undo list is empty and the project still counts as dirty: without its entries, no undo
    // leads back to the saved state.
    EXPECT_TRUE(project.undo.empty());
    EXPECT_TRUE(project.is_dirty());
    const std::vector<backend_test::LoggedRecord> records = sink.records();
    // Must hold before `records[0]` is read; it also shows that the divergence is logged once.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, base::log::Level::error);
    // Only the beginning is compared: the transaction's label, the error that ended the body and
    // the step that failed. The reason the put-back was refused follows and is left open.
    EXPECT_TRUE(
        records[0].message.starts_with("“Retune” failed with “Failed to edit document: " + refused_text +
                                       "”: The undo history no longer matches and was cleared: rolling "
                                       "back a failed change failed: "))
        << records[0].message;
}

// Elements that all change nothing: no entry, no change list, and the redo list stays. The body gets the
// settings the request was applied with.
TEST(Transaction, AllUnchangedAnswersNoChangeList)
{
    const auto prepared = []
    {
        Project project = unsaved_project(edit_document());
        apply_ok(project, edit(set_name("A")));
        apply_ok(project, {ProjectRequest::Undo{}});
        return project;
    };
    Project project = prepared();
    const Project before = prepared();
    backend::settings::Settings settings;
    settings.buffer_size = 256;
    const backend::settings::Settings* given = nullptr;
    // Both edits set what the document already holds, since the rename to "A" was undone. The
    // recorder accepts them, so the body succeeds without having changed anything.
    TransactionBody body = [&given, unchanged = body_of(edits(set_name(fixture_name),
                                                              set_description(before.document.description)))](
                               EditRecorder& recorder, const backend::settings::Settings& seen) mutable
    {
        given = &seen;
        return unchanged(recorder, seen);
    };
    ProjectOutcome outcome =
        project.apply({ProjectRequest::ApplyTransaction{"Batch", std::move(body)}}, settings);
    ASSERT_TRUE(outcome.ok());
    // No change list at all, not an empty one, so a caller can tell that there is nothing to pass
    // on.
    EXPECT_EQ(*outcome, std::nullopt);
    // Compares addresses, so the body must see the caller's own settings object; an equal copy
    // would fail.
    EXPECT_EQ(given, &settings);
    EXPECT_EQ(project.document, before.document);
    EXPECT_EQ(project.undo, before.undo);
    EXPECT_EQ(project.redo, before.redo);
}

// Only a saved project writes its sidecar, on every change of the set and never when the set stays.
TEST(FolderExpansion, WritesTheSidecarOfASavedProjectOnly)
{
    // Both kinds of location name a folder, but only `Saved` may write there. The copy takes the
    // same first step and must leave the folder without a sidecar.
    for (const bool copy : {false, true})
    {
        SCOPED_TRACE(copy ? "copy" : "saved");
        backend_test::TempDir folder;
        const std::filesystem::path sidecar = folder.path() / ".user" / "view.json";
        Project project = unsaved_project(edit_document());
        project.location = copy ? ProjectLocation{ProjectLocation::CopyOf{folder.path()}}
                                : ProjectLocation{ProjectLocation::Saved{folder.path()}};
        const auto expand = [&](cd::FolderId id, bool expanded) {
            return project.apply({ProjectRequest::SetFolderExpansion{id, expanded}}, no_settings);
        };

        ProjectOutcome expanded = expand(ids::drums, true);
        ASSERT_TRUE(expanded.ok());
        EXPECT_EQ(*expanded, (Changes{{ProjectChange::FolderExpansionChanged{ids::drums, true}}}));
        EXPECT_EQ(backend_test::file_bytes(sidecar),
                  copy ? "<none>" : view_state::view_state_text({ids::drums}));
        // The remaining steps look at when the sidecar is rewritten, which only concerns the saved
        // project.
        if (copy)
            continue;

        // With the file gone, any write by the repeated request would bring it back. Expanding an
        // expanded folder must therefore answer without changes and leave no file.
        std::filesystem::remove(sidecar);
        ProjectOutcome again = expand(ids::drums, true);
        ASSERT_TRUE(again.ok());
        EXPECT_EQ(*again, std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(sidecar));

        // A folder id the clip tree does not hold is taken as it is.
        ASSERT_TRUE(expand(missing_folder, true).ok());
        // The set goes from {drums} to {drums, missing} and, with this collapse, to {missing}. The
        // sidecar and the project's own state must both end up with just the unknown folder.
        ProjectOutcome collapsed = expand(ids::drums, false);
        ASSERT_TRUE(collapsed.ok());
        EXPECT_EQ(*collapsed, (Changes{{ProjectChange::FolderExpansionChanged{ids::drums, false}}}));
        EXPECT_EQ(backend_test::file_bytes(sidecar), view_state::view_state_text({missing_folder}));
        EXPECT_EQ(project.view_state, view_state::ExpandedFolders{missing_folder});
    }

    // A project without a folder has nowhere to put a sidecar, but the expansion is still reported
    // and kept in memory.
    Project unsaved = unsaved_project(edit_document());
    ProjectOutcome kept = unsaved.apply({ProjectRequest::SetFolderExpansion{ids::drums, true}}, no_settings);
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(*kept, (Changes{{ProjectChange::FolderExpansionChanged{ids::drums, true}}}));
    EXPECT_EQ(unsaved.view_state, view_state::ExpandedFolders{ids::drums});
}

// A sidecar that cannot be written costs a warning, not the change.
TEST(FolderExpansion, AFailedSidecarWriteIsOnlyLogged)
{
    backend_test::TempDir folder;
    backend_test::put_file(folder.path() / "file", "x");
    // The path leads through a regular file, so no folder can be created below it and each write
    // there fails.
    const std::filesystem::path through_a_file = folder.path() / "file" / "project";
    // Running the same write directly yields the error whose text the log line should quote, so
    // the test doesn't depend on the platform's wording.
    auto expected = view_state::write_view_state({ids::drums}, through_a_file);
    // Makes sure the setup really fails. If the write went through, there would be no error to
    // read and the test would prove nothing.
    ASSERT_FALSE(expected.ok());

    Project project = unsaved_project(edit_document());
    project.location = ProjectLocation{ProjectLocation::Saved{through_a_file}};
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    ProjectOutcome outcome =
        project.apply({ProjectRequest::SetFolderExpansion{ids::drums, true}}, no_settings);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(*outcome, (Changes{{ProjectChange::FolderExpansionChanged{ids::drums, true}}}));
    // The whole list is compared, so the failed write must leave exactly one record, at warning
    // level and not as an error.
    EXPECT_EQ(sink.records(), (std::vector<backend_test::LoggedRecord>{
                                  {base::log::Level::warn,
                                   "vessik::workspace::project",
                                   "Failed to write view-state sidecar: " +
                                       corvane::document::storage::io_failure_text(expected.error()),
                                   {}}}));
}

} // namespace workspace_project_project_apply_test
