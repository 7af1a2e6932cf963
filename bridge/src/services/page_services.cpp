#include "bridge/src/services/page_services.h"

#include "bridge/src/platform/page_message.h"
#include "bridge/src/services/clipboard.h"
#include "bridge/src/services/file_dialogs.h"
#include "bridge/src/services/file_drops_gtk.h"
#include "bridge/src/services/message_box.h"
#include "bridge/src/services/open_external.h"

namespace bridge::services
{
namespace
{
namespace page_services_local
{

using platform::Resolver;
using platform::ServiceCall;

// Answers arrive later, through callbacks that std::function must be able to copy.
using SharedResolver = std::shared_ptr<Resolver>;

SharedResolver share(Resolver resolver)
{
    return std::make_shared<Resolver>(std::move(resolver));
}

// The window whose page called, for a dialog to stand over; none once it is gone.
std::optional<platform::Window> caller(const platform::App& app, const ServiceCall& call)
{
    auto window = app.window(call.window_label);
    return window && window->alive() ? window : std::nullopt;
}

void settle(Resolver& resolver, const base::Result<std::string>& json)
{
    if (json)
        resolver.resolve(*json);
    else
        resolver.reject(json.error().message);
}

void register_shell(platform::App& app, std::shared_ptr<const Launcher> launcher)
{
    app.set_service("open_external",
                    [launcher](ServiceCall call, Resolver resolver)
                    {
                        const base::json::Value& address = call.args.member("address");
                        if (address.kind() != base::json::Value::Kind::string)
                            return resolver.reject(text::bad_address);
                        if (auto opened = open_external(*launcher, address.as_string()); !opened)
                            return resolver.reject(opened.error().message);
                        resolver.resolve("null");
                    });
}

void register_dialogs(platform::App& app, std::shared_ptr<FileChooser> files)
{
    app.set_service("dialog.message",
                    [&app](ServiceCall call, Resolver resolver)
                    {
                        auto box = read_message_box(call.args);
                        if (!box)
                            return resolver.reject(box.error().message);
                        const auto parent = caller(app, call);
                        show_message_box(parent ? &*parent : nullptr, *box,
                                         [answer_to = share(std::move(resolver))](MessageAnswer answer)
                                         { answer_to->resolve(platform::json_string(answer_name(answer))); });
                    });
    app.set_service("dialog.open",
                    [&app, files](ServiceCall call, Resolver resolver)
                    {
                        auto options = read_open_options(call.args);
                        if (!options)
                            return resolver.reject(options.error().message);
                        const auto parent = caller(app, call);
                        files->open(parent ? &*parent : nullptr, *options,
                                    [answer_to = share(std::move(resolver))](ChosenPaths paths)
                                    { settle(*answer_to, chosen_paths_json(paths)); });
                    });
    app.set_service("dialog.save",
                    [&app, files](ServiceCall call, Resolver resolver)
                    {
                        auto options = read_save_options(call.args);
                        if (!options)
                            return resolver.reject(options.error().message);
                        const auto parent = caller(app, call);
                        files->save(parent ? &*parent : nullptr, *options,
                                    [answer_to = share(std::move(resolver))](ChosenPath path)
                                    { settle(*answer_to, chosen_path_json(path)); });
                    });
}

void register_clipboard(platform::App& app)
{
    app.set_service("clipboard.read_text",
                    [](ServiceCall, Resolver resolver)
                    {
                        read_clipboard_text([answer_to = share(std::move(resolver))](std::string text)
                                            { answer_to->resolve(platform::json_string(text)); });
                    });
    app.set_service("clipboard.write_text",
                    [](ServiceCall call, Resolver resolver)
                    {
                        const base::json::Value& text = call.args.member("text");
                        if (text.kind() != base::json::Value::Kind::string)
                            return resolver.reject(text::bad_clipboard_text);
                        write_clipboard_text(text.as_string());
                        resolver.resolve("null");
                    });
}

} // namespace page_services_local
} // namespace

Desktop system_desktop()
{
    return {make_system_file_chooser(), make_system_launcher(), make_toolkit_drag_peer()};
}

void register_page_services(platform::App& app, Desktop desktop,
                            std::shared_ptr<const platform::Emitter> emitter)
{
    using namespace page_services_local;
    // In the application's order of services. The operating system's name, "linux", is in every page's script
    // from its start. No file-system operation is offered: the front end reads and writes files only through
    // the back end. The shell opens addresses; the opener, which would open any path, is not offered.
    register_shell(app, std::move(desktop.launcher));
    register_dialogs(app, std::move(desktop.files));
    // No updater and no restart, which only an installed update asks for: this build reports no distribution
    // channel, so the front end never offers updates, and the access list refuses their operations.
    register_clipboard(app);
    app.add_window_setup([emitter = std::move(emitter), drags = std::move(desktop.drags)](
                             const platform::Window& window) { follow_file_drops(window, emitter, drags); });
}

} // namespace bridge::services
