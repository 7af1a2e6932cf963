// The Workspace listener over real stores and projects, with the window operations and events recorded: each
// notification's mutations run first, then the listener sees their changes as one notification, as the store
// would tell a single mutation's. One table of notifications gives the ordered operations and events; the
// payloads, the mapping failure and the number of costly computations are checked apart.

#include "bridge/src/windows/forward_document_update.h"
#include "bridge/src/windows/project_event_payloads.h"

#include "backend/src/mapping/diagnostics.h"
#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/query/channel_upmixes.h"
#include "backend/src/query/clip_contexts.h"
#include "backend/tests/support/log_sinks.h"
#include "backend/tests/support/temp_dir.h"
#include "backend/tests/workspace/workspace_support.h"
#include "base/src/json/value.h"
#include "base/src/overloaded.h"
#include "bridge/tests/support/recording_emitter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace windows_forward_document_update_test
{

namespace cd = corvane::document;
namespace fs = std::filesystem;
namespace pm = backend::protocol::project_mutation;
namespace rq = backend::protocol::request;
using backend::protocol::ProjectId;
using backend::workspace::Workspace;
using backend::workspace::WorkspaceChanges;
using backend::workspace::WorkspaceRequest;
using bridge::windows::WindowOperation;
using workspace_support::project_id;

cd::ClipId clip_id(std::uint8_t project, std::uint8_t n)
{
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = project;
    bytes[1] = n;
    bytes[6] = 0x40;
    bytes[8] = 0x80;
    // The build numbers a clip's function after the id's last eight bytes, so those differ too.
    bytes[15] = static_cast<std::uint8_t>(project << 4 | n);
    return cd::ClipId{base::Uuid(bytes)};
}

const cd::FolderId folder{base::Uuid({0xf0, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1})};

// Records each operation with the number of events emitted before it, so that one trace shows both in order.
class RecordingWindows final : public bridge::windows::WindowOperations
{
public:
    explicit RecordingWindows(const bridge_test::RecordingEmitter& emitter) : emitter_(emitter) {}

    base::Result<void> post(WindowOperation operation) const override
    {
        if (refusal_)
            return base::fail_message(*refusal_);
        posted_.emplace_back(emitter_.events().size(), std::move(operation));
        return {};
    }

    std::vector<std::pair<std::size_t, WindowOperation>> posted() const { return posted_; }
    void refuse(std::string error) { refusal_ = std::move(error); }

private:
    const bridge_test::RecordingEmitter& emitter_;
    mutable std::vector<std::pair<std::size_t, WindowOperation>> posted_;
    std::optional<std::string> refusal_;
};

// Ids 1 to 9 written as their number.
std::string numbered(std::string text)
{
    for (std::uint8_t n = 1; n <= 9; ++n)
    {
        const std::string id = project_id(n).to_string();
        for (std::size_t at = text.find(id); at != std::string::npos; at = text.find(id))
            text.replace(at, id.size(), std::to_string(n));
    }
    return text;
}

const base::json::Value* member(const base::json::Value& object, std::string_view key)
{
    for (const base::json::Value::Member& entry : object.as_object())
        if (entry.key == key)
            return &entry.value;
    return nullptr;
}

// "name project", the project read from the payload's first member; "document_changed" adds how many clips
// its update holds, or "null".
std::string event_line(const bridge_test::EmittedEvent& event)
{
    EXPECT_FALSE(event.label) << "a project event for one window";
    const std::string prefix = R"({"project":")";
    EXPECT_EQ(event.payload.substr(0, prefix.size()), prefix) << event.payload;
    std::string line = event.name + " " + numbered(event.payload.substr(prefix.size(), 36));
    if (event.name == "document_changed")
    {
        base::Result<base::json::Value> payload = base::json::parse_value(event.payload);
        EXPECT_TRUE(payload.ok()) << event.payload;
        const base::json::Value* update = payload.ok() ? member(*payload, "update") : nullptr;
        if (update == nullptr || update->kind() == base::json::Value::Kind::null)
            line += " null";
        else
            line += " clips=" + std::to_string(member(*update, "clips")->as_object().size());
    }
    return line;
}

std::string operation_line(const WindowOperation& operation)
{
    return numbered(std::visit(
        base::Overloaded{[](const bridge::windows::CreateProjectWindow& create)
                         { return "create " + create.label + " " + create.address + " " + create.title; },
                         [](const bridge::windows::RetitleProjectWindow& retitle)
                         { return "retitle " + retitle.label + " " + retitle.title; },
                         [](const bridge::windows::RaiseProjectWindow& raise)
                         { return "raise " + raise.label; },
                         [](const bridge::windows::DestroyRemovedProjectWindow& destroy)
                         { return "destroy " + destroy.label; }},
        operation.value));
}

// Two new projects, 1 and 2, each holding three notes clips and so already edited.
struct Session
{
    Session()
    {
        for (std::uint8_t n : {1, 2})
        {
            request({WorkspaceRequest::NewProject{project_id(n)}});
            for (std::uint8_t k : {1, 2, 3})
                edit(n, pm::DocumentInsertNewClip{
                            clip_id(n, k), {cd::clip::NewClipArgs::Notes{}}, std::nullopt, std::nullopt});
        }
        subscription.emplace(workspace.subscribe(
            [this](const Workspace&, const std::optional<WorkspaceChanges>& changes)
            {
                if (changes)
                    notification.insert(notification.end(), changes->begin(), changes->end());
            }));
    }

    void request(WorkspaceRequest workspace_request)
    {
        auto applied = backend::mutation::apply_workspace_mutation(workspace, *settings.read(),
                                                                   std::move(workspace_request));
        ASSERT_TRUE(applied.ok()) << applied.error().message();
    }
    void edit(std::uint8_t n, pm::ProjectMutation mutation)
    {
        auto applied = backend::mutation::dispatch_mutation(
            {workspace, settings, recents, audio_engine},
            rq::mutation_scope::Project{project_id(n), std::move(mutation)});
        ASSERT_TRUE(applied.ok()) << applied.error();
    }

    // The listener on what the mutations since the last call changed; nothing changed is an absent list.
    void forward()
    {
        std::optional<WorkspaceChanges> changes;
        if (!notification.empty())
            changes = std::exchange(notification, {});
        bridge::windows::forward_document_update(windows, emitter, *workspace.read(), changes, computations);
    }
    // Operations and events in the order they were posted and emitted.
    std::vector<std::string> trace() const
    {
        const std::vector<bridge_test::EmittedEvent> events = emitter.events();
        std::vector<std::string> lines;
        std::size_t emitted = 0;
        for (const auto& [before, operation] : windows.posted())
        {
            for (; emitted < before; ++emitted)
                lines.push_back(event_line(events[emitted]));
            lines.push_back(operation_line(operation));
        }
        for (; emitted < events.size(); ++emitted)
            lines.push_back(event_line(events[emitted]));
        return lines;
    }

    // The back end's own lines, kept out of the test's output; a refusal on the way out is a debug line.
    backend_test::RecordingSink log{base::log::Level::debug};
    backend_test::ScopedSink quiet{log};

    // Where project 1 is saved.
    fs::path song() const { return folders.path() / "Song"; }

    backend_test::TempDir folders;
    backend::workspace::WorkspaceStore workspace = backend::workspace::make_workspace_store();
    backend::settings::SettingsStore settings =
        backend::settings::SettingsStore::create(backend::settings::settings_store_name, {});
    backend::recents::RecentsStore recents =
        backend::recents::RecentsStore::create(backend::recents::recents_store_name, {});
    backend::audio_engine::AudioEngineStore audio_engine =
        backend::audio_engine::make_audio_engine_store(backend::audio_engine::AudioEngine{});
    WorkspaceChanges notification;
    std::optional<brenloc::store::Subscription> subscription;

    bridge_test::RecordingEmitter emitter;
    RecordingWindows windows{emitter};
    // The back end's computations, counted.
    int validations = 0;
    int upmix_walks = 0;
    int context_walks = 0;
    bridge::windows::ProjectComputations computations{
        [this](const cd::Document& document, const cd::asset_scans::AssetScans& scans)
        {
            ++validations;
            return backend::mapping::diagnostics_of(document, scans);
        },
        [this](const cd::Document& document)
        {
            ++upmix_walks;
            return backend::query::collect_channel_upmixes(document);
        },
        [this](const cd::Document& document)
        {
            ++context_walks;
            return backend::query::collect_clip_contexts(document);
        }};
};

// The deferred events of a document edit; a clip edit also makes a new build, with new timings.
std::vector<std::string> deferred(std::uint8_t n, bool rebuilt)
{
    const std::string p = " " + std::to_string(n);
    std::vector<std::string> events = {"diagnostics_changed" + p, "failed_asset_scans_changed" + p,
                                       "channel_upmixes_changed" + p, "clip_contexts_changed" + p};
    if (rebuilt)
        events.push_back("clip_timings_changed" + p);
    return events;
}

std::vector<std::string> join(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(ForwardDocumentUpdate, OperationsAndEventsInOrder)
{
    struct Case
    {
        std::string name;
        // Run before the notification, unforwarded.
        std::function<void(Session&)> before;
        std::function<void(Session&)> mutations;
        std::vector<std::string> expected;
    };
    const auto rename_clip = [](std::uint8_t n, std::uint8_t k, std::string name) {
        return pm::ProjectMutation{pm::ClipRename{clip_id(n, k), std::move(name)}};
    };
    const auto save = [](Session& t) { t.edit(1, pm::SaveAs{t.song()}); };
    const std::string history1 = "history_changed 1";
    const Case cases[] = {
        {"nothing changed",
         [&](Session& t) { t.edit(1, rename_clip(1, 1, "Kick")); },
         [&](Session& t) { t.edit(1, rename_clip(1, 1, "Kick")); },
         {}},
        {"a rename of the document retitles first",
         {},
         [](Session& t) { t.edit(1, pm::DocumentSetName{"Night"}); },
         join({{"retitle 1 Night \u2014 Edited", "document_changed 1 clips=0", history1},
               deferred(1, false)})},
        {"an edit without a rename keeps the title",
         {},
         [&](Session& t) { t.edit(1, rename_clip(1, 2, "Bass")); },
         join({{"document_changed 1 clips=1", history1}, deferred(1, true)})},
        {"the first edit after a save marks the title", save,
         [&](Session& t) { t.edit(1, rename_clip(1, 2, "Bass")); },
         join({{"document_changed 1 clips=1", "retitle 1 Song \u2014 Edited", history1}, deferred(1, true)})},
        {"the save after it clears the mark",
         [&](Session& t)
         {
             save(t);
             t.edit(1, rename_clip(1, 2, "Bass"));
         },
         save,
         {"retitle 1 Song", "retitle 1 Song", "diagnostics_changed 1", "failed_asset_scans_changed 1"}},
        {"an edit of three clips is one update",
         {},
         [&](Session& t)
         {
             t.edit(1,
                    pm::Transaction{
                        "Rename", {rename_clip(1, 1, "A"), rename_clip(1, 2, "B"), rename_clip(1, 3, "C")}});
         },
         join({{"document_changed 1 clips=3", history1}, deferred(1, true)})},
        {"two projects send their deferred events in id order",
         {},
         [&](Session& t)
         {
             t.edit(2, rename_clip(2, 1, "A"));
             t.edit(1, rename_clip(1, 1, "A"));
         },
         {"document_changed 2 clips=1", "history_changed 2", "document_changed 1 clips=1", history1,
          "diagnostics_changed 1", "failed_asset_scans_changed 1", "diagnostics_changed 2",
          "failed_asset_scans_changed 2", "channel_upmixes_changed 1", "clip_contexts_changed 1",
          "channel_upmixes_changed 2", "clip_contexts_changed 2", "clip_timings_changed 1",
          "clip_timings_changed 2"}},
        {"a folder's expansion is a view change only",
         [](Session& t) {
             t.edit(1, pm::DocumentInsertFolder{folder, "Drums", std::nullopt, std::nullopt});
         },
         [](Session& t) {
             t.edit(1, pm::SetFolderExpansion{folder, true});
         },
         {"view_changed 1"}},
        {"a new project gets its window",
         {},
         [](Session& t) { t.request({WorkspaceRequest::NewProject{project_id(3)}}); },
         {"create 3 /project/3 Untitled"}},
        {"opening an open project raises its window",
         save,
         [](Session& t) {
             t.request({WorkspaceRequest::OpenProject{t.song(), project_id(4)}});
         },
         {"raise 1"}},
        {"a closed project's window goes after every event",
         {},
         [&](Session& t)
         {
             t.edit(2, rename_clip(2, 1, "A"));
             t.request({WorkspaceRequest::CloseProject{project_id(1)}});
         },
         join({{"document_changed 2 clips=1", "history_changed 2"}, deferred(2, true), {"destroy 1"}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session t;
        if (c.before)
        {
            c.before(t);
            t.forward();
        }
        const std::size_t events_before = t.emitter.events().size();
        const std::size_t posted_before = t.windows.posted().size();
        c.mutations(t);
        t.forward();
        std::vector<std::string> lines = t.trace();
        lines.erase(lines.begin(),
                    lines.begin() + static_cast<std::ptrdiff_t>(events_before + posted_before));
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(ForwardDocumentUpdate, CostlyComputationsRunOncePerProjectAndNotification)
{
    struct Case
    {
        std::string name;
        std::function<void(Session&)> mutations;
        // Validations, upmix walks and context walks, each.
        int runs = 0;
    };
    const auto rename_clip = [](std::uint8_t n, std::uint8_t k, std::string name) {
        return pm::ProjectMutation{pm::ClipRename{clip_id(n, k), std::move(name)}};
    };
    const Case cases[] = {
        {"many changes of two projects",
         [&](Session& t)
         {
             for (std::uint8_t k : {1, 2, 3})
                 t.edit(1, rename_clip(1, k, "A"));
             t.edit(1, pm::DocumentSetName{"Night"});
             t.edit(1, pm::SaveAs{t.song()});
             t.edit(2, rename_clip(2, 1, "A"));
             t.edit(2, pm::Undo{});
         },
         2},
        {"changes that call for none",
         [](Session& t)
         {
             t.edit(1, pm::DocumentInsertFolder{folder, "Drums", std::nullopt, std::nullopt});
             t.notification.clear();
             t.edit(1, pm::SetFolderExpansion{folder, true});
             t.request({WorkspaceRequest::FocusProject{project_id(2)}});
         },
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Session t;
        c.mutations(t);
        t.forward();
        EXPECT_EQ(t.validations, c.runs);
        EXPECT_EQ(t.upmix_walks, c.runs);
        EXPECT_EQ(t.context_walks, c.runs);
    }
}

TEST(ForwardDocumentUpdate, AnUpdateThatCannotBeMappedIsSentAsNull)
{
    Session t;
    // An audio clip reaching past the last frame a view can carry.
    const cd::ClipId long_take = clip_id(9, 1);
    Workspace workspace;
    backend::workspace::project::Project project;
    project.document = workspace_support::small_document("Song");
    ASSERT_TRUE(project.document
                    .insert_clip(long_take, {},
                                 cd::clip::Clip::create(
                                     "Take", cd::clip::core::AnyClipCore(cd::clip::core::audio::AudioCore{
                                                 cd::AssetId{},
                                                 {0, 0, 0, 4294967296},
                                                 {cd::clip::core::audio::LoadMode::InMemory{}}})))
                    .ok());
    workspace.insert_project(project_id(1), std::move(project));
    namespace docs = backend::workspace::project::document;
    const WorkspaceChanges changes = {{backend::workspace::WorkspaceChange::Project{
        project_id(1),
        {backend::workspace::project::ProjectChange::DocumentChanged{
            {{docs::DocumentChange::Clip{long_take, {docs::ClipChange::NameChanged{"Take"}}}}}, 7}}}}};

    bridge::windows::forward_document_update(t.windows, t.emitter, workspace, changes, t.computations);

    const std::vector<bridge_test::EmittedEvent> events = t.emitter.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].name, "document_changed");
    EXPECT_EQ(numbered(events[0].payload), R"({"project":"1","update":null,"revision":7})");
    std::vector<backend_test::LoggedRecord> errors;
    for (const backend_test::LoggedRecord& record : t.log.records())
        if (record.target == "bridge::windows")
            errors.push_back(record);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, base::log::Level::error);
    EXPECT_EQ(errors[0].message, "can't send the document's update to the window");
    ASSERT_EQ(errors[0].fields.size(), 2u);
    EXPECT_EQ(errors[0].fields[0],
              (std::pair<std::string, std::string>{"project", project_id(1).to_string()}));
    EXPECT_EQ(errors[0].fields[1].first, "error");
    EXPECT_FALSE(errors[0].fields[1].second.empty());
}

// The operation is lost and the events still go; the refusal is a warning, or a debug line when the loop has
// ended, as it has when projects close on the way out.
TEST(ForwardDocumentUpdate, AnUnreachableLoopLosesTheOperationAndTheEventsStillGo)
{
    const std::pair<std::string, base::log::Level> cases[] = {
        {"the application's event loop has ended", base::log::Level::debug},
        {"the queue is full", base::log::Level::warn},
    };
    for (const auto& [refusal, level] : cases)
    {
        SCOPED_TRACE(refusal);
        Session t;
        t.windows.refuse(refusal);
        t.request({WorkspaceRequest::NewProject{project_id(3)}});
        t.edit(1, pm::DocumentSetName{"Night"});
        t.forward();
        EXPECT_TRUE(t.windows.posted().empty());
        EXPECT_EQ(t.trace(), join({{"document_changed 1 clips=0", "history_changed 1"}, deferred(1, false)}));
        std::vector<std::pair<base::log::Level, std::string>> lines;
        for (const backend_test::LoggedRecord& record : t.log.records())
            if (record.target == "bridge::windows" &&
                (record.level == base::log::Level::warn || record.level == base::log::Level::debug))
                lines.emplace_back(record.level, record.message);
        const std::pair<base::log::Level, std::string> line{level,
                                                            "Could not reach the main thread: " + refusal};
        EXPECT_EQ(lines, (std::vector{line, line}));
    }
}

TEST(ProjectEventPayloads, ProjectFirstThenTheEventsMembers)
{
    namespace bw = bridge::windows;
    const ProjectId p = project_id(1);
    const std::string asset = "0a000000-0000-4000-8000-000000000001";
    const std::string folder_text = folder.to_string();
    const std::pair<std::string, std::string> cases[] = {
        {bw::document_changed_payload(p, nullptr, 3), R"({"project":"1","update":null,"revision":3})"},
        {bw::history_changed_payload(p, {"Rename clip", std::nullopt}),
         R"({"project":"1","labels":{"undo":"Rename clip","redo":null}})"},
        {bw::history_diverged_payload(p, "The history was cleared"),
         R"({"project":"1","message":"The history was cleared"})"},
        {bw::view_changed_payload(p, folder, true),
         R"({"project":"1","change":{"type":"folder_expansion_changed","folder":")" + folder_text +
             R"(","expanded":true}})"},
        {bw::failed_asset_scans_changed_payload(
             p,
             std::vector{cd::AssetId{base::Uuid({0x0a, 0, 0, 0, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0, 1})}}),
         R"({"project":"1","assets":[")" + asset + R"("]})"},
        {bw::diagnostics_changed_payload(p, {}), R"({"project":"1","diagnostics":[]})"},
        {bw::channel_upmixes_changed_payload(p, {}), R"({"project":"1","upmixes":[]})"},
        {bw::clip_contexts_changed_payload(p, {}), R"({"project":"1","contexts":[]})"},
        {bw::clip_timings_changed_payload(p, {}),
         R"({"project":"1","timings":{"clips":{},"timings":{},"tempi":{}}})"},
    };
    for (const auto& [written, expected] : cases)
        EXPECT_EQ(numbered(written), expected);
}

TEST(ForwardDocumentUpdateDeathTest, AnAddedProjectMissingFromTheWorkspaceStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    bridge_test::RecordingEmitter emitter;
    RecordingWindows windows{emitter};
    const WorkspaceChanges changes = {{backend::workspace::WorkspaceChange::ProjectInserted{project_id(9)}}};
    EXPECT_DEATH(bridge::windows::forward_document_update(windows, emitter, Workspace{}, changes),
                 "bridge::windows: an added project is not in the workspace: " + project_id(9).to_string());
}

} // namespace windows_forward_document_update_test
