import { readdirSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";
import { dialogs, queueAnswers, windows } from "./support/hooks";
import { pollUntil } from "./support/poll";
import {
  doubleClick,
  historyItem,
  label,
  menuReady,
  middle,
  newClip,
  pageMounted,
  pressKey,
  projectQuery,
  request,
  switchToNewWindow,
  waitForBox,
} from "./support/page";
import { useProgram } from "./support/program";

const program = useProgram();

it("saves by Ctrl+S, a rename in place too; closing asks nothing; reopened, the rename shows", async () => {
  const { session, launched } = program;
  await pageMounted(session);
  await newClip(session, "Notes");
  const folder = join(launched.home, "Saved.corvane");
  await menuReady(session, (items) => items.includes("Save"), "Save");
  await queueAnswers(session, [JSON.stringify(folder)]);
  await pressKey(session, "s", ["control"]);
  await pollUntil("the project to be saved", 15_000, async () => {
    const answer = await projectQuery<{ dirty: boolean }>(session, { action: "is_dirty" });
    return !answer.dirty;
  });
  expect((await projectQuery<{ path: string | null }>(session, { action: "path" })).path).toBe(folder);
  expect(readdirSync(folder).length).toBeGreaterThan(0);

  // A rename as a user makes it (a double click on the row's label, the new name typed over the selected old
  // one, Enter), then the Save accelerator again: it writes into the same folder without asking.
  await doubleClick(session, middle(await waitForBox(session, ".tree-row-label", "Notes")));
  await pollUntil("the rename's input to take the focus", 15_000, () =>
    session.execute<boolean>(
      `const input = document.querySelector(".tree-row-label input.label-text-editor");
       return input !== null && document.activeElement === input && input.selectionEnd === input.value.length;`,
    ),
  );
  await session.keys(
    [..."Bassline", "\uE007"].flatMap((value) => [
      { type: "keyDown" as const, value },
      { type: "keyUp" as const, value },
    ]),
  );
  await waitForBox(session, ".tree-row-label", "Bassline");
  await menuReady(session, historyItem(session, "undo"), "the rename's Undo");
  await pressKey(session, "s", ["control"]);
  await pollUntil("the rename to be saved", 15_000, async () => {
    const answer = await projectQuery<{ dirty: boolean }>(session, { action: "is_dirty" });
    return !answer.dirty;
  });
  expect((await projectQuery<{ path: string | null }>(session, { action: "path" })).path).toBe(folder);

  // A second, untouched project keeps the program running once the saved one's window is closed.
  const saved = await label(session);
  const handles = await session.windowHandles();
  await request(session, "mutate", { mutation: { scope: "workspace", mutation: { action: "new_project" } } });
  const fresh = await switchToNewWindow(session, handles);
  await session.execute(`window.__vessik.invoke("window.close", { label: arguments[0] });`, saved);
  await pollUntil("the saved project's window to close", 15_000, async () =>
    (await windows(session)).every((window) => window.label !== saved),
  );
  expect((await dialogs(session)).shown.map((dialog) => dialog.type)).toEqual(["save"]);

  // The open chooser's answer opens the saved folder in place of the untouched project. Its menu is its own
  // once it offers an Undo without a step.
  await menuReady(session, (items) => items.includes("Undo"), "the untouched project's Undo");
  await queueAnswers(session, [JSON.stringify([folder])]);
  const before = await session.windowHandles();
  await pressKey(session, "o", ["control"]);
  const reopened = await switchToNewWindow(session, before);
  const rows = await pollUntil("the reopened project's clip under its new name", 15_000, async () => {
    const shown = await session.execute<string[]>(
      `return [...document.querySelectorAll(".explorer .tree-row-label")].map((row) => row.textContent);`,
    );
    if (shown.includes("Bassline")) return shown;
    throw new Error(`the explorer shows ${JSON.stringify(shown)}`);
  });
  expect(rows.filter((row) => row.includes("Notes"))).toEqual([]);
  expect((await projectQuery<{ path: string | null }>(session, { action: "path" })).path).toBe(folder);
  const open = await pollUntil("the untouched project's window to go", 15_000, async () => {
    const labels = (await windows(session)).map((window) => window.label);
    return labels.includes(fresh) ? null : labels;
  });
  expect(open).toEqual([reopened]);
  expect((await dialogs(session)).shown.map((dialog) => [dialog.type, dialog.answer])).toEqual([
    ["save", JSON.stringify(folder)],
    ["open", JSON.stringify([folder])],
  ]);
});
