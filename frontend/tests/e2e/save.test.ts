import { readdirSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";
import { dialogs, queueAnswers, windows } from "./support/hooks";
import { pollUntil } from "./support/poll";
import {
  label,
  menuReady,
  newClip,
  pageMounted,
  pressKey,
  projectQuery,
  request,
  switchToNewWindow,
} from "./support/page";
import { useProgram } from "./support/program";

const program = useProgram();

it("saves a new project by the Save accelerator; closing it asks nothing, and the open chooser opens it again", async () => {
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
  await pollUntil("the reopened project's clip", 15_000, () =>
    session.execute<boolean>(`return document.querySelector(".explorer").innerText.includes("Notes")`),
  );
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
