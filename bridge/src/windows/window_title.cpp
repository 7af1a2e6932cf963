// Project window titles.

#include "bridge/src/windows/window_title.h"

#include "bridge/src/windows/project_window_messages.h"

namespace bridge::windows
{

std::string window_title(const backend::workspace::project::Project& project)
{
    std::string title = project.display_name();
    // The suffix reflects the project at this call only, so a title must be made again after an
    // edit or save.
    if (project.is_dirty())
        title += project_window_messages::edited_suffix;
    return title;
}

} // namespace bridge::windows
