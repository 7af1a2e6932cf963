import { join } from "node:path";
import { expect, it } from "vitest";
import { callHook, queueAnswers } from "./support/hooks";
import { pollUntil } from "./support/poll";
import {
  boxOf,
  clickOn,
  drag,
  middle,
  pageMounted,
  pressKey,
  projectQuery,
  waitForBox,
  type Box,
} from "./support/page";
import { useProgram } from "./support/program";
import { Recording, whyNoRecording } from "./support/recording";
import { colourCount, readPng } from "./support/screenshot";
import { writeToneWav } from "./support/wav";

const program = useProgram();

// The body starts of the project's audio clips, as the page's own document query tells them.
async function bodyStarts(): Promise<number[]> {
  const { document } = await projectQuery<{ document: { clips: Record<string, { core: unknown }> } }>(
    program.session,
    { action: "document" },
  );
  return Object.values(document.clips).flatMap((state) => {
    const body = (state.core as { body?: { start?: unknown } } | null)?.body;
    return typeof body?.start === "number" ? [body.start] : [];
  });
}

// The tallest level bar of the mixer's channel strips, in pixels.
const meterHeight = () =>
  program.session.execute<number>(`
    const bars = document.querySelectorAll('.channel-strip clipPath[id^="level-meter-rms-clip"] rect');
    return Math.max(0, ...[...bars].map((bar) => Number(bar.getAttribute("height")) || 0));`);

const voiceShown = () =>
  program.session.execute<boolean>(`return document.querySelector(".voice-monitor-voice-label") !== null`);

it("draws a dropped WAV, commits a flag drag, and plays and stops the clip by Space", async (context) => {
  const { session, launched } = program;
  await pageMounted(session);
  const wav = join(launched.home, "long tone.wav");
  // Long enough to be still playing when the second Space comes.
  writeToneWav(wav, { seconds: 20, hertz: 440 });
  // An untitled project is saved before it takes a file in.
  await queueAnswers(session, [JSON.stringify(join(launched.home, "Audio.corvane"))]);
  const zone = middle(await waitForBox(session, ".explorer-drop-zone"));
  expect(await callHook<boolean>(session, "drop", { paths: [wav], ...zone })).toBe(true);
  await waitForBox(session, ".tree-row.selected .tree-row-label", "Long Tone");

  // The waveform is drawn: its part of a screenshot holds more than the background and one line colour.
  const canvas = await waitForBox(session, ".audio .waveform-canvas", undefined, 20_000);
  const ratio = await session.execute<number>(`return devicePixelRatio`);
  const region = (box: Box) => ({
    x: Math.round(box.x * ratio),
    y: Math.round(box.y * ratio),
    width: Math.round(box.width * ratio),
    height: Math.round(box.height * ratio),
  });
  await pollUntil("the waveform's pixels", 15_000, async () => {
    const png = readPng(await session.screenshot());
    return colourCount(png, region(canvas)) > 8;
  });

  // The body start flag dragged right: the document's body start follows it.
  const tab = await pollUntil("the body start flag", 10_000, () =>
    session.execute<Box | null>(`
      const flag = [...document.querySelectorAll(".audio .range-boundary-flag")].find(
        (found) => found.querySelector(".range-boundary-flag-glyph")?.textContent === "/");
      const box = flag?.querySelector(".range-boundary-flag-tab")?.getBoundingClientRect();
      return box === undefined ? null : { x: box.left, y: box.top, width: box.width, height: box.height };`),
  );
  const from = { x: Math.round(tab.x + tab.width / 2), y: Math.round(tab.y + tab.height / 2) };
  await drag(session, from, { x: from.x + Math.round(canvas.width / 4), y: from.y });
  await pollUntil("the body start to be committed", 15_000, async () =>
    (await bodyStarts()).some((start) => start > 0),
  );

  const why = whyNoRecording();
  if (why !== undefined) context.skip(why);
  // The first project of a run may have the audio already.
  if ((await boxOf(session, ".audio-status-panel.active")) === null) await clickOn(session, ".audio-status-activate");
  await waitForBox(session, ".audio-status-panel.active .voice-monitor");
  await pressKey(session, "Tab", ["control"]);
  await waitForBox(session, ".channel-strip .level-meter");
  // Space is the page's only while no control has the focus: a click on the clip's name takes it off the button.
  await clickOn(session, ".clip-header-name");
  await pollUntil("the focus off every control", 5_000, () =>
    session.execute<boolean>(
      `return document.activeElement?.closest("button, input, select, textarea") == null`,
    ),
  );

  const recording = new Recording();
  try {
    await pressKey(session, "space");
    await pollUntil("the voice in the voice monitor", 15_000, voiceShown);
    await pollUntil("sound at the sink", 15_000, () => recording.peak() > 0.05);
    await pollUntil("the channel's level meter to rise", 15_000, async () => (await meterHeight()) > 1);
  } finally {
    await recording.stop();
  }
  await pressKey(session, "space");
  await pollUntil("the voice monitor to show no voice", 15_000, async () => !(await voiceShown()));
  await waitForBox(session, ".voice-monitor.no-voices");
});
