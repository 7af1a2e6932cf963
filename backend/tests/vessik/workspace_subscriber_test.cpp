/*
 * Feeds hand-written lists of workspace changes to `on_workspace_changed` and checks what it does
 * to the audio engine, the recent projects, the peak cache and the asset file checks. The fixture
 * opens three projects directly in a workspace, so nothing is told until a test calls `follow`.
 * The followers share the fixture's stores and cache, where the tests read the results, while
 * started checks are only written to a list. Counters on the two stores tell a change that was
 * announced from one that was not. A test that alters a project itself must do so before it
 * reports the change.
 */
#include "backend/src/vessik/workspace_subscriber.h"

#include "backend/tests/audio_engine/engine_support.h"
#include "backend/tests/support/audio_files.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vessik_workspace_subscriber_test
{

using namespace backend::vessik;
using audio_engine_support::Engine;
using audio_engine_support::project_with;
using backend::protocol::ProjectId;
using backend::workspace::WorkspaceChange;
using backend::workspace::WorkspaceChanges;
using backend::workspace::project::ProjectChange;
using backend::workspace::project::ProjectLocation;
namespace ae = backend::audio_engine;
namespace cd = corvane::document;
namespace docs = backend::workspace::project::document;

// Fills all 16 bytes with `n`, so different numbers give different ids and the same number gives
// the same id each time.
ProjectId project(std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes.fill(n);
    return ProjectId{base::Uuid(bytes)};
}

const ProjectId saved = project(1);
const ProjectId unsaved = project(2);
const ProjectId copy = project(3);
// The same asset id is put into each of the three projects, so what an edit does to it depends on
// the project's location alone.
const cd::AssetId kick = cd::AssetId{base::Uuid({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 1})};

// The open projects, the stores and the cache the subscriber follows, with the checks it started.
class Following : public testing::Test
{
protected:
    // The folders and audio files must exist before the projects and cache entries are made, since
    // canonical paths and peaks are read from disk.
    Following()
    {
        std::filesystem::create_directories(home / "assets");
        std::filesystem::create_directories(elsewhere);
        std::filesystem::create_directories(copied);
        backend_test::write_float_wav(home / "assets" / "kick.wav", {{0.0f, 0.5f, -0.5f}});
        backend_test::write_float_wav(other_file, {{0.25f}});
        open(saved, ProjectLocation{ProjectLocation::Saved{home}});
        open(unsaved, ProjectLocation{ProjectLocation::Unsaved{}});
        open(copy, ProjectLocation{ProjectLocation::CopyOf{copied}});
        cache(home / "assets" / "kick.wav", std::filesystem::canonical(home / "assets" / "kick.wav"));
        cache(other_file, other_file);
        engine_subscription.emplace(engine_store.subscribe(
            [this](const ae::AudioEngine&, const std::optional<ae::AudioEngineChanges>& changes)
            {
                // Only calls that carry changes are counted, so `engine_told` at 0 means that the
                // engine store announced no change.
                if (changes)
                    ++engine_told;
            }));
        recents_subscription.emplace(recents.subscribe([this](const auto&, bool) { ++recents_told; }));
    }
    // The subscriptions end while the stores and the counters their callbacks use are still alive.
    ~Following() override
    {
        engine_subscription.reset();
        recents_subscription.reset();
    }

    void open(const ProjectId& id, ProjectLocation location)
    {
        backend::workspace::project::Project opened = project_with(source, &build, 0, std::move(location));
        // The length of 3 frames matches the three samples the constructor writes to `kick.wav`.
        // The bundle path is relative to the project's assets, which is how a saved project leads
        // to the cached file.
        cd::asset::AudioAssetMeta meta;
        meta.sample_rate = 48000;
        meta.duration_frames = 3;
        cd::asset::AssetEntry entry{
            cd::asset::BundlePath::from_text("kick.wav").value(), "kick.wav", {}, {}, 3, std::move(meta)};
        opened.document.assets.insert(kick, std::move(entry));
        workspace.insert_project(id, std::move(opened));
    }
    // Caches the file's peaks under `canonical`, reached by `requested`.
    void cache(const std::filesystem::path& requested, const std::filesystem::path& canonical)
    {
        // One lock covers both maps, so the peaks and the alias that leads to them are added
        // together. `from_file` reads the canonical path, which must therefore name an existing
        // file.
        auto files = peak_cache.lock();
        files->files.emplace(canonical,
                             wobrix::analysis::peak::PeakCache::from_file(canonical.string()).value());
        files->aliases.emplace(requested, canonical);
    }
    void follow(WorkspaceChanges changes) { on_workspace_changed(followers, workspace, std::move(changes)); }
    std::optional<ProjectId> playing() { return active(*engine_store.read()); }
    // Gives no project when the engine is not active, so a test can compare with `std::nullopt` to
    // say that nothing plays.
    static std::optional<ProjectId> active(const ae::AudioEngine& engine)
    {
        if (const auto* on = engine.state.active())
            return on->project;
        return std::nullopt;
    }
    std::size_t cached_files() { return peak_cache.lock()->files.size(); }

    // Members are built in this order, and later ones use earlier ones: the paths need `root`, the
    // engine store takes its content from `engine`, and `followers` needs the stores, the cache
    // and `start_check`.
    backend_test::TempDir root;
    const std::filesystem::path home = root.path() / "Song";
    const std::filesystem::path elsewhere = root.path() / "Song 2";
    const std::filesystem::path copied = root.path() / "Copied";
    const std::filesystem::path other_file = root.path() / "other.wav";
    const audio_runtime::testing::TestProject source;
    const audio_runtime::testing::TestBuild build = audio_runtime::testing::make_build(
        {audio_runtime::testing::ClipPlan{audio_runtime::testing::named_clip("silent")}});
    backend::workspace::Workspace workspace;
    Engine engine;
    ae::AudioEngineStore engine_store = ae::make_audio_engine_store(engine.take());
    backend::recents::RecentsStore recents =
        backend::recents::RecentsStore::create("vessik::recents::Recents", backend::recents::Recents{});
    backend::peaks::PeakCacheRegistry peak_cache;
    std::vector<ProjectId> checks_started;
    // Notes the id instead of reading any files, so a test sees which checks were asked for and in
    // what order.
    StartAssetFileCheck start_check = [this](const ProjectId& id) { checks_started.push_back(id); };
    WorkspaceFollowers followers{engine_store, recents, peak_cache, start_check};
    std::optional<brenloc::store::Subscription> engine_subscription;
    std::optional<brenloc::store::Subscription> recents_subscription;
    std::size_t engine_told = 0;
    std::size_t recents_told = 0;
};

// An unsaved project has no folder to put in the recents list. The two cached files stay, because
// inserting a project drops no peaks.
TEST_F(Following, ANewProjectPlaysAndIsCheckedButNotRemembered)
{
    follow({{WorkspaceChange::ProjectInserted{unsaved}}});

    EXPECT_EQ(playing(), unsaved);
    EXPECT_TRUE(recents.read()->paths.empty());
    EXPECT_EQ(recents_told, 0u);
    EXPECT_EQ(checks_started, (std::vector<ProjectId>{unsaved}));
    EXPECT_EQ(cached_files(), 2u);
}

// Both projects arrive in one list. The first finds the engine idle and plays; the second finds it
// busy and does not. The copy is checked but leaves no entry, so the recents store is told once.
TEST_F(Following, AnOpenedFolderIsRememberedCheckedAndPlaysOnlyWhenNothingElseDoes)
{
    follow({{WorkspaceChange::ProjectInserted{saved}}, {WorkspaceChange::ProjectInserted{copy}}});

    EXPECT_EQ(playing(), saved);
    EXPECT_EQ(recents.read()->paths, (std::vector<std::filesystem::path>{std::filesystem::canonical(home)}));
    EXPECT_EQ(recents_told, 1u);
    EXPECT_EQ(checks_started, (std::vector<ProjectId>{saved, copy}));
}

TEST_F(Following, AReopenedFolderMovesToTheFrontAndNothingElse)
{
    // `home` is added first and `elsewhere` second, which puts `elsewhere` in front. Reopening
    // `home` must then turn the order round without listing it twice.
    ASSERT_TRUE(
        recents.mutate([&](auto& list) { return list.apply({backend::recents::RecentsUpdate::Add{home}}); }));
    ASSERT_TRUE(recents.mutate([&](auto& list)
                               { return list.apply({backend::recents::RecentsUpdate::Add{elsewhere}}); }));
    // The two additions above have raised the counter, which has to start from 0 for the change
    // under test.
    recents_told = 0;

    follow({{WorkspaceChange::ProjectReopened{saved}}, {WorkspaceChange::FocusChanged{saved}}});

    EXPECT_EQ(recents.read()->paths,
              (std::vector<std::filesystem::path>{std::filesystem::canonical(home),
                                                  std::filesystem::canonical(elsewhere)}));
    EXPECT_EQ(recents_told, 1u);
    EXPECT_TRUE(checks_started.empty());
    EXPECT_EQ(playing(), std::nullopt);
    EXPECT_EQ(engine_told, 0u);
}

TEST_F(Following, SavingElsewhereRemembersChecksAndMovesThePlayingFolder)
{
    follow({{WorkspaceChange::ProjectInserted{saved}}});
    checks_started.clear();
    // The project gets its new location before the change is reported, so that the workspace and
    // the change list agree when the subscriber looks.
    workspace.find(saved)->location = ProjectLocation{ProjectLocation::Saved{elsewhere}};

    follow({{WorkspaceChange::Project{saved, ProjectChange{ProjectChange::Saved{elsewhere}}}}});

    EXPECT_EQ(recents.read()->paths.front(), std::filesystem::canonical(elsewhere));
    EXPECT_EQ(checks_started, (std::vector<ProjectId>{saved}));
    ASSERT_TRUE(engine_store.read()->project_folder);
    // The engine is given the folder as it was named in the save, while the recents list holds its
    // canonical form.
    EXPECT_EQ(engine_store.read()->project_folder->path, elsewhere);
}

TEST_F(Following, AFolderThatCannotBeRememberedIsLoggedAndToldToNobody)
{
    backend_test::RecordingSink sink;
    backend_test::ScopedSink scoped(sink);
    // This folder is never created, so it cannot be added to the recents list. The check is still
    // started: a failure there does not stop the rest of the work.
    const std::filesystem::path gone = root.path() / "Gone";

    follow({{WorkspaceChange::Project{copy, ProjectChange{ProjectChange::Saved{gone}}}}});

    EXPECT_TRUE(recents.read()->paths.empty());
    EXPECT_EQ(recents_told, 0u);
    EXPECT_EQ(checks_started, (std::vector<ProjectId>{copy}));
    std::vector<std::string> warnings;
    for (const backend_test::LoggedRecord& record : sink.records())
        if (record.level == base::log::Level::warn && record.target == "vessik")
            warnings.push_back(record.message);
    ASSERT_EQ(warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves the reason after it open.
    EXPECT_EQ(warnings[0].rfind("Could not add `" + gone.string() + "` to the recent projects: ", 0), 0u);
}

TEST_F(Following, EditsForgetThePeaksOfAReplacedAssetOnlyAndReachTheEngine)
{
    struct Case
    {
        std::string name;
        std::vector<docs::DocumentChange> changes;
        std::size_t files_left;
    };
    // The cases share one cache and run in this order. Removing an asset keeps both files;
    // replacing it then drops the entry for `kick.wav` and leaves `other.wav`, so 2 becomes 1.
    const std::vector<Case> cases = {
        {"no asset", {{docs::DocumentChange::AssetRemoved{kick}}}, 2},
        {"replaced asset", {{docs::DocumentChange::AssetReplaced{kick}}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine_told = 0;
        follow(
            {{WorkspaceChange::Project{saved, ProjectChange{ProjectChange::DocumentChanged{c.changes, 2}}}}});

        EXPECT_EQ(cached_files(), c.files_left);
        EXPECT_EQ(peak_cache.lock()->aliases.size(), c.files_left);
        EXPECT_EQ(peak_cache.lock()->aliases.count(other_file), 1u);
        // The engine hears of the edit once in both cases, whether or not any peaks were dropped.
        EXPECT_EQ(engine_told, 1u);
        EXPECT_TRUE(checks_started.empty());
    }
    // An unsaved project's assets have no file; its edits leave the cache alone.
    cache(home / "assets" / "kick.wav", std::filesystem::canonical(home / "assets" / "kick.wav"));
    follow({{WorkspaceChange::Project{unsaved, ProjectChange{ProjectChange::DocumentChanged{
                                                   {{docs::DocumentChange::AssetReplaced{kick}}}, 3}}}}});
    EXPECT_EQ(cached_files(), 2u);
}

// Closing the copy, which is not playing, leaves the engine alone but still drops every cached
// file, including those of projects that remain open. Only closing the playing project stops the
// engine.
TEST_F(Following, ClosingAProjectStopsItAndEmptiesTheWholePeakCache)
{
    follow({{WorkspaceChange::ProjectInserted{saved}}});
    ASSERT_EQ(playing(), saved);

    follow({{WorkspaceChange::ProjectRemoved{copy}}});
    EXPECT_EQ(playing(), saved);
    EXPECT_EQ(cached_files(), 0u);
    EXPECT_TRUE(peak_cache.lock()->aliases.empty());

    follow({{WorkspaceChange::ProjectRemoved{saved}}});
    EXPECT_EQ(playing(), std::nullopt);
}

// A call without a change list must leave the engine and the cache as they were.
TEST_F(Following, NoChangeListDoesNothing)
{
    on_workspace_changed(followers, workspace, std::nullopt);
    EXPECT_EQ(engine_told, 0u);
    EXPECT_EQ(cached_files(), 2u);
}

} // namespace vessik_workspace_subscriber_test
