// The one native menu bar: each window builds it from this model when it gains focus, so that its items act
// on that window. Items are registered under identifiers given in creation order; a click comes back as the
// identifier, looked up in the registry of the latest build.
import { backendCommands, distributionChannel, queryExpecting, sendMutation, sendQuery } from "../backend/client";
import type { HistoryLabels } from "../backend/protocol/answers";
import type { Mutation } from "../backend/protocol/mutation";
import { historyLabels } from "../stores/document/derived_facts";
import { chooseProjectPath, projectFilters, saveProjectAs, saveProjectTo } from "../stores/document/project_save";
import { openDialog, showMessage } from "../platform/dialog";
import { setAppMenu, type Menu, type MenuEntry } from "../platform/menu";
import { openExternal } from "../platform/opener";
import { createWindow, currentWindow, findWindow } from "../platform/window";
import { checkForUpdates } from "../updates/updates";
import { clipboardCommand, selectAll } from "./clipboard_routing";

export type WindowKind = "project" | "utility";

const utilityLabels: readonly string[] = ["settings", "acknowledgements"];

export function windowKind(label: string): WindowKind {
  return utilityLabels.includes(label) ? "utility" : "project";
}

type Action = () => void | Promise<void>;

interface ModelItem {
  text: string;
  accelerator?: string;
  enabled?: boolean;
  action: Action;
}

interface ModelSubmenu {
  submenu: string;
  groups: () => Promise<ModelEntry[][]>;
}

type ModelEntry = ModelItem | ModelSubmenu;

interface ModelMenu {
  name: string;
  groups: ModelEntry[][];
}

// The address "Send Feedback..." writes to: the build setting VESSIK_FEEDBACK_ADDRESS, empty unless the build
// names one.
const feedbackAddress: string = import.meta.env["VITE_FEEDBACK_ADDRESS"] ?? "";

let registry = new Map<string, Action>();

function logIfRefused(what: string, mutation: Mutation): void {
  sendMutation(mutation).then(
    (reply) => {
      if (reply.status === "error") console.error(`${what} was refused:`, reply.error.message);
    },
    (error: unknown) => console.error(`${what} failed:`, error),
  );
}

async function openWith(action: "open_project" | "open_copy", path: string): Promise<void> {
  const reply = await sendMutation({ scope: "workspace", mutation: { action, path } });
  if (reply.status === "error") {
    await showMessage(reply.error.message, { title: "Could not open project", kind: "error" });
  }
}

// The back end opens the project's window itself.
export function openProject(path: string): Promise<void> {
  return openWith("open_project", path);
}

export function openProjectCopy(path: string): Promise<void> {
  return openWith("open_copy", path);
}

// True when this window's project was saved; false when the user cancelled or the save was refused.
export async function saveProject(): Promise<boolean> {
  const projectId = currentWindow().label;
  const answer = await sendQuery({ scope: "project", id: projectId, query: { action: "path" } });
  const current = answer.type === "path" ? answer.path : null;
  if (current !== null) return saveProjectTo(projectId, current);
  const path = await chooseProjectPath();
  return path !== null && saveProjectAs(projectId, path);
}

async function saveProjectUnderNewPath(): Promise<void> {
  const path = await chooseProjectPath();
  if (path !== null) await saveProjectAs(currentWindow().label, path);
}

async function openChosenProject(): Promise<void> {
  const paths = await openDialog({ multiple: false, filters: projectFilters });
  const path = paths?.[0];
  if (path !== undefined) await openProject(path);
}

export async function openSettingsWindow(): Promise<void> {
  const existing = await findWindow("settings");
  if (existing) {
    await existing.show();
    await existing.setFocus();
    return;
  }
  await createWindow({
    label: "settings",
    address: "/settings",
    title: "Settings",
    size: { width: 560, height: 440 },
    resizable: true,
    theme: "dark",
    visible: false,
    background: { red: 26, green: 25, blue: 22 },
  });
}

export async function openAcknowledgementsWindow(): Promise<void> {
  const existing = await findWindow("acknowledgements");
  if (existing) {
    await existing.setFocus();
    return;
  }
  await createWindow({
    label: "acknowledgements",
    address: "/acknowledgements",
    title: "Acknowledgements",
    size: { width: 720, height: 760 },
    resizable: true,
    theme: "dark",
    visible: true,
    background: { red: 26, green: 25, blue: 22 },
  });
}

async function openLogFolder(): Promise<void> {
  const reply = await backendCommands.showLogFolder();
  if (reply.status === "error") {
    const text = typeof reply.error === "string" ? reply.error : String(reply.error);
    await showMessage(text, { title: "Could not open the log folder", kind: "error" });
  }
}

// Opens a new message to the feedback address in the system's mail program.
export function sendFeedback(): Promise<void> {
  return openExternal(`mailto:${feedbackAddress}?subject=${encodeURIComponent("Corvane Feedback")}`);
}

function undoRedo(action: "undo" | "redo"): Action {
  return async () => {
    const reply = await sendMutation({ scope: "project", id: currentWindow().label, mutation: { action } });
    if (reply.status === "error") throw new Error(reply.error.message);
  };
}

async function recentGroups(): Promise<ModelEntry[][]> {
  const { recents } = await queryExpecting({ scope: "recents" }, "recents");
  const projects: ModelItem[] = recents.map((recent) => ({
    text: recent.name,
    enabled: recent.available,
    action: () => openProject(recent.path),
  }));
  return [
    projects,
    [
      {
        text: "Remove Unavailable",
        enabled: recents.some((recent) => !recent.available),
        action: () =>
          logIfRefused("Removing unavailable recent projects", {
            scope: "recents",
            mutation: { action: "remove_unavailable" },
          }),
      },
      {
        text: "Clear Menu",
        enabled: recents.length > 0,
        action: () => logIfRefused("Clearing the recent projects", { scope: "recents", mutation: { action: "clear" } }),
      },
    ],
  ];
}

async function exampleGroups(): Promise<ModelEntry[][]> {
  try {
    const { examples } = await queryExpecting({ scope: "examples" }, "examples");
    return [examples.map((example) => ({ text: example.name, action: () => openProjectCopy(example.path) }))];
  } catch (error) {
    console.error("Could not list the example projects:", error);
    return [];
  }
}

function menuModel(kind: WindowKind, labels: HistoryLabels, updatesEnabled: boolean): ModelMenu[] {
  const project = kind === "project";
  const projectOnly = (entries: ModelEntry[]): ModelEntry[] => (project ? entries : []);
  return [
    {
      name: "File",
      groups: [
        [
          {
            text: "New",
            accelerator: "CmdOrCtrl+N",
            action: () =>
              logIfRefused("Creating a project", { scope: "workspace", mutation: { action: "new_project" } }),
          },
        ],
        [
          { text: "Open", accelerator: "CmdOrCtrl+O", action: openChosenProject },
          { submenu: "Open Recent", groups: recentGroups },
          { submenu: "Open Example", groups: exampleGroups },
        ],
        [
          { text: "Close", accelerator: "CmdOrCtrl+W", action: () => currentWindow().close() },
          ...projectOnly([
            { text: "Save", accelerator: "CmdOrCtrl+S", action: async () => void (await saveProject()) },
            { text: "Save As...", accelerator: "CmdOrCtrl+Shift+S", action: saveProjectUnderNewPath },
          ]),
        ],
        [{ text: "Settings...", accelerator: "CmdOrCtrl+,", action: openSettingsWindow }],
      ],
    },
    {
      name: "Edit",
      groups: [
        projectOnly([
          {
            text: labels.undo === null ? "Undo" : `Undo ${labels.undo}`,
            accelerator: "CmdOrCtrl+Z",
            enabled: labels.undo !== null,
            action: undoRedo("undo"),
          },
          {
            text: labels.redo === null ? "Redo" : `Redo ${labels.redo}`,
            accelerator: "CmdOrCtrl+Shift+Z",
            enabled: labels.redo !== null,
            action: undoRedo("redo"),
          },
        ]),
        [
          { text: "Cut", accelerator: "CmdOrCtrl+X", action: () => clipboardCommand("cut") },
          { text: "Copy", accelerator: "CmdOrCtrl+C", action: () => clipboardCommand("copy") },
          { text: "Paste", accelerator: "CmdOrCtrl+V", action: () => clipboardCommand("paste") },
          { text: "Select All", accelerator: "CmdOrCtrl+A", action: selectAll },
        ],
      ],
    },
    { name: "View", groups: [] },
    {
      name: "Help",
      groups: [
        updatesEnabled ? [{ text: "Check for Updates...", action: () => checkForUpdates({ manual: true }) }] : [],
        [
          { text: "Send Feedback...", action: sendFeedback },
          { text: "Open Log Folder", action: openLogFolder },
        ],
        [{ text: "Acknowledgements", action: openAcknowledgementsWindow }],
      ],
    },
  ];
}

async function buildGroups(groups: ModelEntry[][], next: Map<string, Action>): Promise<MenuEntry[]> {
  const items: MenuEntry[] = [];
  for (const group of groups) {
    if (group.length === 0) continue;
    if (items.length > 0) items.push({ type: "separator" });
    for (const entry of group) items.push(await buildEntry(entry, next));
  }
  return items;
}

function anyEnabled(items: MenuEntry[]): boolean {
  return items.some((item) => item.type !== "separator" && item.enabled);
}

async function buildEntry(entry: ModelEntry, next: Map<string, Action>): Promise<MenuEntry> {
  if ("submenu" in entry) {
    const items = await buildGroups(await entry.groups(), next);
    return { type: "submenu", text: entry.submenu, enabled: anyEnabled(items), items };
  }
  const id = String(next.size);
  next.set(id, entry.action);
  return { type: "item", id, text: entry.text, accelerator: entry.accelerator ?? null, enabled: entry.enabled ?? true };
}

// Builds the menu bar for a window of `kind` and makes it the application's; a failure leaves the previous
// menu and registry in place.
export async function installAppMenu(kind: WindowKind, labels: HistoryLabels = historyLabels()): Promise<void> {
  const next = new Map<string, Action>();
  const updatesEnabled = (await distributionChannel()) !== null;
  const menus: Menu[] = [];
  for (const menu of menuModel(kind, labels, updatesEnabled)) {
    menus.push({ text: menu.name, items: await buildGroups(menu.groups, next) });
  }
  await setAppMenu(menus);
  registry = next;
}

// Runs the action registered under `id` by the latest build, if any; its error reaches the caller.
export async function runMenuAction(id: string): Promise<void> {
  await registry.get(id)?.();
}
