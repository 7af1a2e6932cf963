// Saving a project to a folder: what stood at a new target to the recycle bin, the bundle and the view-state
// sidecar written, the assets folder copied when the project moves, an unnamed document named after the
// folder. Nothing that fails before the project takes its new location changes the project.

#include "backend/src/app_data/app_data.h"
#include "backend/src/app_data/build_info.h"
#include "backend/src/protocol/path_text.h"
#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/assets/copy_folder.h"
#include "backend/src/workspace/project/messages.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/log.h"
#include "corvane/src/document/storage/bundle_files.h"
#include "corvane/src/document/storage/records/document_v14.h"
#include "corvane/src/document/storage/save.h"
#include "corvane/src/document/text_case.h"
#include "corvane/src/document/whitespace.h"

#include <cstdlib>
#include <iterator>
#include <system_error>
#include <utility>

namespace backend::workspace::project
{

namespace
{

namespace fs = std::filesystem;
namespace storage = corvane::document::storage;
using storage::DocumentSaveError;

base::Unexpected<ProjectError> save_failure(DocumentSaveError error)
{
    return base::fail(ProjectError{ProjectError::Save{std::move(error)}});
}

DocumentSaveError assets_copy_failure(storage::IoFailure error)
{
    return DocumentSaveError{DocumentSaveError::CopyAssets{std::move(error)}};
}

storage::IoFailure inside_assets_failure()
{
    return storage::IoFailure::io(wobrix::io::format::IoErrorKind::invalid_input,
                                  std::string(messages::destination_inside_source));
}

std::optional<fs::path> canonical_or_none(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::canonical(path, error);
    if (error)
        return std::nullopt;
    return canonical;
}

// A project moving to `target` must not send its own files to the recycle bin: a target inside its assets
// folder would bin the assets it is about to copy, and a target holding its folder would bin the project
// itself. Both are refused before anything is moved or written.
std::optional<DocumentSaveError> moved_target_refusal(const fs::path& current_folder, const fs::path& target)
{
    // Copying through a linked assets folder would take whatever it points at into the new project.
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(current_folder / "assets", error)))
        return assets_copy_failure(
            storage::IoFailure::io(wobrix::io::format::IoErrorKind::invalid_input,
                                   std::string(storage::linked_folder_prefix) + "assets"));
    const std::optional<fs::path> resolved_target = resolve_project_path(target);
    if (!resolved_target)
        return std::nullopt;
    if (const std::optional<fs::path> assets = canonical_or_none(current_folder / "assets"))
        if (path_holds(*assets, *resolved_target))
            return assets_copy_failure(inside_assets_failure());
    if (const std::optional<fs::path> own = resolve_project_path(current_folder))
        if (path_holds(*resolved_target, *own))
            return DocumentSaveError{
                DocumentSaveError::TrashExisting{std::string(messages::target_holds_project)}};
    return std::nullopt;
}

// What stands at a new target goes to the recycle bin only when it is a project folder: a real folder
// holding "document.json", never the home folder or one above it. Anything else, a file, a link or a folder
// of other things, stays, and the save is refused before anything moves.
std::optional<DocumentSaveError> existing_target_refusal(const fs::path& target)
{
    auto refused = [](std::string_view reason)
    { return DocumentSaveError{DocumentSaveError::TrashExisting{std::string(reason)}}; };
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(target, error)) ||
        !fs::is_regular_file(fs::symlink_status(target / "document.json", error)))
        return refused(messages::target_not_a_project);
    const char* home = std::getenv("HOME");
    const std::optional<fs::path> resolved_target = resolve_project_path(target);
    if (home != nullptr && *home != '\0' && resolved_target)
        if (const std::optional<fs::path> resolved_home = resolve_project_path(home))
            if (path_holds(*resolved_target, *resolved_home))
                return refused(messages::target_holds_home);
    return std::nullopt;
}

// The name an unnamed document takes from the folder it is saved to; none when the folder's name has no
// letter or digit to make one of.
std::optional<std::string> name_from_target(const fs::path& target)
{
    const std::optional<std::string> folder_name = folder_project_name(target);
    if (!folder_name)
        return std::nullopt;
    std::string name = corvane::document::title_case(*folder_name);
    if (name.empty())
        return std::nullopt;
    return name;
}

// The assets folder of the old folder copied into the target's, which the bundle's writing has made; an old
// folder without one has nothing to copy.
base::Result<void, storage::IoFailure> copy_assets_folder(const fs::path& current_folder,
                                                          const fs::path& target)
{
    const fs::path source = current_folder / "assets";
    std::error_code error;
    if (!fs::exists(source, error))
    {
        if (error)
            return base::fail(app_data::io_failure_of(error.value()));
        return {};
    }
    const fs::path canonical_source = fs::canonical(source, error);
    if (error)
        return base::fail(app_data::io_failure_of(error.value()));

    // The bundle was written first, so the target is there to resolve.
    const fs::path destination = fs::canonical(target, error) / "assets";
    if (error)
        return base::fail(app_data::io_failure_of(error.value()));
    if (path_holds(canonical_source, destination))
        return base::fail(inside_assets_failure());
    return assets::copy_folder_recursively(canonical_source, destination);
}

} // namespace

ProjectOutcome Project::save_as(fs::path target)
{
    const fs::path* current_folder = location.folder();
    // Resolved rather than canonical on both sides: a project whose folder has gone, saved to that folder,
    // is saved in place.
    const std::optional<fs::path> current_resolved =
        current_folder != nullptr ? resolve_project_path(*current_folder) : std::nullopt;
    const std::optional<fs::path> target_resolved = resolve_project_path(target);
    const bool same =
        current_resolved && target_resolved && same_path_components(*current_resolved, *target_resolved);
    const bool moved = !same && current_folder != nullptr;

    if (moved)
        if (std::optional<DocumentSaveError> refusal = moved_target_refusal(*current_folder, target))
            return save_failure(std::move(*refusal));

    if (!same)
    {
        std::error_code error;
        if (fs::exists(fs::symlink_status(target, error)))
        {
            if (std::optional<DocumentSaveError> refusal = existing_target_refusal(target))
                return save_failure(std::move(*refusal));
            if (auto binned = save_disk.bin->move_to_bin(target); !binned.ok())
                return save_failure(DocumentSaveError{DocumentSaveError::TrashExisting{
                    messages::fill(messages::trash_failed, binned.error())}});
        }
    }

    // A copy saved elsewhere becomes a document of its own.
    const base::Uuid kept_id = document.id;
    if (moved)
        document.id = base::Uuid::new_v4();

    std::optional<std::string> derived_name;
    if (corvane::document::trimmed_whitespace(document.name).empty())
        derived_name = name_from_target(target);

    // The stored form carries the derived name; the document takes it only through the rename entry below,
    // so that the rename can be undone.
    std::string kept_name;
    if (derived_name)
        kept_name = std::exchange(document.name, *derived_name);
    const storage::records::StoredDocumentV14 stored = document.collect_for_save();
    if (derived_name)
        document.name = std::move(kept_name);

    const storage::Generator generator{std::string(app_data::build_info::generator_name),
                                       std::string(app_data::build_info::version)};
    if (auto written = storage::write_bundle(target, stored, generator, *save_disk.files); !written.ok())
    {
        document.id = kept_id;
        return save_failure(std::move(written).error());
    }

    if (auto sidecar = view_state::write_view_state(view_state, target, *save_disk.files); !sidecar.ok())
        base::log::warn(messages::log_target, messages::fill(messages::sidecar_write_failed,
                                                             storage::io_failure_text(sidecar.error())));

    if (moved)
        if (auto copied = copy_assets_folder(*current_folder, target); !copied.ok())
        {
            document.id = kept_id;
            return save_failure(assets_copy_failure(std::move(copied).error()));
        }

    base::log::info(messages::log_target, messages::fill(messages::saved_to, protocol::path_text(target)));
    location = ProjectLocation{ProjectLocation::Saved{target}};

    // The scans follow the files to their new folder; what was examined in the old one no longer says
    // anything about them.
    std::vector<ProjectChange> scan_changes;
    if (moved)
    {
        const storage::FolderReader files(target);
        for (const auto& [asset, entry] : document.assets.entries())
            if (asset_scans.rescan_one(document.assets, asset, files))
                scan_changes.push_back(ProjectChange{ProjectChange::AssetScanChanged{asset}});
        examined_asset_files.clear();
    }

    std::vector<ProjectChange> changes;
    if (derived_name)
    {
        ProjectOutcome renamed =
            apply_with_undo(workspace::project::PlannedEdit{workspace::project::PlannedEdit::One{
                document::DocumentEdit{document::DocumentEdit::SetName{*derived_name}}}});
        if (!renamed.ok())
            return renamed;
        if (*renamed)
            changes = std::move(**renamed);
    }
    changes.insert(changes.end(), std::make_move_iterator(scan_changes.begin()),
                   std::make_move_iterator(scan_changes.end()));
    saved_id = current_id();
    changes.push_back(ProjectChange{ProjectChange::Saved{std::move(target)}});
    return changes;
}

} // namespace backend::workspace::project
