// The project query's reader: its union's codec over buffered content.

#include "backend/src/protocol/request/project_query.h"

#include "backend/src/protocol/request/buffered.h"

namespace backend::protocol::request
{

base::Result<ProjectQuery> deserialize_project_query(const base::json::Value& content)
{
    return read_buffered<ProjectQuery>(content);
}

} // namespace backend::protocol::request
