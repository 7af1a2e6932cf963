import { cleanup, fireEvent, screen, waitFor } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { LoadMode } from "../../../../src/backend/protocol/values";
import { AudioInspector } from "../../../../src/project/inspector/audio_inspector";
import { channel, clipState, clipsUpdate } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { eventItem } from "../../../support/process_builder";
import { createEditAnswers, projectMutations, renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

const output = { type: "core_output", output: "output" } as const;

// 1000 frames a second over ten seconds: head start 1 s, body start 2 s, tail start 8 s, tail end 9 s.
function audioClip(
  parts: { load?: LoadMode; shape?: unknown; mapped?: string; channels?: string[] } = {},
): ClipState {
  const channels = parts.channels ?? ["a", "b"];
  return clipState({
    clip: {
      name: "Hit",
      kind: "audio",
      connections: {
        modulations: [],
        outputs: parts.mapped ? [{ source: output, channel: parts.mapped }] : [],
      },
    },
    core: {
      kind: "audio",
      asset: "asset-1",
      range: { start: 1000, end: 9000 },
      body: { start: 2000, end: 8000 },
      shape: parts.shape === undefined ? { rate: 1000, channels: "mono", frames: 10000 } : parts.shape,
      content_hash: null,
      load: parts.load ?? { type: "in_memory" },
    },
    mixer: { channels, outputs: [] },
    channels: Object.fromEntries(channels.map((id) => [id, channel(id === "a" ? "Drums" : null)])),
  });
}

function open(clip: ClipState = audioClip()) {
  renderInWindow(fake, () => <AudioInspector clipId="hit" />, { clips: { hit: clip }, engine: {} });
  return screen.findByRole("textbox", { name: "Head Start" }) as Promise<HTMLInputElement>;
}

function type(field: HTMLInputElement, text: string) {
  field.focus();
  fireEvent.input(field, { target: { value: text } });
  field.blur();
}

function drag(field: HTMLInputElement, pixelsUp: number) {
  const at = (name: string, clientY: number) =>
    new PointerEvent(name, { pointerId: 1, button: 0, clientY, bubbles: true, cancelable: true });
  field.dispatchEvent(at("pointerdown", 500));
  field.dispatchEvent(at("pointermove", 500 - pixelsUp / 2));
  field.dispatchEvent(at("pointermove", 500 - pixelsUp));
  field.dispatchEvent(at("pointerup", 500 - pixelsUp));
}

const markerActions = {
  "Head Start": "audio_set_head_start",
  "Body Start": "audio_set_body_start",
  "Tail Start": "audio_set_tail_start",
  "Tail End": "audio_set_tail_end",
} as const;

describe("AudioInspector markers", () => {
  it.each([
    ["Head Start", "0.5", 500],
    ["Head Start", "2", 2000],
    ["Head Start", "3", 2000],
    ["Head Start", "-1", 0],
    ["Body Start", "0.25", 1000],
    ["Body Start", "4.0004", 4000],
    ["Tail Start", "8.5", 8500],
    ["Tail Start", "9.5", 9000],
    ["Tail End", "7", 8000],
    ["Tail End", "10", 10000],
    ["Tail End", "12", 10000],
  ] as const)("typing %s %s sends sample %d", async (label, text, sample) => {
    await open();
    createEditAnswers(fake).accept(`project.${markerActions[label]}`);
    type(screen.getByRole("textbox", { name: label }), text);
    await waitFor(() =>
      expect(projectMutations(fake, `project.${markerActions[label]}`)).toEqual([
        { action: markerActions[label], clip: "hit", sample },
      ]),
    );
  });

  it.each([
    ["Head Start", 5000, 2000],
    ["Head Start", -5000, 0],
    ["Tail End", 5000, 10000],
    ["Tail Start", -5000, 2000],
  ] as const)("dragging %s by %d px stops at the neighbour, sample %d", async (label, pixels, sample) => {
    await open();
    createEditAnswers(fake).accept(`project.${markerActions[label]}`);
    drag(screen.getByRole("textbox", { name: label }), pixels);
    await waitFor(() =>
      expect(projectMutations(fake, `project.${markerActions[label]}`)).toEqual([
        { action: markerActions[label], clip: "hit", sample },
      ]),
    );
  });

  it("sends nothing while the file's rate is unknown", async () => {
    const head = await open(audioClip({ shape: null }));
    expect(head.value).toBe("");
    type(head, "0.5");
    drag(screen.getByRole("textbox", { name: "Tail End" }), 300);
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(Object.values(markerActions).flatMap((action) => fake.requestsOf(`project.${action}`))).toEqual([]);
  });
});

describe("AudioInspector loading", () => {
  const sentLoads = () =>
    projectMutations(fake, "project.audio_set_load_mode").map((sent) => (sent as { load: LoadMode }).load);

  it("streams with the default prefetch again after a spell in memory", async () => {
    await open(audioClip({ load: { type: "stream", prefetch_ms: 350 } }));
    expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Prefetch" }).value).toBe("350 ms");
    createEditAnswers(fake).accept("project.audio_set_load_mode", (mutation) =>
      clipsUpdate({ hit: audioClip({ load: (mutation as { load: LoadMode }).load }) }),
    );
    const load = screen.getByRole<HTMLSelectElement>("combobox", { name: "Load" });
    fireEvent.change(load, { target: { value: "in_memory" } });
    await waitFor(() => expect(screen.queryByRole("textbox", { name: "Prefetch" })).toBeNull());
    fireEvent.change(load, { target: { value: "stream" } });
    await waitFor(() =>
      expect(screen.getByRole<HTMLInputElement>("textbox", { name: "Prefetch" }).value).toBe("200 ms"),
    );
    expect(sentLoads()).toEqual([{ type: "in_memory" }, { type: "stream", prefetch_ms: 200 }]);
  });

  it("commits a prefetch rounded and at least zero", async () => {
    await open(audioClip({ load: { type: "stream", prefetch_ms: 350 } }));
    createEditAnswers(fake).accept("project.audio_set_load_mode", (mutation) =>
      clipsUpdate({ hit: audioClip({ load: (mutation as { load: LoadMode }).load }) }),
    );
    type(screen.getByRole("textbox", { name: "Prefetch" }), "120.6");
    await waitFor(() => expect(projectMutations(fake, "project.audio_set_load_mode")).toHaveLength(1));
    type(screen.getByRole("textbox", { name: "Prefetch" }), "-40");
    await waitFor(() => expect(projectMutations(fake, "project.audio_set_load_mode")).toHaveLength(2));
    expect(sentLoads()).toEqual([
      { type: "stream", prefetch_ms: 121 },
      { type: "stream", prefetch_ms: 0 },
    ]);
  });

  it("shows the stored load again when a change is refused", async () => {
    await open();
    fake.onMutation("project.audio_set_load_mode", { status: "error", error: { message: "no" } });
    const load = screen.getByRole<HTMLSelectElement>("combobox", { name: "Load" });
    fireEvent.change(load, { target: { value: "stream" } });
    await waitFor(() =>
      expect(console.error).toHaveBeenCalledWith("Could not change how the clip loads:", expect.anything()),
    );
    await waitFor(() => expect(load.value).toBe("in_memory"));
    expect(screen.queryByRole("textbox", { name: "Prefetch" })).toBeNull();
  });
});

describe("AudioInspector output channel", () => {
  const outputSelect = () => screen.getByText("Output").nextElementSibling as HTMLSelectElement;

  it("lists the mixer's channels by name and shows the mapped one", async () => {
    await open(audioClip({ mapped: "b" }));
    expect([...outputSelect().options].map((option) => option.text)).toEqual(["Drums", "Channel 2", "No channel"]);
    expect(outputSelect().value).toBe("b");
  });

  it.each([
    ["the same channel", "a", "a", {}],
    ["another channel", "a", "b", { transaction: ["disconnect a", "connect b"] }],
    ["a channel from none", undefined, "b", { connect: ["b"] }],
    ["no channel", "a", "<no-channel>", { disconnect: ["a"] }],
  ] as const)("choosing %s", async (_, mapped, chosen, expected) => {
    await open(audioClip(mapped ? { mapped } : {}));
    const answers = createEditAnswers(fake);
    for (const kind of ["transaction", "connect_channel", "disconnect_channel"]) answers.accept(`project.${kind}`);
    fireEvent.change(outputSelect(), { target: { value: chosen } });
    await new Promise((resolve) => setTimeout(resolve, 10));
    const step = (mutation: { action: string; channel?: string; source?: unknown }) => {
      expect(mutation.source).toEqual(output);
      return `${mutation.action === "connect_channel" ? "connect" : "disconnect"} ${mutation.channel}`;
    };
    const channelOf = (mutation: unknown) => (mutation as { channel: string }).channel;
    const sent = {
      transaction: projectMutations(fake, "project.transaction").map((group) => {
        const { description, mutations } = group as { description: string; mutations: { action: string }[] };
        expect(description).toBe("Set Output Channel");
        return mutations.map(step);
      }),
      connect: projectMutations(fake, "project.connect_channel").map(channelOf),
      disconnect: projectMutations(fake, "project.disconnect_channel").map(channelOf),
    };
    expect({
      ...(sent.transaction.length ? { transaction: sent.transaction.flat() } : {}),
      ...(sent.connect.length ? { connect: sent.connect } : {}),
      ...(sent.disconnect.length ? { disconnect: sent.disconnect } : {}),
    }).toEqual(expected);
  });
});

describe("AudioInspector stream status", () => {
  const status = () => document.querySelector(".stream-status");
  const line = () => document.querySelector(".stream-status-line")?.textContent;

  async function report(voice: number, event: "stream_starved" | "stream_failed", sequence: number) {
    fake.sendProcessSnapshot(fakeProjectId, { sequence, events: [eventItem(voice, "hit", "", event)], readings: [] });
    await vi.advanceTimersByTimeAsync(50);
  }

  it("shows the latest condition, keeps its time current and stops its clock when gone", async () => {
    vi.useFakeTimers({ now: 1_000_000 });
    const pending = open(audioClip({ load: { type: "stream", prefetch_ms: 200 } }));
    await vi.advanceTimersByTimeAsync(50);
    await pending;
    expect(status()).toBeNull();
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "hit", preview: false });
    await report(1, "stream_failed", 1);
    expect(status()?.className).toBe("stream-status stream-status-failed");
    expect(line()).toBe("Failed just now · 1× this session");
    expect(document.querySelector(".stream-status-remedy")?.textContent).toBe(
      "Check that the asset file is present and decodable.",
    );
    await vi.advanceTimersByTimeAsync(5000);
    expect(line()).toBe("Failed 5s ago · 1× this session");

    await report(1, "stream_starved", 2);
    expect(status()?.className).toBe("stream-status stream-status-starved");
    expect(line()).toBe("Starved just now · 1× this session");
    await report(1, "stream_starved", 3);
    await vi.advanceTimersByTimeAsync(2000);
    expect(line()).toBe("Starved 2s ago · 2× this session");

    const timers = vi.getTimerCount();
    cleanup();
    expect(vi.getTimerCount()).toBeLessThan(timers);
    await vi.advanceTimersByTimeAsync(3000);
    expect(vi.getTimerCount()).toBe(0);
  });
});
