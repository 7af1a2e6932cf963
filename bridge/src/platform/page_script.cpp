/*
 * Builds the script from a head holding the window's label and a fixed body. invoke files the
 * promise under a fresh id before posting, so the answer finds it; if posting throws, say on
 * arguments JSON cannot express, the entry is removed and the promise rejects at once. resolve
 * removes the entry before settling, so a second answer for an id does nothing. event walks a copy
 * of the listeners, so one added or removed by a callback changes only later events, and a
 * listener that throws is logged without stopping the others.
 */
#include "bridge/src/platform/page_script.h"

#include "bridge/src/platform/page_message.h"

namespace bridge::platform
{
namespace
{

// Frozen and not writable, so page code cannot replace what the native side calls. A JSON text that does not
// parse rejects its call, or is dropped with an error on the console. An event answers whether any listener
// heard it: a close request nobody hears closes the window.
constexpr std::string_view script_body = R"js(
  const post = (message) => window.webkit.messageHandlers.vessik.postMessage(JSON.stringify(message));
  const parse = (json) => {
    try {
      return { ok: true, value: JSON.parse(json) };
    } catch (error) {
      return { ok: false, value: String(error) };
    }
  };
  const pending = new Map();
  const channels = new Map();
  const listeners = new Map();
  let nextCall = 1;
  let nextChannel = 1;
  let nextListener = 1;
  const shell = {
    info: Object.freeze({ label, os: "linux" }),
    invoke(op, args) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, { resolve, reject });
        try {
          post({ id, op, args: args === undefined ? null : args });
        } catch (error) {
          pending.delete(id);
          reject(String(error));
        }
      });
    },
    newChannel(callback) {
      const id = nextChannel++;
      channels.set(id, callback);
      return "vessik-channel:" + id;
    },
    dropChannel(reference) {
      if (typeof reference === "string" && reference.startsWith("vessik-channel:"))
        channels.delete(Number(reference.slice("vessik-channel:".length)));
    },
    listen(name, callback) {
      const id = nextListener++;
      listeners.set(id, { name, callback });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    resolve(id, ok, json) {
      const call = pending.get(id);
      if (call === undefined) return;
      pending.delete(id);
      const answer = parse(json);
      if (ok && answer.ok) call.resolve(answer.value);
      else call.reject(answer.value);
    },
    event(name, json) {
      const payload = parse(json);
      if (!payload.ok) {
        console.error("vessik: unreadable event", name, payload.value);
        return false;
      }
      let heard = false;
      for (const listener of [...listeners.values()])
        if (listener.name === name) {
          heard = true;
          try {
            listener.callback(payload.value, name);
          } catch (error) {
            console.error(error);
          }
        }
      return heard;
    },
    channel(id, json) {
      const callback = channels.get(id);
      const message = parse(json);
      if (callback === undefined) return;
      if (!message.ok) return console.error("vessik: unreadable channel message", message.value);
      callback(message.value);
    },
  };
  Object.defineProperty(window, "__vessik", { value: Object.freeze(shell), writable: false, configurable: false });
})();
)js";

} // namespace

// The label becomes a constant inside the function's scope, where `shell.info` picks it up; it
// does not become a global of the page.
std::string page_script(std::string_view window_label)
{
    // Opens the arrow function that the last line of script_body closes and calls, so the two have
    // to change together. json_string keeps a label with quotes or line breaks a single literal:
    // main becomes const label = "main";.
    return "(() => {\n  const label = " + json_string(window_label) + ";" + std::string(script_body);
}

} // namespace bridge::platform
