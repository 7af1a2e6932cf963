import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import type { TimelineCore } from "../../../../src/editors/models/cores";
import { TimelineEditor } from "../../../../src/editors/timeline/timeline_editor";
import { DropContextProvider, useDragSource } from "../../../../src/project/drops/drop_context";
import { OpenClipContext } from "../../../../src/stores/document/open_contexts";
import { answerAudioPaths, audioFile } from "../../../support/audio_paths";
import { clipState, clipsUpdate, timelineState } from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { overrideProperty, restoreProperties } from "../../../support/property_overrides";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

// The scroll element is 648 px wide: the 148 px header column and a 500 px axis. A body of 16 beats shows
// beats -4 to 24 in 468 px.
const clientWidth = 648;
const pixelsPerBeat = 468 / 28;
// Where beat 0 lies in a lane: the edge margin and the 4 beats before it.
const beatZeroX = 16 + 4 * pixelsPerBeat;
// The lanes container's top in the window; each lane row is 80 px high, the filler 42 px; lanes start after
// the 148 px header.
const lanesTop = 100;
const rowHeight = 80;

let fake: FakeBackend;
let selection: () => ReadonlySet<string>;
let opened: string[];
let root: HTMLElement;
let startDrag: ReturnType<typeof useDragSource>;

const pxOf = (value: string) => Number(value.replace("px", ""));

// Boxes as the browser would lay the editor out.
function boxOf(element: Element): DOMRect {
  const rect = (x: number, y: number, width: number, height: number) => DOMRect.fromRect({ x, y, width, height });
  if (element.classList.contains("timeline-lanes")) return rect(0, lanesTop, 800, 400);
  const row = element.closest(".timeline-lane-row");
  if (!row || !(element instanceof HTMLElement)) return rect(0, 0, 0, 0);
  const rows = [...(row.parentElement?.children ?? [])].filter((child) => child.matches(".timeline-lane-row"));
  const index = rows.indexOf(row);
  const top = lanesTop + rowHeight * index;
  const height = row.classList.contains("timeline-lane-filler") ? 42 : rowHeight;
  if (element.classList.contains("timeline-lane-header")) return rect(0, top, 148, height);
  if (element.classList.contains("timeline-item")) {
    return rect(148 + pxOf(element.style.left), top + 1, pxOf(element.style.width), 78);
  }
  return rect(148, top, 600, height);
}

beforeEach(() => {
  fake = installFakeBackend();
  opened = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.stubGlobal(
    "ResizeObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  overrideProperty(HTMLElement.prototype, "clientWidth", {
    get(this: HTMLElement) {
      return this.classList.contains("timeline-scroll") ? clientWidth : 0;
    },
  });
  overrideProperty(Element.prototype, "getBoundingClientRect", {
    value(this: Element) {
      return boxOf(this);
    },
  });
  // A drop goes to the lane (or the filler's lane) at the point's height.
  overrideProperty(document, "elementFromPoint", {
    value: (_x: number, y: number) =>
      [...document.querySelectorAll(".timeline-lane")].find((lane) => {
        const box = boxOf(lane);
        return y >= box.top && y < box.bottom;
      }) ?? null,
  });
  const edits = createEditAnswers(fake);
  for (const kind of [
    "timeline_move_item",
    "timeline_copy_item",
    "timeline_remove_item",
    "timeline_insert_lane",
    "timeline_remove_lane",
    "timeline_move_lane",
    "timeline_rename_lane",
    "timeline_set_body_length",
    "transaction",
  ]) {
    edits.accept(`project.${kind}`);
  }
  root = document.documentElement;
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  restoreProperties();
});

type Items = readonly (readonly [instance: string, position: number])[];

// A timeline "t" whose lanes "lane-0", "lane-1", ... hold items playing the clip "leaf".
function timeline(lanes: readonly (readonly [name: string | null, items: Items])[], bodyLength = 16): ClipState {
  const state = timelineState(
    Object.fromEntries(
      lanes.map(([, items], index) => [`lane-${index}`, items.map(([id, at]) => [id, "leaf", at] as const)]),
    ),
    bodyLength,
  );
  const core = state.core as TimelineCore;
  lanes.forEach(([name], index) => {
    const lane = core.lanes[index];
    if (lane) lane.name = name;
  });
  return state;
}

function DragSource() {
  startDrag = useDragSource();
  return null;
}

async function open(clip: ClipState, selected: readonly string[] = []) {
  function Editor() {
    const [current, setCurrent] = createSignal<ReadonlySet<string>>(new Set(selected));
    selection = current;
    return <TimelineEditor clip="t" selected={current()} onSelectedChange={setCurrent} />;
  }
  const view = renderInWindow(
    fake,
    () => (
      <DropContextProvider>
        <DragSource />
        <OpenClipContext.Provider value={(clip) => opened.push(clip)}>
          <Editor />
        </OpenClipContext.Provider>
      </DropContextProvider>
    ),
    {
      clips: { t: clip, leaf: clipState({ clip: { name: "Beat" } }), other: clipState({ clip: { name: "Other" } }) },
      engine: { project: fakeProjectId },
    },
  );
  await vi.waitFor(() => expect(view.container.querySelector(".timeline-lanes")).not.toBeNull());
  return view;
}

const lanesElement = () => document.querySelector<HTMLElement>(".timeline-lanes")!;
const itemOf = (instance: string) => document.querySelector<HTMLElement>(`.timeline-item[data-instance="${instance}"]`);
const laneOfItem = (instance: string) => itemOf(instance)?.closest(".timeline-lane-row")?.getAttribute("data-lane");
const laneElements = () => [...document.querySelectorAll<HTMLElement>(".timeline-lane")];
const sentMutations = () => fake.requests.filter((sent) => sent.command === "mutate");
const sorted = (ids: Iterable<string>) => [...ids].sort();

// The y in the middle of a row (the filler is row = lane count).
const rowY = (row: number) => lanesTop + rowHeight * row + 20;
// The x of a beat in the window.
const beatX = (beat: number) => 148 + beatZeroX + beat * pixelsPerBeat;

function pointer(type: string, target: Element, x: number, y: number, init: PointerEventInit = {}) {
  const event = new PointerEvent(type, {
    pointerId: 1,
    button: 0,
    buttons: type === "pointerup" ? 0 : 1,
    clientX: x,
    clientY: y,
    bubbles: true,
    cancelable: true,
    ...init,
  });
  target.dispatchEvent(event);
  return event;
}

// Presses an item at its start, then moves the pointer through the points given; the last is the release
// unless `release` is false.
async function dragItem(
  instance: string,
  from: [x: number, y: number],
  through: readonly [x: number, y: number, init?: PointerEventInit][],
  { release = true, press = {} as PointerEventInit } = {},
) {
  await vi.waitFor(() => expect(itemOf(instance)).not.toBeNull());
  pointer("pointerdown", itemOf(instance)!, from[0], from[1], press);
  const moves = release ? through.slice(0, -1) : through;
  for (const [x, y, init] of moves) pointer("pointermove", lanesElement(), x, y, init);
  const last = through.at(-1);
  if (release && last) pointer("pointerup", lanesElement(), last[0], last[1], last[2]);
}

function readable(mutation: ProjectMutation | undefined): unknown {
  if (!mutation) return undefined;
  if (mutation.action === "transaction") return [mutation.description, mutation.mutations.map(readable)];
  const { action, ...rest } = mutation as unknown as { action: string } & Record<string, unknown>;
  delete rest["timeline"];
  return [action, rest];
}

describe("dragging items", () => {
  it("moves one item to another lane and a snapped beat, sending one edit at the release only", async () => {
    await open(timeline([[null, [["a", 0]]], [null, [["b", 8]]]]));
    // Two beats and a little to the right, down into the second lane.
    await dragItem(
      "a",
      [beatX(0), rowY(0)],
      [
        [beatX(0) + 2, rowY(0) + 2],
        [beatX(2.1), rowY(1)],
        [beatX(2.1), rowY(1)],
      ],
      { release: false },
    );
    await vi.waitFor(() => expect(laneOfItem("a")).toBe("lane-1"));
    expect(sentMutations()).toEqual([]);
    expect(sorted(selection())).toEqual(["a"]);
    pointer("pointerup", lanesElement(), beatX(2.1), rowY(1));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_move_item")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.timeline_move_item")[0])).toEqual([
      "timeline_move_item",
      { instance: "a", lane: "lane-1", beats: 2 },
    ]);
    expect(sentMutations()).toHaveLength(1);
  });

  it("moves a selected group as one step, never past the first lane, and holds it while over the filler", async () => {
    await open(timeline([[null, [["a", 0]]], [null, [["b", 4]]], [null, []]]), ["a", "b"]);
    // Grabbed by "b" on the second lane and pulled up two lanes: "a" is on the first, so nothing moves up.
    await dragItem("b", [beatX(4), rowY(1)], [[beatX(5), rowY(0) - 60]], { release: false });
    await vi.waitFor(() => expect(itemOf("b")?.style.left).not.toBe(""));
    expect([laneOfItem("a"), laneOfItem("b")]).toEqual(["lane-0", "lane-1"]);
    pointer("pointermove", lanesElement(), beatX(5), rowY(2));
    await vi.waitFor(() => expect([laneOfItem("a"), laneOfItem("b")]).toEqual(["lane-1", "lane-2"]));
    const shownLeft = itemOf("a")?.style.left;
    // Over the filler the group stays where it was last shown, even moved sideways.
    pointer("pointermove", lanesElement(), beatX(9), rowY(3));
    await settle();
    expect([laneOfItem("a"), laneOfItem("b"), itemOf("a")?.style.left]).toEqual(["lane-1", "lane-2", shownLeft]);
    pointer("pointerup", lanesElement(), beatX(9), rowY(3));
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual([
      "Move Items",
      [
        ["timeline_move_item", { instance: "a", lane: "lane-1", beats: 1 }],
        ["timeline_move_item", { instance: "b", lane: "lane-2", beats: 5 }],
      ],
    ]);
    expect(sorted(selection())).toEqual(["a", "b"]);
  });

  it("switches between moving and copying as Alt goes down and up mid-drag, copies fresh and selected", async () => {
    await open(timeline([[null, [["a", 0], ["b", 8]]]]), ["a", "b"]);
    await dragItem("a", [beatX(0), rowY(0)], [[beatX(1), rowY(0)]], { release: false });
    await vi.waitFor(() => expect(itemOf("a")?.style.left).toBe(`${beatZeroX + pixelsPerBeat}px`));
    fireEvent.keyDown(window, { key: "Alt", altKey: true });
    await vi.waitFor(() => expect(document.querySelectorAll(".timeline-item")).toHaveLength(4));
    const copies = sorted(selection());
    expect(copies).toHaveLength(2);
    expect(copies.some((id) => id === "a" || id === "b")).toBe(false);
    expect(itemOf("a")?.style.left).toBe(`${beatZeroX}px`);
    expect(root.classList.contains("timeline-drag-copy")).toBe(true);
    // A held key's repeats change nothing; letting it go moves again.
    fireEvent.keyDown(window, { key: "Alt", altKey: true, repeat: true });
    fireEvent.keyUp(window, { key: "Alt", altKey: false });
    await vi.waitFor(() => expect(document.querySelectorAll(".timeline-item")).toHaveLength(2));
    expect(sorted(selection())).toEqual(["a", "b"]);
    expect(root.classList.contains("timeline-drag-copy")).toBe(false);
    fireEvent.keyDown(window, { key: "Alt", altKey: true });
    pointer("pointerup", lanesElement(), beatX(1), rowY(0), { altKey: true });
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual([
      "Copy Items",
      [
        ["timeline_copy_item", { instance: "a", copy: expect.any(String), lane: "lane-0", beats: 1 }],
        ["timeline_copy_item", { instance: "b", copy: expect.any(String), lane: "lane-0", beats: 9 }],
      ],
    ]);
    const sent = projectMutations(fake, "project.transaction")[0];
    const copyIds = sent?.action === "transaction" ? sent.mutations.map((m) => (m as { copy: string }).copy) : [];
    expect(sorted(copyIds)).toEqual(sorted(selection()));
    expect(sorted(selection())).toEqual(copies);
    expect(projectMutations(fake, "project.timeline_move_item")).toEqual([]);
    expect(root.classList.contains("timeline-drag-copy")).toBe(false);
  });

  it("sends a single copy bare", async () => {
    await open(timeline([[null, [["a", 0]]]]));
    const altKey = true;
    await dragItem("a", [beatX(0), rowY(0)], [[beatX(3), rowY(0), { altKey }], [beatX(3), rowY(0), { altKey }]]);
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_copy_item")).toHaveLength(1));
    const [copy] = selection();
    expect(readable(projectMutations(fake, "project.timeline_copy_item")[0])).toEqual([
      "timeline_copy_item",
      { instance: "a", copy, lane: "lane-0", beats: 3 },
    ]);
  });

  it.each<[string, readonly string[], boolean, string[]]>([
    ["a click selects the item alone", ["b"], false, ["a"]],
    ["a click on a selected item keeps the group", ["a", "b"], false, ["a", "b"]],
    ["a Shift-click adds the item", ["b"], true, ["a", "b"]],
    ["a Shift-click on a selected item takes it out", ["a", "b"], true, ["b"]],
  ])("changes only the selection within 3 px: %s", async (_case, selected, shiftKey, expected) => {
    await open(timeline([[null, [["a", 0], ["b", 8]]]]), selected);
    await dragItem("a", [beatX(0), rowY(0)], [[beatX(0) + 3, rowY(0), { shiftKey }]], { press: { shiftKey } });
    await settle();
    expect(sorted(selection())).toEqual(expected);
    expect(sentMutations()).toEqual([]);
  });

  it("sends nothing and leaves no class on the document when closed mid-drag", async () => {
    const view = await open(timeline([[null, [["a", 0]]], [null, []]]));
    await dragItem("a", [beatX(0), rowY(0)], [[beatX(2), rowY(1), { altKey: true }]], { release: false });
    await vi.waitFor(() => expect(root.classList.contains("timeline-drag-copy")).toBe(true));
    // A lane reorder under way as well.
    const header = document.querySelector(".timeline-lane-header")!;
    pointer("pointerdown", header, 20, rowY(0));
    pointer("pointermove", document.body, 20, rowY(1) + 50);
    expect(root.classList.contains("timeline-lane-drag")).toBe(true);
    const lanes = lanesElement();
    view.unmount();
    pointer("pointerup", lanes, beatX(2), rowY(1));
    pointer("pointerup", document.body, 20, rowY(1) + 50);
    await settle();
    expect(sentMutations()).toEqual([]);
    const classes = ["timeline-drag-copy", "timeline-lane-drag", "timeline-lane-drag-none"];
    expect(classes.filter((name) => root.classList.contains(name))).toEqual([]);
  });
});

describe("selecting, opening and removing items", () => {
  it("selects the items a marquee over empty lane space touches, and clears on a click there", async () => {
    await open(timeline([[null, [["a", 0]]], [null, [["b", 8]]], [null, [["c", 0]]]]));
    await vi.waitFor(() => expect(itemOf("c")).not.toBeNull());
    const [first] = laneElements();
    // From beat -2 in the first lane down to the middle of the second lane, past beat 8.
    pointer("pointerdown", first!, beatX(-2), rowY(0));
    pointer("pointermove", lanesElement(), beatX(9), rowY(1));
    expect(document.querySelector(".timeline-marquee")).not.toBeNull();
    pointer("pointerup", lanesElement(), beatX(9), rowY(1));
    expect(sorted(selection())).toEqual(["a", "b"]);
    expect(document.querySelector(".timeline-marquee")).toBeNull();
    pointer("pointerdown", first!, beatX(-2), rowY(0));
    pointer("pointerup", lanesElement(), beatX(-2), rowY(0));
    expect(sorted(selection())).toEqual([]);
  });

  it("opens an item's clip on a double click", async () => {
    await open(timeline([[null, [["a", 0]]]]));
    await vi.waitFor(() => expect(itemOf("a")).not.toBeNull());
    fireEvent.dblClick(itemOf("a")!.querySelector(".timeline-item-box")!);
    fireEvent.dblClick(laneElements()[0]!);
    expect(opened).toEqual(["leaf"]);
  });

  it.each<[string, readonly string[], string]>([
    ["Backspace", ["a"], "one"],
    ["Delete", ["a", "b", "gone"], "several"],
  ])("removes the selection by %s", async (key, selected, count) => {
    await open(timeline([[null, [["a", 0], ["b", 8]]]]), selected);
    expect(fireEvent.keyDown(window, { key })).toBe(false);
    if (count === "one") {
      await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_remove_item")).toHaveLength(1));
      expect(readable(projectMutations(fake, "project.timeline_remove_item")[0])).toEqual([
        "timeline_remove_item",
        { instance: "a" },
      ]);
    } else {
      await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
      expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual([
        "Remove Items",
        [
          ["timeline_remove_item", { instance: "a" }],
          ["timeline_remove_item", { instance: "b" }],
        ],
      ]);
    }
    // An id no longer in the clip stays selected; the removed ones leave the selection.
    expect(sorted(selection())).toEqual(selected.includes("gone") ? ["gone"] : []);
  });

  it("leaves the keys to a text field and to an empty selection", async () => {
    await open(timeline([[null, [["a", 0]]]]), ["a"]);
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    expect(fireEvent.keyDown(field, { key: "Backspace" })).toBe(true);
    field.remove();
    // A click on empty lane space clears the selection.
    pointer("pointerdown", laneElements()[0]!, beatX(10), rowY(0));
    pointer("pointerup", lanesElement(), beatX(10), rowY(0));
    expect(selection().size).toBe(0);
    expect(fireEvent.keyDown(window, { key: "Delete" })).toBe(true);
    await settle();
    expect(sentMutations()).toEqual([]);
  });

  it("removes from an item's menu, selecting it first when it was not", async () => {
    await open(timeline([[null, [["a", 0], ["b", 8]]]]), ["b"]);
    await vi.waitFor(() => expect(itemOf("a")).not.toBeNull());
    expect(fireEvent.contextMenu(itemOf("a")!)).toBe(false);
    expect(sorted(selection())).toEqual(["a"]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Remove from Timeline" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_remove_item")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.timeline_remove_item")[0])).toEqual([
      "timeline_remove_item",
      { instance: "a" },
    ]);
  });

  it("selects every item of every lane on select all", async () => {
    await open(timeline([[null, [["a", 0]]], [null, [["b", 8], ["c", 12]]]]));
    window.dispatchEvent(new CustomEvent("corvane:select-all"));
    expect(sorted(selection())).toEqual(["a", "b", "c"]);
  });
});

describe("lanes", () => {
  // The entries of a lane header's menu, "-" for a separator.
  const menuOf = (index: number) => {
    const header = document.querySelectorAll("[data-lane] > .timeline-lane-header")[index]!;
    fireEvent.contextMenu(header);
    return [...document.querySelectorAll("[role='menuitem'], [role='separator']")].map((entry) =>
      entry.getAttribute("role") === "separator" ? "-" : entry.textContent,
    );
  };

  it("offers moves only where the lane can go, and sends the lane edits from the menu and the button", async () => {
    await open(timeline([["Drums", []], [null, []], [null, []]]));
    expect(menuOf(0)).toEqual(["Move Down", "Insert Lane Below", "-", "Delete Lane"]);
    expect(menuOf(1)).toEqual(["Move Up", "Move Down", "Insert Lane Below", "-", "Delete Lane"]);
    expect(menuOf(2)).toEqual(["Move Up", "Insert Lane Below", "-", "Delete Lane"]);
    menuOf(1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Move Up" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_move_lane")).toHaveLength(1));
    menuOf(1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Insert Lane Below" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_insert_lane")).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "+ Add lane" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_insert_lane")).toHaveLength(2));
    expect(readable(projectMutations(fake, "project.timeline_move_lane")[0])).toEqual([
      "timeline_move_lane",
      { lane: "lane-1", index: 0 },
    ]);
    expect(projectMutations(fake, "project.timeline_insert_lane").map(readable)).toEqual([
      ["timeline_insert_lane", { lane: expect.any(String), index: 2 }],
      ["timeline_insert_lane", { lane: expect.any(String), index: 3 }],
    ]);
  });

  it("asks before deleting a lane with items, naming it and its clips, and sends nothing on Cancel", async () => {
    await open(timeline([["Drums", [["a", 0], ["b", 8]]], [null, [["c", 0]]], [null, []]]));
    fake.answerDialog("cancel");
    menuOf(0);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Lane" }));
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args).toMatchObject({
      title: "Delete lane",
      kind: "warning",
      buttons: "ok_cancel",
      message: '"Drums" holds 2 clips. Deleting the lane removes them from the timeline.',
    });
    await settle();
    expect(sentMutations()).toEqual([]);

    fake.answerDialog("ok");
    menuOf(1);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Lane" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_remove_lane")).toHaveLength(1));
    expect(fake.dialogs[1]?.args["message"]).toBe(
      '"Lane 2" holds 1 clip. Deleting the lane removes them from the timeline.',
    );

    menuOf(2);
    fireEvent.click(screen.getByRole("menuitem", { name: "Delete Lane" }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_remove_lane")).toHaveLength(2));
    expect(fake.dialogs).toHaveLength(2);
    expect(projectMutations(fake, "project.timeline_remove_lane").map(readable)).toEqual([
      ["timeline_remove_lane", { lane: "lane-1" }],
      ["timeline_remove_lane", { lane: "lane-2" }],
    ]);
  });

  it("renames a lane from its name, which a double click makes editable", async () => {
    await open(timeline([[null, []]]));
    const name = document.querySelector<HTMLElement>(".timeline-lane-name")!;
    expect([name.textContent, name.classList.contains("timeline-lane-name-unnamed")]).toEqual(["Lane 1", true]);
    fireEvent.dblClick(name);
    const input = name.querySelector("input")!;
    // A press in the field starts no reorder.
    pointer("pointerdown", input, 20, rowY(0));
    pointer("pointermove", document.body, 20, rowY(0) + 100);
    expect(root.classList.contains("timeline-lane-drag-none")).toBe(false);
    fireEvent.input(input, { target: { value: "Bass" } });
    fireEvent.blur(input);
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_rename_lane")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.timeline_rename_lane")[0])).toEqual([
      "timeline_rename_lane",
      { lane: "lane-0", name: "Bass" },
    ]);
  });

  it("reorders lanes by dragging a header, marking the drag while it runs", async () => {
    await open(timeline([[null, []], [null, []], [null, []]]));
    const headers = () => [...document.querySelectorAll(".timeline-lane-row > .timeline-lane-header")];
    pointer("pointerdown", headers()[0]!, 20, rowY(0));
    // Over its own place no line shows; below the second lane's middle it does.
    pointer("pointermove", document.body, 20, rowY(0) + 10);
    expect(root.classList.contains("timeline-lane-drag-none")).toBe(true);
    expect(headers()[0]?.classList.contains("timeline-lane-header-dragging")).toBe(true);
    pointer("pointermove", document.body, 20, rowY(1) + 50);
    expect(["timeline-lane-drag", "timeline-lane-drag-none"].map((name) => root.classList.contains(name))).toEqual([
      true,
      false,
    ]);
    expect(document.querySelector(".list-insert-line")).not.toBeNull();
    pointer("pointerup", document.body, 20, rowY(1) + 50);
    expect(root.classList.contains("timeline-lane-drag")).toBe(false);
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_move_lane")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.timeline_move_lane")[0])).toEqual([
      "timeline_move_lane",
      { lane: "lane-0", index: 1 },
    ]);
  });
});

describe("body flags", () => {
  const flags = () => [...document.querySelectorAll<HTMLElement>(".range-boundary-flag-tab")];

  it("moves the body's end at the release only, never before its start", async () => {
    await open(timeline([[null, [["a", 0]]]]));
    const [, end] = flags();
    pointer("pointerdown", end!, 0, 10);
    pointer("pointermove", end!, 4 * pixelsPerBeat + 2, 10);
    await settle();
    expect(sentMutations()).toEqual([]);
    pointer("pointermove", end!, -40 * pixelsPerBeat, 10);
    pointer("pointerup", end!, -40 * pixelsPerBeat, 10);
    pointer("pointerdown", end!, 0, 10);
    pointer("pointerup", end!, 4 * pixelsPerBeat + 2, 10);
    await vi.waitFor(() => expect(projectMutations(fake, "project.timeline_set_body_length")).toHaveLength(2));
    expect(projectMutations(fake, "project.timeline_set_body_length").map(readable)).toEqual([
      ["timeline_set_body_length", { beats: 0 }],
      ["timeline_set_body_length", { beats: 4 }],
    ]);
  });

  it("moves the body's start by moving every item in one step, and sends nothing for no change", async () => {
    await open(timeline([[null, [["a", 2]]], [null, [["b", 6]]]]));
    const [start] = flags();
    pointer("pointerdown", start!, 0, 10);
    pointer("pointerup", start!, 1, 10);
    await settle();
    expect(sentMutations()).toEqual([]);
    // Dragged 20 beats, past the body's end, it stops there.
    pointer("pointerdown", start!, 0, 10);
    pointer("pointermove", start!, 20 * pixelsPerBeat, 10);
    await settle();
    expect(sentMutations()).toEqual([]);
    pointer("pointerup", start!, 20 * pixelsPerBeat, 10);
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(readable(projectMutations(fake, "project.transaction")[0])).toEqual([
      "Move Body Start",
      [
        ["timeline_move_item", { instance: "a", lane: "lane-0", beats: -14 }],
        ["timeline_move_item", { instance: "b", lane: "lane-1", beats: -10 }],
        ["timeline_set_body_length", { beats: 0 }],
      ],
    ]);
  });
});

describe("body start", () => {
  it("keeps the items under the same pixels when its move shifts them all", async () => {
    createEditAnswers(fake).accept("project.transaction", () => clipsUpdate({ t: timeline([[null, [["a", 0]]]], 14) }));
    await open(timeline([[null, [["a", 2]]]]));
    await vi.waitFor(() => expect(itemOf("a")).not.toBeNull());
    const before = itemOf("a")!.style.left;
    const [start] = [...document.querySelectorAll<HTMLElement>(".range-boundary-flag-tab")];
    pointer("pointerdown", start!, 0, 10);
    pointer("pointerup", start!, 2 * pixelsPerBeat, 10);
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    await settle();
    // Now at beat 0, the item stands where it stood at beat 2: the range grew on the left by the same 2 beats.
    await vi.waitFor(() => expect(itemOf("a")?.style.left).toBe(before));
  });
});

describe("placing clips", () => {
  beforeEach(() => answerAudioPaths(fake, { "/a.wav": audioFile, "/b.wav": audioFile, "/c.wav": audioFile }));

  const files = (type: "enter" | "over" | "drop", y: number, beat = 3) =>
    fake.dragDrop({ type, paths: ["/a.wav", "/b.wav", "/c.wav"], position: { x: beatX(beat), y } });

  // The placing edits of a transaction: where each clip goes, with the lanes it makes.
  function placements(): string[] {
    const sent = projectMutations(fake, "project.transaction")[0];
    if (sent?.action !== "transaction") return [];
    const lanes = new Map<string, string>();
    const laneName = (id: string) => lanes.get(id) ?? id;
    return sent.mutations.flatMap((mutation) => {
      switch (mutation.action) {
        case "timeline_insert_lane":
          lanes.set(mutation.lane, `new${lanes.size}`);
          return [`insert ${laneName(mutation.lane)} at ${mutation.index}`];
        case "timeline_name_lane_after":
          return [`name ${laneName(mutation.lane)}`];
        case "timeline_place_clip":
          return [`place on ${laneName(mutation.lane)} at ${mutation.beats}`];
        default:
          return [];
      }
    });
  }

  it("puts three dropped files on the second lane and two new lanes right below, at the beat dropped on", async () => {
    await open(timeline([[null, []], [null, []], [null, []]]));
    files("enter", rowY(1), 3.2);
    await vi.waitFor(() => expect(document.querySelector(".timeline-drop-line")).not.toBeNull());
    const line = document.querySelector<HTMLElement>(".timeline-drop-line")!;
    expect(line.closest(".timeline-lane-row")?.getAttribute("data-lane")).toBe("lane-1");
    expect(pxOf(line.style.left)).toBeCloseTo(beatZeroX + 3 * pixelsPerBeat - 1, 6);
    files("drop", rowY(1), 3.2);
    expect(document.querySelector(".timeline-drop-line")).toBeNull();
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(projectMutations(fake, "project.transaction")[0]).toMatchObject({ description: "Place Clips" });
    expect(placements()).toEqual([
      "place on lane-1 at 3",
      "insert new0 at 2",
      "name new0",
      "place on new0 at 3",
      "insert new1 at 3",
      "name new1",
      "place on new1 at 3",
    ]);
  });

  it("gives each file dropped on the filler a new lane at the end", async () => {
    await open(timeline([[null, []]]));
    files("enter", rowY(1));
    files("drop", rowY(1));
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(projectMutations(fake, "project.transaction")[0]).toMatchObject({ description: "Place Clips in New Lanes" });
    expect(placements().filter((step) => step.startsWith("insert"))).toEqual([
      "insert new0 at 1",
      "insert new1 at 2",
      "insert new2 at 3",
    ]);
  });

  it("with no lanes, takes a clip dropped on the filler and opens the clip picker from its menu", async () => {
    await open(timeline([]));
    const drag = startDrag({ kind: "clip", clip: "other" }, { clientX: beatX(2.5), clientY: rowY(0) });
    expect(document.querySelector(".timeline-lane-filler .timeline-drop-line")).not.toBeNull();
    drag.drop({ clientX: beatX(2.5), clientY: rowY(0) });
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(1));
    expect(projectMutations(fake, "project.transaction")[0]).toMatchObject({ description: "Place Clip in New Lane" });
    expect(placements()).toEqual(["insert new0 at 0", "name new0", "place on new0 at 2"]);

    expect(fireEvent.contextMenu(laneElements()[0]!, { clientX: beatX(5.7), clientY: rowY(0) })).toBe(false);
    fireEvent.click(screen.getByRole("menuitem", { name: /^Other/ }));
    await vi.waitFor(() => expect(projectMutations(fake, "project.transaction")).toHaveLength(2));
    const second = projectMutations(fake, "project.transaction")[1];
    expect(second?.action === "transaction" && second.mutations.map(readable)).toEqual([
      ["timeline_insert_lane", { lane: expect.any(String), index: 0 }],
      ["timeline_name_lane_after", { lane: expect.any(String), clip: "other" }],
      ["timeline_place_clip", { clip: "other", lane: expect.any(String), beats: 5, instance: expect.any(String) }],
      ["connect_instance_outputs", expect.anything()],
    ]);
  });

  it("refuses the timeline itself: no line, nothing placed", async () => {
    await open(timeline([[null, []]]));
    const drag = startDrag({ kind: "clip", clip: "t" }, { clientX: beatX(2), clientY: rowY(0) });
    expect(document.querySelector(".timeline-drop-line")).toBeNull();
    drag.drop({ clientX: beatX(2), clientY: rowY(0) });
    await settle();
    expect(sentMutations()).toEqual([]);
  });
});
