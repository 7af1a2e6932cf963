#pragma once
// One open project: its document with the undo history, its build, the scans of its asset files, its view
// state and where its folder is. Changes to the document go through the history, and each is followed by a
// rebuild. State thread, inside the workspace's mutation.

#include "backend/src/workspace/project/assets/asset_probe.h"
#include "backend/src/workspace/project/assets/examined_facts.h"
#include "backend/src/workspace/project/assets/examined_files.h"
#include "backend/src/workspace/project/assets/import_audio.h"
#include "backend/src/workspace/project/build/build_system.h"
#include "backend/src/workspace/project/history.h"
#include "backend/src/workspace/project/mutation_error.h"
#include "backend/src/workspace/project/planned_edit.h"
#include "backend/src/workspace/project/project_change.h"
#include "backend/src/workspace/project/project_error.h"
#include "backend/src/workspace/project/project_request.h"
#include "backend/src/workspace/project/view_state/view_state.h"
#include "backend/src/workspace/recycle_bin/recycle_bin.h"
#include "base/src/result.h"
#include "corvane/src/document/asset_scans/asset_scans.h"
#include "corvane/src/document/document.h"
#include "corvane/src/document/storage/save_files.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace backend::protocol::project_mutation
{
struct ProjectMutation;
}

namespace backend::workspace::project
{

// What preparing a mutation's audio import did.
enum class ImportStep
{
    nothing_to_do,
    prepared,
};

struct ProjectLocation
{
    // A new project, never saved.
    struct Unsaved
    {
        friend bool operator==(const Unsaved&, const Unsaved&) = default;
    };
    // The project's home folder.
    struct Saved
    {
        std::filesystem::path folder;
        friend bool operator==(const Saved&, const Saved&) = default;
    };
    // A folder opened as a copy: it names the project and holds its assets, but is not its home.
    struct CopyOf
    {
        std::filesystem::path folder;
        friend bool operator==(const CopyOf&, const CopyOf&) = default;
    };

    std::variant<Unsaved, Saved, CopyOf> value;

    // The folder of a saved project or a copy; none for an unsaved one.
    const std::filesystem::path* folder() const noexcept;

    friend bool operator==(const ProjectLocation&, const ProjectLocation&) = default;
};

// The labels of the newest undo and redo entries, copied.
struct HistoryView
{
    std::optional<std::string> undo;
    std::optional<std::string> redo;

    friend bool operator==(const HistoryView&, const HistoryView&) = default;
};

// What a save does to the disk besides reading: the system's by default.
struct SaveDisk
{
    recycle_bin::RecycleBin* bin = &recycle_bin::system_recycle_bin();
    corvane::document::storage::SaveFiles* files = &corvane::document::storage::system_save_files();
};

// The name a folder gives its project: its last named component as text, without a "corvane" extension (the
// part after the last dot, unless that dot leads the name). None when the path names no component.
std::optional<std::string> folder_project_name(const std::filesystem::path& folder);

// No change list (nothing changed), the changes in the order they happened, or the error.
using ProjectOutcome = base::Result<std::optional<std::vector<ProjectChange>>, ProjectError>;

struct Project
{
    ProjectLocation location;
    corvane::document::Document document;
    // Newest last, both.
    std::vector<HistoryEntry> undo;
    std::vector<HistoryEntry> redo;
    // The history id of the document while the undo list is empty.
    std::uint64_t base_id = 0;
    // Only grows, so no two states of one project share an id.
    std::uint64_t next_id = 1;
    build::BuildSystem build;
    corvane::document::asset_scans::AssetScans asset_scans;
    std::unordered_map<corvane::document::AssetId, assets::ExaminedFacts> examined_asset_files;
    // The history id at which the document was last read from or written to the folder.
    std::uint64_t saved_id = 0;
    // The clip-tree folders shown expanded.
    view_state::ExpandedFolders view_state;
    // Counts the rebuilds that changed the document.
    std::uint32_t revision = 0;
    // Where a save sends what stood at its target and the files it writes through; tests put fakes here.
    SaveDisk save_disk;

    // The id of the newest undo entry, or the base id.
    std::uint64_t current_id() const noexcept;
    bool is_dirty() const noexcept { return current_id() != saved_id; }
    // Never saved and not dirty: a project that may be replaced.
    bool is_untouched() const noexcept;
    // The document's trimmed name; else the folder's last component without a "corvane" extension; else
    // "Untitled".
    std::string display_name() const;
    HistoryView undo_history_view() const;

    // After every change to the document: builds it, brings the asset scans of a project with a folder in
    // line with the registry, and counts the revision. Answers `DocumentChanged` when there were changes and
    // `BuildChanged` when a new build was made; possibly neither.
    std::vector<ProjectChange> rebuild(std::vector<document::DocumentChange> changes);

    // Handles one request and reports what it changed, followed by `DirtyChanged` and `HistoryChanged` when
    // those changed. An error leaves the document and the history as they were; a history that diverged is
    // no error but a change list holding `HistoryDiverged`. The settings only reach a transaction's body.
    ProjectOutcome apply(ProjectRequest request, const settings::Settings& settings);

    // Applies one planned edit or a labelled group as one undo entry and rebuilds. An edit that changes
    // nothing answers no change list; a refused edit puts the group's earlier edits back and fails, unless
    // putting back fails too, which clears the history and reports the divergence.
    ProjectOutcome apply_with_undo(workspace::project::PlannedEdit planned);

    // Runs a transaction's body once over a recorder, then keeps what it changed as one entry under `label`,
    // as a group of planned edits is kept.
    ProjectOutcome run_transaction(std::string label, TransactionBody body,
                                   const settings::Settings& settings);

    // For an `import_asset` mutation: copies its file into the assets folder of `project_folder` and puts the
    // registry entry for it into `pending` under the mutation's id. Every other mutation has nothing to do. A
    // refusal after the copy leaves the copied file in `created`, for the caller to remove.
    static base::Result<ImportStep, workspace::project::MutationError>
    import_audio(const protocol::project_mutation::ProjectMutation& mutation,
                 const std::optional<std::filesystem::path>& project_folder, assets::CreatedFiles& created,
                 assets::PendingImports& pending,
                 const assets::AudioProbe& probe = assets::probe_with_platform_decoder);

    // Keeps what the asset-file check found about files in this project's assets folder, where the file has
    // not changed since, and scans each examined asset again. Answers the assets whose scan changed, in the
    // examination's order; findings about another folder, about assets no longer registered or from a
    // project without a folder are dropped.
    std::vector<corvane::document::AssetId> record_examined_assets(const assets::ExaminedFiles& examined);

    // Writes the project to `target`, which becomes its folder: what stood at a new target goes to the
    // recycle bin first, and a project moved to a new folder gets a new document id and takes its assets
    // folder along. An unnamed document is named after the target, the name becoming an undo entry. Answers
    // the rename's changes, then `Saved`. A target inside the project's assets folder or holding its folder
    // is refused before anything is moved or written, and every failure before the location changes leaves
    // the project as it was (a failed copy leaves the new bundle at the target).
    ProjectOutcome save_as(std::filesystem::path target);
};

} // namespace backend::workspace::project
