// The system's dialogs, each over the calling window; the page waits for the user's answer.
import { isStringList, malformed } from "./narrow";
import { callService } from "./shell";

export type MessageKind = "info" | "warning" | "error";
export type MessageButtons = "ok" | "ok_cancel" | "save_dont_save_cancel";
// Closing the box answers "cancel", or "ok" for a box with only OK.
export type MessageAnswer = "ok" | "cancel" | "save" | "dont_save";

const messageAnswers: readonly string[] = ["ok", "cancel", "save", "dont_save"];

export interface MessageOptions {
  title: string;
  kind: MessageKind;
  buttons?: MessageButtons;
}

export async function showMessage(message: string, options: MessageOptions): Promise<MessageAnswer> {
  const answer = await callService("dialog.message", {
    message,
    title: options.title,
    kind: options.kind,
    buttons: options.buttons ?? "ok",
  });
  if (typeof answer !== "string" || !messageAnswers.includes(answer)) throw malformed("dialog answer", answer);
  return answer as MessageAnswer;
}

export interface FileFilter {
  name: string;
  // Without the dot.
  extensions: string[];
}

export interface OpenOptions {
  title?: string;
  // Chooses a folder instead of files.
  directory?: boolean;
  multiple?: boolean;
  filters?: FileFilter[];
}

// The chosen paths (one unless `multiple`), or null when the user cancelled.
export async function openDialog(options: OpenOptions = {}): Promise<string[] | null> {
  const paths = await callService("dialog.open", {
    title: options.title ?? null,
    directory: options.directory ?? false,
    multiple: options.multiple ?? false,
    filters: options.filters ?? [],
  });
  if (paths !== null && !isStringList(paths)) throw malformed("chosen paths", paths);
  return paths;
}

export interface SaveOptions {
  title?: string;
  filters?: FileFilter[];
}

// The chosen path, or null when the user cancelled.
export async function saveDialog(options: SaveOptions = {}): Promise<string | null> {
  const path = await callService("dialog.save", { title: options.title ?? null, filters: options.filters ?? [] });
  if (path !== null && typeof path !== "string") throw malformed("chosen path", path);
  return path;
}
