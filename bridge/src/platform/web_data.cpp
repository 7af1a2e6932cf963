/*
 * Derives a data and a cache folder from the XDG variables, each falling back separately to a
 * folder under HOME.
 */
#include "bridge/src/platform/web_data.h"

#include <cstdlib>

namespace bridge::platform
{
namespace
{

constexpr std::string_view web_data_name = "webview";

std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::filesystem::path> absolute_folder(const std::optional<std::string>& value)
{
    // Unset, empty and relative values all count as absent, so the result never depends on the
    // working directory.
    if (!value || value->empty() || !std::filesystem::path(*value).is_absolute())
        return std::nullopt;
    return std::filesystem::path(*value);
}

} // namespace

WebDataEnvironment WebDataEnvironment::from_process()
{
    return {variable("XDG_DATA_HOME"), variable("XDG_CACHE_HOME"), variable("HOME")};
}

base::Result<WebDataFolders> web_data_folders(std::string_view identifier,
                                              const WebDataEnvironment& environment)
{
    const auto home = absolute_folder(environment.home);
    auto data = absolute_folder(environment.data_home);
    auto cache = absolute_folder(environment.cache_home);
    // HOME matters only when a fallback is needed; past this check, `*home` below is present
    // wherever it is read.
    if ((!data || !cache) && !home)
        return base::fail_message(std::string(text::no_web_data_folder));
    if (!data)
        data = *home / ".local" / "share";
    if (!cache)
        cache = *home / ".cache";
    // With only HOME=/home/me and the identifier "app": /home/me/.local/share/app/webview and
    // /home/me/.cache/app/webview.
    return WebDataFolders{*data / identifier / web_data_name, *cache / identifier / web_data_name};
}

} // namespace bridge::platform
