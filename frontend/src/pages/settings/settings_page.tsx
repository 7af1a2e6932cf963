// The settings window: default authors, output device, sample rate and buffer size. Every change goes to the
// back end at once; the selects always show the stored values, which the back end's events keep current.
// Its own module, fetched when the window first shows it.
import { createMemo, createSignal, For, onCleanup, onMount, Show } from "solid-js";
import { MutationFailed, QueryFailed, queryExpecting, sendMutation } from "../../backend/client";
import { showMessage } from "../../platform/dialog";
import { listen } from "../../platform/shell";
import { currentWindow, onFocusChanged } from "../../platform/window";
import { AuthorsField } from "../../project/inspector/authors_field";
import {
  setBufferSize,
  setDefaultAuthors,
  setOutputDevice,
  settingsLoaded,
  useSettings,
} from "../../stores/settings/settings_store";
import {
  bufferSizeSelect,
  outputDeviceSelect,
  runningNote,
  sampleRateSelect,
  type DeviceList,
  type EngineRates,
  type SelectView,
  type SettingsInputs,
} from "./settings_model";
import "./settings_page.css";

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

// The message-only refusal's own words rather than its JSON.
function deviceListError(error: unknown): string {
  if (error instanceof QueryFailed) {
    if (error.kind === "output_device_list") return "Couldn't list the audio output devices";
    if ("message" in error.error) return error.error.message;
  }
  return failureText(error);
}

async function setDeviceSampleRate(rate: number): Promise<void> {
  const reply = await sendMutation({
    scope: "audio_engine",
    mutation: { action: "set_device_sample_rate", sample_rate: rate },
  });
  if (reply.status === "error") throw new MutationFailed(reply.error);
}

function showFailure(title: string, error: unknown): void {
  showMessage(failureText(error), { title, kind: "error" }).catch((shown: unknown) =>
    console.error(`${title}:`, error, shown),
  );
}

function SettingsSelect(props: {
  id: string;
  view: SelectView;
  describedBy?: string;
  failureTitle: string;
  onChoose: (value: string) => Promise<void>;
}) {
  let select: HTMLSelectElement | undefined;
  const change = (value: string) => {
    props.onChoose(value).catch((error: unknown) => {
      // Nothing changed, so nothing re-renders: the select is put back by hand.
      if (select) select.value = props.view.selected;
      showFailure(props.failureTitle, error);
    });
  };
  return (
    <select
      ref={select}
      id={props.id}
      class="settings-select"
      aria-describedby={props.describedBy}
      disabled={props.view.disabled}
      onChange={(event) => change(event.currentTarget.value)}
    >
      <For each={props.view.entries}>
        {(entry) =>
          "separator" in entry ? (
            <hr />
          ) : (
            <option value={entry.value} selected={entry.value === props.view.selected}>
              {entry.text}
            </option>
          )
        }
      </For>
    </select>
  );
}

export default function SettingsWindow() {
  const settings = useSettings();
  const [devices, setDevices] = createSignal<DeviceList | null>(null);
  const [deviceError, setDeviceError] = createSignal<string | null>(null);
  const [engine, setEngine] = createSignal<EngineRates | null>(null);
  const inputs = (): SettingsInputs => ({ settings: settings(), devices: devices(), engine: engine() });
  const deviceView = createMemo(() => outputDeviceSelect(inputs()));
  const rateView = createMemo(() => sampleRateSelect(inputs()));
  const sizeView = createMemo(() => bufferSizeSelect(inputs()));

  let latestDevices = 0;
  const loadDevices = async () => {
    const mine = ++latestDevices;
    try {
      const answer = await queryExpecting({ scope: "output_devices" }, "output_devices");
      if (mine !== latestDevices) return;
      setDevices({ devices: answer.devices, default_device: answer.default_device });
      setDeviceError(null);
    } catch (error) {
      if (mine === latestDevices) setDeviceError(deviceListError(error));
    }
  };
  let latestEngine = 0;
  const loadEngine = async () => {
    const mine = ++latestEngine;
    try {
      const answer = await queryExpecting({ scope: "audio_engine", query: { action: "state" } }, "audio_engine");
      if (mine !== latestEngine) return;
      const { pending_sample_rate, sample_rate, buffer_size } = answer.audio_engine;
      setEngine({ pending_sample_rate, sample_rate, buffer_size });
    } catch (error) {
      console.error("Could not load the audio engine's state:", error);
    }
  };

  onMount(() => {
    // Devices come and go while the window is in the background.
    onCleanup(
      onFocusChanged((focused) => {
        if (focused) void loadDevices();
      }),
    );
    onCleanup(
      listen("audio_engine_changed", () => {
        void loadEngine();
        void loadDevices();
      }),
    );
    // Created hidden, the window shows itself once it has something to show, whatever the loads' outcome.
    void Promise.allSettled([loadDevices(), loadEngine(), settingsLoaded()])
      .then(async () => {
        const window = currentWindow();
        await window.show();
        await window.setFocus();
      })
      .catch((error: unknown) => console.error("Could not show the settings window:", error));
  });

  const chooseDevice = (value: string): Promise<void> => {
    if (value === "") return setOutputDevice(null);
    const listed = devices()?.devices.find((device) => device.id === value);
    if (listed) return setOutputDevice({ id: listed.id, name: listed.name });
    // The chosen device, unplugged, chosen again.
    return setOutputDevice(settings()?.output_device ?? null);
  };
  const changeAuthors = (authors: string[]) =>
    setDefaultAuthors(authors).catch((error: unknown) => {
      showFailure("Could not change the default authors", error);
      throw error;
    });

  return (
    <main class="settings-window">
      <Show when={settings()?.unsaved_reason}>
        {(reason) => (
          <p class="settings-unsaved">
            {`Changes here last until Vessik quits, because the settings file couldn't be loaded: ${reason()}`}
          </p>
        )}
      </Show>
      <section class="settings-section">
        <h2 class="settings-section-title">Projects</h2>
        <div class="settings-card">
          <div class="settings-row">
            <div class="settings-text">
              <p class="settings-label">Default authors</p>
              <p class="settings-description">New projects start with these authors.</p>
            </div>
            <div class="settings-control settings-control-stretch">
              <Show when={settings()}>
                {(loaded) => <AuthorsField authors={loaded().default_authors} onChange={changeAuthors} />}
              </Show>
            </div>
          </div>
        </div>
      </section>
      <section class="settings-section">
        <h2 class="settings-section-title">Audio</h2>
        <div class="settings-card">
          <div class="settings-row">
            <div class="settings-text">
              <label class="settings-label" for="settings-output-device">
                Output device
              </label>
            </div>
            <div class="settings-control">
              <SettingsSelect
                id="settings-output-device"
                view={deviceView()}
                failureTitle="Could not change the output device"
                onChoose={chooseDevice}
              />
            </div>
          </div>
          <Show when={deviceError()}>{(text) => <p class="settings-error">{text()}</p>}</Show>
          <div class="settings-row">
            <div class="settings-text">
              <label class="settings-label" for="settings-sample-rate">
                Sample rate
              </label>
              <p class="settings-description" id="settings-sample-rate-description">
                Projects at another rate are resampled.
              </p>
            </div>
            <div class="settings-control">
              <SettingsSelect
                id="settings-sample-rate"
                view={rateView()}
                describedBy="settings-sample-rate-description"
                failureTitle="Could not change the sample rate"
                onChoose={(value) => setDeviceSampleRate(Number(value))}
              />
            </div>
          </div>
          <div class="settings-row">
            <div class="settings-text">
              <label class="settings-label" for="settings-buffer-size">
                Buffer size
              </label>
              <p class="settings-description" id="settings-buffer-size-description">
                Smaller buffers respond sooner but may crackle.
              </p>
            </div>
            <div class="settings-control">
              <SettingsSelect
                id="settings-buffer-size"
                view={sizeView()}
                describedBy="settings-buffer-size-description"
                failureTitle="Could not change the buffer size"
                onChoose={(value) => setBufferSize(value === "" ? null : Number(value))}
              />
              <Show when={runningNote(engine())}>{(note) => <p class="settings-note">{note()}</p>}</Show>
            </div>
          </div>
        </div>
      </section>
    </main>
  );
}
