import { cleanup, fireEvent } from "@solidjs/testing-library";
import { createSignal, Show } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { Command } from "../../../../src/backend/protocol/command";
import type { Mutation } from "../../../../src/backend/protocol/mutation";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { selectAll } from "../../../../src/app/clipboard_routing";
import { initialSnapSetting } from "../../../../src/editors/common/beat_grid_model";
import { setSnapSetting } from "../../../../src/editors/common/snap_setting";
import type { Note } from "../../../../src/editors/models/cores";
import { Notes } from "../../../../src/editors/notes/notes";
import { oneTick } from "../../../../src/editors/notes/notes_editing_model";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import { installFakeBackend, ok, refused, uninstallFakeBackend, type FakeBackend } from "../../../support/fake_backend";
import { createEditAnswers, renderInWindow, settle } from "../../../support/window_harness";

// The scroll element is 546 by 370 px: a grid 500 px wide and 260 px (20 rows of 13 px) high. The grid's
// box sits at (0, 0), so client coordinates are grid coordinates.
const clientSizes = { clientWidth: 546, clientHeight: 370 };
const rowHeight = 13;
// The velocity area's box.
const velocityTop = 500;
const velocityHeight = 64;

const note = (id: string, start_beats: number, pitch = 60, length_beats = 1, velocity = 0.5): Note => ({
  id,
  start_beats,
  length_beats,
  pitch,
  velocity,
});

function notesClip(shown: Note[], body_length = 8): ClipState {
  return clipState({ core: { kind: "notes", notes: shown, body_length } });
}

let fake: FakeBackend;

// The back end's side: notes edits change the stored clip, which reaches the window with each revision.
let stored: { notes: Note[]; body: number };
function applyEdit(mutation: ProjectMutation): void {
  if (mutation.action === "transaction") {
    for (const inner of mutation.mutations) applyEdit(inner);
    return;
  }
  const others = (id: string) => stored.notes.filter((shown) => shown.id !== id);
  const update = (id: string, change: Partial<Note>) => {
    stored.notes = stored.notes.map((shown) => (shown.id === id ? { ...shown, ...change } : shown));
  };
  switch (mutation.action) {
    case "notes_insert": {
      const { note: id, start_beats, length_beats, pitch, velocity } = mutation;
      stored.notes = [...stored.notes, { id, start_beats, length_beats, pitch, velocity }];
      break;
    }
    case "notes_remove":
      stored.notes = others(mutation.note);
      break;
    case "notes_move":
      update(mutation.note, { start_beats: mutation.start_beats, pitch: mutation.pitch });
      break;
    case "notes_resize":
      update(mutation.note, { length_beats: mutation.length_beats });
      break;
    case "notes_set_velocity":
      update(mutation.note, { velocity: mutation.velocity });
      break;
    case "notes_set_body_length":
      stored.body = mutation.beats;
      break;
    default:
      throw new Error(`unexpected edit ${mutation.action}`);
  }
}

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
  for (const [name, value] of Object.entries(clientSizes)) {
    Object.defineProperty(HTMLElement.prototype, name, {
      configurable: true,
      get(this: HTMLElement) {
        return this.classList.contains("notes-scroll") ? value : 0;
      },
    });
  }
  // jsdom has no pointer capture.
  HTMLElement.prototype.setPointerCapture = () => {};
  HTMLElement.prototype.releasePointerCapture = () => {};
  const area = HTMLElement.prototype.getBoundingClientRect;
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("notes-vel-area")
      ? DOMRect.fromRect({ x: 0, y: velocityTop, width: 500, height: velocityHeight })
      : area.call(this);
  });
  for (const command of ["preview_note_on", "preview_note_off"]) fake.onCommand(`audio_engine.${command}`, ok(null));
  const answers = createEditAnswers(fake);
  for (const kind of ["transaction", "notes_insert", "notes_remove", "notes_set_body_length"]) {
    answers.accept(`project.${kind}`, (mutation) => {
      applyEdit(mutation);
      return clipsUpdate({ n: notesClip(stored.notes, stored.body) });
    });
  }
});
afterEach(async () => {
  vi.useRealTimers();
  cleanup();
  // A roll closed with a sounding preview stops it; the reply arrives while the fake back end is there.
  await settle();
  uninstallFakeBackend();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  for (const name of Object.keys(clientSizes)) Reflect.deleteProperty(HTMLElement.prototype, name);
  Reflect.deleteProperty(HTMLElement.prototype, "setPointerCapture");
  Reflect.deleteProperty(HTMLElement.prototype, "releasePointerCapture");
  setSnapSetting(initialSnapSetting);
});

async function open(shown: Note[], selected: string[] = []) {
  stored = { notes: shown, body: 8 };
  const [selection, setSelection] = createSignal<ReadonlySet<string>>(new Set(selected));
  const [visible, setVisible] = createSignal(true);
  const { container } = renderInWindow(
    fake,
    () => (
      <Show when={visible()}>
        <Notes clip="n" selected={selection()} onSelectedChange={setSelection} />
      </Show>
    ),
    { clips: { n: notesClip(shown) }, engine: {} },
  );
  await vi.waitFor(() => expect(container.querySelectorAll(".notes-note")).toHaveLength(shown.length));
  const element = (id: string) => container.querySelector<HTMLElement>(`.notes-note[data-note="${id}"]`);
  const px = (value: string | undefined) => Number((value ?? "").replace("px", ""));
  // The beat axis as it opens, read off the first note's box: its x at the note's start and its width of a
  // beat each.
  const first = shown[0] as Note;
  const firstBox = element(first.id) as HTMLElement;
  const pixelsPerBeat = (px(firstBox.style.width) + 1) / first.length_beats;
  const origin = px(firstBox.style.left) - first.start_beats * pixelsPerBeat;
  const beatToX = (beat: number) => origin + beat * pixelsPerBeat;
  return {
    container,
    element,
    pixelsPerBeat,
    beatToX,
    left: (id: string) => px(element(id)?.style.left),
    selection: () => [...selection()].sort(),
    close: () => setVisible(false),
  };
}
type Roll = Awaited<ReturnType<typeof open>>;

// The middle of a pitch's row.
const yOf = (pitch: number) => (127 - pitch) * rowHeight + 6;

interface PointerInit {
  button?: number;
  shiftKey?: boolean;
  altKey?: boolean;
}
function pointer(type: string, target: Element, x: number, y: number, init: PointerInit = {}) {
  const event = new PointerEvent(type, {
    pointerId: 1,
    clientX: x,
    clientY: y,
    bubbles: true,
    cancelable: true,
    ...init,
  });
  target.dispatchEvent(event);
  return event;
}

// Presses `target` at (x, y) and moves by each offset in turn, without letting go.
function hold(target: Element, x: number, y: number, moves: [number, number][], init: PointerInit = {}) {
  pointer("pointerdown", target, x, y, init);
  for (const [dx, dy] of moves) pointer("pointermove", target, x + dx, y + dy, init);
  const [dx, dy] = moves.at(-1) ?? [0, 0];
  return (end: PointerInit = init) => pointer("pointerup", target, x + dx, y + dy, end);
}

const body = (roll: Roll, id: string) => roll.element(id) as HTMLElement;
// A note has its resize handles while the pointer is over it, so the pointer comes over the note first.
function handle(roll: Roll, id: string, side: "start" | "end"): Element {
  pointer("pointerover", body(roll, id), 0, 0);
  const found = body(roll, id).querySelector(`.notes-note-resize-${side}`);
  if (!found) throw new Error(`note ${id} has no ${side} handle under the pointer`);
  return found;
}
const startHandle = (roll: Roll, id: string) => handle(roll, id, "start");
const endHandle = (roll: Roll, id: string) => handle(roll, id, "end");
const velocityBar = (roll: Roll, id: string) =>
  roll.container.querySelector(`.notes-vel-bar[data-note="${id}"]`) as HTMLElement;
// The notes whose note elements, and whose velocity bars, carry a mark's class.
const marked = (roll: Roll, note: string, bar: string) =>
  [`.notes-note.${note}`, `.notes-vel-bar.${bar}`].map((selector) =>
    [...roll.container.querySelectorAll<HTMLElement>(selector)].map((element) => element.dataset.note).sort(),
  );
const selectedMarks = (roll: Roll) => marked(roll, "notes-note-selected", "notes-vel-bar-selected");
const dragMarks = (roll: Roll) => marked(roll, "notes-note-drag-source", "notes-note-drag-source");
const grid = (roll: Roll) => roll.container.querySelector(".notes-grid-inner") as HTMLElement;
const flag = (roll: Roll, side: "left" | "right") =>
  roll.container.querySelector(`.range-boundary-flag-tab-${side}`) as HTMLElement;

// Presses a note's body near its start on its row.
function holdNote(roll: Roll, shown: Note, moves: [number, number][], init: PointerInit = {}) {
  return hold(body(roll, shown.id), roll.beatToX(shown.start_beats) + 5, yOf(shown.pitch), moves, init);
}

function edits(): ProjectMutation[] {
  return fake.requests
    .filter((sent) => sent.command === "mutate" && sent.kind.startsWith("project."))
    .map((sent) => (sent.request as Extract<Mutation, { scope: "project" }>).mutation as ProjectMutation);
}
const shape = (mutation: ProjectMutation) =>
  mutation.action === "transaction"
    ? { transaction: mutation.description, edits: mutation.mutations.map((inner) => inner.action) }
    : mutation.action;
const inner = (mutation: ProjectMutation | undefined) => (mutation?.action === "transaction" ? mutation.mutations : []);

type PreviewCommand = Extract<Command, { scope: "audio_engine" }>["command"];
function previews(): PreviewCommand[] {
  return fake.requests
    .filter((sent) => sent.kind === "audio_engine.preview_note_on" || sent.kind === "audio_engine.preview_note_off")
    .map((sent) => (sent.request as Extract<Command, { scope: "audio_engine" }>).command);
}
const sounding = (roll: Roll) =>
  [...roll.container.querySelectorAll<HTMLElement>(".notes-key-sounding")].map((key) => Number(key.dataset.pitch));

const copyClass = () => document.documentElement.classList.contains("notes-drag-copy");

const a = note("a", 1, 60);
const b = note("b", 3, 62, 2);

describe("edits sent", () => {
  // Each gesture is carried up to the moment it sends, then finished.
  it.each<[string, string[], (roll: Roll) => () => void, unknown]>([
    [
      "a double click on the empty grid inserts a note at the press",
      [],
      (roll) => {
        const at = [roll.beatToX(5), yOf(70)] as const;
        pointer("pointerdown", grid(roll), ...at);
        pointer("pointerup", grid(roll), ...at);
        return () => pointer("pointerdown", grid(roll), ...at);
      },
      "notes_insert",
    ],
    [
      "dragging notes moves them at the release",
      ["a", "b"],
      (roll) => holdNote(roll, a, [[10, 0], [2 * roll.pixelsPerBeat, 0]]),
      { transaction: "Move Notes", edits: ["notes_move", "notes_move"] },
    ],
    [
      "dragging one note still sends a transaction",
      [],
      (roll) => holdNote(roll, a, [[2 * roll.pixelsPerBeat, 0]]),
      { transaction: "Move Notes", edits: ["notes_move"] },
    ],
    [
      "an Alt-drag duplicates them",
      ["a", "b"],
      (roll) => holdNote(roll, a, [[2 * roll.pixelsPerBeat, 0]], { altKey: true }),
      { transaction: "Duplicate Notes", edits: ["notes_insert", "notes_insert"] },
    ],
    [
      "dragging end handles resizes",
      ["a", "b"],
      (roll) => hold(endHandle(roll, "a"), roll.beatToX(2) - 2, yOf(60), [[roll.pixelsPerBeat, 0]]),
      { transaction: "Resize Notes", edits: ["notes_resize", "notes_resize"] },
    ],
    [
      "dragging start handles moves and resizes",
      ["a", "b"],
      (roll) => hold(startHandle(roll, "a"), roll.beatToX(1) + 2, yOf(60), [[-roll.pixelsPerBeat, 0]]),
      { transaction: "Resize Notes", edits: ["notes_move", "notes_resize", "notes_move", "notes_resize"] },
    ],
    [
      "dragging a velocity bar sets the velocity",
      ["a", "b"],
      (roll) => hold(velocityBar(roll, "a"), roll.beatToX(1) + 1, velocityTop + 40, [[0, -20]]),
      { transaction: "Set Note Velocity", edits: ["notes_set_velocity", "notes_set_velocity"] },
    ],
    [
      "a double click on a note removes it",
      ["a", "b"],
      (roll) => {
        holdNote(roll, a, [])();
        holdNote(roll, a, [])();
        return () => fireEvent.dblClick(grid(roll));
      },
      "notes_remove",
    ],
    [
      "Backspace deletes the selected notes",
      ["a", "b"],
      () => () => fireEvent.keyDown(window, { key: "Backspace" }),
      { transaction: "Delete Notes", edits: ["notes_remove", "notes_remove"] },
    ],
    [
      "the body start flag moves every note and shortens the body",
      [],
      (roll) => hold(flag(roll, "left"), 100, 38, [[2 * roll.pixelsPerBeat, 0]]),
      { transaction: "Move Body Start", edits: ["notes_move", "notes_move", "notes_set_body_length"] },
    ],
    [
      "the body end flag sets the body length",
      [],
      (roll) => hold(flag(roll, "right"), 100, 38, [[roll.pixelsPerBeat, 0]]),
      "notes_set_body_length",
    ],
  ])("%s", async (_case, selected, gesture, expected) => {
    const roll = await open([a, b], selected);
    const finish = gesture(roll);
    await settle();
    expect(edits()).toEqual([]);
    finish();
    await settle();
    expect(edits().map(shape)).toEqual([expected]);
  });

  it("moves each note by the grabbed note's snapped offset and by whole rows", async () => {
    const roll = await open([a, b], ["a", "b"]);
    // 2.1 beats to the right snaps to 2 beats; 1.4 rows up is one row.
    holdNote(roll, a, [[2.1 * roll.pixelsPerBeat, -1.4 * rowHeight]])();
    await settle();
    expect(inner(edits()[0])).toEqual([
      { action: "notes_move", clip: "n", note: "a", start_beats: 3, pitch: 61 },
      { action: "notes_move", clip: "n", note: "b", start_beats: 5, pitch: 63 },
    ]);
    expect(roll.selection()).toEqual(["a", "b"]);
    await vi.waitFor(() => expect(roll.left("a")).toBeCloseTo(roll.beatToX(3), 6));
  });

  it("keeps a note at the top pitch there while the others move up", async () => {
    const top = note("t", 0, 127);
    const roll = await open([top, a], ["t", "a"]);
    holdNote(roll, top, [[0, -2 * rowHeight]])();
    await settle();
    expect(inner(edits()[0]).map((edit) => (edit.action === "notes_move" ? edit.pitch : undefined))).toEqual([127, 62]);
  });

  it("shows copies while dragging and keeps the duplicates selected", async () => {
    const roll = await open([a, b], ["a", "b"]);
    const release = holdNote(roll, a, [[2 * roll.pixelsPerBeat, 0]], { altKey: true });
    const copies = roll.selection().filter((id) => id !== "a" && id !== "b");
    expect(copies).toHaveLength(2);
    // The originals are marked as dragged away; the copies, drawn as the drag began, show as selected.
    expect(dragMarks(roll)).toEqual([["a", "b"], ["a", "b"]]);
    expect(selectedMarks(roll)).toEqual([copies, copies]);
    expect(roll.left(copies[0] === undefined ? "" : copies[0])).toBeGreaterThan(0);
    release();
    await settle();
    const inserted = inner(edits()[0]).map((edit) => (edit.action === "notes_insert" ? edit.note : ""));
    expect(inserted.sort()).toEqual(copies);
    expect(roll.selection()).toEqual(copies);
    expect(dragMarks(roll)).toEqual([[], []]);
    expect(selectedMarks(roll)).toEqual([copies, copies]);
    expect(copyClass()).toBe(false);
  });
});

describe("selection at a press", () => {
  it.each<[string, string[], boolean, string[]]>([
    ["a press on one of several selected notes keeps them all", ["a", "b"], false, ["a", "b"]],
    ["a Shift press on a selected note deselects it", ["a", "b"], true, ["b"]],
    ["a Shift press on an unselected note adds it", ["b"], true, ["a", "b"]],
    ["a press on an unselected note selects it alone", ["b"], false, ["a"]],
  ])("%s", async (_case, selected, shiftKey, expected) => {
    const roll = await open([a, b], selected);
    expect(selectedMarks(roll)).toEqual([selected, selected]);
    holdNote(roll, a, [[2, 0]], { shiftKey })();
    await settle();
    expect(roll.selection()).toEqual(expected);
    expect(selectedMarks(roll)).toEqual([expected, expected]);
    expect(edits()).toEqual([]);
  });

  it("selects every note on the window's select-all request", async () => {
    const roll = await open([a, b]);
    selectAll();
    expect(roll.selection()).toEqual(["a", "b"]);
  });

  it("selects the notes a marquee touches, and a marquee is no first click of a double click", async () => {
    const roll = await open([a, b]);
    const start = [roll.beatToX(0.5), yOf(61)] as const;
    hold(grid(roll), ...start, [[roll.beatToX(1.5) - start[0], 2 * rowHeight]])();
    expect(roll.selection()).toEqual(["a"]);
    expect(roll.container.querySelector(".notes-marquee")).toBeNull();
    // At once at the same place: a new marquee, not a note.
    hold(grid(roll), ...start, [])();
    await settle();
    expect(edits()).toEqual([]);
    expect(roll.selection()).toEqual([]);
  });
});

describe("resizing", () => {
  it("gives every selected note the same change of length", async () => {
    const roll = await open([a, b], ["a", "b"]);
    hold(endHandle(roll, "a"), roll.beatToX(2) - 2, yOf(60), [[roll.pixelsPerBeat, 0]])();
    await settle();
    expect(inner(edits()[0])).toEqual([
      { action: "notes_resize", clip: "n", note: "a", length_beats: 2 },
      { action: "notes_resize", clip: "n", note: "b", length_beats: 3 },
    ]);
  });

  it("leaves no note shorter than one tick at its end", async () => {
    const roll = await open([a, b], ["a"]);
    hold(endHandle(roll, "a"), roll.beatToX(2) - 2, yOf(60), [[-5 * roll.pixelsPerBeat, 0]])();
    await settle();
    expect(inner(edits()[0])).toEqual([{ action: "notes_resize", clip: "n", note: "a", length_beats: oneTick }]);
  });

  it("leaves a one-tick note ending where it ended when a start handle passes the end", async () => {
    const roll = await open([a, b], ["a", "b"]);
    hold(startHandle(roll, "a"), roll.beatToX(1) + 2, yOf(60), [[1.5 * roll.pixelsPerBeat, 0]])();
    await settle();
    const sent = inner(edits()[0]);
    const starts = sent.flatMap((edit) => (edit.action === "notes_move" ? [edit.start_beats] : []));
    const lengths = sent.flatMap((edit) => (edit.action === "notes_resize" ? [edit.length_beats] : []));
    // "a" (1 to 2) is down to one tick; "b" (3 to 5) starts 1.5 beats later and keeps its end.
    expect(lengths[0]).toBe(oneTick);
    expect((starts[0] as number) + oneTick).toBeCloseTo(2, 12);
    expect(starts[1]).toBeCloseTo(4.5, 12);
    expect(lengths[1]).toBeCloseTo(0.5, 12);
  });
});

describe("velocity", () => {
  const velocities = () => inner(edits()[0]).map((edit) => (edit.action === "notes_set_velocity" ? edit.velocity : 0));

  it.each<[string, number, number]>([
    ["the height under the pointer", velocityTop + 16, 0.75],
    ["at most 1 above the area", velocityTop - 30, 1],
    ["at least 0.02 below it", velocityTop + velocityHeight + 30, 0.02],
  ])("gives every selected note %s", async (_case, y, expected) => {
    const roll = await open([a, b], ["a", "b"]);
    hold(velocityBar(roll, "a"), roll.beatToX(1) + 1, velocityTop + 40, [[0, y - velocityTop - 40]])();
    await settle();
    expect(velocities()).toEqual([expected, expected]);
  });

  it("sets the clicked height on a plain click, and only toggles the note on a Shift click", async () => {
    const roll = await open([a, b], ["a", "b"]);
    hold(velocityBar(roll, "a"), roll.beatToX(1) + 1, velocityTop + 48, [], { shiftKey: true })();
    await settle();
    expect([edits(), roll.selection()]).toEqual([[], ["b"]]);
    hold(velocityBar(roll, "a"), roll.beatToX(1) + 1, velocityTop + 48, [])();
    await settle();
    expect(roll.selection()).toEqual(["a"]);
    expect(velocities()).toEqual([0.25]);
  });

  it("restarts the grabbed note's preview at most every 350 ms, with the latest value", async () => {
    const roll = await open([a, b], ["a", "b"]);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    const bar = velocityBar(roll, "a");
    const at = (y: number) => pointer("pointermove", bar, 30, velocityTop + y);
    pointer("pointerdown", bar, 30, velocityTop + 32);
    const started = () => previews().filter((sent) => sent.action === "preview_note_on");
    const velocitiesSounded = () => started().map((sent) => (sent.action === "preview_note_on" ? sent.velocity : 0));
    at(16);
    vi.advanceTimersByTime(100);
    at(8);
    expect(velocitiesSounded()).toEqual([0.5]);
    vi.advanceTimersByTime(250);
    expect(velocitiesSounded()).toEqual([0.5, 0.875]);
    vi.advanceTimersByTime(400);
    at(0);
    expect(velocitiesSounded()).toEqual([0.5, 0.875, 1]);
    at(32);
    pointer("pointerup", bar, 30, velocityTop + 32);
    vi.advanceTimersByTime(1000);
    expect(velocitiesSounded()).toEqual([0.5, 0.875, 1]);
    expect(previews().at(-1)?.action).toBe("preview_note_off");
    expect(sounding(roll)).toEqual([]);
  });
});

describe("creating", () => {
  // Beat 2.3 at the pointer, on pitch 70's row.
  it.each<[string, Parameters<typeof setSnapSetting>[0], boolean, number, number]>([
    ["with snapping off: at the pointer, half a beat long", { off: true }, false, 2.3, 0.5],
    ["with 1/16: on the grid line at or left of the pointer, a step long", { base: 0.25 }, false, 2.25, 0.25],
    ["with 1/16 and Shift: only the start unsnapped", { base: 0.25 }, true, 2.3, 0.25],
    ["with snapping off and Shift: only the start snapped", { base: 0.25, off: true }, true, 2.25, 0.5],
  ])("places a double-clicked note %s", async (_case, setting, shiftKey, start, length) => {
    setSnapSetting(setting);
    const roll = await open([a]);
    const at = [roll.beatToX(2.3), yOf(70)] as const;
    hold(grid(roll), ...at, [], { shiftKey })();
    const release = hold(grid(roll), ...at, [], { shiftKey });
    const sent = edits()[0];
    if (sent?.action !== "notes_insert") throw new Error("no note was inserted");
    expect(sent.start_beats).toBeCloseTo(start, 9);
    expect([sent.length_beats, sent.pitch, sent.velocity]).toEqual([length, 70, 0.8]);
    // The new note sounds while the pointer is held, and becomes the selection.
    expect(sounding(roll)).toEqual([70]);
    await vi.waitFor(() => expect(roll.selection()).toEqual([sent.note]));
    release();
    expect(sounding(roll)).toEqual([]);
    expect(previews().map((command) => command.action)).toEqual(["preview_note_on", "preview_note_off"]);
  });

  it("starts neither a marquee nor a note on a right-button press", async () => {
    const roll = await open([a, b], ["a"]);
    for (let turn = 0; turn < 2; turn++) {
      hold(grid(roll), roll.beatToX(0.5), yOf(61), [[roll.pixelsPerBeat, 2 * rowHeight]], { button: 2 })();
    }
    await settle();
    expect([edits(), roll.selection()]).toEqual([[], ["a"]]);
  });

  it("treats presses further apart than 4 px or 400 ms as two single clicks", async () => {
    vi.useFakeTimers({ toFake: ["performance"] });
    const roll = await open([a]);
    const x = roll.beatToX(5);
    hold(grid(roll), x, yOf(70), [])();
    hold(grid(roll), x + 5, yOf(70), [])();
    vi.advanceTimersByTime(401);
    hold(grid(roll), x + 5, yOf(70), [])();
    expect(edits()).toEqual([]);
  });
});

describe("previews", () => {
  it("sounds a key at 0.8 while it is held", async () => {
    const roll = await open([a]);
    const key = roll.container.querySelector('.notes-key[data-pitch="65"]') as HTMLElement;
    const release = hold(key, 10, yOf(65), []);
    expect(sounding(roll)).toEqual([65]);
    release();
    expect(sounding(roll)).toEqual([]);
    const [on, off] = previews();
    expect(on).toMatchObject({ action: "preview_note_on", clip: "n", pitch: 65, velocity: 0.8 });
    expect(off).toEqual({ action: "preview_note_off", clip: "n", key: on?.action === "preview_note_on" ? on.key : -1 });
  });

  it("follows the grabbed note's pitch while it moves", async () => {
    const roll = await open([a, b], ["a", "b"]);
    const release = holdNote(roll, a, [[0, -rowHeight], [0, -rowHeight - 1], [0, -2 * rowHeight]]);
    expect(previews().map((sent) => (sent.action === "preview_note_on" ? sent.pitch : "off"))).toEqual([
      60,
      "off",
      61,
      "off",
      62,
    ]);
    release();
    expect(sounding(roll)).toEqual([]);
  });

  it("moves notes silently in a drag with another button", async () => {
    const roll = await open([a, b]);
    holdNote(roll, a, [[2 * roll.pixelsPerBeat, -rowHeight]], { button: 1 })();
    await settle();
    expect(previews()).toEqual([]);
    expect(edits().map(shape)).toEqual([{ transaction: "Move Notes", edits: ["notes_move"] }]);
  });
});

describe("copying by Alt", () => {
  it("switches to a copy and back at once as Alt goes down and up mid-drag", async () => {
    const roll = await open([a, b], ["a"]);
    const release = holdNote(roll, a, [[2 * roll.pixelsPerBeat, 0]]);
    expect(copyClass()).toBe(false);
    fireEvent.keyDown(window, { key: "Alt", altKey: true });
    expect(copyClass()).toBe(true);
    fireEvent.keyUp(window, { key: "Alt" });
    expect(copyClass()).toBe(false);
    release();
    await settle();
    expect(edits().map(shape)).toEqual([{ transaction: "Move Notes", edits: ["notes_move"] }]);
    expect(roll.selection()).toEqual(["a"]);
  });

  it("re-applies the offsets at once when Shift changes", async () => {
    const roll = await open([a, b], ["a"]);
    // 2.1 beats snaps to 2 beats; with Shift the snapping is off.
    const release = holdNote(roll, a, [[2.1 * roll.pixelsPerBeat, 0]]);
    const [copy] = roll.selection();
    expect(roll.left(copy as string)).toBeCloseTo(roll.beatToX(3), 6);
    fireEvent.keyDown(window, { key: "Shift", shiftKey: true });
    expect(roll.left(copy as string)).toBeCloseTo(roll.beatToX(3.1), 6);
    release({ shiftKey: true, altKey: true });
    await settle();
    const [inserted] = inner(edits()[0]);
    expect(inserted?.action === "notes_insert" && inserted.start_beats).toBeCloseTo(3.1, 9);
  });
});

describe("keys", () => {
  it("deletes the selected notes and empties the selection", async () => {
    const roll = await open([a, b], ["b"]);
    const event = fireEvent.keyDown(window, { key: "Delete" });
    expect(event).toBe(false);
    await settle();
    expect(inner(edits()[0])).toEqual([{ action: "notes_remove", clip: "n", note: "b" }]);
    expect(roll.selection()).toEqual([]);
  });

  it("leaves Backspace alone with an empty selection or a focused text field", async () => {
    await open([a, b]);
    expect(fireEvent.keyDown(window, { key: "Backspace" })).toBe(true);
    cleanup();
    await open([a, b], ["a"]);
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    expect(fireEvent.keyDown(field, { key: "Backspace" })).toBe(true);
    field.remove();
    await settle();
    expect(edits()).toEqual([]);
  });
});

describe("double click on a note", () => {
  it("removes it and drops it from the selection", async () => {
    const roll = await open([a, b], ["a", "b"]);
    holdNote(roll, a, [])();
    holdNote(roll, a, [])();
    // The pointer was captured on the grid, so the double click comes from there.
    fireEvent.dblClick(grid(roll));
    expect(roll.selection()).toEqual(["b"]);
    await vi.waitFor(() => expect(roll.element("a")).toBeNull());
    expect(edits()).toEqual([{ action: "notes_remove", clip: "n", note: "a" }]);
  });

  it.each<[string, (roll: Roll) => void]>([
    ["two presses on different notes", (roll) => [a, b].forEach((pressed) => holdNote(roll, pressed, [])())],
    [
      "a press on the grid, then one on a note",
      (roll) => {
        hold(grid(roll), roll.beatToX(6), yOf(60), [])();
        holdNote(roll, a, [])();
      },
    ],
  ])("leaves the notes alone after %s", async (_case, presses) => {
    const roll = await open([a, b]);
    presses(roll);
    fireEvent.dblClick(grid(roll));
    await settle();
    expect(edits()).toEqual([]);
  });
});

describe("body flags", () => {
  it("moves the body start, every note with it, under a view that holds still", async () => {
    const roll = await open([a, b]);
    const scroll = roll.container.querySelector(".notes-scroll") as HTMLElement;
    const onScreen = () => roll.left("b") - scroll.scrollLeft;
    const before = onScreen();
    hold(flag(roll, "left"), 100, 38, [[1.5 * roll.pixelsPerBeat, 0]])();
    await vi.waitFor(() => expect(stored.body).toBeCloseTo(6.5, 9));
    await settle();
    expect(inner(edits()[0])).toEqual([
      { action: "notes_move", clip: "n", note: "a", start_beats: expect.closeTo(-0.5, 9), pitch: 60 },
      { action: "notes_move", clip: "n", note: "b", start_beats: expect.closeTo(1.5, 9), pitch: 62 },
      { action: "notes_set_body_length", clip: "n", beats: expect.closeTo(6.5, 9) },
    ]);
    expect(onScreen()).toBeCloseTo(before, 6);
  });

  it("sends nothing for a body start released where it was", async () => {
    const roll = await open([a, b]);
    hold(flag(roll, "left"), 100, 38, [[roll.pixelsPerBeat, 0], [0, 0]])();
    await settle();
    expect(edits()).toEqual([]);
  });

  it("undoes the view's shift when the body start is refused", async () => {
    fake.onMutation("project.transaction", refused({ message: "No." }));
    const roll = await open([a, b]);
    const scroll = roll.container.querySelector(".notes-scroll") as HTMLElement;
    const onScreen = () => roll.left("b") - scroll.scrollLeft;
    const before = onScreen();
    hold(flag(roll, "left"), 100, 38, [[2 * roll.pixelsPerBeat, 0]])();
    await vi.waitFor(() => expect(edits()).toHaveLength(1));
    await settle();
    await settle();
    // Back on screen where it was: the note returned and the view's shift was undone.
    expect(onScreen()).toBeCloseTo(before, 6);
  });

  it.each<[string, number, number]>([
    ["moves the body end by the pointer", 1, 9],
    ["keeps the body end at the body start at the least", -20, 0],
  ])("%s", async (_case, beats, expected) => {
    const roll = await open([a, b]);
    hold(flag(roll, "right"), 100, 38, [[beats * roll.pixelsPerBeat, 0]])();
    await settle();
    expect(edits()).toEqual([{ action: "notes_set_body_length", clip: "n", beats: expected }]);
  });
});

describe("closing the roll", () => {
  it("mid-drag stops the preview and clears the copy cursor", async () => {
    const roll = await open([a, b], ["a"]);
    holdNote(roll, a, [[2 * roll.pixelsPerBeat, 0]], { altKey: true });
    expect(copyClass()).toBe(true);
    const [on] = previews();
    roll.close();
    expect(copyClass()).toBe(false);
    const key = on?.action === "preview_note_on" ? on.key : -1;
    expect(previews()).toEqual([on, { action: "preview_note_off", clip: "n", key }]);
    fireEvent.keyDown(window, { key: "Alt", altKey: true });
    expect(copyClass()).toBe(false);
    await settle();
    expect(edits()).toEqual([]);
  });
});
