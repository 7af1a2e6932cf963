import { cleanup, fireEvent, render, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { OutputDeviceInfo, Settings } from "../../../../src/backend/protocol/answers";
import type { Mutation } from "../../../../src/backend/protocol/mutation";
import {
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
  type FakeReply,
} from "../../../support/fake_backend";
import { engineState } from "../../../support/process_builder";

let fake: FakeBackend;

beforeEach(() => {
  // The settings store lives for the window: each test is a new window.
  vi.resetModules();
  fake = installFakeBackend({ label: "settings" });
  fake.window().visible = false;
  fake.window().focused = false;
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

function settings(fields: Partial<Settings> = {}): Settings {
  return { default_authors: [], output_device: null, buffer_size: null, unsaved_reason: null, ...fields };
}

function device(id: string, name: string, fields: Partial<OutputDeviceInfo> = {}): OutputDeviceInfo {
  return { id, name, sample_rate: 48000, sample_rates: [44100, 48000], buffer_sizes: [256, 512], ...fields };
}

const speakers = device("hw:0", "Speakers");
const headset = device("hw:1", "Headset", { sample_rate: 44100, sample_rates: [44100], buffer_sizes: [128] });

interface Answers {
  settings?: Settings | FakeReply;
  devices?: OutputDeviceInfo[] | FakeReply;
  defaultDevice?: string | null;
  engine?: Partial<Parameters<typeof engineState>[0]> | FakeReply;
}

function isReply(value: unknown): value is FakeReply {
  return typeof value === "object" && value !== null && "status" in value;
}

function answer(answers: Answers): void {
  const given = answers.settings ?? settings();
  fake.onQuery("settings", isReply(given) ? given : ok({ type: "settings", settings: given }));
  const devices = answers.devices ?? [speakers];
  fake.onQuery(
    "output_devices",
    isReply(devices)
      ? devices
      : ok({ type: "output_devices", devices, default_device: answers.defaultDevice ?? devices[0]?.id ?? null }),
  );
  const engine = answers.engine ?? {};
  fake.onQuery(
    "audio_engine.state",
    isReply(engine) ? engine : ok({ type: "audio_engine", audio_engine: engineState(engine) }),
  );
}

async function openWindow(answers: Answers = {}) {
  answer(answers);
  const { default: SettingsWindow } = await import("../../../../src/pages/settings/settings_page");
  render(() => <SettingsWindow />);
  await waitFor(() => expect(fake.window().visible).toBe(true));
}

function select(id: string): HTMLSelectElement {
  const found = document.getElementById(id);
  if (!(found instanceof HTMLSelectElement)) throw new Error(`no select ${id}`);
  return found;
}

// The select's entries as text ("---" for the separator), the selected one marked with "*".
function shown(id: string): { entries: string[]; disabled: boolean } {
  const element = select(id);
  const entries = [...element.children].map((child) =>
    child instanceof HTMLOptionElement ? `${child.selected ? "*" : ""}${child.textContent}` : "---",
  );
  return { entries, disabled: element.disabled };
}

function settingsMutations(): Mutation[] {
  return fake.requests.filter((sent) => sent.command === "mutate").map((sent) => sent.request as Mutation);
}

describe("the settings window's selects", () => {
  interface Row {
    name: string;
    answers: Answers;
    device: string[];
    rate: string[];
    size: string[];
    // The sample-rate select is disabled: no device is in effect.
    noRate?: boolean;
  }
  it.each<Row>([
    {
      name: "no device chosen and a named default",
      answers: { engine: { pending_sample_rate: null } },
      device: ["*System default (Speakers)", "Speakers"],
      rate: ["44.1 kHz", "*48 kHz"],
      size: ["*Device default", "---", "256 samples (5.3 ms)", "512 samples (10.7 ms)"],
    },
    {
      name: "a default device that is not listed",
      answers: { devices: [headset], defaultDevice: "hw:9" },
      device: ["*System default", "Headset"],
      rate: [],
      size: ["*Device default"],
      noRate: true,
    },
    {
      name: "a chosen device that is listed, with a stored size",
      answers: {
        settings: settings({ output_device: { id: "hw:1", name: "Headset" }, buffer_size: 128 }),
        devices: [speakers, headset],
      },
      device: ["System default (Speakers)", "Speakers", "*Headset"],
      rate: ["*44.1 kHz"],
      size: ["Device default", "---", "*128 samples (2.9 ms)"],
    },
    {
      name: "a chosen device that is missing",
      answers: { settings: settings({ output_device: { id: "usb:2", name: "Desk DAC" } }) },
      device: ["System default (Speakers)", "Speakers", "*Desk DAC (not connected)"],
      rate: [],
      size: ["*Device default"],
      noRate: true,
    },
    {
      name: "a current rate outside the supported list",
      answers: { devices: [device("hw:0", "Speakers", { sample_rate: 44100, sample_rates: [48000, 96000] })] },
      device: ["*System default (Speakers)", "Speakers"],
      rate: ["*44.1 kHz", "48 kHz", "96 kHz"],
      size: ["*Device default", "---", "256 samples (5.8 ms)", "512 samples (11.6 ms)"],
    },
    {
      name: "a pending rate",
      answers: {
        devices: [device("hw:0", "Speakers", { sample_rates: [48000, 96000] })],
        engine: { pending_sample_rate: 96000 },
      },
      device: ["*System default (Speakers)", "Speakers"],
      rate: ["48 kHz", "*96 kHz (when audio starts)"],
      size: ["*Device default", "---", "256 samples (2.7 ms)", "512 samples (5.3 ms)"],
    },
    {
      name: "a pending rate the device already runs at",
      answers: { engine: { pending_sample_rate: 48000 } },
      device: ["*System default (Speakers)", "Speakers"],
      rate: ["44.1 kHz", "*48 kHz"],
      size: ["*Device default", "---", "256 samples (5.3 ms)", "512 samples (10.7 ms)"],
    },
    {
      name: "a stored buffer size outside the list",
      answers: { settings: settings({ buffer_size: 300 }) },
      device: ["*System default (Speakers)", "Speakers"],
      rate: ["44.1 kHz", "*48 kHz"],
      size: ["Device default", "---", "256 samples (5.3 ms)", "*300 samples (6.3 ms)", "512 samples (10.7 ms)"],
    },
    {
      name: "no rate known",
      answers: { devices: [device("hw:0", "Speakers", { sample_rate: null, sample_rates: [] })] },
      device: ["*System default (Speakers)", "Speakers"],
      rate: [],
      size: ["*Device default", "---", "256 samples", "512 samples"],
    },
    {
      name: "a device list that could not be read, with a stored size",
      answers: { settings: settings({ buffer_size: 300 }), devices: refused({ type: "output_device_list" }) },
      device: ["*System default"],
      rate: [],
      size: ["Device default", "---", "*300 samples"],
      noRate: true,
    },
  ])("$name", async ({ answers, device: deviceEntries, rate, size, noRate }) => {
    await openWindow(answers);
    const listed = isReply(answers.devices) === false;
    expect(shown("settings-output-device")).toEqual({ entries: deviceEntries, disabled: !listed });
    expect(shown("settings-sample-rate")).toEqual({ entries: rate, disabled: noRate === true });
    expect(shown("settings-buffer-size")).toEqual({ entries: size, disabled: false });
  });

  it("keeps the device and size selects disabled until the settings have loaded", async () => {
    answer({ settings: refused({ message: "not yet" }) });
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    fake.onQuery("settings", held);
    const { default: SettingsWindow } = await import("../../../../src/pages/settings/settings_page");
    render(() => <SettingsWindow />);
    await waitFor(() => expect(select("settings-sample-rate").disabled).toBe(false));
    expect(select("settings-output-device").disabled).toBe(true);
    expect(select("settings-buffer-size").disabled).toBe(true);
    expect(fake.window().visible).toBe(false);

    fake.requestsOf("settings")[0]?.reply(ok({ type: "settings", settings: settings() }));
    await waitFor(() => expect(fake.window().visible).toBe(true));
    expect(select("settings-output-device").disabled).toBe(false);
    expect(select("settings-buffer-size").disabled).toBe(false);
  });

  it("shows the running buffer size, the unsaved banner and the device list's error", async () => {
    await openWindow({
      settings: settings({ unsaved_reason: "settings.json is not valid JSON" }),
      devices: refused({ type: "output_device_list" }),
      engine: { sample_rate: 48000, buffer_size: 512 },
    });
    expect(document.querySelector(".settings-unsaved")?.textContent).toBe(
      "Changes here last until Vessik quits, because the settings file couldn't be loaded: settings.json is not valid JSON",
    );
    expect(document.querySelector(".settings-note")?.textContent).toBe("Running at 512 samples (10.7 ms)");
    expect(document.querySelector(".settings-error")?.textContent).toBe("Couldn't list the audio output devices");
  });
});

describe("changes in the settings window", () => {
  const deviceAnswers: Answers = {
    settings: settings({ output_device: { id: "usb:2", name: "Desk DAC" }, buffer_size: 300 }),
    devices: [speakers, headset],
  };

  it("sends each choice as its mutation", async () => {
    await openWindow(deviceAnswers);
    for (const kind of ["settings.set_output_device", "settings.set_buffer_size"]) {
      fake.onMutation(kind, ok({ changed: true, revision: null }));
    }
    const choose = (id: string, value: string) => fireEvent.change(select(id), { target: { value } });
    choose("settings-output-device", "");
    choose("settings-output-device", "hw:1");
    choose("settings-output-device", "usb:2");
    choose("settings-buffer-size", "300");
    choose("settings-buffer-size", "");
    await waitFor(() => expect(settingsMutations()).toHaveLength(5));
    expect(settingsMutations()).toEqual([
      { scope: "settings", mutation: { action: "set_output_device", device: null } },
      { scope: "settings", mutation: { action: "set_output_device", device: { id: "hw:1", name: "Headset" } } },
      { scope: "settings", mutation: { action: "set_output_device", device: { id: "usb:2", name: "Desk DAC" } } },
      { scope: "settings", mutation: { action: "set_buffer_size", size: 300 } },
      { scope: "settings", mutation: { action: "set_buffer_size", size: null } },
    ]);
    expect(fake.dialogs).toEqual([]);
  });

  it("sends a chosen rate as a number", async () => {
    await openWindow();
    fake.onMutation("audio_engine.set_device_sample_rate", ok({ changed: false, revision: null }));
    fireEvent.change(select("settings-sample-rate"), { target: { value: "44100" } });
    await waitFor(() =>
      expect(settingsMutations()).toEqual([
        { scope: "audio_engine", mutation: { action: "set_device_sample_rate", sample_rate: 44100 } },
      ]),
    );
  });

  it.each([
    ["settings-output-device", "hw:1", "settings.set_output_device", "Could not change the output device", "hw:0"],
    ["settings-sample-rate", "44100", "audio_engine.set_device_sample_rate", "Could not change the sample rate", "48000"],
    ["settings-buffer-size", "", "settings.set_buffer_size", "Could not change the buffer size", "128"],
  ])("shows a refused change of %s in its dialog and the stored value again", async (id, value, kind, title, stored) => {
    await openWindow({
      settings: settings({ output_device: { id: "hw:0", name: "Speakers" }, buffer_size: 128 }),
      devices: [speakers, headset],
    });
    fake.onMutation(kind, refused({ message: "The device is busy." }));
    fake.answerDialog("ok");
    const before = select(id).value;
    expect(before).toBe(stored);
    fireEvent.change(select(id), { target: { value } });
    await waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args).toEqual({
      message: "mutation failed: The device is busy.",
      title,
      kind: "error",
      buttons: "ok",
    });
    expect(fake.requestsOf(kind)).toHaveLength(1);
    expect(select(id).value).toBe(stored);
  });

  it("follows settings_changed and keeps the previous authors when a change is refused", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await openWindow({ settings: settings({ default_authors: ["Ann"] }) });
    const rows = () =>
      screen.queryAllByRole<HTMLInputElement>("textbox", { name: /^Author / }).map((row) => row.value);
    await waitFor(() => expect(rows()).toEqual(["Ann"]));

    fake.onMutation("settings.set_default_authors", refused({ message: "Authors can't be empty." }));
    fake.answerDialog("ok");
    fireEvent.click(screen.getByRole("button", { name: "Remove Ann" }));
    await waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args).toMatchObject({
      message: "mutation failed: Authors can't be empty.",
      title: "Could not change the default authors",
    });
    expect(settingsMutations()).toEqual([
      { scope: "settings", mutation: { action: "set_default_authors", authors: [] } },
    ]);
    expect(rows()).toEqual(["Ann"]);

    fake.onQuery("settings", ok({ type: "settings", settings: settings({ default_authors: ["Ann", "Bo"] }) }));
    fake.emit("settings_changed", null);
    await waitFor(() => expect(rows()).toEqual(["Ann", "Bo"]));
  });
});

describe("loading the settings window", () => {
  it("shows and focuses the window only once all three loads have settled", async () => {
    answer({});
    fake.onQuery("output_devices", held);
    const { default: SettingsWindow } = await import("../../../../src/pages/settings/settings_page");
    render(() => <SettingsWindow />);
    await waitFor(() => expect(fake.requestsOf("output_devices")).toHaveLength(1));
    await waitFor(() => expect(fake.requestsOf("audio_engine.state")[0]?.replied).toBe(true));
    await waitFor(() => expect(fake.requestsOf("settings")[0]?.replied).toBe(true));
    expect(fake.window().visible).toBe(false);

    fake.requestsOf("output_devices")[0]?.reply(refused({ message: "ALSA is not running" }));
    await waitFor(() => expect(fake.window().focused).toBe(true));
    expect(fake.window().visible).toBe(true);
    expect(fake.operations.map((call) => call.op).filter((op) => op.startsWith("window."))).toEqual([
      "window.show",
      "window.set_focus",
    ]);
    expect(document.querySelector(".settings-error")?.textContent).toBe("ALSA is not running");
  });

  it.each([
    ["a listing failure", refused({ type: "output_device_list" }), "Couldn't list the audio output devices"],
    ["a message-only failure", refused({ message: "ALSA is not running" }), "ALSA is not running"],
    ["another kind", refused({ type: "unknown_project" }), `query failed: {"type":"unknown_project"}`],
    ["a wrong answer", ok({ type: "settings", settings: settings() }), "expected a output_devices response, got settings"],
  ])("says why the devices could not be listed after %s", async (_, reply, text) => {
    await openWindow({ devices: reply });
    expect(document.querySelector(".settings-error")?.textContent).toBe(text);
  });

  it("reloads the devices on a focus gain and the devices and engine on an engine change", async () => {
    await openWindow({ devices: refused({ type: "output_device_list" }) });
    // Showing the window gave it the focus, which reloaded them already.
    await waitFor(() => expect(fake.requestsOf("output_devices")).toHaveLength(2));
    answer({ devices: [speakers, headset] });
    fake.focus(null);
    fake.focus("settings");
    await waitFor(() => expect(shown("settings-output-device").entries).toHaveLength(3));
    expect(document.querySelector(".settings-error")).toBeNull();
    expect(fake.requestsOf("output_devices")).toHaveLength(3);

    answer({ devices: [speakers], engine: { pending_sample_rate: 44100 } });
    fake.emit("audio_engine_changed", { type: "pending_sample_rate_changed" });
    await waitFor(() =>
      expect(shown("settings-sample-rate").entries).toEqual(["*44.1 kHz (when audio starts)", "48 kHz"]),
    );
    expect(fake.requestsOf("output_devices")).toHaveLength(4);
    expect(fake.requestsOf("audio_engine.state")).toHaveLength(2);
  });
});
