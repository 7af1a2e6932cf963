// A page of the built application with the controls' harness (harness.tsx) and its styles added, animations
// and transitions off so that a box measured right after opening is the final one.
import { inject } from "vitest";
import { openRecordedPage, pageAddress, type RecordedPage } from "../support/page";

export async function openControlsPage(): Promise<RecordedPage> {
  const recorded = await openRecordedPage({});
  await recorded.page.addInitScript({ content: inject("controlsScript") });
  await recorded.page.goto(pageAddress("/"), { waitUntil: "load" });
  await recorded.page.addStyleTag({ content: inject("controlsStyle") });
  await recorded.page.addStyleTag({ content: "* { animation: none !important; transition: none !important; }" });
  return recorded;
}
