/*
 * Routes one message from a page to the native code that answers it. The text is parsed, its
 * operation is checked against the access rules for the window, and it then goes to the invoke
 * handler or to the service registered under the operation's name. Refusals return to the page
 * through the resolver made for the message's id.
 */
#include "bridge/src/platform/dispatch.h"

#include "base/src/log.h"
#include "bridge/src/access/access_list.h"
#include "bridge/src/platform/page_message.h"

namespace bridge::platform
{

void Dispatcher::dispatch(std::string_view text, const std::string& window_label,
                          const std::function<Resolver(std::uint64_t id)>& resolver_for) const
{
    auto message = read_page_message(text);
    if (!message)
    {
        const UnreadableMessage& failure = message.error();
        const bool oversized = text.size() > max_page_message_bytes;
        if (oversized)
            base::log::warn("bridge::platform", "refused a page message over the size limit",
                            {{"window", window_label}, {"bytes", static_cast<std::uint64_t>(text.size())}});
        // Without an id there is no call to reject, so only the log can tell; an oversized message
        // was logged above already.
        if (failure.id)
            resolver_for(*failure.id).reject(failure.error);
        else if (!oversized)
            base::log::warn("bridge::platform", "refused an unreadable page message",
                            {{"window", window_label}, {"error", failure.error}});
        return;
    }
    Resolver resolver = resolver_for(message->id);
    if (auto allowed = access::check_call(message->op, window_label); !allowed)
        return resolver.reject(allowed.error().message);

    if (message->op == "invoke")
    {
        const base::json::Value& command = message->args.member("cmd");
        const base::json::Value& args = message->args.member("args");
        // Null passes as "no arguments" and reaches the handler as an empty object, while an array
        // such as [1] is rejected.
        const bool args_ok =
            args.kind() == base::json::Value::Kind::object || args.kind() == base::json::Value::Kind::null;
        if (command.kind() != base::json::Value::Kind::string || !args_ok)
            return resolver.reject(text::bad_invoke);
        if (!invoke_)
            return resolver.reject(text::no_commands);
        invoke_(Invocation{command.as_string(),
                           args.kind() == base::json::Value::Kind::null
                               ? base::json::Value(base::json::Value::Object{})
                               : args,
                           window_label, std::move(resolver)});
        return;
    }
    const auto service = services_.find(message->op);
    if (service == services_.end())
        return resolver.reject(std::string(text::no_service) + message->op);
    // The message is moved from here, so nothing may read it afterwards; the handler now owns the
    // resolver and with it the answer.
    service->second(ServiceCall{std::move(message->op), std::move(message->args), window_label},
                    std::move(resolver));
}

} // namespace bridge::platform
