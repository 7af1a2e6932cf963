/*
 * Ties "menu.set" and menu clicks to the application through two callbacks that hold it by
 * reference, so it must outlive them.
 */
#include "bridge/src/windows/menu_service.h"

#include "bridge/src/windows/menu_description.h"
#include "bridge/src/windows/menu_event.h"

namespace bridge::windows
{

void register_menu(platform::App& app)
{
    app.set_service("menu.set",
                    [&app](platform::ServiceCall call, platform::Resolver resolver)
                    {
                        auto bar = read_menu_description(call.args);
                        // Returning here keeps set_menu from running on a description that was
                        // refused.
                        if (!bar)
                            return resolver.reject(bar.error().message);
                        app.set_menu(std::move(*bar));
                        resolver.resolve("null");
                    });
    app.on_menu_event([&app](std::string_view item_id) { on_menu_event(app, item_id); });
}

} // namespace bridge::windows
