import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ClipColor } from "../../../../src/backend/protocol/values";
import type { TimelineCore } from "../../../../src/editors/models/cores";
import { TimelineEditor } from "../../../../src/editors/timeline/timeline_editor";
import { DropContextProvider } from "../../../../src/project/drops/drop_context";
import { paletteColorCss } from "../../../../src/vocabulary/colors";
import {
  beats,
  clipState,
  clipTimings,
  clipTimingsAnswer,
  extent,
  known,
  timedInstance,
  timelineState,
  timingRecord,
} from "../../../support/document_builder";
import { fakeProjectId, installFakeBackend, ok, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { readingItem, snapshot } from "../../../support/process_builder";
import { renderInWindow } from "../../../support/window_harness";

// The scroll element is 648 px wide: the 148 px header column and a 500 px axis.
const clientWidth = 648;

let fake: FakeBackend;

beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  Object.defineProperty(HTMLElement.prototype, "clientWidth", {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("timeline-scroll") ? clientWidth : 0;
    },
  });
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  Reflect.deleteProperty(HTMLElement.prototype, "clientWidth");
});

type Items = readonly (readonly [instance: string, clip: string, position: number])[];

// A timeline "t" with the given lanes (named or not, holding [instance, played clip, position] items).
function timeline(lanes: readonly (readonly [name: string | null, items: Items])[], bodyLength = 16): ClipState {
  const state = timelineState(Object.fromEntries(lanes.map(([, items], index) => [`lane-${index}`, items])), bodyLength);
  const core = state.core as TimelineCore;
  lanes.forEach(([name], index) => {
    const lane = core.lanes[index];
    if (lane) lane.name = name;
  });
  return state;
}

const leaf = (name: string, color?: ClipColor) =>
  clipState({ clip: { name, ...(color ? { color } : { color: undefined as unknown as ClipColor }) } });

async function open(clip: ClipState, clips: Record<string, ClipState> = {}) {
  const { container } = renderInWindow(
    fake,
    () => (
      <DropContextProvider>
        <TimelineEditor clip="t" selected={new Set()} onSelectedChange={() => {}} />
      </DropContextProvider>
    ),
    { clips: { t: clip, ...clips }, engine: { project: fakeProjectId } },
  );
  await vi.waitFor(() => expect(container.querySelector(".timeline-lanes")).not.toBeNull());
  return container;
}

const all = (root: Element, selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
const itemOf = (root: Element, instance: string) =>
  root.querySelector<HTMLElement>(`.timeline-item[data-instance="${instance}"]`) as HTMLElement;
const pxOf = (value: string | undefined) => Number((value ?? "").replace("px", ""));

describe("TimelineEditor lanes", () => {
  it("shows nothing for a clip that is not a timeline", async () => {
    const { container } = renderInWindow(
      fake,
      () => (
        <DropContextProvider>
          <TimelineEditor clip="t" selected={new Set()} onSelectedChange={() => {}} />
        </DropContextProvider>
      ),
      { clips: { t: clipState() }, engine: {} },
    );
    await vi.waitFor(() => expect(container.querySelector(".timeline")).not.toBeNull());
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(container.querySelector(".timeline")?.childElementCount).toBe(0);
  });

  it("names each lane's header, numbering unnamed lanes by position, above the filler", async () => {
    const container = await open(timeline([["Drums", []], ["", []], [null, []]]));
    const headers = all(container, ".timeline-lane-row > .timeline-lane-header");
    expect(headers.map((header) => header.textContent)).toEqual(["Drums", "Lane 2", "Lane 3", "+ Add lane"]);
    expect(headers.map((header) => header.hasAttribute("data-list-drop-item"))).toEqual([true, true, true, false]);
    expect(all(container, ".timeline-lane-name-unnamed").map((name) => name.textContent)).toEqual(["Lane 2", "Lane 3"]);
    const rows = all(container, ".timeline-lanes > .timeline-lane-row");
    expect(rows.at(-1)?.classList.contains("timeline-lane-filler")).toBe(true);
  });

  it.each<[string, readonly (readonly [string | null, Items])[], boolean[]]>([
    ["every lane is empty", [[null, []], [null, []]], [true, false, false]],
    ["a later lane holds an item", [[null, []], [null, [["i1", "leaf", 0]]]], [false, false, false]],
    ["the first lane holds an item", [[null, [["i1", "leaf", 0]]], [null, []]], [false, false, false]],
  ])("shows the hint in the first lane only while %s", async (_case, lanes, expected) => {
    const container = await open(timeline(lanes), { leaf: leaf("Beat") });
    const hintIn = (lane: HTMLElement) => lane.querySelector(".content-hint") !== null;
    expect(all(container, ".timeline-lane").map(hintIn)).toEqual(expected);
    const hint = container.querySelector(".content-hint");
    if (hint) expect(hint.textContent).toBe("Drag clips or audio files here, or right-click to add");
  });

  it("shows only the filler with its button when there are no lanes", async () => {
    const container = await open(timeline([]));
    expect(all(container, ".timeline-lane-row")).toHaveLength(1);
    expect(container.querySelector(".timeline-lane-filler .timeline-lane")).not.toBeNull();
    expect(screen.getByRole("button", { name: "+ Add lane" }).classList.contains("timeline-add-lane")).toBe(true);
    expect(container.querySelector(".content-hint")).toBeNull();
  });
});

describe("TimelineEditor drawing", () => {
  it("shades from the body's end, so an item past it lies on the shading", async () => {
    // Body 0 to 8; the item, whose length is not known, is drawn 4 beats long from beat 10.
    const container = await open(timeline([[null, [["late", "leaf", 10]]]], 8), { leaf: leaf("Beat") });
    await vi.waitFor(() => expect(itemOf(container, "late")).toBeTruthy());
    const lane = all(container, ".timeline-lane")[0] as HTMLElement;
    const outside = all(lane, ".timeline-outside");
    const active = container.querySelector<HTMLElement>(".range-lane-active")!;
    const bodyEnd = pxOf(active.style.left) + pxOf(active.style.width);
    expect(outside).toHaveLength(2);
    expect(pxOf(outside[1]?.style.left)).toBeCloseTo(bodyEnd, 9);
    expect(pxOf(outside[1]?.style.left) + pxOf(outside[1]?.style.width)).toBeCloseTo(pxOf(lane.style.width), 9);
    expect(pxOf(itemOf(container, "late").style.left)).toBeGreaterThan(bodyEnd);
    // The same body edges bound the shading of the filler and stand as the lines over the lanes, past the header.
    const filler = container.querySelector<HTMLElement>(".timeline-lane-filler .timeline-lane")!;
    expect(all(filler, ".timeline-outside").map((region) => region.style.left)).toEqual(outside.map((r) => r.style.left));
    const lines = all(container, ".timeline-boundary-line").map((line) => pxOf(line.style.left));
    expect(lines[1]).toBeCloseTo(148 + bodyEnd, 9);
    expect(lines[0]).toBeCloseTo(148 + pxOf(active.style.left), 9);
    expect(container.querySelector(".timeline-item")?.classList.contains("timeline-item-untimed")).toBe(true);
  });

  it("pads items too narrow to show in their clip's colour, or grey without one, with the name band", async () => {
    // A body of 64 beats fits 76 beats into 468 px: an item of 4 beats is under 30 px.
    const container = await open(
      timeline([[null, [["a", "coloured", 0], ["b", "plain", 8]]]], 64),
      { coloured: leaf("Bass", { palette_index: 3 }), plain: leaf("Keys") },
    );
    await vi.waitFor(() => expect(all(container, ".timeline-item")).toHaveLength(2));
    const pads = ["a", "b"].map((id) => itemOf(container, id).querySelector<HTMLElement>(".timeline-item-pad"));
    expect(pads.map((pad) => pad?.style.getPropertyValue("--thumb-color"))).toEqual([
      paletteColorCss({ palette_index: 3 }),
      "#888",
    ]);
    expect(pads.map((pad) => pad?.querySelector(".timeline-item-pad-header .thumb-frame-name")?.textContent)).toEqual([
      "Bass",
      "Keys",
    ]);
    const a = itemOf(container, "a");
    expect([a.style.width, a.classList.contains("timeline-item-padded")]).toEqual(["30px", true]);
    expect(pxOf(a.querySelector<HTMLElement>(".timeline-item-box")?.style.width)).toBeLessThan(30);
  });

  it("puts overlapping items on rows and cuts a head that reaches back over the item before it", async () => {
    // Items as [position, head, tail start] in beats of a clock at 60 bpm.
    const items: [number, number, number][] = [
      [0, 0, 4],
      [2, 1, 4],
      [12, 0, 2],
      [15, 2, 2],
    ];
    fake.onQuery(
      "project.clip_timings",
      ok(
        clipTimingsAnswer(
          clipTimings({
            tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
            clips: { t: known(2), leaf: known(3) },
            timings: {
              "2": timingRecord({
                clock: known(1),
                instances: Object.fromEntries(
                  items.map(([, head, tail], index) => [
                    `i${index}`,
                    timedInstance(3, extent(beats(head, head), beats(tail, tail)), { "1": 1 }),
                  ]),
                ),
              }),
            },
          }),
        ),
      ),
    );
    const lane = items.map(([position], index) => [`i${index}`, "leaf", position] as const);
    const container = await open(timeline([[null, lane]]), { leaf: leaf("Beat") });
    await vi.waitFor(() => expect(itemOf(container, "i1")?.classList.contains("timeline-item-untimed")).toBe(false));
    const shown = (id: string) => {
      const item = itemOf(container, id);
      return {
        row: item.style.getPropertyValue("--row"),
        rows: item.style.getPropertyValue("--rows"),
        cutStart: item.classList.contains("timeline-item-cut-start"),
        cut: item.style.getPropertyValue("--item-cut"),
      };
    };
    // The last item's head (beats 13 to 15) is shown from beat 14, where the item before it ends.
    expect(["i0", "i1", "i2", "i3"].map(shown)).toEqual([
      { row: "0", rows: "2", cutStart: false, cut: "0px" },
      { row: "1", rows: "2", cutStart: false, cut: "0px" },
      { row: "0", rows: "1", cutStart: false, cut: "0px" },
      { row: "0", rows: "1", cutStart: true, cut: expect.stringMatching(/px$/) },
    ]);
    // Beats -4 to 24 fit into 468 px: the cut is a beat and the pixel a cut side gives up.
    expect(parseFloat(shown("i3").cut)).toBeCloseTo(468 / 28 + 1, 6);
    expect(itemOf(container, "i1").style.getPropertyValue("--row-gap")).toBe("1px");
  });
});

describe("TimelineEditor while playing", () => {
  it("draws the playheads in the ruler with heads, in the range row and over the lanes, and marks the playing item", async () => {
    const container = await open(timeline([[null, [["i1", "leaf", 0], ["i2", "leaf", 4]]]]), { leaf: leaf("Beat") });
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "t", preview: false });
    fake.sendProcessSnapshot(
      fakeProjectId,
      snapshot(1, [
        readingItem(1, "t", "", { type: "timeline_beat_position", beats: 2, rate: 0, audible_in: 0 }),
        readingItem(1, "leaf", "i1", { type: "notes_beat_position", beats: 2, rate: 0, audible_in: 0 }),
      ]),
    );
    await vi.waitFor(() => expect(all(container, ".timeline-playhead")).toHaveLength(3));
    const cursorIn = (parent: string) => container.querySelector<HTMLElement>(`.${parent} > .timeline-playhead`)!;
    const [ruler, range, lanes] = [cursorIn("timeline-ruler"), cursorIn("timeline-range"), cursorIn("timeline-lanes")];
    const shift = (cursor: HTMLElement) => Number(/translate3d\(([-\d.]+)px/.exec(cursor.style.transform)?.[1]);
    expect(shift(lanes) - shift(range)).toBeCloseTo(148, 9);
    expect(shift(ruler)).toBeCloseTo(shift(range), 9);
    expect([ruler, range, lanes].map((cursor) => cursor.querySelector(".playback-cursor-head") !== null)).toEqual([
      true,
      false,
      false,
    ]);
    const playing = (id: string) => itemOf(container, id).querySelector(".thumb-frame-playing") !== null;
    await vi.waitFor(() => expect([playing("i1"), playing("i2")]).toEqual([true, false]));
  });
});

describe("TimelineEditor zoom", () => {
  const width = (root: Element) => itemOf(root, "a").style.width;

  it("zooms by Ctrl+= about the middle of the axis, and leaves Ctrl+Shift+= and its default alone", async () => {
    const container = await open(timeline([[null, [["a", "leaf", 40]]]], 48), { leaf: leaf("Beat") });
    await vi.waitFor(() => expect(itemOf(container, "a")).toBeTruthy());
    const scroll = container.querySelector<HTMLElement>(".timeline-scroll")!;
    const left = () => pxOf(itemOf(container, "a").style.left);
    // Beat 40, the item's start, placed in the middle of the 500 px axis.
    scroll.scrollLeft = left() - 250;
    fireEvent.scroll(scroll);
    const before = width(container);
    expect(fireEvent.keyDown(window, { key: "+", ctrlKey: true, shiftKey: true })).toBe(true);
    expect(fireEvent.keyDown(window, { key: "=", ctrlKey: true, shiftKey: true })).toBe(true);
    expect(width(container)).toBe(before);
    expect(fireEvent.keyDown(window, { key: "=", ctrlKey: true })).toBe(false);
    expect(pxOf(width(container))).toBeCloseTo(pxOf(before) * 1.25, 6);
    expect(left() - scroll.scrollLeft).toBeCloseTo(250, 6);
    expect(fireEvent.keyDown(window, { key: "-", metaKey: true })).toBe(false);
    expect(pxOf(width(container))).toBeCloseTo(pxOf(before), 6);
    expect(left() - scroll.scrollLeft).toBeCloseTo(250, 6);
  });

  it("zooms by the toolbar's buttons, but not by keys typed into a text field", async () => {
    const container = await open(timeline([[null, [["a", "leaf", 0]]]], 32), { leaf: leaf("Beat") });
    await vi.waitFor(() => expect(itemOf(container, "a")).toBeTruthy());
    const before = pxOf(width(container));
    fireEvent.click(screen.getByRole("button", { name: "Zoom in" }));
    expect(pxOf(width(container))).toBeCloseTo(before * 1.25, 6);
    fireEvent.click(screen.getByRole("button", { name: "Zoom out" }));
    expect(pxOf(width(container))).toBeCloseTo(before, 6);
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    expect(fireEvent.keyDown(field, { key: "=", ctrlKey: true })).toBe(true);
    expect(pxOf(width(container))).toBeCloseTo(before, 6);
    field.remove();
  });
});
