#pragma once
// The answers of the actions on one open project, read while the caller holds the Workspace store. Each
// answer is an owned copy, so nothing of the store is held once it returns. State thread.

#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/request/project_query.h"
#include "backend/src/workspace/project/project.h"

#include <vector>

namespace backend::query
{

// Answers or refuses `query` on the project. The audio peaks action reads a file, which must never happen
// under the store's read: its caller resolves the path and reads the peaks after the read has ended, so
// handing it here is a broken invariant and stops the program.
// The assets whose last file scan failed, ascending; the failed-asset-scans query and the window's event.
std::vector<corvane::document::AssetId> failed_asset_scans(const workspace::project::Project& project);

protocol::answer::QueryResult answer_project_query(const workspace::project::Project& project,
                                                   protocol::request::ProjectQuery query);

} // namespace backend::query
