import { expect, it } from "vitest";
import { pollUntil } from "./support/poll";
import {
  chooseMenu,
  clickOn,
  count,
  drag,
  historyItem,
  menuReady,
  newClip,
  pageMounted,
  pressKey,
  waitForBox,
  waitForCount,
} from "./support/page";
import { useProgram } from "./support/program";

const program = useProgram();

const inspectedGain = () =>
  program.session.execute<string | null>(
    `return document.querySelector(".effect-inspector input.number-input")?.value ?? null`,
  );

it("shows the mixer by Ctrl+Tab; a fader drag on a new gain device commits one value that the inspector shows", async () => {
  const { session } = program;
  await pageMounted(session);
  await newClip(session, "Timeline");
  await waitForBox(session, ".timeline");
  await pressKey(session, "Tab", ["control"]);
  await waitForBox(session, ".mixer-overview");

  const strips = await count(session, ".channel-strip");
  await clickOn(session, ".mixer-overview-new-channel-button");
  await chooseMenu(session, "Stereo");
  await waitForCount(session, ".channel-strip", strips + 1);
  await waitForCount(session, ".channel-strip.selected", 1);
  await clickOn(session, ".channel-device-rack-add");
  await chooseMenu(session, "Utility", "Gain");
  // The new device is selected, so the inspector shows it.
  const before = await pollUntil("the inspector's gain", 15_000, inspectedGain);

  const fader = await waitForBox(session, ".gain-device .fader");
  const x = Math.round(fader.x + fader.width / 2);
  await drag(session, { x, y: Math.round(fader.y + fader.height * 0.3) }, { x, y: Math.round(fader.y + fader.height * 0.5) });
  const after = await pollUntil("the inspector to show the dragged gain", 15_000, async () => {
    const shown = await inspectedGain();
    return shown !== null && shown !== before ? shown : null;
  });
  expect(await session.execute<boolean>(`return document.querySelector(".fader.dragging") === null`)).toBe(true);

  // The whole drag is one step: a single Undo brings the gain back.
  await menuReady(session, historyItem(session, "undo"), "the gain's undo step");
  await pressKey(session, "z", ["control"]);
  await pollUntil(`the inspector's gain to return from ${after} to ${before}`, 15_000, async () =>
    (await inspectedGain()) === before,
  );
});
