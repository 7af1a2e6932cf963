// The registry is a hash map: the paths are sorted by asset id so that the list does not change from run to
// run.

#include "backend/src/planner/asset_file_paths.h"

#include "corvane/src/document/asset/bundle_path.h"

#include <algorithm>
#include <utility>

namespace backend::planner
{

std::vector<std::filesystem::path>
project_asset_file_paths(const std::optional<std::filesystem::path>& assets_folder,
                         const corvane::document::asset::AssetRegistry& registry)
{
    if (!assets_folder)
        return {};
    std::vector<std::pair<corvane::document::AssetId, std::filesystem::path>> by_id;
    by_id.reserve(registry.size());
    for (const auto& [id, entry] : registry.entries())
        by_id.emplace_back(id,
                           corvane::document::asset::bundle_path_to_file_path(entry.path, *assets_folder));
    std::ranges::sort(by_id, {}, &decltype(by_id)::value_type::first);
    std::vector<std::filesystem::path> paths;
    paths.reserve(by_id.size());
    for (auto& [id, path] : by_id)
        paths.push_back(std::move(path));
    return paths;
}

} // namespace backend::planner
