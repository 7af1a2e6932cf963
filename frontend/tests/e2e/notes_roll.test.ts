import { it } from "vitest";
import {
  doubleClick,
  historyItem,
  menuReady,
  newClip,
  pageMounted,
  pressKey,
  visibleMiddle,
  waitForCount,
} from "./support/page";
import { useProgram } from "./support/program";

const program = useProgram();

it("adds a note by a double click in a new notes clip's roll; Undo removes it and Redo brings it back", async () => {
  const { session } = program;
  await pageMounted(session);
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
