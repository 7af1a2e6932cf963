/*
 * Implements the launcher with GIO's default handler for an address and turns a GError into the
 * program's own error result.
 */
#include "bridge/src/services/open_external.h"

#include <gio/gio.h>

#include <string>

namespace bridge::services
{
namespace
{
namespace open_external_gtk
{

class SystemLauncher final : public Launcher
{
public:
    base::Result<void> launch(std::string_view address) const override
    {
        GError* error = nullptr;
        // GIO wants a null-terminated text, which a string_view does not promise, hence the copy.
        if (g_app_info_launch_default_for_uri(std::string(address).c_str(), nullptr, &error))
            return {};
        // The text is copied out before the GError that owns it is freed.
        std::string message = error != nullptr ? error->message : "no handler opened the address";
        g_clear_error(&error);
        return base::fail_message(std::move(message));
    }
};

} // namespace open_external_gtk
} // namespace

std::shared_ptr<Launcher> make_system_launcher()
{
    return std::make_shared<open_external_gtk::SystemLauncher>();
}

} // namespace bridge::services
