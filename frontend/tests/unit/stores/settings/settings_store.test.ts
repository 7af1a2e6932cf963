import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Settings } from "../../../../src/backend/protocol/answers";
import {
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

let fake: FakeBackend;

beforeEach(() => {
  // The store lives as long as its window's script: each test loads it anew.
  vi.resetModules();
  fake = installFakeBackend({ label: "settings" });
});
afterEach(() => {
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function settingsAnswer(authors: string[]) {
  const settings: Settings = { default_authors: authors, output_device: null, buffer_size: null, unsaved_reason: null };
  return ok({ type: "settings", settings });
}

const loadStore = () => import("../../../../src/stores/settings/settings_store");

describe("the settings store", () => {
  it("subscribes and asks once however many components use it, and follows settings_changed", async () => {
    fake.onQuery("settings", settingsAnswer(["Ann"]));
    const store = await loadStore();
    const first = store.useSettings();
    const second = store.useSettings();
    await store.settingsLoaded();
    expect(first()?.default_authors).toEqual(["Ann"]);
    expect(second()).toBe(first());
    expect(fake.listenerCount("settings_changed")).toBe(1);
    expect(fake.requestsOf("settings")).toHaveLength(1);

    fake.onQuery("settings", settingsAnswer(["Ann", "Bo"]));
    fake.emit("settings_changed", null);
    await vi.waitFor(() => expect(first()?.default_authors).toEqual(["Ann", "Bo"]));
  });

  it("keeps the latest answer when an earlier one arrives after it", async () => {
    fake.onQuery("settings", settingsAnswer(["Ann"]));
    const store = await loadStore();
    const settings = store.useSettings();
    await store.settingsLoaded();
    fake.onQuery("settings", held);
    fake.emit("settings_changed", null);
    fake.emit("settings_changed", null);
    await vi.waitFor(() => expect(fake.requestsOf("settings")).toHaveLength(3));
    const [, earlier, later] = fake.requestsOf("settings");
    later?.reply(settingsAnswer(["Later"]));
    await vi.waitFor(() => expect(settings()?.default_authors).toEqual(["Later"]));
    earlier?.reply(settingsAnswer(["Earlier"]));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(settings()?.default_authors).toEqual(["Later"]);
  });

  it("rejects settingsLoaded when the first query is refused, logging it once for the readers", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    fake.onQuery("settings", refused({ message: "The settings are locked." }));
    const store = await loadStore();
    await expect(store.settingsLoaded()).rejects.toThrow("The settings are locked.");
    expect(store.useSettings()()).toBeNull();
    expect(errors).toHaveBeenCalledWith("Could not load the settings:", expect.any(Error));
  });

  it.each([
    ["setDefaultAuthors", { action: "set_default_authors", authors: ["Ann"] }],
    ["setOutputDevice", { action: "set_output_device", device: { id: "hw:0", name: "Speakers" } }],
    ["setBufferSize", { action: "set_buffer_size", size: null }],
  ] as const)("%s sends its mutation and throws a refusal as MutationFailed", async (name, mutation) => {
    const store = await loadStore();
    const { MutationFailed } = await import("../../../../src/backend/client");
    const argument = "authors" in mutation ? mutation.authors : "device" in mutation ? mutation.device : mutation.size;
    const send = store[name] as (value: typeof argument) => Promise<void>;
    fake.onMutation(`settings.${mutation.action}`, ok({ changed: true, revision: null }));
    await send(argument);
    fake.onMutation(`settings.${mutation.action}`, refused({ message: "No." }));
    const failure = await send(argument).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(MutationFailed);
    expect((failure as Error).message).toBe("mutation failed: No.");
    expect(fake.requestsOf(`settings.${mutation.action}`).map((sent) => sent.request)).toEqual([
      { scope: "settings", mutation },
      { scope: "settings", mutation },
    ]);
  });
});
