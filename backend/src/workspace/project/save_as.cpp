// Saving a project to a folder. Not built yet: no request reaches a project's save before requests are
// dispatched.

#include "backend/src/workspace/project/messages.h"
#include "backend/src/workspace/project/project.h"
#include "base/src/stop.h"

namespace backend::workspace::project
{

ProjectOutcome Project::save_as(std::filesystem::path)
{
    base::fatal_stop(messages::save_not_built);
}

} // namespace backend::workspace::project
