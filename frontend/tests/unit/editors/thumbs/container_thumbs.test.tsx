import { cleanup, render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import { readBound } from "../../../../src/editors/layout/time_axis";
import { TimePlacementContext } from "../../../../src/editors/layout/time_placement";
import { LoopIterations } from "../../../../src/editors/thumbs/loop_iterations";
import { NestedThumb } from "../../../../src/editors/thumbs/nested_thumb";
import {
  audioState,
  beats,
  clipsUpdate,
  clipTimings,
  clipTimingsAnswer,
  containerState,
  documentChanged,
  extent,
  known,
  timedInstance,
  timingRecord,
  timelineState,
} from "../../../support/document_builder";
import { fakeProjectId, installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { eventItem, readingItem, snapshot } from "../../../support/process_builder";
import { projectWindowAnswers } from "../../../support/project_window_answers";
import { type FakeResizeObservers, installFakeResizeObservers } from "../../../support/resize_observers";
import { renderInWindow } from "../../../support/window_harness";

let fake: FakeBackend;
let observers: FakeResizeObservers;

beforeEach(() => {
  fake = installFakeBackend();
  for (const [kind, reply] of Object.entries(projectWindowAnswers({ active: true }))) fake.onQuery(kind, reply);
  observers = installFakeResizeObservers();
});
afterEach(() => {
  cleanup();
  observers.uninstall();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

// A stack "top" whose single layer "inner" plays `inner`.
function mount(clips: Record<string, ClipState>, view: () => JSX.Element) {
  return renderInWindow(fake, view, {
    clips: { top: containerState("stack", [["inner", "inner"]]), ...clips },
    engine: { project: fakeProjectId },
  });
}

async function sized(root: ParentNode, selector: string, width: number, height: number): Promise<HTMLElement> {
  await vi.waitFor(() => expect(root.querySelector(selector)).not.toBeNull());
  const element = root.querySelector<HTMLElement>(selector)!;
  observers.resize(element, width, height);
  return element;
}

const layers = Array.from({ length: 10 }, (_, index) => [`l${index}`, "leaf"] as const);

describe("ClipThumbLanes", () => {
  it("spaces ten layers by the measured height, down to a tint", async () => {
    const rendered = mount({ inner: containerState("stack", layers), leaf: audioState() }, () => (
      <NestedThumb parentClip="top" instance="inner" />
    ));
    await sized(rendered.container, ".nested-thumb", 300, 200);
    const lanes = await sized(rendered.container, ".clip-thumb-lanes", 300, 40);
    const shown = () => ({
      spacing: lanes.style.getPropertyValue("--lanes-spacing"),
      rows: lanes.querySelectorAll(":scope > .clip-thumb-lanes-row").length,
      tint: lanes.querySelector(":scope > .thumb-frame-tint") !== null,
    });
    expect(shown()).toEqual({ spacing: "1px", rows: 10, tint: false });
    observers.resize(lanes, 300, 20);
    expect(shown()).toEqual({ spacing: "0px", rows: 0, tint: true });
    observers.resize(lanes, 300, 120);
    expect(shown()).toEqual({ spacing: "3px", rows: 10, tint: false });
  });

  it("draws lanes without timing across the full width, marked untimed", async () => {
    const rendered = mount({ inner: containerState("choice", layers.slice(0, 2)), leaf: audioState() }, () => (
      <NestedThumb parentClip="top" instance="inner" />
    ));
    await sized(rendered.container, ".nested-thumb", 300, 200);
    const lanes = await sized(rendered.container, ".clip-thumb-lanes", 300, 100);
    const placed = [...lanes.querySelectorAll<HTMLElement>(".clip-thumb-lanes-placed")];
    expect(placed.map((lane) => lane.classList.contains("clip-thumb-lanes-untimed"))).toEqual([true, true]);
    expect(lanes.querySelectorAll(".clip-thumb-lanes-instance .nested-thumb")).toHaveLength(2);
  });
});

describe("container thumbnails while playing", () => {
  it("keeps each lane's thumbnail across process snapshots and marks the playing layer", async () => {
    const rendered = mount({ inner: containerState("stack", layers.slice(0, 2)), leaf: audioState() }, () => (
      <NestedThumb parentClip="top" instance="inner" />
    ));
    await sized(rendered.container, ".nested-thumb", 300, 200);
    await sized(rendered.container, ".clip-thumb-lanes", 300, 120);
    const before = [...rendered.container.querySelectorAll(".clip-thumb-lanes-instance > .nested-thumb")];
    expect(before).toHaveLength(2);
    for (const thumb of before) observers.resize(thumb, 300, 50);
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "top", preview: false });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(1, [readingItem(1, "inner", "inner", { type: "stack_layer_playing", layer: 1, playing: true })]),
    );
    const playing = () => before.map((thumb) => thumb.querySelector(".thumb-frame-playing") !== null);
    await vi.waitFor(() => expect(playing()).toEqual([false, true]));
    const after = [...rendered.container.querySelectorAll(".clip-thumb-lanes-instance > .nested-thumb")];
    expect(after.every((thumb, index) => thumb === before[index])).toBe(true);
  });
});

describe("LoopIterations", () => {
  const runs = [
    { iteration: 2, count: 8, slots: [0] },
    { iteration: 5, count: 8, slots: [1] },
  ];

  it.each([
    ["plain", false, "3, 6 of 8", "loop-iterations-count"],
    ["compact", true, "3, 68", "loop-iterations-count loop-iterations-count-divided"],
  ])("reads the %s form", (_name, compact, text, countClass) => {
    const { container } = render(() => <LoopIterations runs={runs} compact={compact} class="extra" />);
    const pill = container.querySelector("span.loop-iterations.extra");
    expect(pill?.textContent).toBe(text);
    expect(pill?.querySelector("span")?.className).toBe(countClass);
  });

  it("shows nothing without runs", () => {
    const { container } = render(() => <LoopIterations runs={[]} />);
    expect(container.innerHTML).toBe("");
  });
});

// A sequence "inner" of three audio stages; each stage's extent in beats is given as [head, tail start].
function sequenceOf(stages: readonly (readonly [number, number | null])[]) {
  const ids = stages.map((_, index) => [`s${index}`, "leaf"] as const);
  const instances = Object.fromEntries(
    stages.map(([head, tailStart], index) => [
      `s${index}`,
      timedInstance(3, extent(beats(head, head), beats(tailStart, tailStart)), { "1": 1 }),
    ]),
  );
  fake.onQuery(
    "project.clip_timings",
    ok(
      clipTimingsAnswer(
        clipTimings({
          tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
          clips: { inner: known(2), leaf: known(3) },
          timings: { "2": timingRecord({ own: known(extent(beats(0, 0), beats(null, null))), instances }) },
        }),
      ),
    ),
  );
  return mount({ inner: containerState("sequence", ids), leaf: audioState() }, () => (
    <NestedThumb parentClip="top" instance="inner" />
  ));
}

describe("ClipThumbSequence", () => {
  it("lays stages end to end, and cuts a stage whose head lies under the one before", async () => {
    const rendered = sequenceOf([
      [0, 4],
      [1, 4],
      [0, 4],
    ]);
    await sized(rendered.container, ".nested-thumb", 300, 200);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-sequence-slot")).toHaveLength(3));
    const slots = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-sequence-slot")];
    expect(slots.map((slot) => slot.classList.contains("clip-thumb-sequence-cut-start"))).toEqual([false, true, false]);
    const box = slots[1]!.querySelector<HTMLElement>(".clip-thumb-sequence-box")!;
    // A head of 1 beat under a window 5 beats wide: a fifth of the stage is cut off, and its name starts after it.
    expect(parseFloat(box.style.getPropertyValue("--item-cut"))).toBeCloseTo(20);
    expect(box.querySelector(".nested-thumb")).not.toBeNull();
    expect(rendered.container.querySelector(".clip-thumb-sequence-stage")).toBeNull();
  });

  it("falls back to equal cells when a middle stage never ends", async () => {
    const rendered = sequenceOf([
      [0, 4],
      [0, null],
      [0, 4],
    ]);
    await sized(rendered.container, ".nested-thumb", 300, 200);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-sequence-stage")).toHaveLength(3));
    expect(rendered.container.querySelector(".clip-thumb-sequence-staged")).toBeNull();
    const untimed = [...rendered.container.querySelectorAll(".clip-thumb-sequence-stage")].map((cell) =>
      cell.classList.contains("clip-thumb-sequence-untimed"),
    );
    expect(untimed).toEqual([false, false, false]);
  });
});

// A loop "inner" repeating "leaf" as "c", each pass one beat long; placed on an axis `span` beats long when given.
function loopOf(span: number | undefined) {
  fake.onQuery(
    "project.clip_timings",
    ok(
      clipTimingsAnswer(
        clipTimings({
          tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
          clips: { inner: known(2), leaf: known(3) },
          timings: {
            "2": timingRecord({
              own: known(extent(beats(0, 0), beats(null, null))),
              instances: { c: timedInstance(3, extent(beats(0, 0), beats(1, 1)), { "1": 1 }) },
            }),
          },
        }),
      ),
    ),
  );
  const placement = () => (span === undefined ? undefined : { timing: 2, placed: { span, bodyStart: 0, onAxis: readBound } });
  return mount({ inner: containerState("loop", [["c", "leaf"]]), leaf: audioState() }, () => (
    <TimePlacementContext.Provider value={placement}>
      <NestedThumb parentClip="top" instance="inner" />
    </TimePlacementContext.Provider>
  ));
}

describe("ClipThumbLoop", () => {
  it("draws 64 passes of a placement 100 passes long and stripes the rest one pass apart", async () => {
    const rendered = loopOf(100);
    await sized(rendered.container, ".nested-thumb", 600, 200);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-loop-slot")).toHaveLength(64));
    const rest = rendered.container.querySelector<HTMLElement>(".clip-thumb-loop-rest")!;
    expect(rest.style.left).toBe("64%");
    expect(rest.style.width).toBe("36%");
    expect(parseFloat(rest.style.getPropertyValue("--loop-rest-pass"))).toBeCloseTo(100 / 36);
    expect(rendered.container.querySelector(".clip-thumb-loop")?.classList.contains("clip-thumb-loop-timed")).toBe(true);
  });

  it("marks playing the passes the runs' slots are at", async () => {
    const rendered = loopOf(4);
    await sized(rendered.container, ".nested-thumb", 600, 200);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-loop-slot")).toHaveLength(4));
    for (const pass of rendered.container.querySelectorAll(".clip-thumb-loop-slot .nested-thumb")) {
      observers.resize(pass, 100, 60);
    }
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "top", preview: false });
    // Slot 0 plays the third pass, slot 1 the second.
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(
        1,
        [
          readingItem(1, "inner", "inner", { type: "loop_iteration", iteration: 2 }),
          readingItem(1, "inner", "inner", { type: "loop_slot_iteration", slot: 0, iteration: 2 }),
          readingItem(1, "inner", "inner", { type: "loop_slot_iteration", slot: 1, iteration: 1 }),
        ],
        [eventItem(1, "inner", "inner", "instance_started"), eventItem(1, "leaf", "inner/c:0", "instance_started")],
      ),
    );
    const playing = () =>
      [...rendered.container.querySelectorAll(".clip-thumb-loop-slot")].map(
        (slot) => slot.querySelector(".thumb-frame-playing") !== null,
      );
    await vi.waitFor(() => expect(playing()).toEqual([false, false, true, false]));
  });

  it("boxes the child with the compact iteration label without a pass layout", async () => {
    const rendered = loopOf(undefined);
    await sized(rendered.container, ".nested-thumb", 600, 200);
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "top", preview: false });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(
        1,
        [
          readingItem(1, "inner", "inner", { type: "loop_iteration", iteration: 1 }),
          readingItem(1, "inner", "inner", { type: "loop_count", count: 4 }),
        ],
        [eventItem(1, "inner", "inner", "instance_started")],
      ),
    );
    await vi.waitFor(() =>
      expect(rendered.container.querySelector(".clip-thumb-loop-boxed .clip-thumb-loop-iterations")?.textContent).toBe(
        "24",
      ),
    );
    expect(rendered.container.querySelector(".loop-iterations-count-divided")?.textContent).toBe("4");
    expect(rendered.container.querySelector(".clip-thumb-loop-slot")).toBeNull();
  });
});

// A timeline "inner" with a lane "a" of two items and an empty lane "b"; each item's extent in beats is given
// as [position, head, tail start].
function timelineOf(items: readonly (readonly [number, number, number])[]) {
  const instances = Object.fromEntries(
    items.map(([, head, tailStart], index) => [
      `i${index}`,
      timedInstance(3, extent(beats(head, head), beats(tailStart, tailStart)), { "1": 1 }),
    ]),
  );
  fake.onQuery(
    "project.clip_timings",
    ok(
      clipTimingsAnswer(
        clipTimings({
          tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
          clips: { inner: known(2), leaf: known(3) },
          timings: { "2": timingRecord({ clock: known(1), instances }) },
        }),
      ),
    ),
  );
  return mount(timelineClips(items), () => (
    <NestedThumb parentClip="top" instance="inner" />
  ));
}

function timelineClips(items: readonly (readonly [number, number, number])[]) {
  const lane = items.map(([position], index) => [`i${index}`, "leaf", position] as const);
  return { inner: timelineState({ a: lane, b: [] }, 8), leaf: audioState() };
}

describe("ClipThumbTimeline", () => {
  it("draws only lanes with items, and cuts the head of an item hidden behind an earlier one", async () => {
    const rendered = timelineOf([
      [0, 0, 2],
      [2, 1, 2],
    ]);
    await sized(rendered.container, ".nested-thumb", 400, 200);
    await sized(rendered.container, ".clip-thumb-timeline-lanes", 400, 150);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-timeline-item")).toHaveLength(2));
    expect(rendered.container.querySelectorAll(".clip-thumb-timeline-lane")).toHaveLength(1);
    const items = [...rendered.container.querySelectorAll(".clip-thumb-timeline-item")];
    expect(items.map((item) => item.classList.contains("clip-thumb-timeline-cut-start"))).toEqual([false, true]);
    const box = items[1]!.querySelector<HTMLElement>(".clip-thumb-timeline-box")!;
    expect(parseFloat(box.style.getPropertyValue("--item-cut"))).toBeGreaterThan(0);
  });

  it("keeps a moved item's thumbnail, and its neighbour's, and moves it", async () => {
    const rendered = timelineOf([
      [0, 0, 2],
      [4, 0, 2],
    ]);
    await sized(rendered.container, ".nested-thumb", 400, 200);
    await sized(rendered.container, ".clip-thumb-timeline-lanes", 400, 150);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-timeline-item")).toHaveLength(2));
    const before = [...rendered.container.querySelectorAll<HTMLElement>(".clip-thumb-timeline-item")];
    const left = before[1]!.style.left;
    fake.emit(
      "document_changed",
      documentChanged(
        6,
        clipsUpdate(
          timelineClips([
            [0, 0, 2],
            [5, 0, 2],
          ]),
        ),
      ),
    );
    await vi.waitFor(() => expect(before[1]!.style.left).not.toBe(left));
    const after = [...rendered.container.querySelectorAll(".clip-thumb-timeline-item")];
    expect(after).toHaveLength(2);
    after.forEach((item, index) => expect(item).toBe(before[index]));
  });

  it("reports beat 0 as the body start when the shown range starts before it", async () => {
    const rendered = timelineOf([[0, 1, 4]]);
    await sized(rendered.container, ".nested-thumb", 400, 200);
    await sized(rendered.container, ".clip-thumb-timeline-lanes", 400, 150);
    await vi.waitFor(() => expect(rendered.container.querySelectorAll(".clip-thumb-timeline-item")).toHaveLength(1));
    // Shown from beat -1 to the body's end at beat 8: beat 0 stands at a ninth of the width.
    const header = rendered.container.querySelector<HTMLElement>(".thumb-frame-header")!;
    await vi.waitFor(() => expect(parseFloat(header.style.getPropertyValue("--body-start"))).toBeCloseTo(100 / 9));
  });
});
