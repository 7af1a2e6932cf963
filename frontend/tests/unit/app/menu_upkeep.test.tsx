import { createRoot, createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { HistoryLabels } from "../../../src/backend/protocol/answers";
import { startMenuUpkeep } from "../../../src/app/menu_upkeep";
import { checkForUpdates } from "../../../src/updates/updates";
import {
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
  type FakeBackendOptions,
} from "../../support/fake_backend";

vi.mock("../../../src/updates/updates", () => ({ checkForUpdates: vi.fn(async () => undefined) }));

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
let dispose: () => void = () => undefined;
const [labels, setLabels] = createSignal<HistoryLabels>({ undo: null, redo: null });

function start(options: FakeBackendOptions & { channel?: string | null } = {}): void {
  fake = installFakeBackend(options);
  fake.onQuery("distribution_channel", ok({ type: "distribution_channel", channel: options.channel ?? null }));
  fake.onQuery("recents", ok({ type: "recents", recents: [] }));
  fake.onQuery("examples", ok({ type: "examples", examples: [] }));
  setLabels({ undo: null, redo: null });
  createRoot((disposeRoot) => {
    dispose = disposeRoot;
    startMenuUpkeep(labels);
  });
}

async function settle(): Promise<void> {
  for (let round = 0; round < 5; round++) await new Promise((resolve) => setTimeout(resolve, 0));
}

function menuBuilds(): number {
  return fake.operations.filter((operation) => operation.op === "menu.set").length;
}

beforeEach(() => {
  vi.mocked(checkForUpdates).mockClear();
});
afterEach(() => {
  dispose();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("menu upkeep", () => {
  it.each([
    { label: undefined, edit: ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All"] },
    { label: "settings", edit: ["Cut", "Copy", "Paste", "Select All"] },
  ])("the focused window $label installs its kind's menu at start", async ({ label, edit }) => {
    start(label === undefined ? {} : { label });
    await settle();
    expect(menuBuilds()).toBe(1);
    const items = fake.menu?.[1]?.items ?? [];
    expect(items.flatMap((entry) => (entry.type === "item" ? [entry.text] : []))).toEqual(edit);
  });

  it("rebuilds on a label change or recents_changed only while focused, and on gaining focus", async () => {
    start({ otherWindows: ["settings"] });
    await settle();
    setLabels({ undo: "Rename Clip", redo: null });
    await settle();
    expect(menuBuilds()).toBe(2);
    expect(fake.menu?.[1]?.items[0]).toMatchObject({ text: "Undo Rename Clip", enabled: true });

    fake.focus("settings");
    setLabels({ undo: null, redo: null });
    fake.emit("recents_changed", null);
    await settle();
    expect(menuBuilds()).toBe(2);

    fake.focus(fake.label);
    await settle();
    expect(menuBuilds()).toBe(3);
    fake.emit("recents_changed", null);
    await settle();
    expect(menuBuilds()).toBe(4);
  });

  it("runs a menu click's action and logs its failure", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    start();
    await settle();
    fake.activateMenuItem("0");
    await settle();
    expect(fake.requestsOf("workspace.new_project")).toHaveLength(1);
    expect(errors).toHaveBeenCalledWith("Creating a project was refused:", expect.any(String));
  });

  it("removes its listeners when the window's root goes away", async () => {
    start();
    await settle();
    dispose();
    expect(["menu_action", "window_focus", "recents_changed"].map((event) => fake.listenerCount(event))).toEqual([
      0, 0, 0,
    ]);
  });
});

describe("quiet update check", () => {
  it.each([
    { name: "the only project window with a channel", options: { channel: "stable" }, checks: 1 },
    { name: "a second project window", options: { channel: "stable", otherWindows: ["other"] }, checks: 0 },
    { name: "a build without a channel", options: { channel: null }, checks: 0 },
    { name: "the settings window", options: { channel: "stable", label: "settings" }, checks: 0 },
  ])("$name checks $checks time(s)", async ({ options, checks }) => {
    start(options);
    await settle();
    expect(vi.mocked(checkForUpdates).mock.calls).toEqual(Array(checks).fill([{ manual: false }]));
  });
});
