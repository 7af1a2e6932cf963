#pragma once
// The back end as the state thread sees it: the registry it hands the spawner once built, and what the query
// path's jobs ask of it. The back end's assembly fills it; the jobs of the layers above take the whole back
// end.

#include "backend/src/peaks/peak_cache_registry.h"
#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/project_id.h"
#include "backend/src/protocol/request/query.h"
#include "base/src/result.h"
#include "corvane/src/document/uuid_id.h"

#include <filesystem>
#include <memory>

namespace backend::state_thread
{

using AssetPath = base::Result<std::filesystem::path, protocol::answer::QueryError>;

class BackEnd
{
public:
    virtual ~BackEnd() = default;

    // State thread. The registry the shell's query workers read audio peaks through.
    virtual std::shared_ptr<peaks::PeakCacheRegistry> peak_cache_registry() const = 0;

    // State thread. Answers or refuses one query; a refusal is logged.
    virtual protocol::answer::QueryResult query(protocol::request::Query query) = 0;

    // State thread. The asset's readable file path, or the refusal, read under a read of the Workspace store.
    virtual AssetPath readable_asset_file_path(protocol::ProjectId project,
                                               corvane::document::AssetId asset) = 0;
};

} // namespace backend::state_thread
