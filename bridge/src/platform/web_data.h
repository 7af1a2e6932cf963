#pragma once
// Where the web views keep what pages store (local storage, caches): folders of the application's own, named
// after its identifier, rather than the folders every WebKit program shares by default. GTK-free; any thread.

#include "base/src/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace bridge::platform
{

namespace text
{
inline constexpr std::string_view no_web_data_folder =
    "neither XDG_DATA_HOME nor HOME names an absolute folder for the pages' data";
} // namespace text

// The environment variables the folders come from; tests build their own.
struct WebDataEnvironment
{
    std::optional<std::string> data_home;  // XDG_DATA_HOME
    std::optional<std::string> cache_home; // XDG_CACHE_HOME
    std::optional<std::string> home;       // HOME

    static WebDataEnvironment from_process();
};

struct WebDataFolders
{
    std::filesystem::path data;
    std::filesystem::path cache;
};

// The data folder: $XDG_DATA_HOME (else $HOME/.local/share), then the identifier, then "webview"; the cache
// folder likewise under $XDG_CACHE_HOME (else $HOME/.cache). A variable that is unset, empty or relative
// counts as unset, as the base directory rules say. An error when the home folder is needed and not absolute.
base::Result<WebDataFolders> web_data_folders(std::string_view identifier,
                                              const WebDataEnvironment& environment);

} // namespace bridge::platform
