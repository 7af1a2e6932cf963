// The file paths of a project's assets, for the queries that read them.

#include "backend/src/workspace/workspace.h"

#include "backend/src/workspace/messages.h"
#include "base/src/stop.h"

#include <optional>
#include <utility>

namespace backend::workspace
{

base::Result<std::filesystem::path, protocol::answer::QueryError>
Workspace::asset_file_path(protocol::ProjectId id, corvane::document::AssetId asset) const
{
    using protocol::answer::QueryError;
    const project::Project* project = find(id);
    if (project == nullptr)
        return base::fail(QueryError{QueryError::UnknownProject{}});
    const std::filesystem::path* folder = project->location.folder();
    if (folder == nullptr)
        return base::fail(QueryError{QueryError::ProjectNotSaved{}});
    // The scans open the same file: "assets/" and the bundle path, relative to the project folder.
    std::optional<std::filesystem::path> path =
        project->document.assets.file_path_of(asset, *folder / "assets");
    if (!path)
        return base::fail(QueryError{QueryError::UnknownAsset{asset}});
    return std::move(*path);
}

base::Result<std::filesystem::path, protocol::answer::QueryError>
Workspace::readable_asset_file_path(protocol::ProjectId id, corvane::document::AssetId asset) const
{
    using protocol::answer::QueryError;
    auto path = asset_file_path(id, asset);
    if (!path.ok())
        return path;
    // Every rebuild of a project with a folder scans the assets its registry gained.
    const corvane::document::asset_scans::AssetScan* scan = find(id)->asset_scans.scan(asset);
    base::check(scan != nullptr, messages::asset_not_scanned);
    if (scan->failure)
        return base::fail(
            QueryError{QueryError::UnreadableAsset{std::move(*path), scan->failure->message()}});
    return path;
}

} // namespace backend::workspace
