#include "bridge/src/error_log/log_folder.h"

#include "bridge/src/services/open_external.h"

#include <glib.h>

#include <string>

namespace bridge::error_log
{

base::Result<void> open_folder(const std::filesystem::path& folder)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, &error);
    if (uri == nullptr)
    {
        std::string message = error != nullptr ? error->message : "the folder has no file URI";
        g_clear_error(&error);
        return base::fail_message(std::move(message));
    }
    // The folder's own URI, not a page's: it goes to the launcher without the web-address filter.
    auto launched = services::make_system_launcher()->launch(uri);
    g_free(uri);
    return launched;
}

} // namespace bridge::error_log
