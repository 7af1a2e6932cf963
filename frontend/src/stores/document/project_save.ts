// Saving a project under a new path: the project folder always ends in ".corvane".
import { sendMutation, sendQuery } from "../../backend/client";
import type { ProjectId } from "../../backend/protocol/values";
import { saveDialog, showMessage } from "../../platform/dialog";

const projectExtension = ".corvane";

export function withProjectExtension(path: string): string {
  return path.toLowerCase().endsWith(projectExtension) ? path : `${path}${projectExtension}`;
}

// True when saved; false when refused, after telling the user why. The project stays where it was.
export async function saveProjectAs(projectId: ProjectId, path: string): Promise<boolean> {
  return saveProjectTo(projectId, withProjectExtension(path));
}

// Saves into `path` exactly as given: the project's own folder keeps its name, whatever it ends in.
export async function saveProjectTo(projectId: ProjectId, path: string): Promise<boolean> {
  const reply = await sendMutation({ scope: "project", id: projectId, mutation: { action: "save_as", path } });
  if (reply.status === "ok") return true;
  await showMessage(reply.error.message, { title: "Could not save project", kind: "error" }).catch((error: unknown) =>
    console.error("Could not show why the project was not saved:", error),
  );
  return false;
}

export const projectFilters = [{ name: "Corvane", extensions: ["corvane"] }];

// The folder a new save goes to, as the user confirmed it, or null when they cancel. The dialog asks before
// replacing only the name it was given: when the extension still has to be added, the folder it names was
// never asked about, and a project there would be replaced, so the page asks before saving there.
export async function chooseProjectPath(): Promise<string | null> {
  const chosen = await saveDialog({ filters: projectFilters });
  if (chosen === null) return null;
  const path = withProjectExtension(chosen);
  if (path === chosen) return path;
  const name = path.slice(path.lastIndexOf("/") + 1);
  const answer = await showMessage(
    `The project will be saved as “${name}”. ` +
      "If a project of that name is already there, it is moved to the trash and replaced.",
    { title: "Save project as", kind: "warning", buttons: "ok_cancel" },
  );
  return answer === "ok" ? path : null;
}

// True when the project has a folder on disk, asking the user for one when it has none; false when they
// cancel or the save fails.
export async function ensureProjectSaved(projectId: ProjectId): Promise<boolean> {
  const answer = await sendQuery({ scope: "project", id: projectId, query: { action: "path" } });
  if (answer.type === "path" && answer.path !== null) return true;
  const path = await chooseProjectPath();
  if (path === null) return false;
  return saveProjectAs(projectId, path);
}
