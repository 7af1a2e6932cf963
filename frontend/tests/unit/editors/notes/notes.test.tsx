import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { Note } from "../../../../src/editors/models/cores";
import { useNotesCore } from "../../../../src/editors/models/notes_core";
import { Notes } from "../../../../src/editors/notes/notes";
import { channel, clipState, clipsUpdate, device, documentChanged, notes, stereo } from "../../../support/document_builder";
import { rampColor, rampDarkColor } from "../../../../src/vocabulary/colors";
import {
  fakeProjectId,
  installFakeBackend,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { readingItem, snapshot } from "../../../support/process_builder";
import { createEditAnswers, projectMutations, renderInWindow, settle } from "../../../support/window_harness";

// The scroll element is 546 by 370 px: a grid 500 px wide and 260 px (20 rows of 13 px) high.
const clientSizes = { clientWidth: 546, clientHeight: 370 };

const note = (id: string, start_beats: number, pitch = 60, length_beats = 1, velocity = 0.8): Note => ({
  id,
  start_beats,
  length_beats,
  pitch,
  velocity,
});

function notesClip(shown: Note[], parts: Partial<ClipState> = {}): ClipState {
  return clipState({ core: { kind: "notes", notes: shown, body_length: 8 }, ...parts });
}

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
  for (const [name, value] of Object.entries(clientSizes)) {
    Object.defineProperty(HTMLElement.prototype, name, {
      configurable: true,
      get(this: HTMLElement) {
        return this.classList.contains("notes-scroll") ? value : 0;
      },
    });
  }
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  for (const name of Object.keys(clientSizes)) Reflect.deleteProperty(HTMLElement.prototype, name);
});

let probe: ReturnType<typeof useNotesCore> | undefined;
function Probe() {
  probe = useNotesCore("n");
  return null;
}

async function open(clip: ClipState, clips: Record<string, ClipState> = {}) {
  const { container } = renderInWindow(
    fake,
    () => (
      <>
        <Probe />
        <Notes clip="n" selected={new Set()} onSelectedChange={() => {}} />
      </>
    ),
    { clips: { n: clip, ...clips }, engine: {} },
  );
  await vi.waitFor(() => expect(container.querySelector(".notes")).not.toBeNull());
  return container;
}

const scrollOf = (root: Element) => root.querySelector(".notes-scroll") as HTMLElement;
const all = (root: Element, selector: string) => [...root.querySelectorAll<HTMLElement>(selector)];
const noteElement = (root: Element, id: string) =>
  root.querySelector<HTMLElement>(`.notes-note[data-note="${id}"]`) as HTMLElement;
const pxOf = (value: string) => Number(value.replace("px", ""));

describe("Notes", () => {
  it("shows nothing for a clip that is not a notes clip", async () => {
    const container = await open(clipState({ clip: { kind: "loop" }, core: { kind: "loop", child: null } }));
    await settle();
    expect(container.querySelector(".notes")?.childElementCount).toBe(0);
  });

  it("opens an empty roll on pitch 64 in the middle, with the hint over the body on its row", async () => {
    const container = await open(notesClip([]));
    const scroll = scrollOf(container);
    // Rows 74 to 55 are visible; 64's row starts at 10 rows of 13 px down.
    expect(scroll.scrollTop).toBe(53 * 13);
    const hint = container.querySelector<HTMLElement>(".notes-grid-inner .content-hint");
    expect(hint?.textContent).toBe("Double-click to add a note");
    expect([hint?.style.top, hint?.style.height]).toEqual([`${63 * 13}px`, "13px"]);
    // The body runs from beat 0 to beat 8, as the range lane's highlighted stretch (drawn on whole pixels).
    const active = container.querySelector<HTMLElement>(".range-lane-active");
    const rounded = (element: HTMLElement | null | undefined) =>
      [element?.style.left, element?.style.width].map((value) => Math.round(pxOf(value ?? "")));
    expect(rounded(hint)).toEqual(rounded(active));
    expect(all(container, ".notes-key")).toHaveLength(128);
    expect(all(container, ".notes-key-c").map((key) => key.textContent)).toContain("C4");
  });

  it.each<[string, number[], number]>([
    ["near pitch 0 slide the first window up into range", [1, 2], 127 - 19],
    ["near pitch 127 slide it down into range", [126, 127], 0],
  ])("notes %s", async (_case, pitches, topRow) => {
    const container = await open(notesClip(pitches.map((pitch, index) => note(`n${index}`, index, pitch))));
    expect(scrollOf(container).scrollTop).toBe(topRow * 13);
    expect(container.querySelector(".content-hint")).toBeNull();
  });

  it("grows head and tail for notes before beat 0 and past the body, shading only beyond them", async () => {
    const container = await open(notesClip([note("early", -2, 60, 1), note("late", 6, 62, 6)]));
    const early = noteElement(container, "early");
    const late = noteElement(container, "late");
    const headX = pxOf(early.style.left);
    const tailEndX = pxOf(late.style.left) + pxOf(late.style.width) + 1;
    const outside = all(container, ".notes-region-outside");
    expect(outside.map((region) => pxOf(region.style.width))[0]).toBeCloseTo(headX, 9);
    expect(pxOf(outside[1]?.style.left ?? "")).toBeCloseTo(tailEndX, 9);
    // Lines at the body's end, the clip's end, the body's start (a head exists) and the head (before 0).
    const pixelsPerBeat = (pxOf(late.style.width) + 1) / 6;
    const lines = all(container, ".notes-boundary-line").map((line) => pxOf(line.style.left));
    const expected = [headX + 10 * pixelsPerBeat, tailEndX - 1, headX + 2 * pixelsPerBeat, headX];
    expect(lines).toHaveLength(4);
    lines.forEach((line, index) => expect(line).toBeCloseTo(expected[index] as number, 9));
    expect(all(container, ".notes-vel-region-outside")).toHaveLength(2);
  });

  it("draws notes in their velocity colours with a velocity bar each", async () => {
    const container = await open(notesClip([note("a", 0, 60, 1, 0), note("b", 1, 64, 1, 1)]));
    const bars = all(container, ".notes-vel-bar");
    // Each bar stands where its note starts, as high as its velocity sets.
    expect(bars.map((bar) => ["--bar-left", "--bar-height"].map((name) => bar.style.getPropertyValue(name)))).toEqual([
      [noteElement(container, "a").style.left, "3px"],
      [noteElement(container, "b").style.left, "61px"],
    ]);
    const quiet = noteElement(container, "a");
    const loud = noteElement(container, "b");
    // The note carries its colours for its border and its fill.
    const colours = (element: HTMLElement) =>
      ["--note-border", "--note-fill"].map((name) => element.style.getPropertyValue(name));
    expect([colours(quiet), colours(loud)]).toEqual([
      [rampDarkColor(0), rampColor(0)],
      [rampDarkColor(1), rampColor(1)],
    ]);
    expect([quiet.style.height, quiet.style.top]).toEqual(["11px", `${67 * 13 + 1}px`]);
  });

  it("gives the note under the pointer the two resize handles, one note at a time", async () => {
    const container = await open(notesClip([note("a", 0, 60), note("b", 1, 64)]));
    const handles = (id: string) => [...noteElement(container, id).children].map((child) => child.className);
    // A note's own box is its fill: it has no elements inside until the pointer comes over it.
    expect([handles("a"), handles("b")]).toEqual([[], []]);
    const pair = ["notes-note-resize notes-note-resize-start", "notes-note-resize notes-note-resize-end"];
    fireEvent.pointerOver(noteElement(container, "a"));
    expect([handles("a"), handles("b")]).toEqual([pair, []]);
    // Over a handle of the same note they stay; over the other note they move there.
    fireEvent.pointerOver(noteElement(container, "a").firstElementChild as Element);
    expect([handles("a"), handles("b")]).toEqual([pair, []]);
    fireEvent.pointerOver(noteElement(container, "b"));
    expect([handles("a"), handles("b")]).toEqual([[], pair]);
    // Over the empty grid the last note keeps them: they matter only under the pointer.
    fireEvent.pointerOver(container.querySelector(".notes-grid-inner") as Element);
    expect(handles("b")).toEqual(pair);
  });
});

describe("zoom", () => {
  const button = (name: string) => screen.getByRole("button", { name });
  const press = (name: string, times: number) => {
    for (let turn = 0; turn < times; turn++) fireEvent.click(button(name));
  };

  it("keeps rows within 4 to 48 px and beats within 4 to 400 px", async () => {
    const container = await open(notesClip([note("a", 0, 60, 1)]));
    const a = () => noteElement(container, "a");
    // Each run of presses goes a few steps past the limit (13 to 48 px a row is 6 steps, 48 to 4 is 12; the
    // first fit of 23.4 px a beat to 400 is 13, 400 to 4 is 21).
    press("Increase row height", 8);
    expect(a().style.height).toBe("46px");
    press("Decrease row height", 14);
    expect(a().style.height).toBe("2px");
    press("Zoom in", 15);
    expect(a().style.width).toBe("399px");
    press("Zoom out", 23);
    expect(a().style.width).toBe("3px");
    // Sixty redraws of every grid line under jsdom: seconds alone, far more beside a full parallel run.
  }, 120_000);

  it("keeps the beat in the middle of the grid under it when zooming by key", async () => {
    const container = await open(notesClip([note("a", 14, 60, 1)]));
    const scroll = scrollOf(container);
    const a = () => noteElement(container, "a");
    // Beat 14 (the note's start) placed in the middle of the 500 px axis.
    scroll.scrollLeft = pxOf(a().style.left) - 250;
    fireEvent.scroll(scroll);
    fireEvent.keyDown(window, { key: "=", ctrlKey: true });
    expect(pxOf(a().style.left) - scroll.scrollLeft).toBeCloseTo(250, 6);
    const before = a().style.width;
    fireEvent.keyDown(window, { key: "=", ctrlKey: true, shiftKey: true });
    expect([a().style.width, a().style.height]).toEqual([before, `${13 * 1.25 - 2}px`]);
  });

  it("ignores zoom keys typed into a text field", async () => {
    const container = await open(notesClip([note("a", 0, 60, 1)]));
    const field = document.createElement("input");
    document.body.append(field);
    field.focus();
    const before = [noteElement(container, "a").style.width, noteElement(container, "a").style.height];
    const event = new KeyboardEvent("keydown", { key: "=", ctrlKey: true, cancelable: true, bubbles: true });
    field.dispatchEvent(event);
    fireEvent.keyDown(field, { key: "=", ctrlKey: true, shiftKey: true });
    expect([noteElement(container, "a").style.width, noteElement(container, "a").style.height]).toEqual(before);
    expect(event.defaultPrevented).toBe(false);
    field.remove();
  });
});

describe("instrument chip", () => {
  // "n" sends notes out through "keys" and "more", and audio through "main".
  const withOutputs = (outputs: string[]) =>
    notesClip([], {
      mixer: { channels: ["keys", "more", "main"], outputs },
      channels: {
        keys: channel("Keys", notes),
        more: channel("More", notes, [device("s1", [], { kind: "gain", output_data_type: notes })]),
        main: channel("Main", stereo),
      },
    });
  const chip = () => document.querySelector(".notes-toolbar-hint-chip");

  async function pick(label: string) {
    fireEvent.click(screen.getByRole("button", { name: "Add Instrument" }));
    fireEvent.input(screen.getByPlaceholderText("Search instruments"), { target: { value: label.slice(0, 3) } });
    fireEvent.click(screen.getByRole("menuitem", { name: label }));
    await settle();
  }

  it("shows while the clip has a notes output and goes with the last one", async () => {
    await open(withOutputs(["keys", "main"]));
    expect(chip()?.getAttribute("title")).toBe(
      "Previews play on a plain dummy synth until this clip's notes reach an instrument",
    );
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ n: withOutputs(["main"]) })));
    await vi.waitFor(() => expect(chip()).toBeNull());
  });

  it("appends the instrument to every notes output in one transaction", async () => {
    createEditAnswers(fake).accept("project.transaction");
    await open(withOutputs(["keys", "more", "main"]));
    fireEvent.click(screen.getByRole("button", { name: "Add Instrument" }));
    fireEvent.input(screen.getByPlaceholderText("Search instruments"), { target: { value: "zq" } });
    expect(screen.getByText("No matching instruments")).toBeDefined();
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    await pick("Subtractive");
    const sent = projectMutations(fake, "project.transaction");
    expect(sent).toHaveLength(1);
    const transaction = sent[0] as Extract<(typeof sent)[number], { action: "transaction" }>;
    expect(transaction.description).toBe("Add Instrument");
    expect(
      transaction.mutations.map((mutation) =>
        mutation.action === "mixer_insert_device" ? [mutation.channel, mutation.kind, mutation.index] : [],
      ),
    ).toEqual([
      ["keys", "subtractive", 0],
      ["more", "subtractive", 1],
    ]);
  });

  it("sends nothing when the notes outputs went while the menu was open", async () => {
    await open(withOutputs(["keys", "main"]));
    fireEvent.click(screen.getByRole("button", { name: "Add Instrument" }));
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ n: withOutputs(["main"]) })));
    await vi.waitFor(() => expect(chip()).toBeNull());
    fireEvent.click(screen.getByRole("menuitem", { name: "Subtractive" }));
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([]);
  });

  it("shows the back end's sentence when it refuses", async () => {
    fake.onMutation("project.transaction", () => refused({ message: "That channel can't take an instrument." }));
    await open(withOutputs(["keys"]));
    await pick("Subtractive");
    await vi.waitFor(() => expect(fake.dialogs).toHaveLength(1));
    expect(fake.dialogs[0]?.args).toMatchObject({
      message: "That channel can't take an instrument.",
      title: "Couldn't add the instrument",
      kind: "error",
    });
  });
});

describe("a held move among many notes", () => {
  it("draws every note in view and changes only the moved note's elements", async () => {
    const many = Array.from({ length: 10_000 }, (_, index) =>
      note(`m${index}`, (index % 400) * 0.25, 24 + (index % 80), 0.25, (index % 127) / 126),
    );
    const container = await open(notesClip(many));
    // Pitches 24 to 103 open centred: rows 21 to 40 show, pitches 106 down to 87.
    const inRows = (high: number) => many.filter((shown) => shown.pitch <= high && shown.pitch > high - 20);
    const drawn = () => new Set(all(container, ".notes-note").map((element) => element.dataset.note));
    await vi.waitFor(() => expect(drawn().size).toBeGreaterThan(0));
    expect(scrollOf(container).scrollTop).toBe(21 * 13);
    const missing = (high: number) => {
      const ids = drawn();
      return inRows(high).filter((shown) => !ids.has(shown.id));
    };
    expect(missing(106)).toEqual([]);
    // m551: pitch 95, beat 37.75, in view.
    const moved = noteElement(container, "m551");
    const bar = container.querySelector(`.notes-vel-bar[data-note="m551"]`);
    const changed = new Set<Node>();
    const observer = new MutationObserver((records) => {
      for (const record of records) changed.add(record.target);
    });
    observer.observe(container, { subtree: true, attributes: true, childList: true, characterData: true });
    void probe?.actions.moveMany([{ note: "m551", startBeats: 3.5, pitch: 90 }], "move");
    await settle();
    observer.disconnect();
    expect(changed.size).toBeGreaterThan(0);
    for (const target of changed) expect(target === moved || target === bar).toBe(true);
    expect(noteElement(container, "m551")).toBe(moved);
    expect(moved.style.top).toBe(`${37 * 13 + 1}px`);

    // A scroll down to pitches 50 to 31 brings their notes in.
    const scroll = scrollOf(container);
    scroll.scrollTop = (127 - 50) * 13;
    fireEvent.scroll(scroll);
    await vi.waitFor(() => expect(missing(50)).toEqual([]));
    // A held note keeps an element wherever the view is.
    expect(noteElement(container, "m551").style.top).toBe(`${37 * 13 + 1}px`);
  }, 120_000);
});

describe("while playing", () => {
  it("moves the playback cursor and touches no other element of the roll", async () => {
    const shown = Array.from({ length: 40 }, (_, index) => note(`p${index}`, index * 0.2, 60 + (index % 8), 0.2));
    const container = await open(notesClip(shown));
    await vi.waitFor(() => expect(fake.processChannels.has(fakeProjectId)).toBe(true));
    fake.emit("audio_engine_changed", { type: "voice_started", id: 1, clip: "n", preview: false });
    const play = (sequence: number, beats: number) =>
      fake.sendProcessSnapshot(
        fakeProjectId,
        snapshot(sequence, [readingItem(1, "n", "", { type: "notes_beat_position", beats, rate: 0, audible_in: 0 })]),
      );
    play(1, 0.5);
    const cursor = () => container.querySelector<HTMLElement>(".notes-cursors > .playback-cursor");
    await vi.waitFor(() => expect(cursor()).not.toBeNull());
    const notesBefore = all(container, ".notes-note");
    const barsBefore = all(container, ".notes-vel-bar");
    const changed = new Set<Node>();
    const observer = new MutationObserver((records) => {
      for (const record of records) changed.add(record.target);
    });
    observer.observe(container, { subtree: true, attributes: true, childList: true, characterData: true });
    const shifts: string[] = [];
    for (const [step, beats] of [1.5, 3, 6.25].entries()) {
      play(step + 2, beats);
      await vi.waitFor(() => expect(shifts).not.toContain(cursor()?.style.transform));
      shifts.push(cursor()?.style.transform ?? "");
    }
    observer.disconnect();
    // Each reading moved the one cursor, and nothing else in the roll was written.
    expect(new Set(shifts).size).toBe(3);
    expect([...changed].filter((target) => target !== cursor())).toEqual([]);
    expect(all(container, ".notes-note")).toEqual(notesBefore);
    expect(all(container, ".notes-vel-bar")).toEqual(barsBefore);
  });
});
