// The program's test hooks, reached from the page through Execute Script and answered like the page's own
// calls: the window's message handler "vessik_test" takes {id, op, args} and the answer comes back to
// window.__vessikTestAnswer(id, ok, json).

import type { Session } from "./webdriver";

const callScript = `
  const [op, args, done] = arguments;
  if (window.__vessikTestAnswers === undefined) {
    window.__vessikTestAnswers = new Map();
    window.__vessikTestNext = 1;
    window.__vessikTestAnswer = (id, ok, json) => {
      const answer = window.__vessikTestAnswers.get(id);
      window.__vessikTestAnswers.delete(id);
      if (answer !== undefined) answer({ ok, value: JSON.parse(json) });
    };
  }
  const id = window.__vessikTestNext++;
  window.__vessikTestAnswers.set(id, done);
  try {
    window.webkit.messageHandlers.vessik_test.postMessage(JSON.stringify({ id, op, args }));
  } catch (error) {
    window.__vessikTestAnswers.delete(id);
    done({ ok: false, value: String(error) });
  }`;

export async function callHook<T>(session: Session, op: string, args: unknown = null): Promise<T> {
  const answer = await session.executeAsync<{ ok: boolean; value: unknown }>(callScript, op, args);
  if (!answer.ok) throw new Error(`the test hook "${op}" failed: ${String(answer.value)}`);
  return answer.value as T;
}

export type WindowState = { label: string; title: string; visible: boolean; focused: boolean };

export type ShownDialog = {
  type: "message" | "open" | "save";
  title: string;
  text: string;
  kind: string;
  buttons: string[];
  answer: string | null;
  refusal: string;
};

export type Dialogs = { shown: ShownDialog[]; queued: string[] };

export const windows = (session: Session) => callHook<WindowState[]>(session, "windows");
export const dialogs = (session: Session) => callHook<Dialogs>(session, "dialogs");

// Answers for the next dialogs, in order: a message box's button label ("Cancel", "Don't Save"), a chooser's
// paths as JSON (a list for open, a text for save, or null).
export const queueAnswers = (session: Session, answers: string[]) =>
  callHook<null>(session, "queue_answers", { answers });

// What fails a case at its end: an answer nobody took, a dialog nobody answered.
export function dialogProblems(state: Dialogs): string[] {
  const problems = state.queued.map((answer) => `the queued answer "${answer}" was not used`);
  for (const dialog of state.shown)
    if (dialog.answer === null)
      problems.push(
        `the ${dialog.type} dialog "${dialog.title}" was shown with no answer queued` +
          (dialog.refusal === "" ? "" : ` that fits (${dialog.refusal})`),
      );
  return problems;
}
