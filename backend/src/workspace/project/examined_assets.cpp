// Recording the asset-file check's findings against the project: only a finding about the file as it is now
// is kept, and every examined asset is scanned again.

#include "backend/src/workspace/path_components.h"
#include "backend/src/workspace/project/assets/file_stamp.h"
#include "backend/src/workspace/project/project.h"
#include "corvane/src/document/storage/bundle_files.h"

namespace backend::workspace::project
{

namespace
{

namespace cd = corvane::document;
using assets::ExaminedAssetFile;
using assets::ExaminedFacts;
using assets::FileStamp;

bool stamp_matches(const std::optional<FileStamp>& now, std::uint64_t size,
                   std::filesystem::file_time_type modified)
{
    return now && now->size == size && now->modified == modified;
}

// The facts to keep when the finding still describes the file as it is now; none when the file changed since
// (another size or time, or it appeared or went).
std::optional<ExaminedFacts> facts_still_holding(const ExaminedAssetFile& file,
                                                 const std::optional<FileStamp>& now)
{
    if (const auto* read = std::get_if<ExaminedAssetFile::Read>(&file.outcome))
    {
        if (stamp_matches(now, read->size, read->modified))
            return ExaminedFacts{ExaminedFacts::Read{read->size, read->modified}};
        return std::nullopt;
    }
    if (const auto* unreadable = std::get_if<ExaminedAssetFile::Unreadable>(&file.outcome))
    {
        if (stamp_matches(now, unreadable->size, unreadable->modified))
            return ExaminedFacts{ExaminedFacts::Unreadable{unreadable->size, unreadable->modified}};
        return std::nullopt;
    }
    if (!now)
        return ExaminedFacts{ExaminedFacts::Missing{}};
    return std::nullopt;
}

} // namespace

std::vector<cd::AssetId> Project::record_examined_assets(const assets::ExaminedFiles& examined)
{
    std::vector<cd::AssetId> changed_scans;
    const std::filesystem::path* folder = location.folder();
    if (folder == nullptr || !same_path_components(*folder, examined.folder))
        return changed_scans;
    // Bundle paths are relative to the assets folder, as the scans read them.
    const std::filesystem::path assets_folder = *folder / "assets";
    const cd::storage::FolderReader files(*folder);
    for (const ExaminedAssetFile& file : examined.files)
    {
        const std::optional<std::filesystem::path> path =
            document.assets.file_path_of(file.asset, assets_folder);
        if (!path)
            continue;
        bool changed = false;
        if (std::optional<ExaminedFacts> facts = facts_still_holding(file, assets::file_stamp_now(*path)))
        {
            examined_asset_files.insert_or_assign(file.asset, std::move(*facts));
            if (const auto* read = std::get_if<ExaminedAssetFile::Read>(&file.outcome))
                changed = asset_scans.record(document.assets, file.asset, read->hash);
        }
        // Also a finding that no longer holds: the file is scanned as it is now.
        changed = asset_scans.rescan_one(document.assets, file.asset, files) || changed;
        if (changed)
            changed_scans.push_back(file.asset);
    }
    return changed_scans;
}

} // namespace backend::workspace::project
