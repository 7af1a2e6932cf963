#include "bridge/src/commands/invoke_handler.h"

#include "backend/src/protocol/answer/query_task.h"
#include "backend/src/protocol/request/mutation.h"
#include "backend/src/protocol/request/query.h"
#include "base/src/json/io.h"
#include "base/src/json/messages.h"
#include "base/src/log.h"
#include "base/src/stop.h"
#include "base/src/uuid.h"
#include "bridge/src/commands/command_request.h"
#include "bridge/src/commands/reply_jobs.h"
#include "bridge/src/logging/environment.h"
#include "bridge/src/logging/folder.h"

#include <cstdint>
#include <utility>

namespace bridge::commands
{

namespace invoke_handler_steps
{
using base::json::Value;

// The argument `key` of the invocation, or the reader's missing-field text.
base::Result<const Value*> argument(const Value& args, std::string_view key)
{
    if (args.kind() == Value::Kind::object)
        for (const Value::Member& member : args.as_object())
            if (member.key == key)
                return &member.value;
    return base::fail_message(base::json::missing_field(key));
}

template <class T> base::Result<T> read_argument(const Value& args, std::string_view key)
{
    auto value = argument(args, key);
    if (!value)
        return base::fail(std::move(value).error());
    return base::json::read_tree<T>(**value, base::json::Flavour::direct);
}

template <class T>
base::Result<T> read_argument(const Value& args, std::string_view key,
                              base::Result<T> (*read)(const base::json::Value&))
{
    auto value = argument(args, key);
    if (!value)
        return base::fail(std::move(value).error());
    return read(**value);
}

// A channel reference: a JSON string in the layer's form, bound to the invoking window.
base::Result<std::shared_ptr<PageChannel>> read_channel(const platform::Invocation& invocation,
                                                        std::string_view key, const CommandServices& services)
{
    auto reference = read_argument<std::string>(invocation.args, key);
    if (!reference)
        return base::fail(std::move(reference).error());
    return services.open_channel(*reference, invocation.window_label);
}

template <class T> bool require(T* state, std::string_view name, platform::Invocation& invocation)
{
    if (state == nullptr)
        invocation.resolver.reject(std::string(text::unmanaged_state) + std::string(name));
    return state != nullptr;
}

// A job the state thread no longer takes (at shut-down) is handed back and dropped here, with its channel.
void send_job(backend::vessik::VessikHandle& vessik, backend::vessik::Job job)
{
    (void)vessik.job_sender.send(backend::vessik::JobMessage(std::move(job)));
}

constexpr std::string_view vessik_handle = "VessikHandle";
constexpr std::string_view process_channels = "ProcessChannels";
constexpr std::string_view error_log_state = "ErrorLog";
constexpr std::string_view blocking_pool = "BlockingPool";

void query(platform::Invocation& invocation, const ManagedState& state, const CommandServices& services)
{
    if (!require(state.vessik, vessik_handle, invocation) ||
        !require(state.blocking_pool, blocking_pool, invocation))
        return;
    auto request = read_argument(invocation.args, "query", backend::protocol::request::deserialize_query);
    if (!request)
        return invocation.resolver.reject(request.error().message);
    auto reply = read_channel(invocation, "reply", services);
    if (!reply)
        return invocation.resolver.reject(reply.error().message);
    auto answer = state.vessik->query(std::move(*request));
    // A pool drained at shut-down releases the task unrun, and with it the channel.
    (void)state.blocking_pool->submit(
        [answer = std::move(answer), reply = std::move(*reply)]() mutable
        { backend::protocol::answer::answer_query_task(std::move(answer), std::move(reply)); });
    invocation.resolver.resolve("null");
}

void mutate(platform::Invocation& invocation, const ManagedState& state, const CommandServices& services)
{
    if (!require(state.vessik, vessik_handle, invocation))
        return;
    auto mutation =
        read_argument(invocation.args, "mutation", backend::protocol::request::deserialize_mutation);
    if (!mutation)
        return invocation.resolver.reject(mutation.error().message);
    auto reply = read_channel(invocation, "reply", services);
    if (!reply)
        return invocation.resolver.reject(reply.error().message);
    // The first stage of an edit's way from the page to the sound (the edit-to-sound benchmark reads it).
    base::log::debug("bridge::commands", "mutation received");
    send_job(*state.vessik, mutation_reply_job(std::move(*mutation), std::move(*reply)));
    invocation.resolver.resolve("null");
}

void command(platform::Invocation& invocation, const ManagedState& state, const CommandServices& services)
{
    if (!require(state.vessik, vessik_handle, invocation))
        return;
    auto request = read_argument(invocation.args, "command", deserialize_command);
    if (!request)
        return invocation.resolver.reject(request.error().message);
    auto reply = read_channel(invocation, "reply", services);
    if (!reply)
        return invocation.resolver.reject(reply.error().message);
    send_job(*state.vessik, command_reply_job(std::move(*request), std::move(*reply)));
    invocation.resolver.resolve("null");
}

void subscribe_process(platform::Invocation& invocation, const ManagedState& state,
                       const CommandServices& services)
{
    if (!require(state.process_channels, process_channels, invocation) ||
        !require(state.vessik, vessik_handle, invocation))
        return;
    auto project = read_argument<base::Uuid>(invocation.args, "project");
    if (!project)
        return invocation.resolver.reject(project.error().message);
    auto channel = read_channel(invocation, "channel", services);
    if (!channel)
        return invocation.resolver.reject(channel.error().message);
    const backend::protocol::ProjectId id{*project};
    state.process_channels->insert(id, invocation.window_label, std::move(*channel));
    send_job(*state.vessik, process_subscription_job(id));
    invocation.resolver.resolve("null");
}

void acknowledge_process(platform::Invocation& invocation, const ManagedState& state)
{
    if (!require(state.vessik, vessik_handle, invocation))
        return;
    auto sequence = read_argument<std::uint32_t>(invocation.args, "sequence");
    if (!sequence)
        return invocation.resolver.reject(sequence.error().message);
    send_job(*state.vessik, process_acknowledgement_job(*sequence));
    invocation.resolver.resolve("null");
}

void logged_errors(platform::Invocation& invocation, const ManagedState& state)
{
    if (!require(state.error_log, error_log_state, invocation))
        return;
    invocation.resolver.resolve(error_log::write_logged_errors(state.error_log->snapshot()));
}

void clear_logged_errors(platform::Invocation& invocation, const ManagedState& state,
                         const CommandServices& services)
{
    if (!require(state.error_log, error_log_state, invocation))
        return;
    base::check(services.emitter != nullptr, "bridge::commands: the error log's events need an emitter");
    // The lock is let go before the emission; a refused one is only a warning.
    error_log::emit_errors_changed(*services.emitter, state.error_log->clear());
    invocation.resolver.resolve("null");
}

void show_log_folder(platform::Invocation& invocation, const CommandServices& services)
{
    auto shown = error_log::show_log_folder(services.log_folder, services.open_folder);
    if (!shown)
        return invocation.resolver.reject(shown.error().message);
    invocation.resolver.resolve("null");
}
} // namespace invoke_handler_steps

CommandServices layer_services(platform::AppHandle app, std::string identifier)
{
    CommandServices services;
    services.open_channel = layer_channels(app);
    services.emitter = std::make_shared<platform::AppEmitter>(app);
    services.log_folder = [identifier = std::move(identifier)]
    { return logging::log_folder(identifier, logging::LogEnvironment::from_process()); };
    services.open_folder = error_log::open_folder;
    return services;
}

bool invoke_handler(platform::Invocation& invocation, const ManagedState& state,
                    const CommandServices& services)
{
    namespace steps = invoke_handler_steps;
    const std::string& name = invocation.command;
    if (name == "query")
        steps::query(invocation, state, services);
    else if (name == "mutate")
        steps::mutate(invocation, state, services);
    else if (name == "command")
        steps::command(invocation, state, services);
    else if (name == "subscribe_process")
        steps::subscribe_process(invocation, state, services);
    else if (name == "acknowledge_process")
        steps::acknowledge_process(invocation, state);
    else if (name == "logged_errors")
        steps::logged_errors(invocation, state);
    else if (name == "clear_logged_errors")
        steps::clear_logged_errors(invocation, state, services);
    else if (name == "show_log_folder")
        steps::show_log_folder(invocation, services);
    else
        return false;
    return true;
}

platform::InvokeHandler application_invoke_handler(platform::AppHandle app, CommandServices services)
{
    return [app = std::move(app), services = std::move(services)](platform::Invocation invocation)
    {
        if (!invoke_handler(invocation, look_up_state(app), services))
            invocation.resolver.reject(std::string(text::unknown_command) + invocation.command);
    };
}

} // namespace bridge::commands
