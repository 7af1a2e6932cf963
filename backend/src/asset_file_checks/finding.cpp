// Deciding a finding from the remembered facts, the metadata and the hash.

#include "backend/src/asset_file_checks/finding.h"

namespace backend::asset_file_checks
{

namespace
{

using workspace::project::assets::ExaminedAssetFile;
using workspace::project::assets::ExaminedFacts;
using workspace::project::assets::FileStamp;

template <class Facts> bool same_stamp(const Facts& facts, const FileStamp& stamp)
{
    return facts.size == stamp.size && facts.modified == stamp.modified;
}

} // namespace

bool is_unchanged(const std::optional<ExaminedFacts>& facts, const std::optional<FileStamp>& stamp)
{
    if (!facts || !stamp)
        return false;
    const auto* read = std::get_if<ExaminedFacts::Read>(&facts->value);
    return read != nullptr && same_stamp(*read, *stamp);
}

std::optional<Outcome> finding_for(const std::optional<ExaminedFacts>& facts,
                                   const std::optional<FileStamp>& stamp,
                                   const std::optional<corvane::document::asset::ContentHash>& hash)
{
    if (stamp && hash)
        return Outcome{ExaminedAssetFile::Read{stamp->size, stamp->modified, *hash}};
    const bool was_missing = facts && std::holds_alternative<ExaminedFacts::Missing>(facts->value);
    if (!stamp)
    {
        if (was_missing)
            return std::nullopt;
        return Outcome{ExaminedAssetFile::Missing{}};
    }
    if (facts)
        if (const auto* unreadable = std::get_if<ExaminedFacts::Unreadable>(&facts->value);
            unreadable != nullptr && same_stamp(*unreadable, *stamp))
            return std::nullopt;
    return Outcome{ExaminedAssetFile::Unreadable{stamp->size, stamp->modified}};
}

} // namespace backend::asset_file_checks
