// The per-user settings as this window knows them, shared by every component of the window: loaded on first
// use and followed through "settings_changed". Changes go to the back end, whose event brings them back.
import { createSignal, type Accessor } from "solid-js";
import { MutationFailed, queryExpecting, sendMutation } from "../../backend/client";
import type { Settings } from "../../backend/protocol/answers";
import type { SettingsMutation } from "../../backend/protocol/mutation";
import type { OutputDevice } from "../../backend/protocol/values";
import { listen } from "../../platform/shell";

const [settings, setSettings] = createSignal<Settings | null>(null);
let loading: Promise<void> | undefined;
// Answers of earlier queries that arrive after a later one's are dropped.
let latestQuery = 0;

async function reload(): Promise<void> {
  const mine = ++latestQuery;
  const answer = await queryExpecting({ scope: "settings" }, "settings");
  if (mine === latestQuery) setSettings(answer.settings);
}

function startLoading(): Promise<void> {
  const started = (async () => {
    listen("settings_changed", () => {
      reload().catch((error: unknown) => console.error("Could not reload the settings:", error));
    });
    await reload();
  })();
  // Callers that only read the value never wait on the load; its failure is still seen.
  started.catch((error: unknown) => console.error("Could not load the settings:", error));
  return started;
}

// The window's settings; null until the first answer.
export function useSettings(): Accessor<Settings | null> {
  loading ??= startLoading();
  return settings;
}

// Settles once the subscription and the first query have.
export function settingsLoaded(): Promise<void> {
  useSettings();
  return loading ?? Promise.resolve();
}

async function mutateSettings(mutation: SettingsMutation): Promise<void> {
  const reply = await sendMutation({ scope: "settings", mutation });
  if (reply.status === "error") throw new MutationFailed(reply.error);
}

export function setDefaultAuthors(authors: string[]): Promise<void> {
  return mutateSettings({ action: "set_default_authors", authors });
}

// null: the system's default device.
export function setOutputDevice(device: OutputDevice | null): Promise<void> {
  return mutateSettings({ action: "set_output_device", device });
}

// Frames; null: the device's own buffer size.
export function setBufferSize(size: number | null): Promise<void> {
  return mutateSettings({ action: "set_buffer_size", size });
}
