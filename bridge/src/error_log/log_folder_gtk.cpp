#include "bridge/src/error_log/log_folder.h"

#include <gio/gio.h>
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
        std::string message = error->message;
        g_error_free(error);
        return base::fail_message(std::move(message));
    }
    const gboolean launched = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    g_free(uri);
    if (!launched)
    {
        std::string message = error->message;
        g_error_free(error);
        return base::fail_message(std::move(message));
    }
    return {};
}

} // namespace bridge::error_log
