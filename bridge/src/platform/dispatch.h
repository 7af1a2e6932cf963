#pragma once
// Routes a page's message: every operation passes the access list first; "invoke" carries one of the
// application's commands to the invoke handler, other operations go to the service that registered them.
// Main thread.

#include "base/src/json/value.h"
#include "bridge/src/platform/resolver.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace bridge::platform
{

// One call of an application command from a page.
struct Invocation
{
    std::string command;
    // The command's named arguments: an object.
    base::json::Value args;
    std::string window_label;
    Resolver resolver;
};

// One call of a shell service ("window.list", "clipboard.read_text", ...) from a page.
struct ServiceCall
{
    std::string op;
    base::json::Value args;
    std::string window_label;
};

using InvokeHandler = std::function<void(Invocation)>;
using ServiceHandler = std::function<void(ServiceCall, Resolver)>;

namespace text
{
inline constexpr std::string_view no_commands = "the application takes no commands";
inline constexpr std::string_view no_service = "the shell offers no operation ";
inline constexpr std::string_view bad_invoke =
    "an invoke names its command in \"cmd\" and its arguments in \"args\"";
} // namespace text

class Dispatcher
{
public:
    void set_invoke_handler(InvokeHandler handler) { invoke_ = std::move(handler); }
    // A later service of the same operation replaces the earlier.
    void set_service(std::string op, ServiceHandler handler)
    {
        services_[std::move(op)] = std::move(handler);
    }

    // `text` came from the page of the window labelled `window_label`; `resolver_for` makes the resolver that
    // answers the page's call of that id. A message without a readable id cannot be answered: it is logged.
    void dispatch(std::string_view text, const std::string& window_label,
                  const std::function<Resolver(std::uint64_t id)>& resolver_for) const;

private:
    InvokeHandler invoke_;
    std::map<std::string, ServiceHandler, std::less<>> services_;
};

} // namespace bridge::platform
