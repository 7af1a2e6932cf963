// The question a project window asks before it closes with unsaved changes. The back end discards a
// project's changes when its window closes, so whenever the answer is in doubt the window stays open: a
// failed "is_dirty" counts as unsaved, a failed name query falls back to the document's name, and a dialog
// that could not be shown keeps the window.
import { queryExpecting } from "../backend/client";
import type { ProjectId } from "../backend/protocol/values";
import { saveProject } from "../app/app_menu";
import { showMessage } from "../platform/dialog";
import { currentWindow, type CloseRequest } from "../platform/window";

async function hasUnsavedChanges(project: ProjectId): Promise<boolean> {
  try {
    const answer = await queryExpecting({ scope: "project", id: project, query: { action: "is_dirty" } }, "dirty");
    return answer.dirty;
  } catch (error) {
    console.error("Could not learn whether the project has unsaved changes:", error);
    return true;
  }
}

async function displayName(project: ProjectId, documentName: () => string | undefined): Promise<string> {
  try {
    const answer = await queryExpecting(
      { scope: "project", id: project, query: { action: "display_name" } },
      "display_name",
    );
    return answer.name;
  } catch (error) {
    console.error("Could not learn the project's display name:", error);
    return documentName() ?? "Untitled";
  }
}

export function unsavedChangesText(name: string): string {
  return `Do you want to save the changes you made to "${name}"? Your changes will be lost if you don't save them.`;
}

// `documentName`: the loaded document's name, if any.
export async function promptBeforeClose(
  project: ProjectId,
  request: CloseRequest,
  documentName: () => string | undefined,
): Promise<void> {
  if (!(await hasUnsavedChanges(project))) return;
  request.preventDefault();
  const name = await displayName(project, documentName);
  let answer;
  try {
    answer = await showMessage(unsavedChangesText(name), {
      title: "Unsaved Changes",
      kind: "warning",
      buttons: "save_dont_save_cancel",
    });
  } catch (error) {
    console.error("Could not ask about the unsaved changes; the window stays open:", error);
    return;
  }
  if (answer === "save" ? !(await saveProject()) : answer !== "dont_save") return;
  await currentWindow().destroy();
}
