#pragma once
// Whether two spellings name one folder as far as their text tells, without asking the disk: the test the
// workspace uses to match a project's folder against a folder it is given; and the resolved form, from the
// disk, in which a save's target is compared with the folders it must not swallow. Any thread.

#include <filesystem>
#include <optional>

namespace backend::workspace
{

// Equal component by component: repeated and trailing separators and "." components do not count, letter
// case does, and nothing is resolved (".." and links stay as written).
bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b);

// The last component that names something ("." parts and trailing separators skipped); none for a root, an
// empty path or one ending in "..".
std::optional<std::filesystem::path> last_named_component(const std::filesystem::path& path);

// Whether `inner` is `outer` or lies under it, compared by named components as the text stands.
bool path_holds(const std::filesystem::path& outer, const std::filesystem::path& inner);

// The form in which two folder paths are compared: the operating system's canonical path, or for a path that
// does not exist yet its parent's resolved form joined with its last component; none when no existing folder
// anchors it (a bare relative name, a component ".." below a missing folder).
std::optional<std::filesystem::path> resolve_project_path(const std::filesystem::path& path);

} // namespace backend::workspace
