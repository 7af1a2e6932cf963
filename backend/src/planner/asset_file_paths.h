#pragma once
// The files of a project's assets, taken after every project mutation. Reads the registry only; state thread.

#include "corvane/src/document/asset/asset_registry.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace backend::planner
{

// One path per registered asset below `assets_folder`, in ascending asset id; none while the project has
// never been saved.
std::vector<std::filesystem::path>
project_asset_file_paths(const std::optional<std::filesystem::path>& assets_folder,
                         const corvane::document::asset::AssetRegistry& registry);

} // namespace backend::planner
