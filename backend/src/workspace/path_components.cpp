// Path comparison by components.

#include "backend/src/workspace/path_components.h"

#include <string_view>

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

} // namespace backend::workspace
