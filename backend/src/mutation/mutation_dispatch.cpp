// Routing a mutation to its store and turning each refusal into its text.

#include "backend/src/mutation/mutation_dispatch.h"

#include "backend/src/mutation/messages.h"
#include "backend/src/mutation/transaction.h"
#include "backend/src/planner/asset_file_paths.h"
#include "backend/src/planner/plan_mutation.h"
#include "backend/src/workspace/project/messages.h"
#include "base/src/log.h"
#include "base/src/overloaded.h"
#include "base/src/uuid.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace backend::mutation
{

namespace
{

namespace fs = std::filesystem;
namespace pm = protocol::project_mutation;
namespace rq = protocol::request;
namespace wp = workspace::project;
using audio_engine::AudioEngineRequest;
using workspace::WorkspaceRequest;
using Answer = base::Result<MutationOutcome, std::string>;

std::string not_in_workspace()
{
    return workspace::WorkspaceError{workspace::WorkspaceError::ProjectNotInWorkspace{}}.message();
}

bool holds_change(const std::optional<workspace::WorkspaceChanges>& changes)
{
    return changes.has_value();
}

bool document_changed(const std::optional<workspace::WorkspaceChanges>& changes)
{
    if (!changes)
        return false;
    return std::ranges::any_of(
        *changes,
        [](const workspace::WorkspaceChange& change)
        {
            const auto* project = std::get_if<workspace::WorkspaceChange::Project>(&change.value);
            return project != nullptr &&
                   std::holds_alternative<wp::ProjectChange::DocumentChanged>(project->change.value);
        });
}

// An engine request under a read of the workspace, which the engine reads while it follows.
audio_engine::AudioEngineOutcome engine_request(const MutationStores& stores,
                                                const AudioEngineRequest& request)
{
    const brenloc::store::ReadGuard<workspace::Workspace> workspace =
        workspace::read_workspace_store(stores.workspace);
    return audio_engine::mutate_audio_engine_store(stores.audio_engine, request, workspace->projects());
}

void follow_up(const MutationStores& stores, const AudioEngineRequest& request, std::string_view failure)
{
    const audio_engine::AudioEngineOutcome outcome = engine_request(stores, request);
    if (!outcome.ok())
        base::log::warn(messages::log_target, failure, {{"error", outcome.error().message()}});
}

Answer settings_scope(const MutationStores& stores, const settings::SettingsMutation& mutation)
{
    const bool changed = !settings::mutate_settings_store(stores.settings, mutation);
    if (changed)
    {
        using M = settings::SettingsMutation;
        // A value the playing project could not start on is not kept by the engine: the settings go back to
        // the one it plays on, so that both name the same.
        if (const auto* device = std::get_if<M::SetOutputDevice>(&mutation.value))
        {
            follow_up(stores, {AudioEngineRequest::SetOutputDevice{device->device}},
                      messages::output_device_failed);
            std::optional<settings::OutputDevice> kept = stores.audio_engine.read()->output_device;
            if (kept != device->device)
                (void)settings::mutate_settings_store(stores.settings, {M::SetOutputDevice{std::move(kept)}});
        }
        else if (const auto* size = std::get_if<M::SetBufferSize>(&mutation.value))
        {
            // The settings hold 0 for an absent size; the engine takes none.
            const std::optional<std::uint32_t> asked = size->size == 0u ? std::nullopt : size->size;
            follow_up(stores, {AudioEngineRequest::SetBufferSize{asked}}, messages::buffer_size_failed);
            const std::optional<std::uint32_t> kept = stores.audio_engine.read()->buffer_size;
            if (kept != asked)
                (void)settings::mutate_settings_store(stores.settings, {M::SetBufferSize{kept}});
        }
    }
    return MutationOutcome{changed, std::nullopt};
}

Answer recents_scope(const MutationStores& stores, const rq::RecentsMutation& mutation)
{
    const recents::RecentsUpdate update =
        std::holds_alternative<rq::recents_mutation::Clear>(mutation)
            ? recents::RecentsUpdate{recents::RecentsUpdate::Clear{}}
            : recents::RecentsUpdate{recents::RecentsUpdate::RemoveUnavailable{}};
    // The store tells nobody of a failed update.
    base::Result<bool, corvane::document::storage::IoFailure> unchanged =
        stores.recents.mutate([&](recents::Recents& recents) { return recents.apply(update); });
    if (!unchanged.ok())
        return base::fail(corvane::document::storage::io_failure_text(unchanged.error()));
    return MutationOutcome{!*unchanged, std::nullopt};
}

Answer audio_engine_scope(const MutationStores& stores, const rq::AudioEngineMutation& mutation)
{
    const AudioEngineRequest request = std::visit(
        base::Overloaded{
            [](const rq::audio_engine_mutation::ActivateProject& activate)
            { return AudioEngineRequest{AudioEngineRequest::ActivateProject{activate.project}}; },
            [](const rq::audio_engine_mutation::SetDeviceSampleRate& rate)
            { return AudioEngineRequest{AudioEngineRequest::SetDeviceSampleRate{rate.sample_rate}}; }},
        static_cast<const rq::AudioEngineMutation::variant&>(mutation));
    const audio_engine::AudioEngineOutcome outcome = engine_request(stores, request);
    if (!outcome.ok())
        return base::fail(outcome.error().message());
    return MutationOutcome{outcome->has_value(), std::nullopt};
}

Answer workspace_scope(const MutationStores& stores, const rq::WorkspaceMutation& mutation)
{
    const brenloc::store::ReadGuard<settings::Settings> settings = stores.settings.read();
    const protocol::ProjectId id{base::Uuid::new_v4()};
    WorkspaceRequest request =
        std::visit(base::Overloaded{[&](const rq::workspace_mutation::NewProject&)
                                    { return WorkspaceRequest{WorkspaceRequest::NewProject{id}}; },
                                    [&](const rq::workspace_mutation::OpenProject& open) {
                                        return WorkspaceRequest{WorkspaceRequest::OpenProject{open.path, id}};
                                    },
                                    [&](const rq::workspace_mutation::OpenCopy& open) {
                                        return WorkspaceRequest{WorkspaceRequest::OpenCopy{open.path, id}};
                                    }},
                   static_cast<const rq::WorkspaceMutation::variant&>(mutation));
    const bool is_new = std::holds_alternative<WorkspaceRequest::NewProject>(request.value);
    base::Result<bool, workspace::WorkspaceError> applied =
        apply_workspace_mutation(stores.workspace, *settings, std::move(request));
    // The workspace never refuses a new project today; were it to, the refusal is only logged.
    if (!applied.ok() && !is_new)
        return base::fail(applied.error().message());
    return MutationOutcome{true, std::nullopt};
}

// What reading the reloaded asset's file found, kept for the project's record of examined files.
struct ReloadedFile
{
    fs::path folder;
    std::uint64_t size = 0;
    fs::file_time_type modified;
};

std::optional<ReloadedFile> reloaded_file(const wp::Project& project, corvane::document::AssetId asset)
{
    const auto* saved = std::get_if<wp::ProjectLocation::Saved>(&project.location.value);
    if (saved == nullptr)
        return std::nullopt;
    const std::optional<fs::path> file =
        project.document.assets.file_path_of(asset, saved->folder / "assets");
    if (!file)
        return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(*file, error);
    if (error)
        return std::nullopt;
    const fs::file_time_type modified = fs::last_write_time(*file, error);
    if (error)
        return std::nullopt;
    return ReloadedFile{saved->folder, size, modified};
}

bool project_level(const pm::ProjectMutation& mutation)
{
    return std::holds_alternative<pm::Undo>(mutation) || std::holds_alternative<pm::Redo>(mutation) ||
           std::holds_alternative<pm::SaveAs>(mutation) ||
           std::holds_alternative<pm::SetFolderExpansion>(mutation);
}

wp::ProjectRequest project_level_request(pm::ProjectMutation mutation)
{
    using R = wp::ProjectRequest;
    if (std::holds_alternative<pm::Undo>(mutation))
        return R{R::Undo{}};
    if (std::holds_alternative<pm::Redo>(mutation))
        return R{R::Redo{}};
    if (auto* save = std::get_if<pm::SaveAs>(&mutation))
        return R{R::SaveAs{std::move(save->path)}};
    const auto& expansion = std::get<pm::SetFolderExpansion>(mutation);
    return R{R::SetFolderExpansion{expansion.folder, expansion.expanded}};
}

// What the project scope applies, made under a read of the workspace.
struct Prepared
{
    wp::ProjectRequest request;
    bool reload_with_file = false;
};

// Prepares imports, flattens a transaction and plans a single mutation against the project as it stands.
base::Result<Prepared, std::string> prepare(const wp::Project& project, const settings::Settings& settings,
                                            pm::ProjectMutation mutation, wp::assets::CreatedFiles& created)
{
    using R = wp::ProjectRequest;
    std::optional<ReloadedFile> reloaded;
    if (const auto* reload = std::get_if<pm::ReloadAsset>(&mutation))
        reloaded = reloaded_file(project, reload->id);
    // A copy's folder is where it was read from, not where its imports may go.
    const auto* saved = std::get_if<wp::ProjectLocation::Saved>(&project.location.value);
    const std::optional<fs::path> folder = saved != nullptr ? std::optional(saved->folder) : std::nullopt;
    workspace::project::assets::PendingImports pending;

    if (auto* transaction = std::get_if<pm::Transaction>(&mutation))
    {
        base::Result<std::vector<pm::ProjectMutation>, MutationError> flat =
            flatten_mutation_batch(std::move(transaction->mutations));
        if (!flat.ok())
            return base::fail(flat.error().user_message());
        if (flat->size() > max_transaction_changes)
            return base::fail("a transaction may hold at most " + std::to_string(max_transaction_changes) +
                              " changes, this one holds " + std::to_string(flat->size()));
        for (const pm::ProjectMutation& step : *flat)
            if (auto imported = wp::Project::import_audio(step, folder, created, pending); !imported.ok())
                return base::fail(imported.error().user_message());
        return Prepared{
            R{R::ApplyTransaction{std::move(transaction->description),
                                  apply_transaction(std::move(*flat), folder, std::move(pending))}}};
    }

    if (auto imported = wp::Project::import_audio(mutation, folder, created, pending); !imported.ok())
        return base::fail(imported.error().user_message());
    base::Result<workspace::project::PlannedEdit, MutationError> planned =
        planner::plan_mutation(project.document, settings, folder, pending, std::move(mutation));
    if (!planned.ok())
        return base::fail(planned.error().user_message());
    base::log::debug(messages::log_target, "mutation planned");
    if (reloaded)
        if (auto* one = std::get_if<workspace::project::PlannedEdit::One>(&planned->value))
            if (const auto* replace = std::get_if<wp::document::DocumentEdit::ReplaceAsset>(&one->edit.value))
            {
                wp::assets::ExaminedFiles examined{
                    reloaded->folder,
                    {{replace->id, wp::assets::ExaminedAssetFile::Read{reloaded->size, reloaded->modified,
                                                                       replace->asset.content_hash}}}};
                return Prepared{R{R::ReloadAsset{std::move(one->edit), std::move(examined)}}, true};
            }
    return Prepared{R{R::ApplyEdit{std::move(*planned)}}};
}

Answer project_mutation(const MutationStores& stores, const settings::Settings& settings,
                        protocol::ProjectId id, pm::ProjectMutation mutation)
{
    if (project_level(mutation))
    {
        workspace::WorkspaceOutcome outcome = workspace::mutate_workspace_store(
            stores.workspace,
            WorkspaceRequest{WorkspaceRequest::Project{id, project_level_request(std::move(mutation))}},
            settings);
        if (!outcome.ok())
            return base::fail(outcome.error().message());
        return MutationOutcome{holds_change(*outcome), std::nullopt};
    }

    const bool is_transaction = std::holds_alternative<pm::Transaction>(mutation);
    wp::assets::CreatedFiles created;
    base::Result<Prepared, std::string> prepared = base::fail(not_in_workspace());
    {
        const brenloc::store::ReadGuard<workspace::Workspace> workspace =
            workspace::read_workspace_store(stores.workspace);
        if (const wp::Project* project = workspace->find(id))
            prepared = prepare(*project, settings, std::move(mutation), created);
    }
    if (!prepared.ok())
    {
        remove_created_files(created);
        return base::fail(std::move(prepared.error()));
    }

    const bool reload_with_file = prepared->reload_with_file;
    workspace::WorkspaceOutcome outcome = workspace::mutate_workspace_store(
        stores.workspace, WorkspaceRequest{WorkspaceRequest::Project{id, std::move(prepared->request)}},
        settings);
    if (!outcome.ok())
    {
        remove_created_files(created);
        return base::fail(outcome.error().message());
    }
    if (is_transaction && !created.empty())
    {
        const brenloc::store::ReadGuard<workspace::Workspace> workspace =
            workspace::read_workspace_store(stores.workspace);
        const wp::Project* project = workspace->find(id);
        const fs::path* folder = project != nullptr ? project->location.folder() : nullptr;
        remove_unreferenced_files(
            created, project == nullptr
                         ? std::vector<fs::path>{}
                         : planner::project_asset_file_paths(
                               folder != nullptr ? std::optional(*folder / "assets") : std::nullopt,
                               project->document.assets));
    }
    return MutationOutcome{reload_with_file ? document_changed(*outcome) : holds_change(*outcome),
                           std::nullopt};
}

Answer project_scope(const MutationStores& stores, rq::mutation_scope::Project scope)
{
    const brenloc::store::ReadGuard<settings::Settings> settings = stores.settings.read();
    const std::optional<corvane::document::AssetId> reloaded =
        std::holds_alternative<pm::ReloadAsset>(scope.mutation)
            ? std::optional(std::get<pm::ReloadAsset>(scope.mutation).id)
            : std::nullopt;
    Answer answer = project_mutation(stores, *settings, scope.id, std::move(scope.mutation));
    if (answer.ok())
    {
        const brenloc::store::ReadGuard<workspace::Workspace> workspace =
            workspace::read_workspace_store(stores.workspace);
        if (const wp::Project* project = workspace->find(scope.id))
            answer->revision = project->revision;
        else
            answer = base::fail(not_in_workspace());
    }
    if (!answer.ok())
    {
        base::log::error(messages::log_target, messages::project_failed, {{"error", answer.error()}});
        return answer;
    }
    if (reloaded && !answer->changed)
        follow_up(stores, {AudioEngineRequest::RetryAssetLoad{scope.id, *reloaded}}, messages::retry_failed);
    return answer;
}

} // namespace

base::Result<bool, workspace::WorkspaceError> apply_workspace_mutation(workspace::WorkspaceStore& store,
                                                                       const settings::Settings& settings,
                                                                       WorkspaceRequest request)
{
    workspace::WorkspaceOutcome outcome =
        workspace::mutate_workspace_store(store, std::move(request), settings);
    if (!outcome.ok())
    {
        base::log::error(messages::workspace_target,
                         wp::messages::fill(messages::workspace_failed, outcome.error().message()));
        return base::fail(std::move(outcome.error()));
    }
    return !outcome->has_value();
}

Answer dispatch_mutation(MutationStores stores, rq::Mutation mutation)
{
    return std::visit(
        base::Overloaded{
            [&](rq::mutation_scope::Project& scope) { return project_scope(stores, std::move(scope)); },
            [&](rq::mutation_scope::Workspace& scope) { return workspace_scope(stores, scope.mutation); },
            [&](rq::mutation_scope::Settings& scope) { return settings_scope(stores, scope.mutation); },
            [&](rq::mutation_scope::Recents& scope) { return recents_scope(stores, scope.mutation); },
            [&](rq::mutation_scope::AudioEngine& scope)
            { return audio_engine_scope(stores, scope.mutation); }},
        static_cast<rq::Mutation::variant&>(mutation));
}

} // namespace backend::mutation
