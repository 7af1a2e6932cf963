#pragma once
// The example projects the application ships: the project folders in its "example-projects" resource folder,
// named by their stems. Reads the folder each time; state thread.

#include "backend/src/protocol/answer/query_answer.h"
#include "backend/src/protocol/answer/query_error.h"
#include "base/src/result.h"

#include <filesystem>
#include <vector>

namespace backend::query
{

// Every entry named "<stem>.corvane" (the extension as written, the stem not empty), sorted by the stem's
// bytes, entries of equal stems in listing order. A folder that cannot be listed, or an entry that cannot be
// read, drops the whole list: the failure is logged with the folder and refused with the system's text.
base::Result<std::vector<protocol::answer::ExampleProjectView>, protocol::answer::QueryError>
list_example_projects(const std::filesystem::path& folder);

} // namespace backend::query
