import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Menu, MenuEntry } from "../../../src/platform/menu";
import { installFakeBackend, ok, refused, uninstallFakeBackend, type FakeBackend } from "../../support/fake_backend";

import * as appMenu from "../../../src/app/app_menu";

// The release channel is asked once per run; here each test answers it afresh.
vi.mock("../../../src/backend/client", async (importOriginal) => {
  const client = await importOriginal<typeof import("../../../src/backend/client")>();
  return {
    ...client,
    distributionChannel: async () =>
      (await client.queryExpecting({ scope: "distribution_channel" }, "distribution_channel")).channel,
  };
});

let fake: FakeBackend;

interface Setup {
  label?: string;
  channel?: string | null;
  recents?: { name: string; path: string; available: boolean }[];
}

async function setUp({ label, channel = null, recents = [] }: Setup = {}): Promise<void> {
  fake = installFakeBackend(label === undefined ? {} : { label });
  fake.onQuery("distribution_channel", ok({ type: "distribution_channel", channel }));
  fake.onQuery("recents", ok({ type: "recents", recents }));
  fake.onQuery("examples", ok({ type: "examples", examples: [{ name: "Demo", path: "/examples/demo.corvane" }] }));
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

async function settle(): Promise<void> {
  await new Promise((resolve) => setTimeout(resolve, 0));
}

// The tree as text: "-" for a separator, "(off)" for a disabled entry, a submenu's items indented under it.
function outline(entries: MenuEntry[], indent = ""): string[] {
  return entries.flatMap((entry) => {
    if (entry.type === "separator") return [`${indent}-`];
    const text = `${indent}${entry.text}${entry.enabled ? "" : " (off)"}`;
    return entry.type === "submenu" ? [text, ...outline(entry.items, `${indent}  `)] : [text];
  });
}

function menu(name: string): string[] {
  const found = (fake.menu ?? []).find((candidate: Menu) => candidate.text === name);
  if (!found) throw new Error(`no menu ${name}`);
  return outline(found.items);
}

function itemId(text: string, entries: MenuEntry[] = (fake.menu ?? []).flatMap((m) => m.items)): string {
  for (const entry of entries) {
    if (entry.type === "item" && entry.text === text) return entry.id;
    if (entry.type === "submenu") {
      const found = itemId(text, entry.items);
      if (found) return found;
    }
  }
  return "";
}

describe("menu trees", () => {
  it.each([
    {
      name: "project window with a release channel",
      setup: { channel: "stable" },
      kind: "project" as const,
      file: ["New", "-", "Open", "Open Recent (off)", "-", "Close", "Save", "Save As...", "-", "Settings..."],
      edit: ["Undo (off)", "Redo (off)", "-", "Cut", "Copy", "Paste", "Select All"],
      help: ["Check for Updates...", "-", "Send Feedback...", "Open Log Folder", "-", "Acknowledgements"],
    },
    {
      name: "settings window without a release channel",
      setup: { label: "settings" },
      kind: "utility" as const,
      file: ["New", "-", "Open", "Open Recent (off)", "-", "Close", "-", "Settings..."],
      edit: ["Cut", "Copy", "Paste", "Select All"],
      help: ["Send Feedback...", "Open Log Folder", "-", "Acknowledgements"],
    },
  ])("$name", async ({ setup, kind, file, edit, help }) => {
    await setUp(setup);
    expect(appMenu.windowKind(fake.label)).toBe(kind);
    await appMenu.installAppMenu(kind);
    expect((fake.menu ?? []).map((m) => m.text)).toEqual(["File", "Edit", "View", "Help"]);
    const fileMenu = menu("File");
    // Open Example sits between Open Recent and the next group, with its one example.
    const example = fileMenu.indexOf("Open Example");
    expect(fileMenu[example + 1]).toBe("  Demo");
    expect(fileMenu.filter((line) => !line.startsWith("  ") && line !== "Open Example")).toEqual(file);
    expect(menu("Edit")).toEqual(edit);
    expect(menu("View")).toEqual([]);
    expect(menu("Help")).toEqual(help);
  });

  it("numbers the items in creation order and passes accelerators through", async () => {
    await setUp();
    await appMenu.installAppMenu("project");
    const ids: string[] = [];
    const collect = (entries: MenuEntry[]): void => {
      for (const entry of entries) {
        if (entry.type === "item") ids.push(entry.id);
        if (entry.type === "submenu") collect(entry.items);
      }
    };
    for (const m of fake.menu ?? []) collect(m.items);
    expect(ids).toEqual(ids.map((_, index) => String(index)));
    const save = (fake.menu ?? [])[0]?.items.find((entry) => entry.type === "item" && entry.text === "Save As...");
    expect(save).toMatchObject({ accelerator: "CmdOrCtrl+Shift+S", enabled: true });
  });

  it.each([
    { labels: { undo: "Rename Clip", redo: null }, lines: ["Undo Rename Clip", "Redo (off)"] },
    { labels: { undo: null, redo: "Add Device" }, lines: ["Undo (off)", "Redo Add Device"] },
  ])("Undo and Redo from the labels $labels", async ({ labels, lines }) => {
    await setUp();
    await appMenu.installAppMenu("project", labels);
    expect(menu("Edit").slice(0, 2)).toEqual(lines);
  });

  it.each([
    { name: "empty", recents: [], lines: ["Open Recent (off)", "  Remove Unavailable (off)", "  Clear Menu (off)"] },
    {
      name: "all unavailable",
      recents: [{ name: "Gone", path: "/gone.corvane", available: false }],
      lines: ["Open Recent", "  Gone (off)", "  -", "  Remove Unavailable", "  Clear Menu"],
    },
    {
      name: "mixed",
      recents: [
        { name: "Here", path: "/here.corvane", available: true },
        { name: "Gone", path: "/gone.corvane", available: false },
      ],
      lines: ["Open Recent", "  Here", "  Gone (off)", "  -", "  Remove Unavailable", "  Clear Menu"],
    },
  ])("Open Recent over an $name list", async ({ recents, lines }) => {
    await setUp({ recents });
    await appMenu.installAppMenu("project");
    const file = menu("File");
    const start = file.findIndex((line) => line.startsWith("Open Recent"));
    expect(file.slice(start, start + lines.length)).toEqual(lines);
    expect(file[start + lines.length]).toBe("Open Example");
  });

  it("gives an empty, disabled Open Example when the examples query fails, and logs why", async () => {
    await setUp();
    fake.onQuery("examples", refused({ message: "no folder" }));
    await appMenu.installAppMenu("project");
    expect(menu("File")).toContain("Open Example (off)");
    expect(console.error).toHaveBeenCalledWith("Could not list the example projects:", expect.anything());
  });

  it("keeps the previous menu and registry when a build fails", async () => {
    await setUp();
    await appMenu.installAppMenu("project");
    const before = fake.menu;
    fake.onQuery("recents", refused({ message: "broken" }));
    await expect(appMenu.installAppMenu("project")).rejects.toThrow();
    expect(fake.menu).toBe(before);
  });
});

describe("menu actions", () => {
  it("runs a click's identifier against the latest build", async () => {
    await setUp({ recents: [{ name: "Old", path: "/old.corvane", available: true }] });
    fake.onMutation("workspace.open_project", ok({ changed: true, revision: null }));
    await appMenu.installAppMenu("project");
    const oldId = itemId("Old");
    // The rebuild drops the recent project, so its identifier now belongs to another item.
    fake.onQuery("recents", ok({ type: "recents", recents: [] }));
    await appMenu.installAppMenu("project");
    expect(itemId("Old")).toBe("");
    const newId = itemId("New");
    fake.onMutation("workspace.new_project", ok({ changed: true, revision: null }));
    expect(fake.activateMenuItem(newId)).toBe(true);
    await appMenu.runMenuAction(newId);
    await appMenu.runMenuAction(oldId);
    await settle();
    expect(fake.requestsOf("workspace.new_project")).toHaveLength(1);
    expect(fake.requestsOf("workspace.open_project")).toHaveLength(0);
    await appMenu.runMenuAction("999");
  });

  it("undoes and redoes in the window's own project and passes a refusal on", async () => {
    await setUp();
    fake.onMutation("project.undo", ok({ changed: true, revision: 3 }));
    fake.onMutation("project.redo", refused({ message: "nothing to redo" }));
    await appMenu.installAppMenu("project", { undo: "Rename Clip", redo: "Rename Clip" });
    await appMenu.runMenuAction(itemId("Undo Rename Clip"));
    expect(fake.requestsOf("project.undo")[0]?.request).toMatchObject({ id: fake.label });
    await expect(appMenu.runMenuAction(itemId("Redo Rename Clip"))).rejects.toThrow("nothing to redo");
  });

  it("opens a chosen project and tells the user when it cannot be opened", async () => {
    await setUp();
    fake.onMutation("workspace.open_project", refused({ message: "not a project" }));
    await appMenu.installAppMenu("project");
    fake.answerDialog(["/x.corvane"]);
    const running = appMenu.runMenuAction(itemId("Open"));
    await settle();
    fake.answerDialog("ok");
    await running;
    expect(fake.dialogs.map((dialog) => dialog.args)).toEqual([
      { title: null, directory: false, multiple: false, filters: [{ name: "Corvane", extensions: ["corvane"] }] },
      { message: "not a project", title: "Could not open project", kind: "error", buttons: "ok" },
    ]);
    expect(fake.requestsOf("workspace.open_project")[0]?.request).toEqual({
      scope: "workspace",
      mutation: { action: "open_project", path: "/x.corvane" },
    });
  });

  it("opens an example as a copy", async () => {
    await setUp();
    fake.onMutation("workspace.open_copy", ok({ changed: true, revision: null }));
    await appMenu.installAppMenu("project");
    await appMenu.runMenuAction(itemId("Demo"));
    expect(fake.requestsOf("workspace.open_copy")[0]?.request).toMatchObject({
      mutation: { path: "/examples/demo.corvane" },
    });
  });

  it.each([
    { name: "a saved project saves in place", path: "/p.corvane", answers: undefined, saved: ["/p.corvane"] },
    // A folder opened under another name is saved where it is, never beside it under a new name.
    { name: "a folder without the extension saves in place", path: "/demo", answers: undefined, saved: ["/demo"] },
    // The dialog asked only about "/new": the page asks about the folder the extension makes.
    { name: "a new project asks for a path", path: null, answers: ["/new", "ok"], saved: ["/new.corvane"] },
    { name: "a name with the extension needs no question", path: null, answers: ["/n.corvane"], saved: ["/n.corvane"] },
    { name: "a question declined saves nothing", path: null, answers: ["/new", "cancel"], saved: [] },
    { name: "a cancelled dialog saves nothing", path: null, answers: [null], saved: [] },
  ])("saveProject: $name", async ({ path, answers, saved }) => {
    await setUp();
    fake.onQuery("project.path", ok({ type: "path", path }));
    fake.onMutation("project.save_as", ok({ changed: false, revision: 1 }));
    for (const answer of answers ?? []) fake.answerDialog(answer);
    expect(await appMenu.saveProject()).toBe(saved.length > 0);
    expect(fake.requestsOf("project.save_as").map((sent) => sent.request)).toEqual(
      saved.map((target) => ({ scope: "project", id: fake.label, mutation: { action: "save_as", path: target } })),
    );
  });

  it("opens the settings window once and then brings it forward", async () => {
    await setUp();
    await appMenu.openSettingsWindow();
    expect(fake.window("settings").created).toEqual({
      label: "settings",
      address: "/settings",
      title: "Settings",
      size: { width: 560, height: 440 },
      resizable: true,
      theme: "dark",
      visible: false,
      background: { red: 26, green: 25, blue: 22 },
    });
    await appMenu.openSettingsWindow();
    expect(fake.window("settings")).toMatchObject({ visible: true, focused: true });
  });

  it("opens the acknowledgements window with its own size", async () => {
    await setUp();
    await appMenu.openAcknowledgementsWindow();
    expect(fake.window("acknowledgements").created).toMatchObject({
      address: "/acknowledgements",
      title: "Acknowledgements",
      size: { width: 720, height: 760 },
    });
  });

  it("shows why the log folder could not be opened", async () => {
    await setUp();
    fake.onInvoke("show_log_folder", () => {
      throw "no file manager";
    });
    await appMenu.installAppMenu("project");
    fake.answerDialog("ok");
    await appMenu.runMenuAction(itemId("Open Log Folder"));
    expect(fake.dialogs[0]?.args).toMatchObject({ message: "no file manager", title: "Could not open the log folder" });
  });

  it("addresses feedback as a mail with the subject", async () => {
    await setUp();
    await appMenu.installAppMenu("project");
    await appMenu.runMenuAction(itemId("Send Feedback..."));
    expect(fake.openedAddresses).toEqual(["mailto:?subject=Corvane%20Feedback"]);
  });
});
