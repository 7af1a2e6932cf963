// The mutate requests of every scope against real stores: what each answers (the outcome or the whole text),
// what it logs, what it leaves in the project and its history, which files imports leave on disk, and which
// requests reach the audio engine.

#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/mutation/transaction.h"
#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/workspace_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mutation_mutation_dispatch_test
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
namespace pm = backend::protocol::project_mutation;
namespace rq = backend::protocol::request;
namespace wp = backend::workspace::project;
using backend::audio_engine::AudioEngine;
using backend::audio_engine::EngineState;
using backend::mutation::dispatch_mutation;
using backend::mutation::flatten_mutation_batch;
using backend::mutation::MutationOutcome;
using backend::mutation::MutationStores;
using backend::protocol::ProjectId;
using backend::workspace::project::MutationError;
using backend_test::LoggedRecord;
using backend_test::RecordingSink;
using backend_test::ScopedSink;
using backend_test::TempDir;
using document_edit_fixture::ids::id;
using Answer = base::Result<MutationOutcome, std::string>;
using Level = base::log::Level;

// The one project that `Stores` opens. `absent` is a valid id that is not put into the workspace,
// for the answers to a project that is not open.
const ProjectId project = workspace_support::project_id(1);
const ProjectId absent = workspace_support::project_id(2);
// Not in the project's document, so an otherwise valid edit of it is refused at the clip lookup.
const cd::ClipId missing_clip = id<cd::ClipId>(0x51);
const cd::AssetId first_asset = id<cd::AssetId>(0x61);
const cd::AssetId second_asset = id<cd::AssetId>(0x62);

// The back end's stores with one project open, unsaved or saved in `folder`.
class Stores
{
public:
    // Without a folder the project is unsaved and refuses imports and reloads; the `Imports`
    // fixture passes one.
    explicit Stores(std::optional<fs::path> folder = std::nullopt)
        : workspace(backend::workspace::WorkspaceStore::create(backend::workspace::workspace_store_name,
                                                               with_project(std::move(folder))))
    {
    }

    // Bundles the four stores anew for each request, but they are the same stores throughout, so a
    // request meets what the earlier ones left.
    Answer mutate(rq::Mutation mutation)
    {
        return dispatch_mutation(MutationStores{workspace, settings, recents, audio_engine},
                                 std::move(mutation));
    }
    Answer mutate_project(pm::ProjectMutation mutation, ProjectId target = project)
    {
        return mutate(rq::mutation_scope::Project{target, std::move(mutation)});
    }
    // Needs `project` to be open, since the result of `find` is dereferenced unchecked. The
    // workspace is read again on each call, so the tests call this after a mutation to see its
    // effect.
    const wp::Project& open() const { return *workspace.read()->find(project); }

    backend::workspace::WorkspaceStore workspace;
    backend::settings::SettingsStore settings =
        backend::settings::SettingsStore::create("vessik::settings::Settings", backend::settings::Settings{});
    backend::recents::RecentsStore recents =
        backend::recents::RecentsStore::create("vessik::recents::Recents", backend::recents::Recents{});
    backend::audio_engine::AudioEngineStore audio_engine =
        backend::audio_engine::make_audio_engine_store(AudioEngine{});

private:
    // Static, because it runs while the constructor is still initializing the members.
    static backend::workspace::Workspace with_project(std::optional<fs::path> folder)
    {
        wp::Project opened;
        opened.location = folder ? wp::ProjectLocation{wp::ProjectLocation::Saved{*folder}}
                                 : wp::ProjectLocation{wp::ProjectLocation::Unsaved{}};
        opened.document = workspace_support::small_document("Song");
        backend::workspace::Workspace workspace;
        workspace.insert_project(project, std::move(opened));
        return workspace;
    }
};

// Counts the engine's writes that went through.
struct EngineWrites
{
    // The callback holds `this`, so the counter must stay where it was built while it is
    // subscribed. Writes from before it is built are not counted.
    explicit EngineWrites(backend::audio_engine::AudioEngineStore& store)
        : subscription(store.subscribe([this](const AudioEngine&, const auto&) { ++count; }))
    {
    }
    int count = 0;
    // Declared after `count`, so it is set up once the count is zero and goes away first.
    brenloc::store::Subscription subscription;
};

// Puts the whole outcome into one comparable string, such as "changed 1 revision 2". Requests
// outside the project scope have no revision and read "revision none"; a refusal gives its error
// text as it is.
std::string text_of(const Answer& answer)
{
    return answer.ok() ? "changed " + std::to_string(answer->changed) + " revision " +
                             (answer->revision ? std::to_string(*answer->revision) : std::string("none"))
                       : answer.error();
}

std::vector<std::string> log_lines(const RecordingSink& sink)
{
    std::vector<std::string> lines;
    for (const LoggedRecord& record : sink.records())
    {
        // Gives a line such as "ERROR vessik: Failed to apply project mutation error=The project
        // is not in the workspace", with the fields appended after the message.
        std::string line =
            std::string(base::log::level_name(record.level)) + " " + record.target + ": " + record.message;
        for (const auto& [key, value] : record.fields)
            line += " " + key + "=" + value;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> files_in(const fs::path& folder)
{
    std::vector<std::string> names;
    // With an error code the iterator over a folder that does not exist is simply at its end, so a
    // project whose assets folder was not created counts as having no files.
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        names.push_back(entry.path().filename().string());
    // The file system lists entries in no set order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The label "Several" is also what the undo entry of a transaction is expected to carry.
pm::ProjectMutation transaction(std::vector<pm::ProjectMutation> steps)
{
    return pm::Transaction{"Several", std::move(steps)};
}

// Starts from one untouched project; three requests open three more and one of them replaces the
// first, which leaves three.
TEST(WorkspaceScope, EachRequestOpensWithAFreshIdOrAnswersTheWorkspaceText)
{
    TempDir dir;
    workspace_support::write_project(dir.path() / "Kept", workspace_support::small_document("Kept"));
    const fs::path gone = dir.path() / "Gone";
    Stores stores;
    RecordingSink sink;
    ScopedSink scoped(sink);

    // Taken by value, as the elements of an initializer list are const and each is moved into its
    // request. `Kept` is opened as a copy and then as itself, and both count as separate projects.
    for (rq::WorkspaceMutation mutation :
         {rq::WorkspaceMutation{rq::workspace_mutation::NewProject{}},
          rq::WorkspaceMutation{rq::workspace_mutation::OpenCopy{dir.path() / "Kept"}},
          rq::WorkspaceMutation{rq::workspace_mutation::OpenProject{dir.path() / "Kept"}}})
        EXPECT_EQ(text_of(stores.mutate(rq::mutation_scope::Workspace{std::move(mutation)})),
                  "changed 1 revision none");
    // Each request named a project of its own; the copy replaced the untouched project that had the focus.
    EXPECT_EQ(stores.workspace.read()->projects().size(), 3u);
    EXPECT_EQ(stores.workspace.read()->find(project), nullptr);
    for (const LoggedRecord& record : sink.records())
        EXPECT_NE(record.level, Level::error) << record.message;

    const Answer refused =
        stores.mutate(rq::mutation_scope::Workspace{rq::workspace_mutation::OpenProject{gone}});
    ASSERT_FALSE(refused.ok());
    // Tests the start of the text: `rfind` with position 0 can match nowhere but at the beginning.
    // What follows is not fixed here.
    EXPECT_EQ(refused.error().rfind("“Gone” could not be found.", 0), 0u) << refused.error();
    EXPECT_EQ(stores.workspace.read()->projects().size(), 3u);
    const std::vector<LoggedRecord> records = sink.records();
    ASSERT_FALSE(records.empty());
    // A refused workspace request carries its error within the message and has no fields, unlike
    // the project scope, which logs it as an `error` field.
    EXPECT_EQ(records.back(), (LoggedRecord{Level::error,
                                            "vessik::workspace",
                                            "Failed to apply workspace mutation: " + refused.error(),
                                            {}}));
}

// The steps run on one project and depend on their order, as the revisions count on from step to
// step. Undo and redo move the revision forward as well, to 2 and 3, while an unchanged name or a
// refusal leaves it, so the transaction at the end arrives at 4.
TEST(ProjectScope, EachKindAnswersItsOutcomeOrItsWholeText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto note = id<cd::clip::core::notes::NoteId>(0x71);
    const std::string not_saved = "project must be saved before its assets can be imported or reloaded";
    // The note rows name a missing clip and still answer about the value, so the numbers are
    // converted before the clip is looked up. 1e300 is finite but far too large for a tick count.
    // These refusals and those for the unsaved project lack the prefix "Failed to mutate project:
    // " that the refused undo has.
    const struct
    {
        const char* name;
        pm::ProjectMutation mutation;
        std::string expected;
    } steps[] = {
        {"a rename", pm::DocumentSetName{"Night"}, "changed 1 revision 1"},
        {"the same name again", pm::DocumentSetName{"Night"}, "changed 0 revision 1"},
        {"undo", pm::Undo{}, "changed 1 revision 2"},
        {"nothing left to undo", pm::Undo{}, "Failed to mutate project: There is nothing to undo"},
        {"redo", pm::Redo{}, "changed 1 revision 3"},
        {"an import before the project has a folder", pm::ImportAsset{first_asset, "/nowhere/kick.wav"},
         not_saved},
        {"a reload before the project has a folder", pm::ReloadAsset{first_asset}, not_saved},
        {"a note start that is not a number", pm::NotesInsert{missing_clip, note, nan, 1.0, 60.0f, 0.5f},
         "Invalid value type for target"},
        {"a note length past the tick range", pm::NotesInsert{missing_clip, note, 0.0, 1e300, 60.0f, 0.5f},
         "Invalid value type for target"},
        {"a transaction holding a rename", transaction({pm::DocumentSetDescription{"late"}}),
         "changed 1 revision 4"},
    };
    Stores stores;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        RecordingSink sink;
        ScopedSink scoped(sink);
        const Answer answer = stores.mutate_project(step.mutation);
        EXPECT_EQ(text_of(answer), step.expected);
        // A success logs no error, and a refusal logs one, with the very text it answered. Lines
        // of lower levels are left out of the comparison.
        const std::vector<std::string> expected_log =
            answer.ok() ? std::vector<std::string>{}
                        : std::vector<std::string>{"ERROR vessik: Failed to apply project mutation error=" +
                                                   step.expected};
        std::vector<std::string> errors;
        for (const std::string& line : log_lines(sink))
            if (line.rfind("ERROR", 0) == 0)
                errors.push_back(line);
        EXPECT_EQ(errors, expected_log);
    }
    EXPECT_EQ(stores.open().document.name, "Night");
    EXPECT_EQ(stores.open().document.description, "late");
}

TEST(ProjectScope, AProjectThatIsNotOpenAnswersTheWorkspaceTextAndLogsIt)
{
    Stores stores;
    RecordingSink sink;
    ScopedSink scoped(sink);
    // A plain edit, an undo and a transaction must all give the same answer, and each logs its own
    // line.
    for (pm::ProjectMutation mutation :
         {pm::ProjectMutation{pm::DocumentSetName{"A"}}, pm::ProjectMutation{pm::Undo{}},
          transaction({pm::DocumentSetName{"A"}})})
        EXPECT_EQ(text_of(stores.mutate_project(std::move(mutation), absent)),
                  "The project is not in the workspace");
    EXPECT_EQ(log_lines(sink), std::vector<std::string>(3, "ERROR vessik: Failed to apply project mutation "
                                                           "error=The project is not in the workspace"));
}

// Each nested transaction is replaced by its steps at its place: 1, then 2 and 3 from two levels,
// the import, nothing for the empty transaction, and 4.
TEST(Transactions, NestedTransactionsFlattenInOrder)
{
    std::vector<pm::ProjectMutation> nested;
    nested.push_back(pm::DocumentSetName{"1"});
    nested.push_back(transaction({pm::DocumentSetName{"2"}, transaction({pm::DocumentSetName{"3"}})}));
    nested.push_back(pm::ImportAsset{first_asset, "kick.wav"});
    nested.push_back(transaction({}));
    nested.push_back(pm::DocumentSetName{"4"});
    const auto flat = flatten_mutation_batch(std::move(nested));
    ASSERT_TRUE(flat.ok());
    EXPECT_EQ(*flat, (std::vector<pm::ProjectMutation>{
                         pm::DocumentSetName{"1"}, pm::DocumentSetName{"2"}, pm::DocumentSetName{"3"},
                         pm::ImportAsset{first_asset, "kick.wav"}, pm::DocumentSetName{"4"}}));
}

// Each kind is tried directly and within a transaction of its own, ten rounds in all. Both ways in
// are checked: flattening by itself and a real request.
TEST(Transactions, KindsThatCannotJoinAreRefusedAtAnyDepthAndChangeNothing)
{
    const struct
    {
        const char* name;
        pm::ProjectMutation mutation;
        std::string phrase;
    } kinds[] = {
        {"undo", pm::Undo{}, "undo, redo, and save-as"},
        {"redo", pm::Redo{}, "undo, redo, and save-as"},
        {"save as", pm::SaveAs{"/somewhere"}, "undo, redo, and save-as"},
        {"reload", pm::ReloadAsset{first_asset}, "asset reloads"},
        {"expansion", pm::SetFolderExpansion{id<cd::FolderId>(0x01), true}, "view-state changes"},
    };
    for (const auto& kind : kinds)
        for (const bool nested : {false, true})
        {
            SCOPED_TRACE(std::string(kind.name) + (nested ? " nested" : ""));
            // Nested, the refused kind comes after a step that is allowed, so flattening has to
            // look past that step to find it.
            pm::ProjectMutation inner =
                nested ? transaction({pm::DocumentSetName{"B"}, kind.mutation}) : kind.mutation;
            // Every refusal met later is discarded: the first answers.
            const auto flat = flatten_mutation_batch(
                {pm::DocumentSetName{"A"}, inner, pm::Undo{}, pm::ReloadAsset{second_asset}});
            ASSERT_FALSE(flat.ok());
            EXPECT_EQ(flat.error(), MutationError{MutationError::NotTransactable{kind.phrase}});

            Stores stores;
            // The request answers the phrase as a full sentence. The rename to "A" in front of the
            // refused kind must leave no trace, neither in the name nor as an undo entry.
            EXPECT_EQ(
                text_of(stores.mutate_project(transaction({pm::DocumentSetName{"A"}, std::move(inner)}))),
                kind.phrase + " cannot appear inside a transaction");
            EXPECT_EQ(stores.open().document.name, "Song");
            EXPECT_TRUE(stores.open().undo.empty());
        }
}

TEST(Transactions, OneOverTheCapOnChangesIsRefusedAndChangesNothing)
{
    // Nested steps count too: 5,001 here and 5,000 inside.
    std::vector<pm::ProjectMutation> inner(5'000, pm::ProjectMutation{pm::DocumentSetName{"B"}});
    // Steps are counted, not the transactions around them: `outer` ends with 5,002 elements, but
    // the nested transaction adds its 5,000 steps and nothing for itself, 10,001 in all.
    std::vector<pm::ProjectMutation> outer(5'001, pm::ProjectMutation{pm::DocumentSetName{"A"}});
    outer.push_back(transaction(std::move(inner)));
    Stores stores;
    const std::uint32_t revision = stores.open().revision;
    EXPECT_EQ(text_of(stores.mutate_project(transaction(std::move(outer)))),
              "a transaction may hold at most 10000 changes, this one holds 10001");
    EXPECT_EQ(stores.open().document.name, "Song");
    EXPECT_TRUE(stores.open().undo.empty());
    EXPECT_EQ(stores.open().revision, revision);
    // At the cap the transaction goes through.
    EXPECT_TRUE(
        stores
            .mutate_project(transaction(std::vector<pm::ProjectMutation>(
                backend::mutation::max_transaction_changes, pm::ProjectMutation{pm::DocumentSetName{"C"}})))
            .ok());
    EXPECT_EQ(stores.open().document.name, "C");
}

TEST(Transactions, ALaterRefusalAnswersTheWrappedTextAndLeavesDocumentAndHistory)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const auto note = id<cd::clip::core::notes::NoteId>(0x71);
    // An infinite pitch is refused with the prefix, unlike the note start that is not a number in
    // the project test, so the two are turned down at different points. Both answers about the
    // value come ahead of the missing clip.
    const struct
    {
        const char* name;
        pm::ProjectMutation refused;
        std::string text;
    } cases[] = {
        {"a clip that is not there", pm::ClipRename{missing_clip, "A"},
         "Failed to mutate project: Clip not found: " + missing_clip.to_string()},
        {"a pitch that is not finite", pm::NotesInsert{missing_clip, note, 0.0, 1.0, infinity, 0.5f},
         "Failed to mutate project: Invalid value type for target"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Stores stores;
        // Gives the project one undo entry and a raised revision first, so a refusal that cleared
        // the history or reset the revision would show.
        ASSERT_TRUE(stores.mutate_project(pm::DocumentSetName{"Before"}).ok());
        const std::uint32_t revision = stores.open().revision;
        // Two good steps come before the refused one and one after it. None of the three may leave
        // a change: name, description, history and revision are all as they were before the
        // request.
        EXPECT_EQ(text_of(stores.mutate_project(
                      transaction({pm::DocumentSetName{"A"}, pm::DocumentSetDescription{"B"}, c.refused,
                                   pm::DocumentSetName{"C"}}))),
                  c.text);
        EXPECT_EQ(stores.open().document.name, "Before");
        EXPECT_EQ(stores.open().document.description, "");
        EXPECT_EQ(stores.open().undo.size(), 1u);
        EXPECT_EQ(stores.open().revision, revision);
    }
}

TEST(Transactions, StepsSeeWhatEarlierStepsLeftAndBecomeOneUndoEntry)
{
    Stores stores;
    // Three steps count as one change and raise the revision by one. The second rename wins, so
    // the name is "B".
    EXPECT_EQ(text_of(stores.mutate_project(transaction(
                  {pm::DocumentSetName{"A"}, pm::DocumentSetName{"B"}, pm::DocumentSetDescription{"C"}}))),
              "changed 1 revision 1");
    EXPECT_EQ(stores.open().document.name, "B");
    ASSERT_EQ(stores.open().undo.size(), 1u);
    EXPECT_EQ(stores.open().undo.back().label, "Several");
    // One undo takes back both names and the description, past "A" to the name before the
    // transaction.
    ASSERT_TRUE(stores.mutate_project(pm::Undo{}).ok());
    EXPECT_EQ(stores.open().document.name, "Song");
    EXPECT_EQ(stores.open().document.description, "");
}

// The files to import lie beside the project's folder, not in it, so what appears in `assets` was
// copied there by a request, unless a test writes there itself.
class Imports : public ::testing::Test
{
protected:
    Imports()
    {
        backend_test::write_float_wav(dir.path() / "kick.wav", {{0.0f, 0.5f, -0.5f}});
        backend_test::write_float_wav(dir.path() / "snare.wav", {{0.25f, 0.25f}});
    }
    fs::path assets() const { return dir.path() / "Project" / "assets"; }

    // Declared before `stores`, whose initializer uses its path, and so destroyed after the stores
    // are gone.
    TempDir dir;
    Stores stores{dir.path() / "Project"};
};

TEST_F(Imports, ASingleImportThatSucceedsKeepsItsFile)
{
    EXPECT_EQ(text_of(stores.mutate_project(pm::ImportAsset{first_asset, dir.path() / "kick.wav"})),
              "changed 1 revision 1");
    EXPECT_EQ(files_in(assets()), std::vector<std::string>{"kick.wav"});
    EXPECT_NE(stores.open().document.assets.get(first_asset), nullptr);
}

TEST_F(Imports, AFailingRequestRemovesEveryFileItCopied)
{
    const std::string duplicate = "asset " + first_asset.to_string() + " is imported twice in one edit";
    // The refusal comes about in different ways: a repeated id, a third source that is missing
    // after two good ones, and an edit refused after a good import. The copies must be gone in
    // each case, so that no file stays that the registry does not name.
    const struct
    {
        const char* name;
        pm::ProjectMutation mutation;
        std::string text;
    } cases[] = {
        {"the same id twice",
         transaction({pm::ImportAsset{first_asset, dir.path() / "kick.wav"},
                      pm::ImportAsset{first_asset, dir.path() / "snare.wav"}}),
         duplicate},
        {"a later file that is not there",
         transaction({pm::ImportAsset{first_asset, dir.path() / "kick.wav"},
                      pm::ImportAsset{second_asset, dir.path() / "snare.wav"},
                      pm::ImportAsset{id<cd::AssetId>(0x63), dir.path() / "gone.wav"}}),
         "failed to import asset: No such file or directory"},
        {"a later step the planner refuses",
         transaction(
             {pm::ImportAsset{first_asset, dir.path() / "kick.wav"}, pm::ClipRename{missing_clip, "A"}}),
         "Failed to mutate project: Clip not found: " + missing_clip.to_string()},
    };
    // The rows share the fixture's stores, so each also relies on the one before having left
    // nothing.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Answer answer = stores.mutate_project(c.mutation);
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error(), c.text);
        EXPECT_EQ(files_in(assets()), std::vector<std::string>{});
        EXPECT_EQ(stores.open().document.assets.size(), 0u);
        EXPECT_TRUE(stores.open().undo.empty());
    }
}

TEST_F(Imports, ASuccessfulTransactionKeepsTheFilesTheRegistryNames)
{
    EXPECT_EQ(text_of(stores.mutate_project(transaction(
                  {pm::ImportAsset{first_asset, dir.path() / "kick.wav"}, pm::DocumentSetName{"With kick"},
                   pm::ImportAsset{second_asset, dir.path() / "snare.wav"}}))),
              "changed 1 revision 1");
    EXPECT_EQ(files_in(assets()), (std::vector<std::string>{"kick.wav", "snare.wav"}));
}

TEST(CreatedFiles, RemovalLogsAFileThatCannotGoAndRemovesTheRest)
{
    TempDir dir;
    const fs::path gone = dir.path() / "gone.wav";
    // The missing file sits in the middle, so the removal has to go on past the failure to reach
    // `b.wav`.
    const std::vector<fs::path> created = {dir.path() / "a.wav", gone, dir.path() / "b.wav"};
    backend_test::put_file(created[0], "a");
    backend_test::put_file(created[2], "b");
    RecordingSink sink;
    ScopedSink scoped(sink);
    backend::mutation::remove_created_files(created);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});
    // The text and number are those of a missing file on Linux (ENOENT).
    EXPECT_EQ(log_lines(sink),
              std::vector<std::string>{"WARN vessik::workspace::project::assets: Couldn't remove " +
                                       gone.string() +
                                       " after a failed import: No such file or directory (os "
                                       "error 2)"});
}

TEST(CreatedFiles, OnlyFilesTheRegistryDoesNotNameAreRemoved)
{
    TempDir dir;
    // Both files exist. `kept.wav` is in the list of referenced files and stays, `dropped.wav` is
    // not and goes; `other.wav`, listed but not created, has no effect.
    const std::vector<fs::path> created = {dir.path() / "kept.wav", dir.path() / "dropped.wav"};
    for (const fs::path& file : created)
        backend_test::put_file(file, "x");
    // Compared component by component: a "." component names the same file.
    backend::mutation::remove_unreferenced_files(created,
                                                 {dir.path() / "other.wav", dir.path() / "." / "kept.wav"});
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"kept.wav"});
}

TEST_F(Imports, AReloadAnswersWhetherTheDocumentChangedAndRetriesAnUnchangedFile)
{
    ASSERT_TRUE(stores.mutate_project(pm::ImportAsset{first_asset, dir.path() / "kick.wav"}).ok());
    // Subscribed after the import, so whatever that wrote to the engine is not counted.
    EngineWrites writes(stores.audio_engine);

    // The document stays as it was, with no new revision, yet the engine is written once so that
    // it tries the file again.
    EXPECT_EQ(text_of(stores.mutate_project(pm::ReloadAsset{first_asset})), "changed 0 revision 1");
    EXPECT_EQ(writes.count, 1) << "the unchanged file is retried";

    // Overwrites the project's own copy, which is the file a reload reads, not the source it came
    // from.
    backend_test::write_float_wav(assets() / "kick.wav", {{0.0f, 0.5f, -0.5f, 0.75f}});
    EXPECT_EQ(text_of(stores.mutate_project(pm::ReloadAsset{first_asset})), "changed 1 revision 2");
    // Still 1: a reload that changes the document writes nothing to the engine store in this
    // request.
    EXPECT_EQ(writes.count, 1);
    EXPECT_EQ(stores.open().document.assets.get(first_asset)->file_size_bytes,
              fs::file_size(assets() / "kick.wav"));
    EXPECT_EQ(stores.open().undo.back().label, "Reload Audio File");
}

TEST(SettingsScope, TheEngineFollowsOnlyAChangedSetting)
{
    const backend::settings::OutputDevice device{"dev-1", "Desk"};
    using M = backend::settings::SettingsMutation;
    // The order matters, as a step counts as changed against what the previous ones set. Authors
    // change the settings but mean nothing to the engine, hence no write.
    const struct
    {
        const char* name;
        M mutation;
        bool changed;
        int engine_writes;
    } steps[] = {
        {"a buffer size", {M::SetBufferSize{256}}, true, 1},
        {"the same buffer size", {M::SetBufferSize{256}}, false, 0},
        {"a device", {M::SetOutputDevice{device}}, true, 1},
        {"the same device", {M::SetOutputDevice{device}}, false, 0},
        {"the system default", {M::SetOutputDevice{std::nullopt}}, true, 1},
        {"authors", {M::SetDefaultAuthors{std::vector<std::string>{"Ana"}}}, true, 0},
    };
    Stores stores;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        EngineWrites writes(stores.audio_engine);
        EXPECT_EQ(text_of(stores.mutate(rq::mutation_scope::Settings{step.mutation})),
                  std::string("changed ") + (step.changed ? "1" : "0") + " revision none");
        EXPECT_EQ(writes.count, step.engine_writes);
    }
    EXPECT_EQ(stores.audio_engine.read()->buffer_size, std::optional<std::uint32_t>(256));
    EXPECT_EQ(stores.audio_engine.read()->output_device, std::nullopt);
}

TEST(SettingsScope, ARefusingEngineOnlyLogs)
{
    using M = backend::settings::SettingsMutation;
    Stores stores;
    // Playing a project the workspace no longer holds: every restart is refused.
    (void)stores.audio_engine.mutate(
        [](AudioEngine& engine) -> base::Result<std::optional<backend::audio_engine::AudioEngineChanges>>
        {
            // Set directly in the store, as activating an unknown project through a request would
            // be refused.
            engine.state.value = EngineState::Active{absent, 1};
            return std::nullopt;
        });
    RecordingSink sink;
    ScopedSink scoped(sink);
    // The setting counts as changed and the answer is a success; the engine's refusal shows as a
    // warning, not as an error.
    EXPECT_EQ(text_of(stores.mutate(rq::mutation_scope::Settings{{M::SetBufferSize{512}}})),
              "changed 1 revision none");
    EXPECT_EQ(text_of(stores.mutate(rq::mutation_scope::Settings{{M::SetOutputDevice{{{"d", "D"}}}}})),
              "changed 1 revision none");
    const std::string error = "error=Project not found: " + absent.to_string();
    EXPECT_EQ(log_lines(sink),
              (std::vector<std::string>{"WARN vessik: Failed to change the buffer size " + error,
                                        "WARN vessik: Failed to switch the output device " + error}));
}

TEST(SettingsScope, AValueThePlayingProjectCannotStartOnIsNotKept)
{
    using M = backend::settings::SettingsMutation;
    // Declared first: the store's engine runs on this fixture's host, which must outlive it.
    audio_engine_support::Engine fixture;
    Stores stores;
    // An engine that can start a project, in place of the default one in `Stores`; the local
    // `mutate` below is needed to send requests to it with the other three stores.
    backend::audio_engine::AudioEngineStore engine =
        backend::audio_engine::make_audio_engine_store(fixture.take());
    const auto mutate = [&](rq::Mutation mutation)
    {
        return dispatch_mutation(MutationStores{stores.workspace, stores.settings, stores.recents, engine},
                                 std::move(mutation));
    };
    // Must succeed for the rest to mean anything: the refusals below come from a project that is
    // playing.
    ASSERT_EQ(
        text_of(mutate(rq::mutation_scope::AudioEngine{rq::audio_engine_mutation::ActivateProject{project}})),
        "changed 1 revision none");

    // Neither the missing headphones nor a buffer the speakers refuse stays, in the engine or the settings.
    (void)mutate(rq::mutation_scope::Settings{{M::SetOutputDevice{{{"alsa:headphones", "Headphones"}}}}});
    (void)mutate(rq::mutation_scope::Settings{{M::SetBufferSize{4096}}});
    EXPECT_EQ(stores.settings.read()->output_device, std::nullopt);
    // The untouched value is 0 in the settings and `std::nullopt` in the engine. Both are what
    // they held before the refused requests, and the project is still active.
    EXPECT_EQ(stores.settings.read()->buffer_size, 0u);
    EXPECT_EQ(engine.read()->output_device, std::nullopt);
    EXPECT_EQ(engine.read()->buffer_size, std::nullopt);
    ASSERT_NE(engine.read()->state.active(), nullptr);

    // A value it starts on stays in both.
    (void)mutate(rq::mutation_scope::Settings{{M::SetBufferSize{512}}});
    EXPECT_EQ(stores.settings.read()->buffer_size, 512u);
    EXPECT_EQ(engine.read()->buffer_size, std::optional<std::uint32_t>(512));
}

// Clearing an empty list and tidying a list with no dead paths change nothing and answer 0.
TEST(RecentsScope, ChangedIsWhetherTheListChanged)
{
    TempDir dir;
    Stores stores;
    const auto clear = rq::mutation_scope::Recents{rq::recents_mutation::Clear{}};
    const auto tidy = rq::mutation_scope::Recents{rq::recents_mutation::RemoveUnavailable{}};
    EXPECT_EQ(text_of(stores.mutate(clear)), "changed 0 revision none");
    (void)stores.recents.mutate(
        [&](backend::recents::Recents& recents) -> base::Result<bool>
        {
            // One path that exists and one that does not; the tidy request has to drop the second.
            recents.paths = {dir.path(), dir.path() / "gone"};
            return false;
        });
    EXPECT_EQ(text_of(stores.mutate(tidy)), "changed 1 revision none");
    EXPECT_EQ(stores.recents.read()->paths, std::vector<fs::path>{dir.path()});
    EXPECT_EQ(text_of(stores.mutate(tidy)), "changed 0 revision none");
    EXPECT_EQ(text_of(stores.mutate(clear)), "changed 1 revision none");
    EXPECT_TRUE(stores.recents.read()->paths.empty());
}

// The second request sets the rate already held, so it answers 0. Unlike in the project scope, a
// refusal is returned to the caller without a log line.
TEST(AudioEngineScope, TheEngineAnswersItsChangeOrItsTextUnlogged)
{
    Stores stores;
    RecordingSink sink;
    ScopedSink scoped(sink);
    const auto rate = rq::mutation_scope::AudioEngine{rq::audio_engine_mutation::SetDeviceSampleRate{48000}};
    EXPECT_EQ(text_of(stores.mutate(rate)), "changed 1 revision none");
    EXPECT_EQ(text_of(stores.mutate(rate)), "changed 0 revision none");
    EXPECT_EQ(text_of(stores.mutate(
                  rq::mutation_scope::AudioEngine{rq::audio_engine_mutation::ActivateProject{absent}})),
              "Project not found: " + absent.to_string());
    EXPECT_TRUE(log_lines(sink).empty());
}

} // namespace mutation_mutation_dispatch_test
