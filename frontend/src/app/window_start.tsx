// What the page's script does in every window: the context definitions come first, as everything that
// renders reads them; without them the window shows only why it could not open.
import { render } from "solid-js/web";
import { App } from "../app";
import { QueryFailed, queryExpecting } from "../backend/client";
import { installContexts } from "../stores/document/context_registry";

function errorText(error: unknown): string {
  if (error instanceof QueryFailed) {
    const message = (error.error as { message?: unknown }).message;
    return typeof message === "string" ? message : JSON.stringify(error.error);
  }
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null) return JSON.stringify(error);
  return String(error);
}

export async function startWindow(root: HTMLElement): Promise<void> {
  try {
    const answer = await queryExpecting({ scope: "contexts" }, "contexts");
    installContexts(answer.contexts);
  } catch (error) {
    console.error("contexts query failed", error);
    render(() => <p>Vessik couldn't open this window: {errorText(error)}</p>, root);
    return;
  }
  render(() => <App />, root);
}
