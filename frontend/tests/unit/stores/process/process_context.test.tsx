import { cleanup, render, screen } from "@solidjs/testing-library";
import { createRoot, createRenderEffect } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AudioEngineUpdate } from "../../../../src/backend/protocol/process";
import { ProcessProvider, useProcess, type ProcessContextValue } from "../../../../src/stores/process/process_context";
import type { PacingClock } from "../../../../src/stores/process/snapshot_pacing";
import { engineState, readingItem, snapshot } from "../../../support/process_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

let fake: FakeBackend;
let frames: (() => void)[];
let captured: ProcessContextValue | undefined;

const clock: PacingClock = {
  now: () => 2000,
  requestFrame: (callback) => void frames.push(callback),
  hidden: () => false,
  onVisibilityChange: () => () => {},
};

function runFrame(): void {
  const due = frames;
  frames = [];
  for (const frame of due) frame();
}

function Probe() {
  captured = useProcess();
  return <p data-testid="probe">{captured.selectors.voice_count()} voices</p>;
}

function renderProvider() {
  return render(() => (
    <ProcessProvider id={fakeProjectId} clock={clock} wallNow={() => 123}>
      <Probe />
    </ProcessProvider>
  ));
}

function engineAnswer(fields: Parameters<typeof engineState>[0] = {}) {
  return ok({ type: "audio_engine", audio_engine: engineState({ project: fakeProjectId, ...fields }) });
}

const started = (id: number, preview = false): AudioEngineUpdate => ({
  type: "voice_started",
  id,
  clip: "clip",
  preview,
});
const rms = (voice: number, key: string, values: number[]) =>
  readingItem(voice, "clip", key, { type: "channel_rms", channel: "ch", values });

async function ready(): Promise<ProcessContextValue> {
  await vi.waitFor(() => expect(screen.queryByTestId("probe")).not.toBeNull());
  if (!captured) throw new Error("the probe did not render");
  return captured;
}

beforeEach(() => {
  fake = installFakeBackend();
  frames = [];
  captured = undefined;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("ProcessProvider", () => {
  it("fails outside a provider", () => {
    expect(() => createRoot(() => useProcess())).toThrow("useProcess must be used within <ProcessProvider>");
  });

  it("queues engine updates until the state answer, subscribes, acknowledges early snapshots unapplied", async () => {
    fake.onQuery("audio_engine.state", held);
    renderProvider();
    expect(fake.listenerCount("audio_engine_changed")).toBe(1);
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", started(1));
    fake.emit("audio_engine_changed", { type: "load_failures_changed", project: fakeProjectId, failures: ["late"] });
    fake.emit("audio_engine_changed", { type: "voice_ended", id: 1 });
    fake.emit("audio_engine_changed", started(2));
    expect(fake.sendProcessSnapshot(fakeProjectId, snapshot(7, [rms(2, "", [1])]))).toBe(true);
    await vi.waitFor(() => expect(fake.acknowledgedSequences).toEqual([7]));
    expect(frames).toEqual([]);

    fake.requestsOf("audio_engine.state")[0]?.reply(engineAnswer({ load_failures: ["early"] }));
    const context = await ready();
    expect(context.process.voices).toEqual({ 2: "clip" });
    expect(context.process.loadFailures).toEqual(["late"]);
    expect(context.process.clips).toEqual({});
    expect(screen.getByTestId("probe").textContent).toBe("1 voices");
  });

  it.each([
    ["an answer of another type", ok({ type: "settings", settings: {} })],
    ["a refused query", { status: "error" as const, error: { message: "no engine" } }],
  ])("shows nothing and logs after %s", async (_name, reply) => {
    fake.onQuery("audio_engine.state", reply);
    renderProvider();
    await vi.waitFor(() => expect(console.error).toHaveBeenCalled());
    expect(screen.queryByTestId("probe")).toBeNull();
  });

  it("applies a frame's snapshots and acknowledges them, and voice_ended clears a voice in one batch", async () => {
    fake.onQuery("audio_engine.state", engineAnswer());
    renderProvider();
    const context = await ready();
    fake.emit("audio_engine_changed", started(1));
    fake.emit("audio_engine_changed", started(5, true));
    fake.sendProcessSnapshot(fakeProjectId, snapshot(1, [rms(1, "a", [0.5]), rms(5, "a", [0.1])]));
    fake.sendProcessSnapshot(fakeProjectId, snapshot(2, [rms(1, "a", [0.25, 0.75])]));
    expect(context.process.clips).toEqual({});
    expect(fake.acknowledgedSequences).toEqual([]);
    runFrame();
    expect(context.selectors.maxRms("clip", "ch")).toEqual([0.25, 0.75]);
    expect(context.process.clips["clip"]?.instances["a"]?.voices[5]?.playing).toBe(false);
    await vi.waitFor(() => expect(fake.acknowledgedSequences).toEqual([1, 2]));

    // A view reading the voices and the runs sees the voice gone from both at once.
    const seen: string[] = [];
    const dispose = createRoot((dispose) => {
      createRenderEffect(() => {
        const voices = Object.keys(context.process.voices).join(",");
        const runs = Object.keys(context.process.clips["clip"]?.instances["a"]?.voices ?? {}).join(",");
        seen.push(`${voices}|${runs}`);
      });
      return dispose;
    });
    fake.emit("audio_engine_changed", { type: "voice_ended", id: 1 });
    dispose();
    expect(seen).toEqual(["1|1,5", "|5"]);
  });

  it("shows each frame's levels to views once, keeping the entries a frame leaves alone", async () => {
    fake.onQuery("audio_engine.state", engineAnswer());
    renderProvider();
    const context = await ready();
    fake.emit("audio_engine_changed", started(1));
    const meter = (step: string, value: number) =>
      readingItem(1, "clip", "a", { type: "device_meter", channel: "ch", step, meter: "gr", value });
    const slot = readingItem(1, "clip", "a", { type: "loop_slot_iteration", slot: 0, iteration: 2 });
    const other = readingItem(1, "clip", "a", { type: "channel_peak", channel: "other", values: [1] });
    const first = [rms(1, "a", [0.5]), meter("s", -3), meter("t", -1), slot, other];
    fake.sendProcessSnapshot(fakeProjectId, snapshot(1, first));
    runFrame();

    const seen: string[] = [];
    const dispose = createRoot((dispose) => {
      createRenderEffect(() => {
        const rms = context.selectors.maxRms("clip", "ch").join(",");
        seen.push(`${rms}|${context.selectors.maxDeviceMeter("clip", "ch", "s", "gr")}`);
      });
      return dispose;
    });
    const run = () => context.process.clips["clip"]?.instances["a"]?.voices[1];
    const before = { channel: run()?.channels["ch"], other: run()?.channels["other"], core: run()?.core };
    const untouched = before.channel?.devices["t"];

    fake.sendProcessSnapshot(fakeProjectId, snapshot(2, [rms(1, "a", [0.25, 0.75]), meter("s", -6), slot]));
    runFrame();
    dispose();
    expect(seen).toEqual(["0.5|-3", "0.25,0.75|-6"]);
    // The replaced entry is a new one: one a view still holds does not change under it.
    expect(run()?.channels["ch"]).not.toBe(before.channel);
    expect(before.channel?.rms).toEqual([0.5]);
    expect(run()?.channels["ch"]?.devices["t"]).toBe(untouched);
    expect(run()?.channels["other"]).toBe(before.other);
    expect(run()?.core).toBe(before.core);
  });

  it("sends the engine's mutation and commands", async () => {
    fake.onQuery("audio_engine.state", engineAnswer());
    fake.onCommand("audio_engine.set_voice_param", held);
    renderProvider();
    const { actions, process } = await ready();
    await actions.activate();
    await actions.triggerClip("clip");
    await actions.killVoice(4);
    await actions.killAllVoices();
    void actions.setVoiceParam(4, 2, { type: "decimal", value: 0.5 });
    // Recorded before the command is even sent.
    expect(process.voiceParams).toEqual({ 4: { 2: { type: "decimal", value: 0.5 } } });
    expect(actions.previewNoteOn("clip", 60, 0.8)).toBe(0);
    expect(actions.previewNoteOn("clip", 64, 0.5)).toBe(1);
    await actions.previewNoteOff("clip", 0);
    const sent = () => fake.requests.filter((request) => request.command !== "query").map((request) => request.request);
    await vi.waitFor(() => expect(sent()).toHaveLength(8));
    expect(sent()).toEqual([
      { scope: "audio_engine", mutation: { action: "activate_project", project: fakeProjectId } },
      { scope: "audio_engine", command: { action: "trigger_clip", clip: "clip" } },
      { scope: "audio_engine", command: { action: "kill_voice", voice: 4 } },
      { scope: "audio_engine", command: { action: "kill_all_voices" } },
      {
        scope: "audio_engine",
        command: { action: "set_voice_param", voice: 4, index: 2, value: { type: "decimal", value: 0.5 } },
      },
      { scope: "audio_engine", command: { action: "preview_note_on", clip: "clip", key: 0, pitch: 60, velocity: 0.8 } },
      { scope: "audio_engine", command: { action: "preview_note_on", clip: "clip", key: 1, pitch: 64, velocity: 0.5 } },
      { scope: "audio_engine", command: { action: "preview_note_off", clip: "clip", key: 0 } },
    ]);
  });

  it("forgets a clip's stream health and stops listening when removed", async () => {
    fake.onQuery("audio_engine.state", engineAnswer());
    const { unmount } = renderProvider();
    const context = await ready();
    fake.emit("audio_engine_changed", started(1));
    fake.sendProcessSnapshot(fakeProjectId, {
      sequence: 1,
      events: [{ voice: 1, clip: "clip", path: [], event: { type: "stream_failed" } }],
      readings: [],
    });
    runFrame();
    expect(context.selectors.streamHealth("clip")).toEqual({
      counts: { starved: 0, failed: 1, exhausted: 0 },
      failedAt: 123,
    });
    context.actions.forgetClipHealth("clip");
    expect(context.selectors.streamHealth("clip")).toBeUndefined();
    unmount();
    expect(fake.listenerCount("audio_engine_changed")).toBe(0);
  });
});
