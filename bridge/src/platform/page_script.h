#pragma once
// The script every window's page gets before its own: it defines `window.__vessik`, the page's only way to
// the native side. Any thread.
//
//   info                   {label, os: "linux"}
//   invoke(op, args)       posts {id, op, args} to the native side; a promise settled by resolve()
//   newChannel(callback)   a reference text for a native Channel; its messages reach callback(value)
//   dropChannel(reference) lets go of the channel's callback; later messages to it are dropped
//   listen(name, callback) a listener id; callback(payload, name) for each event of that name
//   unlisten(id)
//   resolve(id, ok, json), event(name, json), channel(id, json): called by the native side with JSON texts

#include <string>
#include <string_view>

namespace bridge::platform
{

std::string page_script(std::string_view window_label);

} // namespace bridge::platform
