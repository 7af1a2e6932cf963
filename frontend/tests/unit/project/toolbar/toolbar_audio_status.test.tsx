import { cleanup, fireEvent, screen, within } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AudioEngineState } from "../../../../src/backend/protocol/answers";
import { ToolbarAudioStatus } from "../../../../src/project/toolbar/toolbar_audio_status";
import { clipState } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { renderInWindow, settle } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  fake.onCommand("audio_engine.set_voice_param", ok(null));
  fake.onCommand("audio_engine.kill_voice", ok(null));
  fake.onMutation("audio_engine.activate_project", ok({ changed: true, revision: null }));
  // The window's other queries go unanswered here, and say so.
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const setting = (name: string) => ({ name, content: { type: "decimal_input" } });
const clips = {
  lead: clipState({
    clip: {
      name: "Lead",
      inputs_order: ["cutoff", "steps", "gate"],
      inputs: {
        cutoff: {
          name: "Cutoff",
          default_value: { type: "decimal", value: 0.5 },
          min: 0,
          max: 1,
          drag: { scale: "linear", interval: 0.01, rate: 100 },
        },
        steps: { name: "Steps", default_value: { type: "integer", value: 4 }, min: 0, max: 16, drag: null },
        gate: { name: "Gate", default_value: { type: "bool", value: false }, min: null, max: null, drag: null },
      },
    },
    inputs: { cutoff: setting("Cutoff"), steps: setting("Steps"), gate: setting("Gate") },
  }),
  pad: clipState({ clip: { name: "Pad" } }),
  bass: clipState({ clip: { name: "Bass" } }),
};

async function open(engine: Partial<AudioEngineState> = { project: fakeProjectId }) {
  renderInWindow(fake, () => <ToolbarAudioStatus />, { clips, engine });
  return vi.waitFor(() => screen.getByRole("button", { name: /Activate Audio/ }));
}

const start = (id: number, clip: string) =>
  fake.emit("audio_engine_changed", { type: "voice_started", id, clip, preview: false });
const end = (id: number) => fake.emit("audio_engine_changed", { type: "voice_ended", id });
const shownVoice = () => document.querySelector(".voice-monitor-voice-label")?.textContent;
const sentParams = () =>
  fake.requestsOf("audio_engine.set_voice_param").map((sent) => {
    const { voice, index, value } = (sent.request as { command: { voice: number; index: number; value: unknown } })
      .command;
    return [voice, index, value];
  });

describe("activation and its fix", () => {
  const stopped = (remedy: "use_device_buffer_size" | null) => ({
    project: null,
    error: { message: "The buffer size is not supported", remedy },
  });

  it("says why audio stopped and activates on a click", async () => {
    const button = await open(stopped(null));
    expect(button.classList.contains("with-fix")).toBe(false);
    expect(within(button).getByRole("img").getAttribute("aria-label")).toBe(
      "Why audio stopped: The buffer size is not supported",
    );
    expect(document.querySelector(".audio-status-fix")).toBeNull();
    expect(document.querySelector(".voice-monitor")).toBeNull();
    fireEvent.click(button);
    await vi.waitFor(() => expect(fake.requestsOf("audio_engine.activate_project")).toHaveLength(1));
  });

  it("clears the buffer size, then activates", async () => {
    fake.onMutation("settings.set_buffer_size", ok({ changed: true, revision: null }));
    const button = await open(stopped("use_device_buffer_size"));
    expect(button.classList.contains("with-fix")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Use Device Buffer Size" }));
    await vi.waitFor(() => expect(fake.requestsOf("audio_engine.activate_project")).toHaveLength(1));
    const order = fake.requests.map((sent) => sent.kind);
    expect(order.indexOf("settings.set_buffer_size")).toBeLessThan(order.indexOf("audio_engine.activate_project"));
    expect(fake.requestsOf("settings.set_buffer_size")[0]?.request).toEqual({
      scope: "settings",
      mutation: { action: "set_buffer_size", size: null },
    });
  });

  it("shows the failure under the remedy's title and does not activate", async () => {
    fake.onMutation("settings.set_buffer_size", refused({ message: "The settings file is read-only" }));
    await open(stopped("use_device_buffer_size"));
    fireEvent.click(screen.getByRole("button", { name: "Use Device Buffer Size" }));
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args).toMatchObject({
      title: "Could not switch to the device's buffer size",
      message: "The settings file is read-only",
      kind: "error",
    });
    await settle();
    expect(fake.requestsOf("audio_engine.activate_project")).toEqual([]);
    expect(screen.getByRole("button", { name: "Use Device Buffer Size" })).toBeTruthy();
  });
});

describe("while active", () => {
  it("shows the rate, which opens the settings window, and says when nothing plays", async () => {
    await open({ project: fakeProjectId, sample_rate: 44100 });
    expect(document.querySelector(".audio-status-panel")?.classList.contains("active")).toBe(true);
    expect(document.querySelector(".voice-monitor.no-voices")?.textContent).toBe("No clips are playing");
    const rate = screen.getByRole("button", { name: "44.1 kHz" });
    expect(rate.getAttribute("title")).toBe("The audio device's sample rate. Click to open the audio settings.");
    fireEvent.click(rate);
    await vi.waitFor(() => expect(fake.windows.get("settings")?.address).toBe("/settings"));
  });

  it("jumps to a new voice, hands an ended one to a neighbour, and names a deleted clip's voice", async () => {
    await open();
    start(1, "pad");
    start(2, "lead");
    start(3, "bass");
    await vi.waitFor(() => expect(shownVoice()).toBe("Bass"));
    expect(screen.getByRole("button", { name: "Next" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Previous" }));
    expect(shownVoice()).toBe("Lead");
    end(3);
    // Shown at position 1, of two now: still the second voice.
    await vi.waitFor(() => expect(document.querySelectorAll(".voice-monitor-param")).toHaveLength(3));
    expect(shownVoice()).toBe("Lead");
    end(2);
    await vi.waitFor(() => expect(shownVoice()).toBe("Pad"));
    start(4, "deleted");
    await vi.waitFor(() => expect(shownVoice()).toBe("Unknown Clip"));
    expect(document.querySelector(".voice-monitor-params")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await vi.waitFor(() => expect(fake.requestsOf("audio_engine.kill_voice")).toHaveLength(1));
    expect(fake.requestsOf("audio_engine.kill_voice")[0]?.request).toMatchObject({
      command: { action: "kill_voice", voice: 4 },
    });
  });
});

describe("voice inputs", () => {
  function pointer(type: string, clientY: number) {
    return new PointerEvent(type, { pointerId: 1, button: 0, clientY, bubbles: true, cancelable: true });
  }

  async function leadPlaying() {
    await open();
    start(7, "lead");
    await vi.waitFor(() => expect(shownVoice()).toBe("Lead"));
  }

  it("sends a drag's moves, then the value from before it once when cancelled", async () => {
    await leadPlaying();
    const cutoff = screen.getByLabelText("Cutoff");
    cutoff.dispatchEvent(pointer("pointerdown", 100));
    cutoff.dispatchEvent(pointer("pointermove", 90));
    cutoff.dispatchEvent(pointer("pointermove", 80));
    cutoff.dispatchEvent(pointer("pointercancel", 80));
    await settle();
    const sent = sentParams();
    expect(sent.length).toBeGreaterThanOrEqual(3);
    for (const [voice, index] of sent) expect([voice, index]).toEqual([7, 0]);
    expect(sent.slice(0, -1).every(([, , value]) => (value as { value: number }).value > 0.5)).toBe(true);
    expect(sent.at(-1)).toEqual([7, 0, { type: "decimal", value: 0.5 }]);
    expect(sent.filter(([, , value]) => (value as { value: number }).value === 0.5)).toHaveLength(1);
  });

  it("sends nothing when the voice ends during a drag, neither to it nor to the voice shown next", async () => {
    await leadPlaying();
    start(8, "lead");
    await vi.waitFor(() => expect(screen.getByRole("button", { name: "Next" }).hasAttribute("disabled")).toBe(true));
    fireEvent.click(screen.getByRole("button", { name: "Previous" }));
    const cutoff = screen.getByLabelText("Cutoff");
    cutoff.dispatchEvent(pointer("pointerdown", 100));
    cutoff.dispatchEvent(pointer("pointermove", 80));
    await settle();
    const during = sentParams().length;
    expect(during).toBeGreaterThan(0);
    end(7);
    await vi.waitFor(() => expect(document.querySelector(".pager-button")).not.toBeNull());
    await settle();
    expect(sentParams()).toHaveLength(during);
    expect(sentParams().every(([voice]) => voice === 7)).toBe(true);
  });

  it("sends a typed integer rounded, and a toggle's checked state", async () => {
    await leadPlaying();
    const steps = screen.getByLabelText("Steps") as HTMLInputElement;
    fireEvent.focus(steps);
    fireEvent.input(steps, { target: { value: "3.6" } });
    fireEvent.blur(steps);
    fireEvent.click(screen.getByLabelText("Gate"));
    await vi.waitFor(() => expect(sentParams()).toHaveLength(2));
    expect(sentParams()).toEqual([
      [7, 1, { type: "integer", value: 4 }],
      [7, 2, { type: "bool", value: true }],
    ]);
    expect((screen.getByLabelText("Gate") as HTMLInputElement).checked).toBe(true);
    expect(steps.value).toBe("4");
  });
});
