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

// True when the project has a folder on disk, asking the user for one when it has none; false when they
// cancel or the save fails.
export async function ensureProjectSaved(projectId: ProjectId): Promise<boolean> {
  const answer = await sendQuery({ scope: "project", id: projectId, query: { action: "path" } });
  if (answer.type === "path" && answer.path !== null) return true;
  const path = await saveDialog({ filters: [{ name: "Corvane", extensions: ["corvane"] }] });
  if (path === null) return false;
  return saveProjectAs(projectId, path);
}
