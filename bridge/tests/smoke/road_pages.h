#pragma once
// More fixture pages of the smoke tests' playing application, chosen by VESSIK_SMOKE_PAGE: two project
// windows that share the audio engine, and the example list. Each reports through "smoke_report".

#include <string_view>

namespace bridge_smoke
{

// The helpers every page starts with: `shell`, `project` (this window's), `report`, `sleep`, `request` (one
// request with a reply channel of its own) and `within` (polls a test every 100 ms, for at most 20 s).
inline constexpr std::string_view page_helpers = R"js(
  const shell = window.__vessik;
  const project = decodeURIComponent(location.pathname.split("/").pop());
  const report = (text) => shell.invoke("invoke", { cmd: "smoke_report", args: { text } });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const request = (cmd, field, value) =>
    new Promise((resolve) => {
      const reference = shell.newChannel((message) => {
        shell.dropChannel(reference);
        resolve(message);
      });
      shell.invoke("invoke", { cmd, args: { [field]: value, reply: reference } })
        .catch((error) => resolve({ status: "error", error: String(error) }));
    });
  const within = async (test) => {
    for (let attempt = 0; attempt < 200; attempt += 1) {
      if (await test()) return true;
      await sleep(100);
    }
    return false;
  };
)js";

// Two windows, on the folders "first.corvane" and "second.corvane". The first makes its project the
// engine's and renames its document "First plays" once that is done; in the mode "after_close" it then
// closes its window. The second waits for the first to play (in "after_close" for the engine to be released
// instead), then activates its own project, triggers its clip "Sine" (the imported sine) and counts the
// process snapshots that arrive. The mode replaces "%MODE%".
inline constexpr std::string_view two_windows_script = R"js(
  const mode = "%MODE%";
  const engineProject = async () => {
    const answer = await request("query", "query", { scope: "audio_engine", query: { action: "state" } });
    return answer.data?.audio_engine?.project ?? null;
  };
  const pathAnswer = await request("query", "query", { scope: "project", id: project, query: { action: "path" } });
  const path = String(pathAnswer.data?.path ?? "");
  if (path.endsWith("first.corvane")) {
    const activated = await request("mutate", "mutation",
      { scope: "audio_engine", mutation: { action: "activate_project", project } });
    await report("first activated " + activated.status);
    // Tells the second window that this activation is done: it may have been playing since it opened.
    await request("mutate", "mutation",
      { scope: "project", id: project, mutation: { action: "document_set_name", name: "First plays" } });
    if (mode === "after_close") await shell.invoke("window.destroy", { label: project });
    return;
  }
  if (mode === "after_close") {
    // The first may have played and closed before this page asks: the release is what is awaited.
    await report("engine released " + (await within(async () => (await engineProject()) === null)));
  } else {
    const firstPlays = await within(async () => {
      const playing = await engineProject();
      if (playing === null || playing === project) return false;
      const first = await request("query", "query", { scope: "project", id: playing, query: { action: "document" } });
      return (first.data?.document ?? first.data)?.properties?.name === "First plays";
    });
    await report("second saw the first play " + firstPlays);
  }

  const answer = await request("query", "query", { scope: "project", id: project, query: { action: "document" } });
  const clips = (answer.data?.document ?? answer.data)?.clips ?? {};
  const sine = Object.keys(clips).find((id) => JSON.stringify(clips[id]).includes('"Sine"'));
  let snapshots = 0;
  const updates = shell.newChannel((message) => {
    snapshots += 1;
    if (typeof message?.sequence === "number")
      shell.invoke("invoke", { cmd: "acknowledge_process", args: { sequence: message.sequence } });
  });
  await shell.invoke("invoke", { cmd: "subscribe_process", args: { project, channel: updates } });
  const activated = await request("mutate", "mutation",
    { scope: "audio_engine", mutation: { action: "activate_project", project } });
  await report("second activated " + activated.status + " " + ((await engineProject()) === project));
  let triggered;
  for (let attempt = 0; attempt < 50; attempt += 1) {
    triggered = await request("command", "command",
      { scope: "audio_engine", command: { action: "trigger_clip", clip: sine } });
    if (triggered.status === "ok") break;
    await sleep(100);
  }
  await report("triggered " + triggered.status);
  await sleep(2500);
  await report("snapshots " + snapshots);
  await report("done");
)js";

// The example list, as the welcome view asks for it.
inline constexpr std::string_view examples_script = R"js(
  const answer = await request("query", "query", { scope: "examples" });
  const examples = answer.data?.examples ?? [];
  await report("examples " + answer.status + " " + examples.map((example) => example.name).join(","));
  for (const example of examples) await report("example path " + example.path);
  await report("done");
)js";

} // namespace bridge_smoke
