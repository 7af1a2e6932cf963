import { cleanup } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import type { Note } from "../../../../src/editors/models/cores";
import { notesEditKey, shownNotes, useNotesCore } from "../../../../src/editors/models/notes_core";
import { runInDocument } from "../../../support/clip_harness";
import { clipState, clipsUpdate } from "../../../support/document_builder";
import {
  held,
  installFakeBackend,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";
import { createEditAnswers, projectMutations, settle } from "../../../support/window_harness";

const note = (id: string, start_beats: number, pitch = 60, length_beats = 1, velocity = 0.8): Note => ({
  id,
  start_beats,
  length_beats,
  pitch,
  velocity,
});

function notesState(notes: Note[], body_length: number | null = 8): ClipState {
  return clipState({ core: { kind: "notes", notes, body_length } });
}

let fake: FakeBackend;

beforeEach(() => {
  fake = installFakeBackend();
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

async function open(notes: Note[], body_length: number | null = 8) {
  return runInDocument(fake, () => useNotesCore("n"), { clips: { n: notesState(notes, body_length) } });
}

const ids = (notes: readonly Note[]) => notes.map((shown) => shown.id);

describe("shownNotes", () => {
  it.each<[string, Note[], [string, Note | null][], string[]]>([
    ["no pending notes", [note("a", 0), note("b", 1)], [], ["a", "b"]],
    ["a pending value in place of the stored one", [note("a", 0), note("b", 1)], [["a", note("a", 4)]], ["a", "b"]],
    ["a note being removed", [note("a", 0), note("b", 1)], [["a", null]], ["b"]],
    ["notes not stored yet, after the stored ones", [note("a", 0)], [["c", note("c", -1)], ["d", null]], ["a", "c"]],
  ])("shows %s", (_case, stored, pending, expected) => {
    const shown = shownNotes(stored, new Map(pending));
    expect(ids(shown)).toEqual(expected);
    for (const [id, value] of pending) if (value) expect(shown.find((n) => n.id === id)).toEqual(value);
  });

  it("keeps the objects of unchanged notes", () => {
    const first = shownNotes([note("a", 0), note("b", 1)], new Map());
    const second = shownNotes([note("a", 0), note("b", 1)], new Map([["b", note("b", 2)]]), first);
    expect(second[0]).toBe(first[0]);
    expect(second[1]).not.toBe(first[1]);
    expect(second[1]?.start_beats).toBe(2);
  });
});

describe("useNotesCore", () => {
  it("reads the core and the boundaries, and keeps an empty clip's", async () => {
    const { result } = await open([note("a", -1, 60, 2), note("b", 3, 62, 7)]);
    const { selectors } = result;
    expect(ids(selectors.notes())).toEqual(["a", "b"]);
    expect([selectors.bodyStart(), selectors.tailStart(), selectors.headStart(), selectors.tailEnd()]).toEqual([
      0, 8, -1, 10,
    ]);
    cleanup();
    const empty = await open([], null);
    const none = empty.result.selectors;
    expect([none.tailStart(), none.headStart(), none.tailEnd()]).toEqual([undefined, 0, undefined]);
  });

  // Stored: a at -3, b at -2 (both ending a beat later) and c at 3 to 10, with the body to 8.
  it.each<[string, [string, number][], string[], [number, number | undefined, boolean]]>([
    ["nothing held", [], [], [-3, 10, false]],
    ["the first note moved later: the next stored one leads", [["a", 4]], [], [-2, 10, false]],
    ["the first note moved earlier", [["a", -5]], [], [-5, 10, false]],
    ["the last note moved earlier: the body's end remains", [["c", 0]], [], [-3, 8, false]],
    ["the last note moved later", [["c", 4]], [], [-3, 11, false]],
    ["the first two being removed", [], ["a", "b"], [0, 10, false]],
    ["every note being removed", [], ["a", "b", "c"], [0, 8, true]],
  ])("finds head, tail and emptiness with %s", async (_case, moves, removed, expected) => {
    fake.onMutation("project.transaction", held);
    const { result } = await open([note("a", -3), note("b", -2), note("c", 3, 60, 7)]);
    const { selectors, actions } = result;
    void actions.moveMany(
      moves.map(([id, startBeats]) => ({ note: id, startBeats, pitch: 60 })),
      "move",
    );
    void actions.removeMany(removed);
    expect([selectors.headStart(), selectors.tailEnd(), selectors.isEmpty()]).toEqual(expected);
    for (const [id, startBeats] of moves) expect(selectors.note(id)?.start_beats).toBe(startBeats);
    for (const id of removed) expect(selectors.note(id)).toBeUndefined();
  });

  it("hides a note being removed until the removal settles, and shows it again when refused", async () => {
    fake.onMutation("project.notes_remove", held);
    const { result } = await open([note("a", 0), note("b", 1)]);
    const refusedRemoval = result.actions.remove("a");
    expect(ids(result.selectors.notes())).toEqual(["b"]);
    await settle();
    expect(projectMutations(fake, "project.notes_remove")).toEqual([{ action: "notes_remove", clip: "n", note: "a" }]);
    fake.requestsOf("project.notes_remove")[0]!.reply(refused({ message: "No such note." }));
    await expect(refusedRemoval).rejects.toThrow("No such note.");
    expect(ids(result.selectors.notes())).toEqual(["a", "b"]);

    // Confirmed: the document's own list takes over.
    const answers = createEditAnswers(fake);
    answers.accept("project.notes_remove", () => clipsUpdate({ n: notesState([note("b", 1)]) }));
    await result.actions.remove("a");
    expect(ids(result.selectors.notes())).toEqual(["b"]);
  });

  it("inserts a note under a new identifier", async () => {
    const answers = createEditAnswers(fake);
    let inserted: ProjectMutation | undefined;
    answers.accept("project.notes_insert", (mutation) => {
      inserted = mutation;
      return clipsUpdate({});
    });
    const { result } = await open([]);
    const id = await result.actions.insert(2, 0.5, 64, 0.7);
    expect(inserted).toEqual({
      action: "notes_insert",
      clip: "n",
      note: id,
      start_beats: 2,
      length_beats: 0.5,
      pitch: 64,
      velocity: 0.7,
    });
  });

  it("sends nothing for empty lists, and one labelled transaction for duplicated or deleted notes", async () => {
    fake.onMutation("project.transaction", held);
    const { result } = await open([note("a", 0), note("b", 1)]);
    await result.actions.insertMany([]);
    await result.actions.removeMany([]);
    await settle();
    expect(fake.requestsOf("project.transaction")).toHaveLength(0);

    void result.actions.insertMany([note("c", 4), note("d", 5)]);
    void result.actions.removeMany(["a"]);
    expect(ids(result.selectors.notes())).toEqual(["b", "c", "d"]);
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Duplicate Notes",
        mutations: [
          { action: "notes_insert", clip: "n", note: "c", start_beats: 4, length_beats: 1, pitch: 60, velocity: 0.8 },
          { action: "notes_insert", clip: "n", note: "d", start_beats: 5, length_beats: 1, pitch: 60, velocity: 0.8 },
        ],
      },
      {
        action: "transaction",
        description: "Delete Notes",
        mutations: [{ action: "notes_remove", clip: "n", note: "a" }],
      },
    ]);
  });

  it("holds notes shown as previews until they are dropped", async () => {
    const { result } = await open([note("a", 0)]);
    result.actions.showMany([note("c", 2), note("d", 3)]);
    expect(ids(result.selectors.notes())).toEqual(["a", "c", "d"]);
    result.actions.dropMany(["c", "d"]);
    expect(ids(result.selectors.notes())).toEqual(["a"]);
  });

  it("shows a gesture while it moves and commits even one note as a labelled transaction", async () => {
    fake.onMutation("project.transaction", held);
    const { result } = await open([note("a", 0), note("b", 1, 62)]);
    void result.actions.moveMany([{ note: "a", startBeats: 2, pitch: 65 }], "move");
    expect(result.selectors.notes()[0]).toEqual(note("a", 2, 65));
    void result.actions.moveMany([{ note: "a", startBeats: 3, pitch: 66 }], "commit");
    expect(result.selectors.notes()[0]).toEqual(note("a", 3, 66));

    void result.actions.resizeStartMany(
      [
        { note: "b", startBeats: 0.5, lengthBeats: 1.5, pitch: 62 },
        { note: "gone", startBeats: 0, lengthBeats: 1, pitch: 60 },
      ],
      "commit",
    );
    void result.actions.setVelocityMany([{ note: "b", velocity: 0.2 }], "move");
    void result.actions.setVelocityMany([{ note: "b", velocity: 0.2 }], "cancel");
    void result.actions.resizeMany([], "commit");
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Move Notes",
        mutations: [{ action: "notes_move", clip: "n", note: "a", start_beats: 3, pitch: 66 }],
      },
      {
        action: "transaction",
        description: "Resize Notes",
        mutations: [
          { action: "notes_move", clip: "n", note: "b", start_beats: 0.5, pitch: 62 },
          { action: "notes_resize", clip: "n", note: "b", length_beats: 1.5 },
        ],
      },
    ]);
    // The cancelled velocity drag left the committed resize showing.
    expect(result.selectors.notes()[1]).toEqual({ ...note("b", 0.5, 62, 1.5), velocity: 0.8 });
  });

  it("keeps the other notes' objects across the steps of a gesture and shows the stored ones after it", async () => {
    const { result } = await open([note("a", 0), note("b", 1), note("c", 2)]);
    const before = result.selectors.notes();
    void result.actions.moveMany(
      [
        { note: "a", startBeats: 4, pitch: 61 },
        { note: "c", startBeats: 5, pitch: 62 },
      ],
      "move",
    );
    const first = result.selectors.notes();
    expect(first).toEqual([note("a", 4, 61), note("b", 1), note("c", 5, 62)]);
    expect(first[1]).toBe(before[1]);
    void result.actions.moveMany([{ note: "a", startBeats: 6, pitch: 61 }], "move");
    const second = result.selectors.notes();
    expect([second[0]?.start_beats, second[1], second[2]]).toEqual([6, first[1], first[2]]);
    expect(second[2]).toBe(first[2]);
    // A preview among the holds changes the order; the list is then derived afresh.
    result.actions.showMany([note("d", 7)]);
    expect(ids(result.selectors.notes())).toEqual(["a", "b", "c", "d"]);
    result.actions.dropMany(["d"]);
    void result.actions.moveMany(
      [
        { note: "a", startBeats: 0, pitch: 60 },
        { note: "c", startBeats: 0, pitch: 60 },
      ],
      "cancel",
    );
    expect(result.selectors.notes()).toEqual([note("a", 0), note("b", 1), note("c", 2)]);
    expect([result.selectors.headStart(), result.selectors.tailEnd()]).toEqual([0, 8]);
  });

  it("moves copies being dragged in place, keeping every other note's object", async () => {
    const { result } = await open([note("a", 0), note("b", 1), note("c", 2)]);
    result.actions.showMany([note("x", 4), note("y", 5)]);
    void result.actions.moveMany([{ note: "b", startBeats: 1.5, pitch: 60 }], "move");
    const before = result.selectors.notes();
    void result.actions.moveMany(
      [
        { note: "x", startBeats: 6, pitch: 64 },
        { note: "y", startBeats: 7, pitch: 65 },
      ],
      "move",
    );
    const after = result.selectors.notes();
    expect(after).toEqual([note("a", 0), note("b", 1.5), note("c", 2), note("x", 6, 64), note("y", 7, 65)]);
    expect(after.slice(0, 3).every((shown, at) => shown === before[at])).toBe(true);
    // A stored note let go and a copy dropped: the stored value shows again and the copy goes.
    void result.actions.moveMany([{ note: "b", startBeats: 0, pitch: 0 }], "cancel");
    expect(result.selectors.notes()[1]).toEqual(note("b", 1));
    result.actions.dropMany(["x"]);
    expect(ids(result.selectors.notes())).toEqual(["a", "b", "c", "y"]);
  });

  it("shows the document's values again when a commit is refused", async () => {
    fake.onMutation("project.transaction", refused({ message: "Refused." }));
    fake.onMutation("project.notes_set_body_length", refused({ message: "Refused." }));
    const { result } = await open([note("a", 0)]);
    await expect(result.actions.setVelocityMany([{ note: "a", velocity: 0.1 }], "commit")).rejects.toThrow("Refused.");
    await expect(result.actions.setBodyLength(12, "commit")).rejects.toThrow("Refused.");
    expect([result.selectors.notes()[0]?.velocity, result.selectors.tailStart()]).toEqual([0.8, 8]);
  });

  it("moves the body start by shifting every note and shortening the body in one step", async () => {
    fake.onMutation("project.transaction", held);
    const { result, document } = await open([note("a", 2), note("b", 1)]);
    void result.actions.moveBodyStart(1.5, "move");
    expect([result.selectors.bodyStart(), result.selectors.headStart()]).toEqual([1.5, 1]);
    void result.actions.moveBodyStart(1.5, "commit");
    expect([result.selectors.bodyStart(), result.selectors.tailStart()]).toEqual([0, 6.5]);
    expect(result.selectors.notes().map((shown) => shown.start_beats)).toEqual([0.5, -0.5]);
    await settle();
    expect(projectMutations(fake, "project.transaction")).toEqual([
      {
        action: "transaction",
        description: "Move Body Start",
        mutations: [
          { action: "notes_move", clip: "n", note: "a", start_beats: 0.5, pitch: 60 },
          { action: "notes_move", clip: "n", note: "b", start_beats: -0.5, pitch: 60 },
          { action: "notes_set_body_length", clip: "n", beats: 6.5 },
        ],
      },
    ]);
    expect(document.pendingEdits.value(notesEditKey("n", "body_start"))).toBe(0);
  });

  it("sends nothing for a body start moved by 0 or without a body length, and clears the hold", async () => {
    for (const bodyLength of [8, null]) {
      const { result, unmount } = await open([note("a", 2)], bodyLength);
      void result.actions.moveBodyStart(bodyLength === null ? 1 : 0.5, "move");
      void result.actions.moveBodyStart(bodyLength === null ? 1 : 0, "commit");
      expect(result.selectors.bodyStart()).toBe(0);
      unmount();
    }
    await settle();
    expect(fake.requestsOf("project.transaction")).toHaveLength(0);
  });

  it("commits the body length and releases its holds when it goes away", async () => {
    fake.onMutation("project.notes_set_body_length", held);
    const { result, document, unmount } = await open([note("a", 0)]);
    void result.actions.setBodyLength(10, "move");
    expect(result.selectors.tailStart()).toBe(10);
    void result.actions.setBodyLength(10, "cancel");
    expect(result.selectors.tailStart()).toBe(8);
    void result.actions.setBodyLength(12, "commit");
    await settle();
    expect(projectMutations(fake, "project.notes_set_body_length")).toEqual([
      { action: "notes_set_body_length", clip: "n", beats: 12 },
    ]);

    void result.actions.moveMany([{ note: "a", startBeats: 4, pitch: 60 }], "move");
    void result.actions.moveBodyStart(1, "move");
    unmount();
    expect(document.pendingEdits.entries("notes/n/")).toEqual([["body_length", 12]]);
  });
});
