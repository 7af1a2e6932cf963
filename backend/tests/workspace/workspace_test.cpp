// The workspace's own requests: focus and the replacement of an untouched project over sequences of requests,
// with their change lists, the focus and the log lines; what a new project starts with; the save-target
// check; resolving folder paths; and the store's three operations.

#include "backend/src/workspace/workspace.h"

#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/workspace_store.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/src/overloaded.h"
#include "corvane/src/document/clip/clip.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace workspace_workspace_test
{

using namespace backend::workspace;
using backend::protocol::ProjectId;
using backend::settings::ProjectTemplate;
using backend::settings::Settings;
using project::Project;
using project::ProjectLocation;
using workspace_support::lines_of;
using workspace_support::project_id;

// "inserted 1, removed 2", "unchanged" or "error: …": ids as their number.
std::string describe(const WorkspaceOutcome& outcome)
{
    // An outcome has three forms: an error, success without a change list, and success with one.
    // They must be tested in this order, since the list is reached through two dereferences. A
    // list that is present but empty would give an empty text, not "unchanged".
    if (!outcome.ok())
        return "error: " + outcome.error().message();
    if (!*outcome)
        return "unchanged";
    // Reads back the byte in which project_id stores its number, so this works for ids made by
    // that helper.
    auto number = [](const ProjectId& id) { return std::to_string(id.uuid.bytes()[0]); };
    std::string text;
    for (const WorkspaceChange& change : **outcome)
    {
        if (!text.empty())
            text += ", ";
        // The visitor needs a branch for every kind of change, so a new alternative stops this
        // from compiling until it gets a text here. The order of the list is kept: "removed 1,
        // inserted 2" and "inserted 2, removed 1" are different outcomes.
        text += std::visit(
            base::Overloaded{
                [&](const WorkspaceChange::ProjectInserted& c) { return "inserted " + number(c.id); },
                [&](const WorkspaceChange::ProjectRemoved& c) { return "removed " + number(c.id); },
                [&](const WorkspaceChange::Project& c) { return "project " + number(c.id); },
                [&](const WorkspaceChange::FocusChanged& c) { return "focus " + number(c.id); },
                [&](const WorkspaceChange::ProjectReopened& c) { return "reopened " + number(c.id); },
            },
            change.value);
    }
    return text;
}

// The first four go through Workspace::apply and answer with a change list. The edit and undo
// steps act on the project itself, so they answer with a fixed word instead.
enum class Act
{
    create,
    open,
    focus,
    close,
    edit,
    undo,
};

struct Step
{
    Act act;
    std::uint8_t project;
    // Compared with the whole text run_step returns.
    std::string outcome;
};

struct SequenceCase
{
    const char* name;
    std::vector<Step> steps;
    // 0: none.
    std::uint8_t focus;
    // The complete list of lines in order, so an extra line fails the case as much as a missing
    // one.
    std::vector<std::string> log;
};

// A plan of a single edit that sets the document's name, the smallest change that makes a project
// count as touched.
backend::workspace::project::PlannedEdit rename(std::string name)
{
    using backend::workspace::project::document::DocumentEdit;
    return backend::workspace::project::PlannedEdit{
        backend::workspace::project::PlannedEdit::One{DocumentEdit{DocumentEdit::SetName{std::move(name)}}}};
}

std::string run_step(Workspace& workspace, const Step& step, const std::filesystem::path& root)
{
    const ProjectId id = project_id(step.project);
    // The folder follows from the project's number, for example p2.corvane for project 2, so
    // projects opened in one sequence never share a folder.
    const std::filesystem::path folder = root / ("p" + std::to_string(step.project) + ".corvane");
    switch (step.act)
    {
    case Act::create:
        return describe(workspace.apply({WorkspaceRequest::NewProject{id}}, Settings{}));
    case Act::open:
        // The folder has to be on disk before the request, as opening reads it. An empty document
        // name is enough here.
        workspace_support::write_project(folder, workspace_support::small_document(""));
        return describe(workspace.apply({WorkspaceRequest::OpenProject{folder, id}}, Settings{}));
    case Act::focus:
        return describe(workspace.apply({WorkspaceRequest::FocusProject{id}}, Settings{}));
    case Act::close:
        return describe(workspace.apply({WorkspaceRequest::CloseProject{id}}, Settings{}));
    case Act::edit:
        // The project is used without a null check, so an edit or undo step must come while its
        // project is in the workspace.
        return workspace.find(id)->apply_with_undo(rename("Song")).ok() ? "edited" : "edit refused";
    case Act::undo:
        // Any result other than Stepped counts as refused, whatever the reason.
        return std::holds_alternative<project::StepOutcome::Stepped>(
                   project::step_history(*workspace.find(id), project::StepDirection::undo).value)
                   ? "undone"
                   : "undo refused";
    }
    // Reached by no enumerator, as every case returns. It gives the function a value on the
    // remaining path.
    return "";
}

const std::string missing = "error: The project is not in the workspace";

TEST(Workspace, FocusAndReplacementFollowTheRequests)
{
    // A project that comes in takes the focus if no project has it; otherwise the focus stays
    // where it was. Opening also removes the focused project if that one is untouched, and the
    // newcomer then finds the focus free. Neither move adds a focus entry to the change list:
    // "removed 1, inserted 2" leaves project 2 focused, and the log line is what shows it. After
    // closing the focused project, the focus stays empty even though project 2 is still there.
    const std::vector<SequenceCase> cases = {
        {"new",
         {{Act::create, 1, "inserted 1"}},
         1,
         {"Inserted project with ID `1`", "Set focus to project `1`"}},
        {"new while another has the focus",
         {{Act::create, 1, "inserted 1"}, {Act::create, 2, "inserted 2"}},
         1,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`"}},
        {"focusing twice",
         {{Act::create, 1, "inserted 1"},
          {Act::create, 2, "inserted 2"},
          {Act::focus, 2, "focus 2"},
          {Act::focus, 2, "unchanged"}},
         2,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`",
          "Set focus to project `2`"}},
        {"closing the focused project leaves none focused until the next one comes",
         {{Act::create, 1, "inserted 1"},
          {Act::create, 2, "inserted 2"},
          {Act::close, 1, "removed 1"},
          {Act::focus, 1, missing},
          {Act::close, 1, missing},
          {Act::create, 3, "inserted 3"}},
         3,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`",
          "Inserted project with ID `3`", "Set focus to project `3`"}},
        {"closing another project keeps the focus",
         {{Act::create, 1, "inserted 1"}, {Act::create, 2, "inserted 2"}, {Act::close, 2, "removed 2"}},
         1,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`"}},
        {"opening while an untouched project has the focus",
         {{Act::create, 1, "inserted 1"}, {Act::open, 2, "removed 1, inserted 2"}},
         2,
         {"Inserted project with ID `1`", "Set focus to project `1`",
          "Opened project replaces untouched project `1`", "Inserted project with ID `2`",
          "Set focus to project `2`"}},
        {"the same after an edit and its undo",
         {{Act::create, 1, "inserted 1"},
          {Act::edit, 1, "edited"},
          {Act::undo, 1, "undone"},
          {Act::open, 2, "removed 1, inserted 2"}},
         2,
         {"Inserted project with ID `1`", "Set focus to project `1`",
          "Opened project replaces untouched project `1`", "Inserted project with ID `2`",
          "Set focus to project `2`"}},
        {"an edit kept",
         {{Act::create, 1, "inserted 1"}, {Act::edit, 1, "edited"}, {Act::open, 2, "inserted 2"}},
         1,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`"}},
        {"an untouched project without the focus stays",
         {{Act::create, 1, "inserted 1"},
          {Act::create, 2, "inserted 2"},
          {Act::close, 1, "removed 1"},
          {Act::open, 3, "inserted 3"}},
         3,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`",
          "Inserted project with ID `3`", "Set focus to project `3`"}},
        {"a project with a folder is never untouched",
         {{Act::open, 1, "inserted 1"}, {Act::open, 2, "inserted 2"}},
         1,
         {"Inserted project with ID `1`", "Set focus to project `1`", "Inserted project with ID `2`"}},
    };
    for (const SequenceCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Folder, sink and workspace are new for each case, so neither files, log lines nor the
        // focus carry over.
        backend_test::TempDir root;
        backend_test::RecordingSink sink;
        Workspace workspace;
        {
            // The inner block ends the scoped sink before the records are read below.
            backend_test::ScopedSink scoped(sink);
            for (const Step& step : c.steps)
                EXPECT_EQ(run_step(workspace, step, root.path()), step.outcome);
        }
        // The focus is checked apart from the outcomes because the change lists do not report
        // every move of it.
        EXPECT_EQ(workspace.focus(), c.focus == 0 ? std::nullopt : std::optional(project_id(c.focus)));
        // Other targets are filtered out, so lines logged while reading or building a project do
        // not matter. Ids are replaced for the numbers 1 to 9, and a sequence has to stay within
        // these.
        EXPECT_EQ(lines_of(sink.records(), "vessik::workspace"), c.log);
    }
}

struct TemplateCase
{
    // None leaves the setting unset, which must give the same result as the empty template.
    std::optional<ProjectTemplate> kind;
    // The clip's core kind: 1 stack, 2 sequence, 3 choice; none: no clip.
    std::optional<std::size_t> core;
};

TEST(NewProject, StartsFromTheSettingsDefaults)
{
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink scoped(quiet);
    const TemplateCase cases[] = {
        {std::nullopt, std::nullopt}, {ProjectTemplate::empty, std::nullopt}, {ProjectTemplate::sequence, 2},
        {ProjectTemplate::stack, 1},  {ProjectTemplate::choice, 3},
    };
    for (const TemplateCase& c : cases)
    {
        // Shows 0 for the cases without a clip.
        SCOPED_TRACE(c.core.value_or(0));
        Settings settings;
        settings.default_project_template = c.kind;
        settings.default_authors = std::vector<std::string>{"Ann", "Bo"};
        Workspace workspace;
        // Must stop the test on failure, since the next line dereferences the project.
        ASSERT_EQ(describe(workspace.apply({WorkspaceRequest::NewProject{project_id(1)}}, settings)),
                  "inserted 1");
        const Project& project = *workspace.find(project_id(1));
        EXPECT_EQ(project.location, ProjectLocation{ProjectLocation::Unsaved{}});
        // The template's clip and the default authors do not count as edits. A new project
        // therefore stays replaceable by an opened one even when it does not start empty.
        EXPECT_TRUE(project.is_untouched());
        EXPECT_EQ(project.display_name(), "Untitled");
        const corvane::document::Document& document = project.document;
        // Version 4 is the random kind of UUID.
        EXPECT_EQ(document.id.version(), 4);
        EXPECT_EQ(document.sample_rate, 48000u);
        EXPECT_EQ(document.authors, (std::vector<std::string>{"Ann", "Bo"}));
        // Compares the whole map, so a new document holds the tempo and no other context value.
        EXPECT_EQ(document.context_values, (corvane::document::clip::context::ContextValues{
                                               {corvane::document::clip::context::ContextKind::tempo,
                                                corvane::document::ScalarValue::decimal(120.0f)}}));
        // The build is there straight after creation, without a further request.
        EXPECT_TRUE(project.build.build.has_value());
        if (!c.core)
        {
            // The checks below need a clip to look at, so these cases end here.
            EXPECT_TRUE(document.clips.empty());
            continue;
        }
        // Stops the test before begin() is dereferenced on an empty map.
        ASSERT_EQ(document.clips.size(), 1u);
        const auto& [clip_id, clip] = *document.clips.begin();
        EXPECT_EQ(clip.core.kind(), *c.core);
        EXPECT_TRUE(clip.core.named_instances().empty());
        EXPECT_EQ(clip.name, std::nullopt);
        // The clip being in the map does not show that it has a place in the tree, so both are
        // checked.
        EXPECT_TRUE(document.clip_tree.is_placed(clip_id));
        if (*c.core == 3)
        {
            // std::get throws if the core holds another alternative, so this runs for the choice
            // case alone.
            EXPECT_TRUE(std::get<corvane::document::clip::core::choice::ChoiceCore>(clip.core.value())
                            .mode.is_random());
        }
    }
    // Without default authors the document has none.
    Workspace workspace;
    // A separate workspace with plain settings, since every case above sets authors.
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::NewProject{project_id(2)}}, Settings{}).ok());
    EXPECT_TRUE(workspace.find(project_id(2))->document.authors.empty());
}

// Projects at root/own (the one saved), root/shelf/other.corvane, root/copies/copy (a copy) and an unsaved
// one; root/link leads to root/shelf, and a project is saved at root/shelf/planned, which does not exist yet.
class SaveTarget : public testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        // The folders stay empty: the check works on paths and locations, so no project files are
        // needed. The folder shelf/planned is left out on purpose.
        for (const char* folder : {"own", "shelf/other.corvane", "copies/copy"})
            fs::create_directories(root.path() / folder);
        fs::create_directory_symlink(root.path() / "shelf", root.path() / "link");
        backend_test::RecordingSink quiet;
        backend_test::ScopedSink scoped(quiet);
        add(1, ProjectLocation{ProjectLocation::Saved{root.path() / "own"}});
        add(2, ProjectLocation{ProjectLocation::Saved{root.path() / "shelf/other.corvane"}});
        // Stored with a trailing slash, while the cases below ask without one; the two spellings
        // have to match.
        add(3, ProjectLocation{ProjectLocation::CopyOf{root.path() / "copies/copy/"}});
        add(4, ProjectLocation{ProjectLocation::Unsaved{}});
        add(5, ProjectLocation{ProjectLocation::Saved{root.path() / "shelf/planned"}});
    }

    void add(std::uint8_t n, ProjectLocation location)
    {
        // Puts a project with a chosen location straight into the workspace. Going through open
        // requests would need real documents and could not give a location whose folder does not
        // exist.
        Project project;
        project.location = std::move(location);
        (void)workspace.insert_project(project_id(n), std::move(project));
    }

    // Declared before the workspace and so destroyed after it.
    backend_test::TempDir root;
    Workspace workspace;
};

TEST_F(SaveTarget, RefusesAnotherProjectsFolderOrOneHoldingIt)
{
    // Project 1 asks in every case. Another project's folder is refused, and so is a folder that
    // holds one: "copies" contains copies/copy. The other direction is allowed, as
    // shelf/other.corvane/inner lies inside a project's folder. In the message the first name
    // comes from the target and the second from the open project, which is why the "copies" case
    // names both “copies” and “copy”. The link cases show that symlinks are followed before
    // comparing.
    const struct
    {
        std::string target;
        std::string outcome;
    } cases[] = {
        {"own", "ok"},
        {"own/", "ok"},
        {"./own", "ok"},
        {"fresh.corvane", "ok"},
        {"missing/fresh", "ok"},
        {"own/inner", "ok"},
        {"shelf/other.corvane", "“other.corvane” is open in the window “other”."},
        {"shelf/./other.corvane/", "“other.corvane” is open in the window “other”."},
        {"link/other.corvane", "“other.corvane” is open in the window “other”."},
        {"copies/copy", "“copy” is open in the window “copy”."},
        {"copies", "“copies” is open in the window “copy”."},
        // Not made yet on either side: compared through the resolved parent.
        {"link/planned", "“planned” is open in the window “planned”."},
        {"shelf/other.corvane/inner", "ok"},
        {"Own", "ok"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        auto checked = workspace.check_save_target(project_id(1), root.path() / c.target);
        // Shared by all refusals, so the cases hold just the part that varies.
        const std::string suffix = " Close that window first, or save to a different location.";
        EXPECT_EQ(checked.ok() ? "ok" : checked.error().message(),
                  c.outcome == "ok" ? "ok" : c.outcome + suffix);
    }
    // The copy's own folder is another project's for every other project.
    EXPECT_TRUE(workspace.check_save_target(project_id(3), root.path() / "copies/copy").ok());
    // The answer depends on who asks: project 1 may save to this folder, the unsaved project 4 may
    // not.
    EXPECT_FALSE(workspace.check_save_target(project_id(4), root.path() / "own").ok());
}

TEST(ProjectPath, ResolvesExistingFoldersAndNewOnesUnderAnExistingFolder)
{
    namespace fs = std::filesystem;
    backend_test::TempDir root;
    // The temporary folder may itself lie behind a symlink. Starting from its canonical path keeps
    // the expected paths equal to the resolved ones.
    const fs::path real = fs::canonical(root.path());
    fs::create_directories(real / "music/Song");
    fs::create_directory_symlink(real / "music", real / "link");
    // A path that does not exist is resolved through its nearest existing parent, and the rest is
    // put back behind it: link/gone/deeper/New becomes music/gone/deeper/New. A relative path
    // resolves if its folder exists, but gone/New gives no result, and neither does a .. behind a
    // folder that is not there.
    const struct
    {
        fs::path path;
        std::optional<fs::path> resolved;
    } cases[] = {
        {real / "music/Song", real / "music/Song"},
        {real / "music/Song/", real / "music/Song"},
        {real / "link/Song", real / "music/Song"},
        {real / "music/./Song", real / "music/Song"},
        {fs::relative(real / "music/Song"), real / "music/Song"},
        {real / "link/New", real / "music/New"},
        {real / "link/New/", real / "music/New"},
        {real / "gone/New", real / "gone/New"},
        {real / "link/gone/deeper/New", real / "music/gone/deeper/New"},
        {"gone/New", std::nullopt},
        {real / "music/gone/..", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path.string());
        const std::optional<fs::path> resolved = resolve_project_path(c.path);
        EXPECT_EQ(resolved.has_value(), c.resolved.has_value());
        // Both must hold a path before they are dereferenced; a mismatch has already failed above.
        if (resolved && c.resolved)
        {
            EXPECT_TRUE(same_path_components(*resolved, *c.resolved)) << resolved->string();
        }
    }
}

// Sends the request through the workspace instead of straight to the project, so the lookup of the
// id and the save-target check take part.
WorkspaceOutcome to_project(Workspace& workspace, std::uint8_t id, project::ProjectRequest request)
{
    return workspace.apply({WorkspaceRequest::Project{project_id(id), std::move(request)}}, Settings{});
}

// Project 1 is new; project 2 is the folder root/other.corvane.
TEST(ProjectRequests, ReachTheProjectAfterTheSaveTargetCheckAndComeBackWithItsId)
{
    using project::ProjectRequest;
    backend_test::TempDir root;
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink scoped(quiet);
    Workspace workspace;
    const std::filesystem::path other = root.path() / "other.corvane";
    workspace_support::write_project(other, workspace_support::small_document(""));
    // Opened first: opening would replace the new project while it is untouched.
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::OpenProject{other, project_id(2)}}, Settings{}).ok());
    ASSERT_TRUE(workspace.apply({WorkspaceRequest::NewProject{project_id(1)}}, Settings{}).ok());

    // No project has the number 9, so the lookup fails before the request reaches a project.
    EXPECT_EQ(describe(to_project(workspace, 9, {ProjectRequest::Undo{}})), missing);
    // The project's own error comes back with the workspace's text in front of it.
    EXPECT_EQ(describe(to_project(workspace, 1, {ProjectRequest::Undo{}})),
              "error: Failed to mutate project: There is nothing to undo");

    // The project's own change list, each entry wrapped with the id, in order.
    // A twin of project 1, made the same way, answers the project's own list directly.
    Workspace twins;
    // The twin is needed because asking project 1 directly would already rename it, and the
    // request under test would then start from another state. It has the same id but lives in its
    // own workspace.
    ASSERT_TRUE(twins.apply({WorkspaceRequest::NewProject{project_id(1)}}, Settings{}).ok());
    const project::ProjectOutcome direct =
        twins.find(project_id(1))->apply({ProjectRequest::ApplyEdit{rename("Song")}}, Settings{});
    // Both levels are checked, as the loop dereferences the outcome and then the optional list.
    ASSERT_TRUE(direct.ok() && *direct);
    WorkspaceChanges wrapped;
    for (const project::ProjectChange& change : **direct)
        wrapped.push_back(WorkspaceChange{WorkspaceChange::Project{project_id(1), change}});
    const WorkspaceOutcome edited = to_project(workspace, 1, {ProjectRequest::ApplyEdit{rename("Song")}});
    ASSERT_TRUE(edited.ok() && *edited);
    // Compares the full lists, so the number of entries, their order, the id and the content all
    // have to agree.
    EXPECT_EQ(**edited, wrapped);
    EXPECT_EQ(workspace.find(project_id(1))->document.name, "Song");

    // Another project's folder refuses before the project sees the request, so nothing is written.
    const std::string before = backend_test::file_bytes(other / "document.json");
    // Joining an empty component adds a trailing slash, which must not get the folder past the
    // check.
    EXPECT_EQ(describe(to_project(workspace, 1, {ProjectRequest::SaveAs{other / ""}})),
              "error: “other.corvane” is open in the window “other”. Close that window first, or save to a "
              "different location.");
    EXPECT_EQ(backend_test::file_bytes(other / "document.json"), before);
    // The refused save also leaves the project's location alone; it does not count as saved there.
    EXPECT_EQ(workspace.find(project_id(1))->location, ProjectLocation{ProjectLocation::Unsaved{}});
}

TEST(WorkspaceStore, MutatesReadsAndAnswersWhereAProjectIsSaved)
{
    WorkspaceStore store = make_workspace_store();
    // Declared before the subscription, whose callback holds a reference to it, and so destroyed
    // after it.
    std::vector<std::string> told;
    auto subscription = store.subscribe(
        [&](const Workspace& workspace, const std::optional<WorkspaceChanges>& changes)
        {
            // One entry per call: the number of projects, then the number of changes or "none".
            // For example, "1 1" is one project and one change.
            told.push_back(std::to_string(workspace.projects().size()) + " " +
                           (changes ? std::to_string(changes->size()) : "none"));
        });
    backend_test::RecordingSink quiet;
    backend_test::ScopedSink scoped(quiet);
    EXPECT_EQ(
        describe(mutate_workspace_store(store, {WorkspaceRequest::NewProject{project_id(1)}}, Settings{})),
        "inserted 1");
    // Project 1 got the focus when it was inserted, so nothing changes. Subscribers still hear of
    // the request, without a change list.
    EXPECT_EQ(
        describe(mutate_workspace_store(store, {WorkspaceRequest::FocusProject{project_id(1)}}, Settings{})),
        "unchanged");
    // A failure tells nobody.
    EXPECT_EQ(
        describe(mutate_workspace_store(store, {WorkspaceRequest::CloseProject{project_id(2)}}, Settings{})),
        missing);
    // Two entries for three requests: the failed close left none. This has to be checked before
    // the opens below, which add entries of their own.
    EXPECT_EQ(told, (std::vector<std::string>{"1 1", "1 none"}));
    EXPECT_EQ(read_workspace_store(store)->focus(), project_id(1));

    backend_test::TempDir root;
    const std::filesystem::path song = root.path() / "Song.corvane";
    const std::filesystem::path copy = root.path() / "Copy.corvane";
    workspace_support::write_project(song, workspace_support::small_document(""));
    workspace_support::write_project(copy, workspace_support::small_document(""));
    // Project 1 is untouched and has the focus, so this open replaces it. From here on the store
    // holds project 2, and then project 3 as well.
    ASSERT_TRUE(
        mutate_workspace_store(store, {WorkspaceRequest::OpenProject{song, project_id(2)}}, Settings{}).ok());
    ASSERT_TRUE(
        mutate_workspace_store(store, {WorkspaceRequest::OpenCopy{copy, project_id(3)}}, Settings{}).ok());
    // A project counts as saved at a folder when its location is Saved and the paths agree after a
    // trailing slash or an inner dot is dropped. Letter case matters, so song.corvane does not
    // match. Project 3 was opened as a copy and is not saved even at the folder it came from.
    // Projects 1 and 9 are not in the store, which answers false instead of failing.
    const struct
    {
        std::uint8_t project;
        std::filesystem::path folder;
        bool saved;
    } cases[] = {
        {2, song, true},
        {2, song / "", true},
        {2, root.path() / "." / "Song.corvane", true},
        {2, root.path() / "song.corvane", false},
        {2, copy, false},
        {3, copy, false},
        {1, song, false},
        {9, song, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.folder.string());
        EXPECT_EQ(project_saved_at(store, project_id(c.project), c.folder), c.saved);
    }
}

} // namespace workspace_workspace_test
