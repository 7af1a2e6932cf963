// The cost of one project notification: a device-value edit in a 500-clip project, each notes clip playing
// through a synthesizer and a gain, run through the Workspace listener (views mapped, diagnostics validated,
// upmixes and contexts walked, every payload written) against writing the same event texts from records
// mapped beforehand. Windows and events are discarded, so only the listener's own work is timed.

#include "backend/src/mapping/diagnostics.h"
#include "backend/src/mapping/document_views.h"
#include "backend/src/mutation/mutation_dispatch.h"
#include "backend/src/query/channel_upmixes.h"
#include "backend/src/query/clip_contexts.h"
#include "backend/src/query/project_queries.h"
#include "bridge/src/windows/forward_document_update.h"
#include "bridge/src/windows/project_event_payloads.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace windows_bench
{

namespace cd = corvane::document;
namespace pm = backend::protocol::project_mutation;
namespace rq = backend::protocol::request;
using backend::protocol::ProjectId;
using backend::workspace::WorkspaceChanges;

// Gives 500 clip inserts in the first transaction and 1,000 device inserts, two for each clip, in
// the second.
constexpr int clip_count = 500;

// Takes every event and reports success. The sizes go through DoNotOptimize so that building the
// name and payload can't be optimised away as unused; emit_to drops the window label and shares
// that path.
class DiscardingEmitter final : public bridge::platform::Emitter
{
public:
    base::Result<void> emit_all(std::string name, std::string payload) const override
    {
        benchmark::DoNotOptimize(name.size() + payload.size());
        return {};
    }
    base::Result<void> emit_to(std::string, std::string name, std::string payload) const override
    {
        return emit_all(std::move(name), std::move(payload));
    }
};

class DiscardingWindows final : public bridge::windows::WindowOperations
{
public:
    base::Result<void> post(bridge::windows::WindowOperation) const override { return {}; }
};

// Unlike assert, this also stops a build with NDEBUG, so a failed set-up never leads to timings of
// a half-built project.
void require(bool ok)
{
    if (!ok)
        std::abort();
}

// The project and the change list of one edit of the gain of its first clip's device.
struct EditedProject
{
    // The order matters: the project must exist before its clips, the clips before their devices,
    // and the subscription starts only before the last edit. What is left in `changes` is then the
    // notification of that one gain edit, which both benchmarks replay.
    EditedProject()
    {
        require(backend::mutation::apply_workspace_mutation(
                    workspace, *settings.read(), {backend::workspace::WorkspaceRequest::NewProject{project}})
                    .ok());
        // The ids are chosen here rather than read back, so the device loop can look up each clip
        // it has just inserted.
        std::vector<cd::ClipId> clips;
        std::vector<pm::ProjectMutation> inserts;
        for (int n = 0; n < clip_count; ++n)
        {
            clips.push_back(cd::ClipId::new_v4());
            inserts.push_back(pm::DocumentInsertNewClip{
                clips.back(), {cd::clip::NewClipArgs::Notes{}}, std::nullopt, std::nullopt});
        }
        edit(pm::Transaction{"Clips", std::move(inserts)});
        std::vector<pm::ProjectMutation> devices;
        for (const cd::ClipId& clip : clips)
        {
            // Channels come into being with their clips, so they can be read only once the first
            // transaction is applied; this is why the devices need a second one. The id is copied
            // because the workspace view from read() ends with this statement. at(0) throws if a
            // clip has no channel.
            const cd::ChannelId channel =
                workspace.read()->find(project)->document.clip(clip)->mixer.channels.at(0);
            // A synthesizer turns the clip's notes into the audio the gain takes.
            devices.push_back(pm::MixerInsertDevice{
                clip, channel, cd::clip::mixer::device::DeviceKind::subtractive, 0, cd::StepId::new_v4()});
            // Only the gain's step is kept, the synthesizer's id is not needed again. The loop
            // follows `clips`, so steps[n] belongs to clips[n] and the two front() calls below
            // name the same clip.
            steps.emplace_back(channel, cd::StepId::new_v4());
            devices.push_back(pm::MixerInsertDevice{clip, channel, cd::clip::mixer::device::DeviceKind::gain,
                                                    1, steps.back().second});
        }
        edit(pm::Transaction{"Devices", std::move(devices)});
        // The callback captures `this`, so the fixture must stay at one address; edited() keeps it
        // in a static. Each notification overwrites the one before.
        subscription.emplace(workspace.subscribe(
            [this](const backend::workspace::Workspace&, const std::optional<WorkspaceChanges>& got)
            { changes = got; }));
        edit(pm::SetInputValue{clips.front(),
                               rq::input_path::DeviceParam{steps.front().first, steps.front().second, "gain"},
                               cd::ScalarValue::decimal(0.5f)});
        // The change list must have arrived by the time edit() returns, since both benchmarks
        // dereference it without asking.
        require(changes.has_value());
    }

    // Sends a mutation through the same dispatch for set-up and for the measured edit, and aborts
    // if it is refused.
    void edit(pm::ProjectMutation mutation)
    {
        require(
            backend::mutation::dispatch_mutation({workspace, settings, recents, audio_engine},
                                                 rq::mutation_scope::Project{project, std::move(mutation)})
                .ok());
    }

    // The members are initialised in this order before the constructor's body runs, so the body
    // can use the stores at once. The subscription stands after the workspace store and is
    // therefore destroyed before it.
    const ProjectId project = ProjectId::new_v4();
    backend::workspace::WorkspaceStore workspace = backend::workspace::make_workspace_store();
    backend::settings::SettingsStore settings =
        backend::settings::SettingsStore::create(backend::settings::settings_store_name, {});
    backend::recents::RecentsStore recents =
        backend::recents::RecentsStore::create(backend::recents::recents_store_name, {});
    backend::audio_engine::AudioEngineStore audio_engine =
        backend::audio_engine::make_audio_engine_store(backend::audio_engine::AudioEngine{});
    std::vector<std::pair<cd::ChannelId, cd::StepId>> steps;
    std::optional<brenloc::store::Subscription> subscription;
    std::optional<WorkspaceChanges> changes;
};

// Built at the first call, before that benchmark's timed loop, and shared by both, so they work on
// the same project and change list.
EditedProject& edited()
{
    static EditedProject project;
    return project;
}

void BM_document_changed_baseline(benchmark::State& state)
{
    EditedProject& fixture = edited();
    // Held for the whole function, because `project` and the views mapped from it refer into this
    // workspace.
    const auto workspace = fixture.workspace.read();
    const backend::workspace::project::Project& project = *workspace->find(fixture.project);
    // Everything the listener computes, computed once.
    const auto& change =
        std::get<backend::workspace::WorkspaceChange::Project>(fixture.changes->front().value);
    // Relies on the document change being first in the list: std::get throws if the first change
    // is of another kind.
    const auto& edit =
        std::get<backend::workspace::project::ProjectChange::DocumentChanged>(change.change.value);
    const auto update = backend::mapping::map_document_views(project.document, edit.changes);
    require(update.ok());
    const backend::workspace::project::HistoryView history = project.undo_history_view();
    const auto diagnostics = backend::mapping::diagnostics_of(project.document, project.asset_scans);
    const auto failed = backend::query::failed_asset_scans(project);
    const auto upmixes = backend::query::collect_channel_upmixes(project.document);
    const auto contexts = backend::query::collect_clip_contexts(project.document);
    // The clip timings belong to the event set only if the edit also changed the build. The whole
    // list is searched, so the place of that change does not matter, and the loop below writes six
    // payloads without it or seven with it.
    bool rebuilt = false;
    for (const backend::workspace::WorkspaceChange& each : *fixture.changes)
        if (const auto* of_project = std::get_if<backend::workspace::WorkspaceChange::Project>(&each.value))
            rebuilt |= std::holds_alternative<backend::workspace::project::ProjectChange::BuildChanged>(
                of_project->change.value);
    const ProjectId& id = fixture.project;
    for (auto _ : state)
    {
        namespace bw = bridge::windows;
        benchmark::DoNotOptimize(bw::document_changed_payload(id, &*update, edit.revision));
        benchmark::DoNotOptimize(bw::history_changed_payload(id, {history.undo, history.redo}));
        benchmark::DoNotOptimize(bw::diagnostics_changed_payload(id, diagnostics));
        benchmark::DoNotOptimize(bw::failed_asset_scans_changed_payload(id, failed));
        benchmark::DoNotOptimize(bw::channel_upmixes_changed_payload(id, upmixes));
        benchmark::DoNotOptimize(bw::clip_contexts_changed_payload(id, contexts));
        if (rebuilt)
            benchmark::DoNotOptimize(bw::clip_timings_changed_payload(id, project.build.mapping));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_document_changed_baseline)->Unit(benchmark::kMicrosecond);

void BM_document_changed(benchmark::State& state)
{
    EditedProject& fixture = edited();
    const auto workspace = fixture.workspace.read();
    const DiscardingEmitter emitter;
    const DiscardingWindows windows;
    // Made before the loop, so that only running the computations is timed and not putting them
    // together.
    const bridge::windows::ProjectComputations computations =
        bridge::windows::ProjectComputations::standard();
    for (auto _ : state)
        bridge::windows::forward_document_update(windows, emitter, *workspace, fixture.changes, computations);
    // One item is one whole notification, not one event, in both benchmarks.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_document_changed)->Unit(benchmark::kMicrosecond);

} // namespace windows_bench
