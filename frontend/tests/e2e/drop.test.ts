import { join } from "node:path";
import { expect, it } from "vitest";
import { callHook, dialogs, queueAnswers } from "./support/hooks";
import { openNewProject } from "./support/page";
import { pollUntil } from "./support/poll";
import { useProgram } from "./support/program";
import { Recording, whyNoRecording } from "./support/recording";
import { writeToneWav } from "./support/wav";

const program = useProgram();

// A tone dropped on the explorer of a new project of its own, so that each case passes alone and in any order:
// its clip shows in the explorer, after the one save chooser an untitled project asks.
async function dropTone(folder: string): Promise<void> {
  const { session, launched } = program;
  await openNewProject(session);
  const wav = join(launched.home, `${folder} tone.wav`);
  writeToneWav(wav, { seconds: 0.5, hertz: 440 });
  const zone = await pollUntil("the explorer to show", 20_000, () =>
    session.execute<{ x: number; y: number } | null>(`
      const zone = document.querySelector(".explorer-drop-zone");
      if (zone === null) return null;
      const box = zone.getBoundingClientRect();
      return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`),
  );
  // An untitled project is saved before it takes a file in: the save chooser gets a folder of the case's own,
  // named with the project extension so that the page has nothing to ask about it.
  const shownBefore = (await dialogs(session)).shown.length;
  await queueAnswers(session, [JSON.stringify(join(launched.home, `${folder}.corvane`))]);
  expect(await callHook<boolean>(session, "drop", { paths: [wav], ...zone })).toBe(true);
  // The clip takes the file's name as a title.
  const title = `${folder} Tone`;
  await pollUntil("the dropped file's clip in the explorer", 15_000, () =>
    session.execute<boolean>(`return document.querySelector(".explorer").innerText.includes(arguments[0])`, title),
  );
  expect((await dialogs(session)).shown.slice(shownBefore).map((dialog) => dialog.type)).toEqual(["save"]);
}

it("makes a WAV dropped on the explorer a clip", async () => {
  await dropTone("Dropped");
});

it("plays the dropped clip from the clip tree's play button", async (context) => {
  const why = whyNoRecording();
  if (why !== undefined) context.skip(why);
  const { session } = program;
  await dropTone("Played");
  // Audio on through the page's own call of the back end, as its "Activate Audio" button does.
  const reply = await session.executeAsync<{ status?: string }>(`
    const done = arguments[arguments.length - 1];
    const reply = window.__vessik.newChannel((message) => done(message));
    const mutation = { action: "activate_project", project: window.__vessik.info.label };
    window.__vessik
      .invoke("invoke", { cmd: "mutate", args: { mutation: { scope: "audio_engine", mutation }, reply } })
      .catch((error) => done({ status: "error", error: String(error) }));`);
  expect(reply.status, JSON.stringify(reply)).not.toBe("error");

  const recording = new Recording();
  try {
    await session.click(await session.find(".clip-play-button"));
    await pollUntil("sound at the sink", 15_000, () => recording.peak() > 0.05);
  } finally {
    await recording.stop();
  }
});
