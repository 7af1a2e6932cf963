/*
 * Registers the window operations and answers each call with JSON text or an error message.
 * Operations on an existing window share a wrapper that reads the label, finds the window, runs
 * the operation's function and settles the resolver with its result. Listing and creating take the
 * resolver and settle it themselves. The registered handlers keep a reference to the app, so it
 * must outlive them.
 */
#include "bridge/src/services/window_services.h"

#include "base/src/json/writer.h"
#include "bridge/src/services/window_options.h"

#include <utility>

namespace bridge::services
{
namespace window_services
{

using platform::Resolver;
using platform::ServiceCall;
using platform::Window;
using Answer = base::Result<std::string>;
using Act = Answer (*)(platform::App&, Window&, const base::json::Value& args);

// A service on the window the call's "label" names; `act` gives the answer's JSON text.
platform::ServiceHandler on_window(platform::App& app, Act act)
{
    // The window is looked up anew at each call, and each refusal returns at once, so the resolver
    // is settled once and `act` runs only with a window that was found.
    return [&app, act](ServiceCall call, Resolver resolver)
    {
        const auto label = read_window_label(call.args);
        if (!label)
            return resolver.reject(label.error().message);
        std::optional<Window> window = app.window(*label);
        if (!window)
            return resolver.reject(std::string(platform::text::no_window) + *label);
        auto answer = act(app, *window, call.args);
        if (!answer)
            return resolver.reject(answer.error().message);
        resolver.resolve(std::move(*answer));
    };
}

Answer is_focused(platform::App&, Window& window, const base::json::Value&)
{
    // Answers are JSON text, not C++ values: these are the JSON literals, and the operations with
    // nothing to tell answer "null".
    return window.is_focused() ? "true" : "false";
}

Answer show(platform::App&, Window& window, const base::json::Value&)
{
    window.show();
    return "null";
}

Answer set_focus(platform::App&, Window& window, const base::json::Value&)
{
    window.present();
    return "null";
}

Answer set_min_width(platform::App&, Window& window, const base::json::Value& args)
{
    auto width = read_min_width(args);
    if (!width)
        return base::fail(width.error());
    // A null "width" arrives here as an empty optional, not as an error, and is handed to the
    // window in that form.
    window.set_min_width(*width);
    return "null";
}

Answer close(platform::App&, Window& window, const base::json::Value&)
{
    window.close();
    return "null";
}

// After the call's own handling: the window may be the caller, whose message is still being taken.
Answer destroy(platform::App& app, Window& window, const base::json::Value&)
{
    // The window is captured by value because the reference names a local of the handler, which is
    // gone when the posted work runs. The page's "null" therefore means that the destruction is
    // queued, not that it has happened; a post that fails is reported as an error.
    auto posted = app.handle().post([window]() mutable { window.destroy(); });
    if (!posted)
        return base::fail(posted.error());
    return "null";
}

// Gives the labels in the order the app lists its windows: windows labelled "main" and "about"
// give ["main","about"], and no windows give [].
void list(const platform::App& app, Resolver resolver)
{
    base::json::Writer writer;
    writer.begin_array();
    for (const Window& window : app.windows())
        writer.string(window.label());
    writer.end_array();
    resolver.resolve(*std::move(writer).finish());
}

// The options are read in full before the app is asked for a window, so a wrong argument creates
// nothing. Whether the label is already in use is not looked at here; that refusal comes from
// create_window.
void create(platform::App& app, const base::json::Value& args, Resolver resolver)
{
    auto options = read_window_options(args);
    if (!options)
        return resolver.reject(options.error().message);
    auto made = app.create_window(*options);
    if (!made)
        return resolver.reject(made.error().message);
    resolver.resolve("null");
}

} // namespace window_services

void register_window_services(platform::App& app)
{
    using namespace window_services;
    app.set_service("window.is_focused", on_window(app, is_focused));
    app.set_service("window.show", on_window(app, show));
    app.set_service("window.set_focus", on_window(app, set_focus));
    app.set_service("window.set_min_width", on_window(app, set_min_width));
    app.set_service("window.close", on_window(app, close));
    app.set_service("window.destroy", on_window(app, destroy));
    app.set_service("window.list",
                    [&app](ServiceCall, Resolver resolver) { list(app, std::move(resolver)); });
    // Not wrapped in on_window, which would refuse the call: the label given here belongs to a
    // window that does not exist yet.
    app.set_service("window.create", [&app](ServiceCall call, Resolver resolver)
                    { create(app, call.args, std::move(resolver)); });
}

} // namespace bridge::services
