import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { Audio } from "../../../../src/editors/audio/audio";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { eventItem, readingItem, snapshot } from "../../../support/process_builder";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { recordCanvases } from "../../../support/recording_canvas";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

interface Points {
  head: number;
  body: number;
  tailStart: number;
  tailEnd: number;
}

const frames = 10_000;
const points: Points = { head: 1000, body: 2000, tailStart: 8000, tailEnd: 9000 };

function audioClip(at: Points = points, shape: object | null = { rate: 1000, channels: "stereo", frames }): ClipState {
  return clipState({
    clip: { kind: "audio", color: { palette_index: 3 } },
    core: {
      kind: "audio",
      asset: "asset-1",
      range: { start: at.head, end: at.tailEnd },
      body: { start: at.body, end: at.tailStart },
      shape,
      content_hash: "ab".repeat(32),
      load: { type: "in_memory" },
    },
  });
}

const pointOf: Record<string, keyof Points> = {
  audio_set_head_start: "head",
  audio_set_body_start: "body",
  audio_set_tail_start: "tailStart",
  audio_set_tail_end: "tailEnd",
};

let fake: FakeBackend;
let observers: FakeResizeObservers;
let canvases: ReturnType<typeof recordCanvases>;
let stored: Points;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  fake.onQuery("project.audio_peaks", (request) => {
    const { pixels } = (request as { query: { pixels: number } }).query;
    return ok({ type: "audio_peaks", peaks: Array.from({ length: pixels }, () => ({ min: -0.5, max: 0.5 })) });
  });
  // Boundary edits are applied as the back end would, the document then holding the new point.
  stored = { ...points };
  const edits = createEditAnswers(fake);
  for (const action of Object.keys(pointOf)) {
    edits.accept(`project.${action}`, (mutation) => {
      const { sample } = mutation as Extract<ProjectMutation, { sample: number }>;
      stored = { ...stored, [pointOf[action]!]: sample };
      return clipsUpdate({ a: audioClip(stored) });
    });
  }
  observers = installFakeResizeObservers();
  canvases = recordCanvases();
  vi.spyOn(console, "error");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  canvases.restore();
  observers.uninstall();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// The editor in a 532 × 200 px container: 500 px of waveform for 10,000 frames, 20 frames a pixel.
async function mount(clip: ClipState = audioClip(), width = 532) {
  const rendered = renderInWindow(fake, () => <Audio clip="a" />, {
    clips: { a: clip },
    engine: { project: fakeProjectId },
  });
  await vi.waitFor(() => expect(rendered.container.querySelector(".audio-container")).not.toBeNull());
  const container = rendered.container.querySelector<HTMLElement>(".audio-container")!;
  observers.resize(container, width, 200);
  for (const channel of rendered.container.querySelectorAll(".waveform-channel")) observers.resize(channel, width - 32, 60);
  const flag = (glyph: string) => {
    const found = [...rendered.container.querySelectorAll<HTMLElement>(".range-boundary-flag")].find(
      (element) => element.querySelector(".range-boundary-flag-glyph")?.textContent === glyph,
    );
    if (!found) throw new Error(`no flag ${glyph}`);
    return {
      tab: found.querySelector<HTMLElement>(".range-boundary-flag-tab")!,
      lineLeft: () => found.querySelector<HTMLElement>(".range-boundary-flag-line")!.style.left,
      tabTop: () => found.querySelector<HTMLElement>(".range-boundary-flag-tab")!.style.top,
    };
  };
  return { ...rendered, container, flag };
}

const pointer = (type: string, clientX: number) =>
  new PointerEvent(type, { pointerId: 1, clientX, clientY: 150, cancelable: true, bubbles: true });

function drag(tab: HTMLElement, moves: number[], end: "pointerup" | "pointercancel" = "pointerup") {
  tab.dispatchEvent(pointer("pointerdown", 300));
  for (const deltaX of moves) tab.dispatchEvent(pointer("pointermove", 300 + deltaX));
  tab.dispatchEvent(pointer(end, 300 + (moves.at(-1) ?? 0)));
}

const sentPoints = () =>
  fake.requests
    .filter((sent) => sent.command === "mutate")
    .map((sent) => {
      const mutation = (sent.request as { mutation: ProjectMutation }).mutation as Extract<
        ProjectMutation,
        { sample: number }
      >;
      return [mutation.action, mutation.sample];
    });

describe("Audio", () => {
  it("places the lanes and the four flags on their boundaries", async () => {
    const view = await mount();
    expect(["/", "\\", ">", "<"].map((glyph) => [view.flag(glyph).lineLeft(), view.flag(glyph).tabTop()])).toEqual([
      ["116px", "152px"],
      ["416px", "152px"],
      ["66px", "168px"],
      ["466px", "168px"],
    ]);
    const active = [...view.container.querySelectorAll<HTMLElement>(".range-lane-active")];
    expect(active.map((lane) => [lane.style.left, lane.style.width, lane.style.top])).toEqual([
      ["116px", "300px", "152px"],
      ["66px", "400px", "168px"],
    ]);
    expect(view.container.querySelector<HTMLElement>(".range-lane-track")!.style.width).toBe("500px");
  });

  it.each<[string, string, number[], string, number]>([
    ["head start right, stopping at the body start", ">", [10, 400], "audio_set_head_start", 2000],
    ["head start left, stopping at frame 0", ">", [-400], "audio_set_head_start", 0],
    ["tail end left, stopping at the tail start", "<", [-400], "audio_set_tail_end", 8000],
    ["tail end right, stopping at the file's end", "<", [400], "audio_set_tail_end", frames],
    ["body start left, stopping at the head start", "/", [-400], "audio_set_body_start", 1000],
    ["body start right, stopping at the tail start", "/", [400], "audio_set_body_start", 8000],
    ["tail start left, stopping at the body start", "\\", [-400], "audio_set_tail_start", 2000],
    ["tail start right, stopping at the tail end", "\\", [400], "audio_set_tail_start", 9000],
    ["body start 25 px right", "/", [25], "audio_set_body_start", 2500],
  ])("drags the %s", async (_case, glyph, moves, action, sample) => {
    const view = await mount();
    drag(view.flag(glyph).tab, moves);
    await vi.waitFor(() => expect(sentPoints()).toEqual([[action, sample]]));
    await vi.waitFor(() => expect(stored[pointOf[action]!]).toBe(sample));
  });

  it("holds moved values, so the flag, the lanes and the neighbours' clamps follow, and commits once", async () => {
    const view = await mount();
    const body = view.flag("/");
    body.tab.dispatchEvent(pointer("pointerdown", 300));
    body.tab.dispatchEvent(pointer("pointermove", 340));
    expect(body.lineLeft()).toBe("156px");
    expect(view.container.querySelector<HTMLElement>(".range-lane-active")!.style.left).toBe("156px");
    // The head start flag now stops at the moved body start.
    drag(view.flag(">").tab, [400]);
    await vi.waitFor(() => expect(sentPoints()).toEqual([["audio_set_head_start", 2800]]));
    body.tab.dispatchEvent(pointer("pointerup", 340));
    await vi.waitFor(() => expect(sentPoints().at(-1)).toEqual(["audio_set_body_start", 2800]));
    await vi.waitFor(() => expect(stored).toEqual({ ...points, head: 2800, body: 2800 }));
    expect(body.lineLeft()).toBe("156px");
  });

  it.each<[string, "pointerup" | "pointercancel", number[]]>([
    ["a press and release", "pointerup", []],
    ["a cancelled pointer", "pointercancel", [15]],
  ])("commits the value shown at %s", async (_case, end, moves) => {
    const view = await mount();
    drag(view.flag("\\").tab, moves, end);
    await vi.waitFor(() => expect(sentPoints()).toEqual([["audio_set_tail_start", 8000 + 20 * (moves[0] ?? 0)]]));
  });

  it("sends the start frame, never NaN, when the container leaves no width to map onto", async () => {
    const view = await mount(audioClip(), 20);
    drag(view.flag("/").tab, [30, 60]);
    await vi.waitFor(() => expect(sentPoints()).toEqual([["audio_set_body_start", 2000]]));
    for (const element of view.container.querySelectorAll<HTMLElement>("[style]")) {
      expect(element.getAttribute("style")).not.toMatch(/NaN|Infinity/);
    }
  });

  it.each<[string, Points, number, boolean]>([
    ["a clip inside the file", points, 5, true],
    ["a range over the whole file", { head: 0, body: 2000, tailStart: 8000, tailEnd: frames }, 3, false],
    ["a head start at the body start", { ...points, head: 2000 }, 4, true],
  ])("tints the waveform of %s", async (_case, at, regionCount, grey) => {
    const view = await mount(audioClip(at));
    const canvas = view.container.querySelector("canvas")!;
    await vi.waitFor(() => expect(canvases.contextOf(canvas).lastDrawing().length).toBeGreaterThan(1));
    const strokes = canvases.contextOf(canvas).lastDrawing().filter((op) => op.op === "stroke");
    // Two strokes per region: its centre line and its columns.
    expect(strokes).toHaveLength(2 * regionCount);
    expect(strokes.some((op) => op.op === "stroke" && op.color === "#444")).toBe(grey);
    expect(view.container.querySelectorAll("canvas")).toHaveLength(2);
  });

  it("shows nothing until the asset's length is known", async () => {
    const rendered = renderInWindow(fake, () => <Audio clip="a" />, {
      clips: { a: audioClip(points, null) },
      engine: { project: fakeProjectId },
    });
    await vi.waitFor(() => expect(rendered.container.querySelector(".audio")).not.toBeNull());
    await settle();
    expect(rendered.container.querySelector(".audio-container")).toBeNull();
  });
});

describe("Audio while playing", () => {
  beforeEach(() => {
    vi.useFakeTimers({
      toFake: ["Date", "setInterval", "clearInterval", "requestAnimationFrame", "cancelAnimationFrame", "performance"],
    });
  });

  const startVoices = (...voices: number[]) => {
    for (const id of voices) fake.emit("audio_engine_changed", { type: "voice_started", id, clip: "a", preview: false });
  };

  it("glides a cursor per playing voice, clamped to the clip's range", async () => {
    const view = await mount();
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    startVoices(1, 2);
    const position = (frame: number) => ({ type: "audio_position" as const, frame, rate: 0, audible_in: 0 });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(1, [readingItem(1, "a", "", position(3000)), readingItem(2, "a", "x", position(9500))]),
    );
    vi.advanceTimersToNextFrame();
    const cursors = [...view.container.querySelectorAll<HTMLElement>(".audio-cursors .playback-cursor")];
    expect(cursors.map((cursor) => cursor.style.transform)).toEqual([
      "translate3d(165.5px, 0, 0)",
      "translate3d(465.5px, 0, 0)",
    ]);
    expect(view.container.querySelectorAll(".audio-cursors .playback-cursor-head")).toHaveLength(2);
  });

  it("shows stream badges newest first and lets each go six seconds after its report", async () => {
    const view = await mount();
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    startVoices(1);
    const report = (sequence: number, event: "stream_starved" | "stream_failed") => {
      fake.sendProcessSnapshot(fakeProjectId, snapshot(sequence, [], [eventItem(1, "a", "", event)]));
      vi.advanceTimersToNextFrame();
    };
    const badges = () =>
      [...view.container.querySelectorAll(".audio-stream-badges .audio-stream-badge")].map((badge) => [
        badge.className,
        badge.textContent,
      ]);

    expect(view.container.querySelector(".audio-stream-badges")).toBeNull();
    report(1, "stream_starved");
    expect(badges()).toEqual([["audio-stream-badge audio-stream-badge-starved", "Starved"]]);
    const starved = view.container.querySelector(".audio-stream-badge-starved");
    vi.advanceTimersByTime(2000);
    report(2, "stream_failed");
    expect(badges()).toEqual([
      ["audio-stream-badge audio-stream-badge-failed", "Failed"],
      ["audio-stream-badge audio-stream-badge-starved", "Starved"],
    ]);
    // The starved badge stays the same element, so its flash does not replay.
    expect(view.container.querySelector(".audio-stream-badge-starved")).toBe(starved);

    vi.advanceTimersByTime(4300);
    expect(badges()).toEqual([["audio-stream-badge audio-stream-badge-failed", "Failed"]]);
    vi.advanceTimersByTime(2000);
    expect(view.container.querySelector(".audio-stream-badges")).toBeNull();
    // The clock's timer has stopped with the last badge.
    expect(vi.getTimerCount()).toBe(0);
  });
});
