// The Workspace listener of the project windows.

#include "bridge/src/windows/forward_document_update.h"

#include "backend/src/mapping/diagnostics.h"
#include "backend/src/mapping/document_views.h"
#include "backend/src/query/channel_upmixes.h"
#include "backend/src/query/clip_contexts.h"
#include "backend/src/query/project_queries.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "base/src/stop.h"
#include "bridge/src/platform/main_queue.h"
#include "bridge/src/store_events/emit_event.h"
#include "bridge/src/windows/project_event_payloads.h"
#include "bridge/src/windows/project_window_messages.h"
#include "bridge/src/windows/window_title.h"

#include <algorithm>
#include <set>
#include <string>

namespace bridge::windows
{

namespace forward_document_update_steps
{

namespace messages = project_window_messages;
using backend::workspace::WorkspaceChange;
using backend::workspace::project::Project;
using backend::workspace::project::ProjectChange;
namespace docs = backend::workspace::project::document;

// The projects whose deferred events one notification owes, each ordered by id and without repeats.
struct DeferredSets
{
    // Diagnostics and failed asset scans.
    std::set<ProjectId> analysis;
    // Channel upmixes and clip contexts.
    std::set<ProjectId> channels;
    // Clip timings, marked by a build change rather than by an edit.
    std::set<ProjectId> timings;
};

// One rename anywhere in the list is enough, whatever other changes came with it.
bool renames_document(const ProjectChange::DocumentChanged& edited)
{
    return std::any_of(edited.changes.begin(), edited.changes.end(),
                       [](const docs::DocumentChange& change)
                       { return std::holds_alternative<docs::DocumentChange::NameChanged>(change.value); });
}

// True for a rename, a save or a change of the dirty state. An edit without a rename returns false
// at the first test, so ordinary editing posts no retitle.
bool calls_for_retitle(const ProjectChange& change)
{
    if (const auto* edited = std::get_if<ProjectChange::DocumentChanged>(&change.value))
        return renames_document(*edited);
    return std::holds_alternative<ProjectChange::Saved>(change.value) ||
           std::holds_alternative<ProjectChange::DirtyChanged>(change.value);
}

// Turns one notification's changes into window operations and events. follow() sends the direct
// updates at once and only marks projects in sets_ for the views that must be computed;
// send_deferred(), called once after the last change, computes and sends those. Five edits of one
// project in a notification thus give five document_changed events but a single
// diagnostics_changed.
class Forwarder
{
public:
    Forwarder(const WindowOperations& windows, const platform::Emitter& emitter,
              const backend::workspace::Workspace& workspace, const ProjectComputations& computations)
        : windows_(windows), emitter_(emitter), workspace_(workspace), computations_(computations)
    {
    }

    void follow(const WorkspaceChange& change)
    {
        // A removal falls to the empty catch-all, because its window is destroyed in a later pass
        // of forward_document_update.
        std::visit(base::Overloaded{[&](const WorkspaceChange::ProjectInserted& inserted)
                                    { insert(inserted.id); },
                                    [&](const WorkspaceChange::ProjectReopened& reopened)
                                    { post({RaiseProjectWindow{reopened.id.to_string()}}); },
                                    [&](const WorkspaceChange::Project& project) { follow_project(project); },
                                    [](const auto&) {}},
                   change.value);
    }

    // Per set, in id order, only the projects the workspace still holds.
    void send_deferred()
    {
        // A project edited and then removed within one notification is still marked here, but find
        // returns null and it is skipped.
        for (const ProjectId& id : sets_.analysis)
            if (const Project* project = workspace_.find(id))
            {
                // Uses the asset scans as well as the document, which is why a scan change marks
                // this set without an edit.
                const std::vector<corvane::document::Diagnostic> diagnostics =
                    computations_.diagnostics(project->document, project->asset_scans);
                emit(event_names::diagnostics_changed, diagnostics_changed_payload(id, diagnostics));
                emit(event_names::failed_asset_scans_changed,
                     failed_asset_scans_changed_payload(id, backend::query::failed_asset_scans(*project)));
            }
        // Both views are computed from the document alone, so only a document change marks this
        // set.
        for (const ProjectId& id : sets_.channels)
            if (const Project* project = workspace_.find(id))
            {
                emit(event_names::channel_upmixes_changed,
                     channel_upmixes_changed_payload(id, computations_.upmixes(project->document)));
                emit(event_names::clip_contexts_changed,
                     clip_contexts_changed_payload(id, computations_.contexts(project->document)));
            }
        // The mapping is read here and not when the build change arrives, so several build changes
        // in one notification send it once.
        for (const ProjectId& id : sets_.timings)
            if (const Project* project = workspace_.find(id))
            {
                // A project whose document never compiled has no timings yet: three empty maps.
                const backend::protocol::answer::ClipTimingsView none;
                emit(event_names::clip_timings_changed,
                     clip_timings_changed_payload(id, project->build.build ? project->build.mapping : none));
            }
    }

    // A refused operation is logged and dropped, and the caller goes on with the next change. The
    // log level depends on the reason: debug when the event loop has ended, a warning otherwise.
    void post(WindowOperation operation) const
    {
        const base::Result<void> posted = windows_.post(std::move(operation));
        if (!posted.ok())
        {
            const std::string line = std::string(messages::main_thread_unreachable) + posted.error().message;
            // Projects closed on the way out have no window left to close.
            if (platform::refused_at_loop_end(posted.error()))
                base::log::debug(messages::log_target, line);
            else
                base::log::warn(messages::log_target, line);
        }
    }

private:
    void insert(const ProjectId& id)
    {
        const Project* project = workspace_.find(id);
        // The workspace must hold a project it reports as inserted. Without it there is no title
        // to give the window, so the program stops.
        if (project == nullptr)
            base::fatal_stop(std::string(messages::added_project_missing) + id.to_string());
        std::string label = id.to_string();
        // The address is built from the label before the label is moved into the operation. The
        // label is the project id, the same text by which the raise, retitle and destroy
        // operations name the window.
        std::string address = std::string(messages::project_path) + label;
        post({CreateProjectWindow{std::move(label), std::move(address), window_title(*project)}});
    }

    void follow_project(const WorkspaceChange::Project& changed)
    {
        const ProjectId& id = changed.id;
        // Null when the project is no longer held: the list tells the steps, while the workspace
        // is the same for all of them.
        const Project* project = workspace_.find(id);
        // This is all that a change of the dirty state leads to; its branch below is empty.
        if (project != nullptr && calls_for_retitle(changed.change))
            post({RetitleProjectWindow{id.to_string(), window_title(*project)}});
        // There is no catch-all here, so a new kind of project change does not compile until it
        // gets a branch.
        std::visit(
            base::Overloaded{[&](const ProjectChange::DocumentChanged& edited)
                             {
                                 // The views go out now, with this change's own revision, while
                                 // the two marks wait for send_deferred().
                                 document_changed(id, project, edited);
                                 sets_.analysis.insert(id);
                                 sets_.channels.insert(id);
                             },
                             [&](const ProjectChange::Saved&) { sets_.analysis.insert(id); },
                             [&](const ProjectChange::AssetScanChanged&) { sets_.analysis.insert(id); },
                             [](const ProjectChange::DirtyChanged&) {},
                             [&](const ProjectChange::HistoryChanged& history)
                             { emit(event_names::history_changed, history_changed_payload(id, history)); },
                             [&](const ProjectChange::FolderExpansionChanged& expansion) {
                                 emit(event_names::view_changed,
                                      view_changed_payload(id, expansion.folder, expansion.expanded));
                             },
                             [&](const ProjectChange::BuildChanged&) { sets_.timings.insert(id); },
                             [&](const ProjectChange::HistoryDiverged& diverged) {
                                 emit(event_names::history_diverged,
                                      history_diverged_payload(id, diverged.message));
                             }},
            changed.change.value);
    }

    // A project the workspace no longer holds has no views to send: its update is null.
    void document_changed(const ProjectId& id, const Project* project,
                          const ProjectChange::DocumentChanged& edited)
    {
        // Stays empty when the project is gone or the mapping fails. Either way the event is still
        // sent, with a null update and the revision, so each document change yields one event.
        std::optional<backend::mapping::DocumentUpdate> update;
        if (project != nullptr)
        {
            // Every document change in the list is mapped against this same document, together
            // with its own changes only.
            auto mapped = backend::mapping::map_document_views(project->document, edited.changes);
            if (mapped.ok())
                update = std::move(*mapped);
            else
                base::log::error(messages::log_target, messages::update_not_mapped,
                                 {{"project", id.to_string()}, {"error", mapped.error().message()}});
        }
        // The pointer refers into the local optional and is needed only while the payload is
        // built.
        emit(event_names::document_changed,
             document_changed_payload(id, update ? &*update : nullptr, edited.revision));
    }

    void emit(std::string_view name, std::string payload) const
    {
        store_events::emit_to_all_windows(emitter_, name, std::move(payload));
    }

    // Plain references to the caller's objects: a Forwarder must not outlive the notification it
    // was made for.
    const WindowOperations& windows_;
    const platform::Emitter& emitter_;
    const backend::workspace::Workspace& workspace_;
    const ProjectComputations& computations_;
    DeferredSets sets_;
};

} // namespace forward_document_update_steps

ProjectComputations ProjectComputations::standard()
{
    // The order is that of the fields Forwarder calls: diagnostics, upmixes, contexts.
    return {&backend::mapping::diagnostics_of, &backend::query::collect_channel_upmixes,
            &backend::query::collect_clip_contexts};
}

// Works in three passes: each change in order, the deferred events, then the windows of removed
// projects. For two edits of a project followed by its removal, with the workspace no longer
// holding it, two document_changed events with null updates go out, the deferred pass skips it,
// and its window is destroyed last.
void forward_document_update(const WindowOperations& windows, const platform::Emitter& emitter,
                             const backend::workspace::Workspace& workspace,
                             const std::optional<backend::workspace::WorkspaceChanges>& changes,
                             const ProjectComputations& computations)
{
    // Without a change list nothing is sent, not even deferred events.
    if (!changes)
        return;
    // Made anew for each notification, so the deferred sets start empty.
    forward_document_update_steps::Forwarder forwarder(windows, emitter, workspace, computations);
    for (const backend::workspace::WorkspaceChange& change : *changes)
        forwarder.follow(change);
    // Must follow the whole loop, since any change may still mark a project.
    forwarder.send_deferred();
    // Kept for last so that this notification's events are emitted before a window's destruction
    // is posted.
    for (const backend::workspace::WorkspaceChange& change : *changes)
        if (const auto* removed =
                std::get_if<backend::workspace::WorkspaceChange::ProjectRemoved>(&change.value))
            forwarder.post({DestroyRemovedProjectWindow{removed->id.to_string()}});
}

} // namespace bridge::windows
