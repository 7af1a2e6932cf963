#pragma once
// The fixture page of the smoke tests' playing application: served for every project window, it renames the
// project and reads it back, then subscribes to its process updates, activates it in the audio engine,
// triggers its clip named "Both" and counts the snapshots that arrive, reporting each step through the
// "smoke_report" command.

#include <string_view>

namespace bridge_smoke
{

inline constexpr std::string_view play_page = R"html(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>smoke</title></head><body><script>
(async () => {
  const shell = window.__vessik;
  const report = (text) => shell.invoke("invoke", { cmd: "smoke_report", args: { text } });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // One request with a reply channel of its own, settled by the channel's one message.
  const request = (cmd, field, value) =>
    new Promise((resolve) => {
      const reference = shell.newChannel((message) => {
        shell.dropChannel(reference);
        resolve(message);
      });
      shell.invoke("invoke", { cmd, args: { [field]: value, reply: reference } })
        .catch((error) => resolve({ status: "error", error: String(error) }));
    });
  try {
    const project = decodeURIComponent(location.pathname.split("/").pop());
    const renamed = await request("mutate", "mutation",
      { scope: "project", id: project, mutation: { action: "document_set_name", name: "Played" } });
    const answer = await request("query", "query", { scope: "project", id: project, query: { action: "document" } });
    const document = answer.data?.document ?? answer.data;
    await report("round trip " + renamed.status + " " + answer.status + " " + document?.properties?.name);

    const clips = document?.clips ?? {};
    const stack = Object.keys(clips).find((id) => JSON.stringify(clips[id]).includes('"Both"'));
    let snapshots = 0;
    const updates = shell.newChannel((message) => {
      snapshots += 1;
      if (typeof message?.sequence === "number")
        shell.invoke("invoke", { cmd: "acknowledge_process", args: { sequence: message.sequence } });
    });
    await shell.invoke("invoke", { cmd: "subscribe_process", args: { project, channel: updates } });
    const activated = await request("mutate", "mutation",
      { scope: "audio_engine", mutation: { action: "activate_project", project } });
    await report("activated " + activated.status);
    let triggered;
    for (let attempt = 0; attempt < 50; attempt += 1) {
      triggered = await request("command", "command",
        { scope: "audio_engine", command: { action: "trigger_clip", clip: stack } });
      if (triggered.status === "ok") break;
      await sleep(100);
    }
    await report("triggered " + JSON.stringify(triggered));
    await sleep(2500);
    await report("snapshots " + snapshots);
  } catch (error) {
    await report("failed " + String(error));
  }
  await report("done");
})();
</script></body></html>
)html";

} // namespace bridge_smoke
