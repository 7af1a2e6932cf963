#pragma once
// Which projects have an asset-file check thread alive, each with its again flag: set when another check was
// asked for while one ran. Shared by the state thread (starting checks) and every check thread (ending a
// pass); the lock is held only for one look-up or update.

#include "backend/src/protocol/project_id.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace backend::asset_file_checks
{

struct RunningChecks
{
    std::mutex mutex;
    // A project is a key exactly while its check thread is alive. Guarded by `mutex`.
    std::unordered_map<protocol::ProjectId, bool> again;
};

using SharedRunningChecks = std::shared_ptr<RunningChecks>;

} // namespace backend::asset_file_checks
