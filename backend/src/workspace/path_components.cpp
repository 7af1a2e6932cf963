// Path comparison by components, and the resolved form in which folders are compared.

#include "backend/src/workspace/path_components.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <vector>

namespace backend::workspace
{

namespace
{

// Empty components stand for repeated or trailing separators.
bool is_redundant_component(const std::filesystem::path& component)
{
    return component.empty() || component == ".";
}

// A root spelled with several separators ("//") is still the root.
std::string_view component_text(const std::filesystem::path& component)
{
    const std::string_view text = component.native();
    if (!text.empty() && text.find_first_not_of('/') == std::string_view::npos)
        return "/";
    return text;
}

// The path's components that name something: "." parts and the empty part a trailing separator leaves are
// skipped.
std::vector<std::filesystem::path> path_parts(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> parts;
    for (const std::filesystem::path& part : path)
        if (!part.empty() && part != ".")
            parts.push_back(part);
    return parts;
}

} // namespace

bool same_path_components(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.native() == b.native())
        return true;
    auto a_at = a.begin();
    auto b_at = b.begin();
    for (;;)
    {
        while (a_at != a.end() && is_redundant_component(*a_at))
            ++a_at;
        while (b_at != b.end() && is_redundant_component(*b_at))
            ++b_at;
        if (a_at == a.end() || b_at == b.end())
            return a_at == a.end() && b_at == b.end();
        if (component_text(*a_at) != component_text(*b_at))
            return false;
        ++a_at;
        ++b_at;
    }
}

std::optional<std::filesystem::path> last_named_component(const std::filesystem::path& path)
{
    std::optional<std::filesystem::path> last;
    for (const std::filesystem::path& component : path)
        if (!component.empty() && component != ".")
            last = component;
    if (!last || *last == ".." || *last == path.root_name() || *last == path.root_directory())
        return std::nullopt;
    return last;
}

bool path_holds(const std::filesystem::path& outer, const std::filesystem::path& inner)
{
    const std::vector<std::filesystem::path> outer_parts = path_parts(outer);
    const std::vector<std::filesystem::path> inner_parts = path_parts(inner);
    return inner_parts.size() >= outer_parts.size() &&
           std::equal(outer_parts.begin(), outer_parts.end(), inner_parts.begin());
}

std::optional<std::filesystem::path> resolve_project_path(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path, error);
    if (!error)
        return canonical;
    // A folder not made yet: its parent must exist. "./Song" has "." as its parent, "Song" none.
    const std::vector<std::filesystem::path> parts = path_parts(path);
    if (parts.empty() || parts.back() == ".." || parts.back() == path.root_directory())
        return std::nullopt;
    std::filesystem::path parent;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent /= parts[i];
    if (parent.empty() && path.begin() != path.end() && *path.begin() == ".")
        parent = ".";
    if (parent.empty())
        return std::nullopt;
    // A parent not made yet either resolves the same way, so that a new folder several levels below an
    // existing one still compares with the folders above it.
    const std::optional<std::filesystem::path> resolved_parent = resolve_project_path(parent);
    if (!resolved_parent)
        return std::nullopt;
    return *resolved_parent / parts.back();
}

} // namespace backend::workspace
