import { expect, it } from "vitest";
import { dialogs, queueAnswers, windows, type ShownDialog } from "./support/hooks";
import { pollUntil } from "./support/poll";
import { useProgram } from "./support/program";

const program = useProgram();

// The page's own close, which takes the window's delete-event path.
const requestClose = `window.__vessik.invoke("window.close", { label: window.__vessik.info.label });`;

it("asks before closing a changed project: Cancel keeps the window, Don't Save closes it", async () => {
  const { session } = program;
  await pollUntil("the project window's page to mount", 20_000, () =>
    session.execute<boolean>(`return (document.getElementById("root")?.childElementCount ?? 0) > 0`),
  );
  // A change to close with: the document's name, through the page's own call of the back end.
  const reply = await session.executeAsync<{ status?: string }>(`
    const done = arguments[arguments.length - 1];
    const reply = window.__vessik.newChannel((message) => done(message));
    const mutation = { action: "document_set_name", name: "Smoke Test" };
    window.__vessik
      .invoke("invoke", { cmd: "mutate", args: { mutation: { scope: "project", id: window.__vessik.info.label, mutation }, reply } })
      .catch((error) => done({ status: "error", error: String(error) }));`);
  expect(reply.status, JSON.stringify(reply)).not.toBe("error");

  const prompt: Omit<ShownDialog, "answer"> = {
    type: "message",
    title: "Unsaved Changes",
    text: `Do you want to save the changes you made to "Smoke Test"? Your changes will be lost if you don't save them.`,
    kind: "warning",
    buttons: ["Don't Save", "Cancel", "Save"],
    refusal: "",
  };
  await queueAnswers(session, ["Cancel"]);
  await session.execute(requestClose);
  await pollUntil("the prompt to be answered", 15_000, async () => (await dialogs(session)).shown.length === 1);
  expect((await dialogs(session)).shown).toEqual([{ ...prompt, answer: "Cancel" }]);

  // The window stayed: it is still there, and a second request asks again, in the same page.
  const label = await session.execute<string>(`return window.__vessik.info.label`);
  expect((await windows(session)).map((window) => window.label)).toEqual([label]);
  expect(program.launched.programRunning()).toBe(true);
  await queueAnswers(session, ["Don't Save"]);
  // The program may end before this call's answer comes back.
  program.ended = true;
  await session.execute(requestClose).catch(() => undefined);
  // The last window gone ends the program.
  await pollUntil("the window to close and the program to end", 15_000, () => !program.launched.programRunning());
});
