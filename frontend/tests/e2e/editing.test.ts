// Editing in the real window: notes, the mixer and the timeline. One launch serves the cases; each opens a
// project of its own in a new window, so that they pass alone and in any order.

import { join } from "node:path";
import { expect, it } from "vitest";
import { callHook, queueAnswers } from "./support/hooks";
import { pollUntil } from "./support/poll";
import {
  chooseMenu,
  clickOn,
  count,
  doubleClick,
  drag,
  historyItem,
  menuReady,
  middle,
  newClip,
  openNewProject,
  pressKey,
  visibleMiddle,
  waitForBox,
  waitForCount,
} from "./support/page";
import { useProgram } from "./support/program";
import { writeToneWav } from "./support/wav";

const program = useProgram();

it("adds a note by a double click in a new notes clip's roll; Undo removes it and Redo brings it back", async () => {
  const { session } = program;
  await openNewProject(session);
  await newClip(session, "Notes");
  await doubleClick(session, await visibleMiddle(session, ".notes-grid-inner", ".notes-scroll"));
  await waitForCount(session, ".notes-note", 1);

  // The Edit menu's items act only once this page has built the menu with the project's latest step.
  await menuReady(session, historyItem(session, "undo"), "the note's undo step");
  await pressKey(session, "z", ["control"]);
  await waitForCount(session, ".notes-note", 0);
  await menuReady(session, historyItem(session, "redo"), "the note's redo step");
  await pressKey(session, "z", ["control", "shift"]);
  await waitForCount(session, ".notes-note", 1);
});

const inspectedGain = () =>
  program.session.execute<string | null>(
    `return document.querySelector(".effect-inspector input.number-input")?.value ?? null`,
  );

it("shows the mixer by Ctrl+Tab; a fader drag on a new gain device commits one value that the inspector shows", async () => {
  const { session } = program;
  await openNewProject(session);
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
  const at = (share: number) => ({ x, y: Math.round(fader.y + fader.height * share) });
  await drag(session, at(0.3), at(0.5));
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

const lanes = ".timeline-lane-row:not(.timeline-lane-filler)";

it("places a clip dragged from the explorer on a lane, and gives two files dropped on the filler a lane each", async () => {
  const { session, launched } = program;
  await openNewProject(session);
  await newClip(session, "Notes");
  await newClip(session, "Timeline");
  // A new timeline has a lane.
  await waitForCount(session, lanes, 1);

  // The notes clip's row, dragged out of the tree onto the lane.
  const row = await waitForBox(session, ".tree-row", "Notes");
  const lane = await visibleMiddle(session, `${lanes} .timeline-lane`, ".timeline-scroll");
  await drag(session, { x: Math.round(row.x + 60), y: middle(row).y }, lane, 8);
  await waitForCount(session, ".timeline-item", 1);

  const files = ["first.wav", "second.wav"].map((name) => join(launched.home, name));
  for (const file of files) writeToneWav(file, { seconds: 0.5, hertz: 330 });
  // An untitled project is saved before it takes files in.
  await queueAnswers(session, [JSON.stringify(join(launched.home, "Timeline.corvane"))]);
  const filler = await visibleMiddle(session, ".timeline-lane-filler .timeline-lane", ".timeline-scroll");
  expect(await callHook<boolean>(session, "drop", { paths: files, ...filler })).toBe(true);
  await waitForCount(session, lanes, 3, 20_000);
  await waitForCount(session, ".timeline-item", 3);
});
