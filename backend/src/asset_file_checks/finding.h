#pragma once
// What one look at an asset's file amounts to, given what the project remembers of the last look: a finding
// to record, or nothing to send. Plain values; the check thread.

#include "backend/src/workspace/project/assets/examined_facts.h"
#include "backend/src/workspace/project/assets/examined_files.h"
#include "backend/src/workspace/project/assets/file_stamp.h"
#include "corvane/src/document/asset/content_hash.h"

#include <optional>

namespace backend::asset_file_checks
{

using Outcome = decltype(workspace::project::assets::ExaminedAssetFile::outcome);

// The file was read before and still has that size and time: it is not hashed again.
bool is_unchanged(const std::optional<workspace::project::assets::ExaminedFacts>& facts,
                  const std::optional<workspace::project::assets::FileStamp>& stamp);

// The finding for a file that is not unchanged. `stamp` is none when its metadata could not be read; `hash`
// none when hashing failed or was not tried. None: nothing new to tell (still missing, or unreadable as
// before).
std::optional<Outcome> finding_for(const std::optional<workspace::project::assets::ExaminedFacts>& facts,
                                   const std::optional<workspace::project::assets::FileStamp>& stamp,
                                   const std::optional<corvane::document::asset::ContentHash>& hash);

} // namespace backend::asset_file_checks
