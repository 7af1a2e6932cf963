/*
 * Puts the shell's handlers on the application and then starts the back end with four listeners
 * that carry store changes to the windows. The page, window, menu, window-event and command
 * handlers are registered first, and setup_app comes last because it starts the state thread and
 * queues the job that subscribes the listeners. Those listeners outlive the call that makes them,
 * so they share ownership of the emitter and the window operations.
 */
#include "bridge/src/startup/shell.h"

#include "bridge/src/automation/automation.h"
#include "bridge/src/commands/invoke_handler.h"
#include "bridge/src/context/app_context.h"
#include "bridge/src/engine_events/audio_engine_changed.h"
#include "bridge/src/platform/emitter.h"
#include "bridge/src/services/page_services.h"
#include "bridge/src/services/window_services.h"
#include "bridge/src/startup/app_message_dialogs.h"
#include "bridge/src/startup/setup.h"
#include "bridge/src/store_events/store_listeners.h"
#include "bridge/src/windows/forward_document_update.h"
#include "bridge/src/windows/menu_service.h"
#include "bridge/src/windows/project_window_operations.h"
#include "bridge/src/windows/window_events.h"

#include <cstdlib>

namespace bridge::startup
{

StoreListeners shell_store_listeners(platform::App& app)
{
    // Each lambda below holds its own shared pointer, so the emitter lives until the last listener
    // is released.
    auto emitter = std::make_shared<const platform::AppEmitter>(app.handle());
    auto operations = std::make_shared<const windows::AppWindowOperations>(app);
    // The order must match the fields of StoreListeners: workspace, audio engine, recents,
    // settings.
    return {
        [emitter, operations](const backend::workspace::Workspace& workspace,
                              const std::optional<backend::workspace::WorkspaceChanges>& changes)
        { windows::forward_document_update(*operations, *emitter, workspace, changes); },
        [emitter](const backend::audio_engine::AudioEngine& engine,
                  const std::optional<backend::audio_engine::AudioEngineChanges>& changes)
        { engine_events::emit_audio_engine_change(*emitter, engine, changes); },
        [emitter](const backend::recents::Recents& recents, bool unchanged)
        { store_events::emit_recents_changed(*emitter, recents, unchanged); },
        [emitter](const backend::settings::Settings& settings, bool unchanged)
        { store_events::emit_settings_changed(*emitter, settings, unchanged); },
    };
}

void set_up_shell(platform::App& app)
{
    const platform::AppHandle handle = app.handle();
    services::Desktop desktop = services::system_desktop();
    // The name is copied into a std::string because getenv needs a terminated string, which a
    // string_view does not promise. When automation is requested, the desktop it returns replaces
    // the system's before the page services take it over.
    if (automation::requested(std::getenv(std::string(automation::environment_variable).c_str())))
        desktop = automation::set_up_automation(app, std::move(desktop));
    services::register_page_services(app, std::move(desktop),
                                     std::make_shared<const platform::AppEmitter>(handle));
    services::register_window_services(app);
    windows::register_menu(app);
    windows::register_window_events(app);
    app.on_invoke(commands::application_invoke_handler(
        handle, commands::layer_services(handle, std::string(context::application_identifier()))));
    setup_app(app, shell_store_listeners(app), std::make_shared<const AppMessageDialogs>(handle));
}

} // namespace bridge::startup
