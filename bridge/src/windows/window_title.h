#pragma once
// The title of a project's window. State thread, reading the workspace.

#include "backend/src/workspace/project/project.h"

#include <string>

namespace bridge::windows
{

// The project's display name, with " — Edited" after it while the project has unsaved changes.
std::string window_title(const backend::workspace::project::Project& project);

} // namespace bridge::windows
