// The query dispatch on a back end built on the test thread: every project action refused for a project
// that is not open, the project answers read from the store, the application's scopes, and which refusals
// are logged.

#include "backend/src/vessik/vessik.h"

#include "backend/src/planner/paste_preview.h"
#include "backend/src/query/project_queries.h"
#include "backend/tests/state_thread/running_vessik.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/config_folder.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/project/document/edit_fixture.h"
#include "backend/tests/workspace/project/project_support.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/testing/stop_pattern.h"
#include "corvane/tests/build/support/document_fixture.h"
#include "parvo/src/host/fake_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vessik_query_test
{

namespace fs = std::filesystem;
namespace answer = backend::protocol::answer;
namespace request = backend::protocol::request;
namespace action = request::project_query;
namespace scope = request::query_scope;
using answer::QueryAnswer;
using answer::QueryError;
using answer::QueryResult;
using backend::protocol::ProjectId;
using backend::state_thread::StartArguments;
using backend::vessik::JobMessage;
using backend::vessik::Vessik;
using backend::workspace::project::Project;
using backend::workspace::project::ProjectLocation;
using backend_test::LoggedRecord;
using namespace document_edit_fixture;
using workspace_support::project_id;

// A well-formed path to a real parameter, so that a refusal in these tests comes from the project
// or the clip and not from the path.
const request::InputPath lead_gain_param{
    request::input_path::DeviceParam{ids::lead_out, ids::lead_gain, "gain"}};

// A back end built on the test thread, on a scripted host without devices unless given one; its job channel
// is never read.
struct Backend
{
    // Members are initialized in the order they are declared: the config folder is in place before
    // Vessik::create runs, the channel exists before its sender is passed on, and `vessik` can
    // refer to what `owned` holds.
    explicit Backend(StartArguments arguments = backend_test::test_start_arguments())
        : channel(backend::state_thread::make_channel<JobMessage>()),
          owned(Vessik::create(std::move(arguments), channel.first)), vessik(*owned)
    {
    }

    backend_test::ScopedConfigFolder config;
    // Both ends are kept, so the channel stays open for as long as the back end lives.
    std::pair<backend::vessik::JobSender, backend::vessik::JobReceiver> channel;
    std::unique_ptr<Vessik> owned;
    Vessik& vessik;
};

StartArguments with_examples(fs::path examples)
{
    StartArguments arguments = backend_test::test_start_arguments();
    arguments.example_projects_folder = std::move(examples);
    return arguments;
}

// Puts a project straight into the workspace store, with no file behind it. The empty optional
// returned from the mutation reports no changes.
void insert_project(Vessik& vessik, ProjectId id, Project project)
{
    auto inserted = vessik.workspace.mutate(
        [&](backend::workspace::Workspace& workspace) -> backend::workspace::WorkspaceOutcome
        {
            (void)workspace.insert_project(id, std::move(project));
            return std::optional<backend::workspace::WorkspaceChanges>{};
        });
    ASSERT_TRUE(inserted.ok());
}

request::Query project_query(ProjectId id, request::ProjectQuery query)
{
    return request::Query{scope::Project{id, std::move(query)}};
}

// Returns a reference into the result, so the result must outlive its use. Most callers keep it in
// a local; a temporary is fine within one full expression or when the wanted part is copied out of
// it.
const QueryAnswer& answered(const QueryResult& result)
{
    EXPECT_TRUE(result.ok()) << result.error().message();
    return *result;
}

// The "Refused query" lines' error fields, in order.
std::vector<std::string> refusals_logged(const backend_test::RecordingSink& log)
{
    std::vector<std::string> errors;
    // Other log lines are passed over, so a test may cause additional messages and still compare
    // the refusals alone.
    for (const LoggedRecord& record : log.records())
        if (record.message == "Refused query")
        {
            EXPECT_EQ(record.level, base::log::Level::warn);
            EXPECT_EQ(record.target, "vessik");
            EXPECT_EQ(record.fields.size(), 1u);
            // EXPECT_EQ lets the function go on after a mismatch, so the count is tested again
            // before the first field is read.
            if (record.fields.size() == 1)
            {
                EXPECT_EQ(record.fields[0].first, "error");
                errors.push_back(record.fields[0].second);
            }
        }
    return errors;
}

TEST(VessikQuery, AProjectThatIsNotOpenRefusesEveryAction)
{
    Backend backend;
    // One project is open under another id, which shows that the refusal depends on the id asked
    // for and not on an empty workspace.
    insert_project(backend.vessik, project_id(1), project_support::unsaved_project(edit_document()));
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);
    const std::vector<request::ProjectQuery> actions = {
        action::Document{},
        action::Revision{},
        action::ViewState{},
        action::Path{},
        action::DisplayName{},
        action::IsDirty{},
        action::History{},
        action::ClipboardContent{ids::lead, ids::lead_out, std::nullopt, "text"},
        action::CopyDevices{ids::lead, ids::lead_out, {ids::lead_gain}},
        action::InputPathName{ids::lead, lead_gain_param},
        action::Diagnostics{},
        action::ChannelUpmixes{},
        action::ClipContexts{},
        action::ClipTimings{},
        action::HandedTempo{ids::lead},
        action::FailedAssetScans{},
        action::AudioPeaks{ids::kick_asset, 0, 10, 10, false, 0},
    };
    // Fails when a project action is added to the variant without a row here. There are 17 rows,
    // so 16 refusals are expected in the log.
    ASSERT_EQ(actions.size(), std::variant_size_v<request::ProjectQuery::variant>);
    for (const request::ProjectQuery& query : actions)
    {
        // The variant index tells which action failed, since the loop has no name to print.
        SCOPED_TRACE(query.index());
        QueryResult result = backend.vessik.query(project_query(project_id(2), query));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), QueryError{QueryError::UnknownProject{}});
    }
    // All but the peaks, whose refusal comes from resolving the file's path.
    EXPECT_EQ(refusals_logged(log),
              std::vector<std::string>(actions.size() - 1, "the project is not in the workspace"));
}

TEST(VessikQuery, PathIsTheHomeFolderOnly)
{
    Backend backend;
    backend_test::TempDir root;
    Project saved = project_support::unsaved_project(edit_document());
    saved.location = ProjectLocation{ProjectLocation::Saved{root.path() / "Song.corvane"}};
    Project copy = project_support::unsaved_project(edit_document());
    // A copy also holds a path, that of the project it was made from. The answer must not pass
    // this off as the copy's own home, so project 2 expects none.
    copy.location = ProjectLocation{ProjectLocation::CopyOf{root.path() / "Other.corvane"}};
    insert_project(backend.vessik, project_id(1), std::move(saved));
    insert_project(backend.vessik, project_id(2), std::move(copy));
    insert_project(backend.vessik, project_id(3), project_support::unsaved_project(edit_document()));

    // Project 1 is saved and answers its path, project 2 is a copy and project 3 was never saved;
    // the last two both answer with no path.
    const struct
    {
        std::uint8_t project;
        std::optional<std::string> path;
    } cases[] = {{1, (root.path() / "Song.corvane").string()}, {2, std::nullopt}, {3, std::nullopt}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.project);
        const QueryResult result =
            backend.vessik.query(project_query(project_id(row.project), action::Path{}));
        EXPECT_EQ(std::get<QueryAnswer::Path>(answered(result).value).path, row.path);
    }
}

TEST(VessikQuery, DocumentAnswersEveryClipWithTheRevisionOrTheFirstClipWithoutAView)
{
    Backend backend;
    Project project = project_support::unsaved_project(edit_document());
    // A value other than the default, so that the answer shows the revision was read from the
    // project.
    project.revision = 7;
    cd::Document beyond = edit_document();
    // 4294967296 is 2^32, one more than an unsigned 32-bit number can hold. The clip can stand in
    // the document, but the view cannot express it.
    beyond.clips.at(ids::kick).core = corvane_test::audio_core(ids::kick_asset, 0, 0, 0, 4294967296);
    insert_project(backend.vessik, project_id(1), std::move(project));
    insert_project(backend.vessik, project_id(2), project_support::unsaved_project(std::move(beyond)));
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);

    const QueryResult whole = backend.vessik.query(project_query(project_id(1), action::Document{}));
    const auto& document = std::get<QueryAnswer::Document>(answered(whole).value);
    EXPECT_EQ(document.revision, 7u);
    EXPECT_EQ(document.document.properties.name, edit_document().name);
    std::vector<cd::ClipId> clips;
    for (const auto& [id, view] : document.document.clips.entries)
        clips.push_back(id);
    // The test is about which clips are present, so sorting removes any dependence on the order of
    // the entries.
    std::sort(clips.begin(), clips.end());
    EXPECT_EQ(clips, (std::vector<cd::ClipId>{ids::kick, ids::lead, ids::layers}));

    const QueryResult refused = backend.vessik.query(project_query(project_id(2), action::Document{}));
    ASSERT_FALSE(refused.ok());
    // One clip that cannot be shown refuses the whole document instead of leaving a gap, and the
    // error names that clip.
    EXPECT_EQ(refused.error(), QueryError{QueryError::AudioBeyondFrameRange{ids::kick}});
    EXPECT_EQ(refusals_logged(log), std::vector<std::string>{refused.error().message()});
}

TEST(VessikQuery, ClipActionsLookTheirTargetsUpInOrder)
{
    Backend backend;
    insert_project(backend.vessik, project_id(1), project_support::unsaved_project(edit_document()));
    // Two ids that the fixture's document does not contain; each refusal must repeat the id it
    // failed to find.
    const cd::ClipId missing = ids::id<cd::ClipId>(0x99);
    const cd::StepId missing_step = ids::id<cd::StepId>(0x98);
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);
    // The three clipboard rows move the bad target one level deeper each time: clip, then channel,
    // then step, with valid targets above it. kick_out is not a channel of the lead clip, so the
    // lookup must stay inside the named clip. Copying devices differs from the others: a missing
    // clip means there is nothing to copy, not an unknown clip.
    const struct
    {
        const char* name;
        request::ProjectQuery query;
        QueryError expected;
    } cases[] = {
        {"clipboard content: clip",
         action::ClipboardContent{missing, ids::lead_out, std::nullopt, ""},
         {QueryError::UnknownClip{missing}}},
        {"clipboard content: channel",
         action::ClipboardContent{ids::lead, ids::kick_out, std::nullopt, ""},
         {QueryError::UnknownChannel{ids::lead, ids::kick_out}}},
        {"clipboard content: the step to paste after",
         action::ClipboardContent{ids::lead, ids::lead_out, missing_step, ""},
         {QueryError::UnknownStep{ids::lead, ids::lead_out, missing_step}}},
        {"input path name",
         action::InputPathName{missing, lead_gain_param},
         {QueryError::UnknownClip{missing}}},
        {"handed tempo", action::HandedTempo{missing}, {QueryError::UnknownClip{missing}}},
        {"copy devices", action::CopyDevices{missing, ids::lead_out, {}}, {QueryError::NothingToCopy{}}},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        const QueryResult result = backend.vessik.query(project_query(project_id(1), row.query));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), row.expected);
    }
    // Unlike the peaks, every refusal here is logged, one line for each of the six rows.
    EXPECT_EQ(refusals_logged(log).size(), std::size(cases));
}

TEST(VessikQuery, ClipboardContentIsReadForTheStepAfterTheOneNamedOrTheChannelsEnd)
{
    Backend backend;
    insert_project(backend.vessik, project_id(1), project_support::unsaved_project(edit_document()));
    // Copies the channel out of a temporary document. It equals the stored one because
    // edit_document() builds the same document each time.
    const cd::clip::mixer::MixerChannel channel =
        *edit_document().clip(ids::lead)->mixer.channel(ids::lead_out);
    // A subtractive synth takes notes: pasted after the first step it breaks the filter's audio.
    const std::string text =
        cd::storage::clipboard::write_devices(std::vector{*channel.steps[0].to_copied_device()});
    // The position is one past the named step's index: lead_synth at index 0 gives 1, lead_filter
    // at index 1 gives 2. Naming no step gives the number of steps, which is the end of the
    // channel.
    const struct
    {
        std::optional<cd::StepId> after;
        std::size_t position;
    } cases[] = {{std::nullopt, channel.steps.size()}, {ids::lead_synth, 1}, {ids::lead_filter, 2}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.position);
        const QueryResult result = backend.vessik.query(project_query(
            project_id(1), action::ClipboardContent{ids::lead, ids::lead_out, row.after, text}));
        // The expected value comes from the planner itself, so this checks that the query finds
        // the right channel and position and passes the text on; what a preview contains is not
        // judged here.
        EXPECT_EQ(std::get<QueryAnswer::ClipboardContent>(answered(result).value).content,
                  backend::planner::clipboard_content_preview(text, channel, row.position));
    }
}

TEST(VessikQuery, ClipTimingsAreTheLastBuildsAndEmptyBeforeAnyBuild)
{
    // Catches what is logged while the projects are built; the records are not looked at.
    backend_test::RecordingSink quiet;
    const backend_test::ScopedSink installed(quiet);
    answer::ClipTimingsView mapped;
    // One tempo range, from 90 to 120, makes the mapping differ from the empty view expected of
    // the project without a build.
    mapped.tempi.entries.emplace_back(0u, answer::TempoRangeView{90.0, 120.0});
    Project built = project_support::unsaved_project(edit_document());
    ASSERT_TRUE(built.build.build.has_value());
    built.build.mapping = mapped;
    // The second argument replaces the build step with one that fails, which leaves the project
    // without any build.
    Project never_built = project_support::unsaved_project(
        edit_document(),
        [](const cd::Document&,
           corvane::build::BuildState&) -> base::Result<corvane::build::Build, corvane::build::BuildError>
        { return base::fail(corvane::build::BuildError{}); });
    ASSERT_FALSE(never_built.build.build.has_value());
    // Both projects get the same mapping, so the presence of a build is what decides the answer. A
    // mapping without a build must not show through.
    never_built.build.mapping = mapped;
    Backend backend;
    insert_project(backend.vessik, project_id(1), std::move(built));
    insert_project(backend.vessik, project_id(2), std::move(never_built));

    const QueryResult last = backend.vessik.query(project_query(project_id(1), action::ClipTimings{}));
    EXPECT_EQ(std::get<QueryAnswer::ClipTimings>(answered(last).value).timings, mapped);
    const QueryResult none = backend.vessik.query(project_query(project_id(2), action::ClipTimings{}));
    EXPECT_EQ(std::get<QueryAnswer::ClipTimings>(answered(none).value).timings, answer::ClipTimingsView{});
}

TEST(VessikQuery, FailedAssetScansListOnlyTheAssetsWhoseLastScanFailed)
{
    using corvane::document::asset_scans::AssetScan;
    using corvane::document::asset_scans::AssetScanFailure;
    Project project = project_support::unsaved_project(edit_document());
    // Both assets start with a healthy scan, so the first answer is an empty list even though
    // scans are stored.
    project.asset_scans.store(ids::kick_asset, AssetScan::healthy());
    project.asset_scans.store(ids::snare_asset, AssetScan::healthy());
    Backend backend;
    insert_project(backend.vessik, project_id(1), std::move(project));
    // Asks anew on each call and returns a copy, so the two answers can be compared after the
    // query result is gone.
    const auto failed = [&]
    {
        const QueryResult result =
            backend.vessik.query(project_query(project_id(1), action::FailedAssetScans{}));
        return std::get<QueryAnswer::FailedAssetScans>(answered(result).value).assets;
    };

    EXPECT_EQ(failed(), std::vector<cd::AssetId>{});
    // Replaces the snare's scan inside the open project. The second answer must follow it, since
    // the latest scan of an asset counts and not the healthy one before it.
    auto stored = backend.vessik.workspace.mutate(
        [&](backend::workspace::Workspace& workspace) -> backend::workspace::WorkspaceOutcome
        {
            workspace.find(project_id(1))
                ->asset_scans.store(ids::snare_asset,
                                    AssetScan{AssetScanFailure{AssetScanFailure::Missing{}}});
            return std::optional<backend::workspace::WorkspaceChanges>{};
        });
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(failed(), std::vector<cd::AssetId>{ids::snare_asset});
}

TEST(VessikQuery, AudioPeaksReadTheAssetsFileAndLogOnlyTheRefusalsOfTheRead)
{
    backend_test::TempDir root;
    const fs::path home = root.path() / "home";
    workspace_support::write_project(home, edit_document());
    fs::create_directories(home / "assets" / "assets");
    // A single channel of 48000 samples, all 0.5. The snare gets no file, which makes its read
    // fail further down.
    backend_test::write_float_wav(home / "assets" / "assets" / "kick.wav", {std::vector<float>(48000, 0.5f)});
    Backend backend;
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);
    // Opened from disk and not through insert_project, because the asset files are found by way of
    // the project's home folder.
    ASSERT_TRUE(backend::workspace::mutate_workspace_store(
                    backend.vessik.workspace,
                    {backend::workspace::WorkspaceRequest::OpenProject{home, project_id(1)}},
                    backend::settings::Settings{})
                    .ok());
    // Asks for two peak ranges over the span from 0 to 1000; asset and channel vary from call to
    // call.
    const auto peaks = [&](cd::AssetId asset, std::uint32_t channel)
    {
        return backend.vessik.query(
            project_query(project_id(1), action::AudioPeaks{asset, 0, 1000, 2, false, channel}));
    };

    const QueryResult read = peaks(ids::kick_asset, 0);
    // The samples are constant, so the lowest and highest value of each of the two ranges are both
    // 0.5.
    EXPECT_EQ(std::get<QueryAnswer::AudioPeaks>(answered(read).value).peaks,
              (std::vector<answer::PeakRange>{{0.5f, 0.5f}, {0.5f, 0.5f}}));
    const QueryResult missing = peaks(ids::snare_asset, 0);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(std::holds_alternative<QueryError::UnreadableAsset>(missing.error().value));
    // The file has channel 0 alone, so 1 is the first channel number that is out of range.
    const QueryResult outside = peaks(ids::kick_asset, 1);
    ASSERT_FALSE(outside.ok());
    EXPECT_TRUE(std::holds_alternative<QueryError::AssetChannelOutOfRange>(outside.error().value));
    // The missing file was refused too, but without a "Refused query" line; the channel refusal is
    // the one that shows up.
    EXPECT_EQ(refusals_logged(log), std::vector<std::string>{outside.error().message()});
}

TEST(VessikQuery, SettingsAnswerWhatIsStoredAndWhyItIsNotSaved)
{
    Backend backend;
    const auto settings = [&]
    {
        const QueryResult result = backend.vessik.query(request::Query{scope::Settings{}});
        return std::get<QueryAnswer::Settings>(answered(result).value).settings;
    };

    // Before any change the answer is the default view, with no reason for unsaved settings.
    EXPECT_EQ(settings(), answer::SettingsView{});

    using backend::settings::SettingsMutation;
    // Each mutation sets one field, so the answer below shows that the later ones leave the
    // earlier ones in place.
    for (const SettingsMutation& mutation :
         {SettingsMutation{SettingsMutation::SetDefaultAuthors{std::vector<std::string>{"Ann", "Bo"}}},
          SettingsMutation{
              SettingsMutation::SetOutputDevice{backend::settings::OutputDevice{"alsa:hw:1", "Card"}}},
          SettingsMutation{SettingsMutation::SetBufferSize{256}}})
        (void)backend::settings::mutate_settings_store(backend.vessik.settings, mutation);
    EXPECT_EQ(settings(),
              (answer::SettingsView{
                  {"Ann", "Bo"}, answer::ChosenOutputDevice{"alsa:hw:1", "Card"}, 256, std::nullopt}));

    backend_test::TempDir root;
    const fs::path file = root.path() / "settings.json";
    // JSON that breaks off after the key, so loading fails in the parser and not because the file
    // is absent.
    backend_test::put_file(file, "{\"version\": ");
    auto loaded = backend::settings::load_settings(file);
    ASSERT_FALSE(loaded.ok());
    // The error is placed by hand where the query looks for it; this back end did not load the
    // file itself.
    backend.vessik.settings_load_error = loaded.error();
    const std::optional<std::string> reason = settings().unsaved_reason;
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, loaded.error().message());
    // Pins the start of the message, which must name the file. The parser's own words after it are
    // left open.
    EXPECT_TRUE(reason->starts_with("Could not parse `" + file.string() + "`: ")) << *reason;
}

TEST(VessikQuery, RecentsAreAnsweredInStoredOrderWithTheirAvailability)
{
    backend_test::TempDir root;
    const fs::path here = root.path() / "Here.corvane";
    const fs::path gone = root.path() / "Gone.corvane";
    // Creates one of the two, so that the availability in the answer has to come from the disk.
    fs::create_directory(here);
    Backend backend;
    auto stored = backend.vessik.recents.mutate(
        [&](backend::recents::Recents& recents) -> base::Result<bool, corvane::document::storage::IoFailure>
        {
            // The missing project stands first, so an answer that moved available projects to the
            // front would fail.
            recents.paths = {gone, here};
            return false;
        });
    ASSERT_TRUE(stored.ok());

    const QueryResult result = backend.vessik.query(request::Query{scope::Recents{}});
    // A recent project's name keeps its extension, while the list of examples shows the name
    // without it.
    EXPECT_EQ(std::get<QueryAnswer::Recents>(answered(result).value).recents,
              (std::vector<answer::RecentProjectView>{{gone, "Gone.corvane", false},
                                                      {here, "Here.corvane", true}}));
}

TEST(VessikQuery, ExamplesWithoutAFolderAreRefusedQuietlyAndAFolderGoneSinceIsLoggedTwice)
{
    backend_test::TempDir root;
    const fs::path examples = root.path() / "example-projects";
    fs::create_directories(examples / "Demo.corvane");
    // Two back ends side by side: one started without an examples folder, the other with a folder
    // that exists at first.
    Backend without;
    Backend with(with_examples(examples));
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);

    const QueryResult none = without.vessik.query(request::Query{scope::Examples{}});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error(),
              (QueryError{QueryError::ExampleList{"Vessik could not find its resources folder"}}));
    // Having no folder at all gives a refusal and not one log line of any kind, so the whole log
    // is checked and not just the refusals.
    EXPECT_TRUE(log.records().empty());

    const QueryResult listed = with.vessik.query(request::Query{scope::Examples{}});
    EXPECT_EQ(std::get<QueryAnswer::Examples>(answered(listed).value).examples,
              (std::vector<answer::ExampleProjectView>{{examples / "Demo.corvane", "Demo"}}));

    // The folder goes away after a successful listing, so the next query must read the disk again
    // and cannot repeat the old answer.
    fs::remove_all(examples);
    const QueryResult gone = with.vessik.query(request::Query{scope::Examples{}});
    ASSERT_FALSE(gone.ok());
    const std::vector<LoggedRecord> records = log.records();
    // The first line tells which folder could not be listed and the second is the dispatch's
    // refusal. refusals_logged picks out the second, whose error field must match the error
    // returned.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].message.starts_with("Could not list the example projects in `"))
        << records[0].message;
    EXPECT_EQ(records[1].message, "Refused query");
    EXPECT_EQ(refusals_logged(log), std::vector<std::string>{gone.error().message()});
}

TEST(VessikQuery, ApplicationScopesOfAFreshBackEnd)
{
    Backend backend;
    const auto ask = [&](request::Query query) { return backend.vessik.query(std::move(query)); };

    // The result is a temporary that lives until the end of the statement, so comparing inside the
    // same expression is fine.
    EXPECT_EQ(std::get<QueryAnswer::AudioEngine>(answered(ask({scope::AudioEngine{}})).value).audio_engine,
              answer::AudioEngineView{});
    EXPECT_EQ(std::get<QueryAnswer::DistributionChannel>(answered(ask({scope::DistributionChannel{}})).value)
                  .channel,
              std::nullopt);
    // The version is spelled out, so raising it means changing this line as well.
    EXPECT_EQ(std::get<QueryAnswer::VessikVersion>(answered(ask({scope::VessikVersion{}})).value).version,
              "0.22.0");
    // The order is compared as well as the contents, so rearranging the list of extensions fails
    // here.
    EXPECT_EQ(
        std::get<QueryAnswer::AudioExtensions>(answered(ask({scope::AudioExtensions{}})).value).extensions,
        (std::vector<std::string>{"wav", "wave", "flac", "ogg", "oga", "aif", "aiff", "aifc"}));
    // Declared as a value and not a reference: the list is copied before the temporary result is
    // destroyed.
    const auto contexts = std::get<QueryAnswer::Contexts>(answered(ask({scope::Contexts{}})).value).contexts;
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(contexts[0].context, cd::clip::context::ContextKind::tempo);
}

TEST(VessikQuery, OutputDevicesListTheHostsDevicesAndNameTheDefaultLikeThem)
{
    using parvo::host::FakeDeviceScript;
    FakeDeviceScript card;
    card.id = "hw:CARD=PCH,DEV=0";
    card.name = "HDA Intel PCH";
    FakeDeviceScript microphone;
    microphone.id = "mic";
    microphone.name = "Microphone";
    // An input device in the middle of the list. It must be left out of the answer without
    // shifting which device is the default.
    microphone.output = false;
    FakeDeviceScript usb;
    usb.id = "hw:CARD=USB,DEV=0";
    usb.name = "USB Audio";
    // The default is given as a position in the full list, counted from 0 with the microphone
    // included: 2 is the USB device, although it comes second in the answer. The test keeps its
    // share of the host so it can alter the script between queries.
    auto host =
        std::make_shared<parvo::host::FakeHost>(parvo::host::FakeHostScript{{card, microphone, usb}, 2, {}});
    Backend backend(StartArguments{{}, std::nullopt, host});
    backend_test::RecordingSink log;
    const backend_test::ScopedSink installed(log);
    const auto devices = [&] { return backend.vessik.query(request::Query{scope::OutputDevices{}}); };

    const QueryResult listed = devices();
    const auto& answer = std::get<QueryAnswer::OutputDevices>(answered(listed).value);
    std::vector<std::string> ids;
    for (const answer::OutputDeviceInfo& device : answer.devices)
        ids.push_back(device.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"alsa:hw:CARD=PCH,DEV=0", "alsa:hw:CARD=USB,DEV=0"}));
    // The default carries the same "alsa:" prefix as the listed ids, so a caller can find it in
    // the list by plain comparison.
    EXPECT_EQ(answer.default_device, "alsa:hw:CARD=USB,DEV=0");

    // Having no default is not an error: the query still succeeds and leaves that field empty.
    host->script().default_device = std::nullopt;
    const QueryResult without_default = devices();
    EXPECT_EQ(std::get<QueryAnswer::OutputDevices>(answered(without_default).value).default_device,
              std::nullopt);

    // From here on the host fails to list its devices. The refusal carries no detail of the "gone"
    // message, and no "Refused query" line is written for it.
    host->script().listing_failure =
        parvo::host::PlatformError(parvo::host::PlatformErrorKind::other, "gone");
    const QueryResult failed = devices();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), QueryError{QueryError::OutputDeviceList{}});
    EXPECT_TRUE(refusals_logged(log).empty());
}

TEST(VessikQueryDeathTest, StopsOnABrokenInvariant)
{
    // Belongs to no workspace, since the first row calls answer_project_query directly and goes
    // around Vessik::query, which deals with peaks on its own.
    const Project project = project_support::unsaved_project(edit_document());
    const struct
    {
        const char* name;
        // A std::function lets one table hold lambdas with different captures, and delays each
        // call until EXPECT_DEATH runs it.
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"peaks under the workspace read",
         [&] {
             (void)backend::query::answer_project_query(project,
                                                        action::AudioPeaks{ids::kick_asset, 0, 1, 1});
         },
         "Vessik::query reads peaks outside the workspace lock"},
        {"a back end without an audio host",
         []
         {
             // Empty start arguments leave out the audio host. The back end is built inside the
             // row, so a stop during construction counts as well as one during the query.
             Backend backend(StartArguments{});
             (void)backend.vessik.query(request::Query{scope::OutputDevices{}});
         },
         "backend::vessik: a back end needs an audio host"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The call runs in a child process, so its stop does not end the test and the next row
        // still gets its turn. The message is checked too, so a crash for another reason does not
        // pass.
        EXPECT_DEATH(row.run(), vessik_testing::stop_pattern(row.message));
    }
}

} // namespace vessik_query_test
