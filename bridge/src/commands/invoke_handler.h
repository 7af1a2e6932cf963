#pragma once
// The one entry of the eight commands a window invokes: picks the command by its exact name, reads its
// arguments in order, does its small part and settles the invocation. Requests for the back end only queue
// work: a query is answered from a blocking worker, a mutation or an engine command from the state thread,
// each with one reply on the channel the window passed. Main thread; it never waits for the state thread.

#include "backend/src/vessik/handle.h"
#include "bridge/src/commands/blocking_pool.h"
#include "bridge/src/commands/page_channel.h"
#include "bridge/src/commands/process_channels.h"
#include "bridge/src/error_log/error_log.h"
#include "bridge/src/error_log/log_folder.h"
#include "bridge/src/platform/app.h"
#include "bridge/src/platform/dispatch.h"
#include "bridge/src/platform/emitter.h"

#include <memory>
#include <string>
#include <string_view>

namespace bridge::commands
{

namespace text
{
inline constexpr std::string_view unknown_command = "the application has no command ";
inline constexpr std::string_view unmanaged_state = "the application manages no ";
} // namespace text

// The managed state the commands use, looked up at each invocation; null where none is registered.
struct ManagedState
{
    backend::vessik::VessikHandle* vessik = nullptr;
    ProcessChannels* process_channels = nullptr;
    error_log::ErrorLog* error_log = nullptr;
    BlockingPool* blocking_pool = nullptr;
};

// From the application's registry, or any other with its state<T>().
template <class States> ManagedState look_up_state(const States& states)
{
    return {states.template state<backend::vessik::VessikHandle>(), states.template state<ProcessChannels>(),
            states.template state<error_log::ErrorLog>(), states.template state<BlockingPool>()};
}

// What the commands reach beyond managed state: the windows' channels and events, and the log folder.
struct CommandServices
{
    OpenChannel open_channel;
    std::shared_ptr<const platform::Emitter> emitter;
    error_log::ResolveLogFolder log_folder;
    error_log::OpenFolder open_folder;
};

// The window layer's services of `app`, with the log folder of the application `identifier`.
CommandServices layer_services(platform::AppHandle app, std::string identifier);

// Runs the invocation's command and settles it. False, the invocation left untouched, when its name is none
// of the eight.
bool invoke_handler(platform::Invocation& invocation, const ManagedState& state,
                    const CommandServices& services);

// The application's invoke handler: managed state from `app`, a name that is no command rejected.
platform::InvokeHandler application_invoke_handler(platform::AppHandle app, CommandServices services);

} // namespace bridge::commands
