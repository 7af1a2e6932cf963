// The model of one notes clip for its editors and thumbnails: the notes and body boundaries as they show,
// pending drags and commits included, and the edits of a gesture, each finished gesture one undo step.
import { batch, createMemo } from "solid-js";
import type { ClipId, NoteId } from "../../backend/protocol/values";
import type { ProjectMutation } from "../../backend/protocol/project_mutation";
import { useDocument } from "../../stores/document/document_context";
import { buildEdit } from "../../stores/document/edit_methods";
import { newNoteId } from "../../stores/document/identifiers";
import { bodyLengthOf, notesCoreOf, type Note } from "./cores";
import { createHolds, type EditPhase } from "./holds";

export function notesEditKey(clip: ClipId, field: "body_start" | "body_length" | `note/${NoteId}`): string {
  return `notes/${clip}/${field}`;
}

export interface NoteMove {
  note: NoteId;
  startBeats: number;
  pitch: number;
}

export interface NoteResize {
  note: NoteId;
  lengthBeats: number;
}

export interface NoteResizeStart {
  note: NoteId;
  startBeats: number;
  lengthBeats: number;
  pitch: number;
}

export interface NoteVelocity {
  note: NoteId;
  velocity: number;
}

function sameNote(a: Note, b: Note): boolean {
  return (
    a.id === b.id &&
    a.start_beats === b.start_beats &&
    a.length_beats === b.length_beats &&
    a.pitch === b.pitch &&
    a.velocity === b.velocity
  );
}

// The notes as they show: each stored note replaced by its pending value (left out when that is null), then
// the pending notes not stored yet. A note equal to one of `previous` keeps that object, so views keyed by
// note redraw only what changed.
export function shownNotes(
  stored: readonly Note[],
  pending: ReadonlyMap<NoteId, Note | null>,
  previous: readonly Note[] = [],
): Note[] {
  const before = new Map(previous.map((note) => [note.id, note]));
  const kept = (note: Note): Note => {
    const old = before.get(note.id);
    return old && sameNote(old, note) ? old : { ...note };
  };
  const storedIds = new Set<NoteId>();
  const shown: Note[] = [];
  for (const note of stored) {
    storedIds.add(note.id);
    const replaced = pending.has(note.id) ? pending.get(note.id) : note;
    if (replaced) shown.push(kept(replaced));
  }
  for (const [id, note] of pending) {
    if (!storedIds.has(id) && note) shown.push(kept(note));
  }
  return shown;
}

// While the stored notes stay, no held note is null and the held notes not stored yet (copies being dragged)
// are the same ones in the same order, a change of the holds replaces only the notes whose holds changed, at
// their places: a stored note at its stored position, a new one after the stored notes.
interface ShownInputs {
  stored: { list: readonly Note[]; index: ReadonlyMap<NoteId, number> };
  held: ReadonlyMap<NoteId, Note | null>;
}

function addedIds(inputs: ShownInputs): NoteId[] | undefined {
  const added: NoteId[] = [];
  for (const [id, note] of inputs.held) {
    if (note === null) return undefined;
    if (!inputs.stored.index.has(id)) added.push(id);
  }
  return added;
}

// The ids of the held notes not stored, when the shown list keeps its order.
function sameOrder(before: ShownInputs, now: ShownInputs): NoteId[] | undefined {
  if (before.stored !== now.stored) return undefined;
  const addedBefore = addedIds(before);
  const added = addedIds(now);
  if (!addedBefore || !added || addedBefore.length !== added.length) return undefined;
  return added.every((id, at) => addedBefore[at] === id) ? added : undefined;
}

function replaceHeld(
  previous: readonly Note[],
  heldBefore: ReadonlyMap<NoteId, Note | null>,
  now: ShownInputs,
  added: readonly NoteId[],
): Note[] | undefined {
  const storedCount = now.stored.list.length;
  if (previous.length !== storedCount + added.length) return undefined;
  const addedAt = new Map(added.map((id, at) => [id, storedCount + at]));
  const shown = previous.slice();
  for (const id of new Set([...heldBefore.keys(), ...now.held.keys()])) {
    const at = (now.stored.index.get(id) ?? addedAt.get(id)) as number;
    const note = now.held.get(id) ?? (now.stored.list[at] as Note);
    const old = shown[at] as Note;
    if (old.id !== id) return undefined;
    if (!sameNote(old, note)) shown[at] = { ...note };
  }
  return shown;
}

const noteEnd = (note: Note) => note.start_beats + Math.max(0, note.length_beats);

// The stored notes' positions by start, earliest first, and by end, latest first; sorted when first needed.
interface StoredOrder {
  byStart: number[];
  byEnd: number[];
}

function storedOrder(stored: { list: readonly Note[]; order: StoredOrder | undefined }): StoredOrder {
  if (!stored.order) {
    const { list } = stored;
    const positions = list.map((_, at) => at);
    const startOf = (at: number) => (list[at] as Note).start_beats;
    const endOf = (at: number) => noteEnd(list[at] as Note);
    stored.order = {
      byStart: positions.slice().sort((a, b) => startOf(a) - startOf(b)),
      byEnd: positions.sort((a, b) => endOf(b) - endOf(a)),
    };
  }
  return stored.order;
}

function transaction(description: string, mutations: ProjectMutation[]): ProjectMutation {
  return { action: "transaction", description, mutations };
}

export function useNotesCore(clip: ClipId) {
  const document = useDocument();
  const pending = document.pendingEdits;
  const holds = createHolds(pending);
  const notes = () => notesCoreOf(document.document.clips[clip]);
  const noteKey = (note: NoteId) => notesEditKey(clip, `note/${note}`);
  const bodyStartKey = notesEditKey(clip, "body_start");
  const bodyLengthKey = notesEditKey(clip, "body_length");

  // The stored notes as plain objects, walked through the store only when the document changes: a drag's
  // holds then re-derive what shows from plain values. Each field is read on its own: spreading a store's row
  // would also go through its keys and their descriptors.
  const stored = createMemo(() => {
    const list = (notes()?.notes ?? []).map(
      (note): Note => ({
        id: note.id,
        start_beats: note.start_beats,
        length_beats: note.length_beats,
        pitch: note.pitch,
        velocity: note.velocity,
      }),
    );
    return { list, index: new Map(list.map((note, at) => [note.id, at])), order: undefined as StoredOrder | undefined };
  });
  const held = createMemo(() => new Map(pending.entries<Note | null>(`notes/${clip}/note/`)));

  // The shown list is derived when read, not at every step of a drag: the roll draws each note from
  // `note(id)`, so a step costs the notes it moves, and readers of the whole list pay for it themselves.
  let last: { stored: ReturnType<typeof stored>; held: ReadonlyMap<NoteId, Note | null>; shown: Note[] } | undefined;
  function shown(): Note[] {
    const now = { stored: stored(), held: held() };
    if (last && last.stored === now.stored && last.held === now.held) return last.shown;
    const previous = last?.shown ?? [];
    const added = last && sameOrder(last, now);
    const result =
      (last && added && replaceHeld(previous, last.held, now, added)) ||
      shownNotes(now.stored.list, now.held, previous);
    last = { ...now, shown: result };
    return result;
  }

  // The note a change applies to: its pending value, else the stored one; none while it is being removed.
  function currentNote(note: NoteId): Note | undefined {
    const heldNote = pending.value<Note | null>(noteKey(note));
    if (heldNote !== undefined) return heldNote ?? undefined;
    const { list, index } = stored();
    const at = index.get(note);
    return at === undefined ? undefined : list[at];
  }

  const bodyStart = () => pending.value<number>(bodyStartKey) ?? 0;
  const tailStart = () => pending.value<number>(bodyLengthKey) ?? bodyLengthOf(notes());

  // One gesture over several notes: held while it moves, one transaction when committed.
  function phased<C extends { note: NoteId }>(
    label: string,
    apply: (note: Note, change: C) => Note,
    edits: (updated: Note) => ProjectMutation[],
  ) {
    return (changes: readonly C[], phase: EditPhase): Promise<void> => {
      if (phase === "cancel") {
        batch(() => {
          for (const change of changes) holds.drop(noteKey(change.note));
        });
        return Promise.resolve();
      }
      const updated = changes.flatMap((change) => {
        const note = currentNote(change.note);
        return note ? [apply(note, change)] : [];
      });
      if (phase === "move") {
        // One step of a gesture is one change, whatever the number of notes it moves.
        batch(() => {
          for (const note of updated) holds.hold(noteKey(note.id), note);
        });
        return Promise.resolve();
      }
      if (updated.length === 0) return Promise.resolve();
      for (const note of updated) holds.forget(noteKey(note.id));
      return pending.commit(
        updated.map((note) => [noteKey(note.id), note] as const),
        transaction(label, updated.flatMap(edits)),
      );
    };
  }

  const move = (note: Note) => buildEdit("notesMove", [clip, note.id, note.start_beats, note.pitch]).record;
  const resize = (note: Note) => buildEdit("notesResize", [clip, note.id, note.length_beats]).record;
  const insertEdit = (note: Note) =>
    buildEdit("notesInsert", [clip, note.id, note.start_beats, note.length_beats, note.pitch, note.velocity]).record;

  function setBodyLength(beats: number, phase: EditPhase): Promise<void> {
    switch (phase) {
      case "move":
        holds.hold(bodyLengthKey, beats);
        return Promise.resolve();
      case "commit":
        holds.forget(bodyLengthKey);
        return pending.commit([[bodyLengthKey, beats]], buildEdit("notesSetBodyLength", [clip, beats]).record);
      case "cancel":
        holds.drop(bodyLengthKey);
        return Promise.resolve();
    }
  }

  // `beats`: the new body start, from the current one. The committed edit moves every note so that the new
  // start becomes beat 0 while the tail start stays put.
  function moveBodyStart(beats: number, phase: EditPhase): Promise<void> {
    if (phase === "move") {
      holds.hold(bodyStartKey, beats);
      return Promise.resolve();
    }
    const length = tailStart();
    if (phase === "cancel" || beats === 0 || length === undefined) {
      holds.drop(bodyStartKey);
      return Promise.resolve();
    }
    holds.forget(bodyStartKey);
    // Notes only previewed (copies being dragged) are not in the document, so they do not move.
    const storedIds = stored().index;
    const moved = shown()
      .filter((note) => storedIds.has(note.id))
      .map((note) => ({ ...note, start_beats: note.start_beats - beats }));
    const newLength = length - beats;
    return pending.commit(
      [[bodyStartKey, 0], [bodyLengthKey, newLength], ...moved.map((note) => [noteKey(note.id), note] as const)],
      transaction("Move Body Start", [
        ...moved.map(move),
        buildEdit("notesSetBodyLength", [clip, newLength]).record,
      ]),
    );
  }

  // The first start and the last end among the shown notes. A stored note skipped for a held value is passed
  // over in the stored notes' order by start (or end), so a step of a drag walks about as many notes as it holds.
  const shownFirst = createMemo(() => {
    const { list } = stored();
    const heldNow = held();
    let first = Infinity;
    if (heldNow.size === 0) {
      for (const note of list) first = Math.min(first, note.start_beats);
      return first;
    }
    for (const at of storedOrder(stored()).byStart) {
      const note = list[at] as Note;
      if (!heldNow.has(note.id)) {
        first = note.start_beats;
        break;
      }
    }
    for (const note of heldNow.values()) if (note) first = Math.min(first, note.start_beats);
    return first;
  });
  const shownLast = createMemo(() => {
    const { list } = stored();
    const heldNow = held();
    let last: number | undefined;
    if (heldNow.size === 0) {
      for (const note of list) last = Math.max(last ?? -Infinity, noteEnd(note));
      return last;
    }
    for (const at of storedOrder(stored()).byEnd) {
      const note = list[at] as Note;
      if (!heldNow.has(note.id)) {
        last = noteEnd(note);
        break;
      }
    }
    for (const note of heldNow.values()) if (note) last = Math.max(last ?? -Infinity, noteEnd(note));
    return last;
  });

  // Whether no note shows, from the holds alone while the stored notes stay.
  const isEmpty = () => {
    const { list, index } = stored();
    let removed = 0;
    for (const [id, note] of held()) {
      if (note) return false;
      if (index.has(id)) removed += 1;
    }
    return removed >= list.length;
  };

  const selectors = {
    notes: shown,
    // One note as it shows, tracking only its own hold; undefined while it is being removed or unknown.
    note: currentNote,
    // The stored notes as plain objects and their ids, for views that pick which notes to draw.
    stored: () => stored().list,
    heldIds: () => [...held().keys()],
    isEmpty,
    bodyStart,
    tailStart,
    headStart: () => Math.min(bodyStart(), shownFirst()),
    tailEnd: (): number | undefined => {
      const last = shownLast();
      const tail = tailStart();
      if (tail === undefined && last === undefined) return undefined;
      return Math.max(tail ?? -Infinity, last ?? -Infinity);
    },
  };

  const actions = {
    async insert(startBeats: number, lengthBeats: number, pitch: number, velocity: number): Promise<NoteId> {
      const note: Note = { id: newNoteId(), start_beats: startBeats, length_beats: lengthBeats, pitch, velocity };
      await pending.commit([[noteKey(note.id), note]], insertEdit(note));
      return note.id;
    },
    remove(note: NoteId): Promise<void> {
      holds.forget(noteKey(note));
      return pending.commit([[noteKey(note), null]], buildEdit("notesRemove", [clip, note]).record);
    },
    showMany(shownNotes: readonly Note[]): void {
      batch(() => {
        for (const note of shownNotes) holds.hold(noteKey(note.id), note);
      });
    },
    dropMany(ids: readonly NoteId[]): void {
      batch(() => {
        for (const id of ids) holds.drop(noteKey(id));
      });
    },
    insertMany(added: readonly Note[]): Promise<void> {
      if (added.length === 0) return Promise.resolve();
      for (const note of added) holds.forget(noteKey(note.id));
      return pending.commit(
        added.map((note) => [noteKey(note.id), note] as const),
        transaction("Duplicate Notes", added.map(insertEdit)),
      );
    },
    removeMany(ids: readonly NoteId[]): Promise<void> {
      if (ids.length === 0) return Promise.resolve();
      for (const id of ids) holds.forget(noteKey(id));
      return pending.commit(
        ids.map((id) => [noteKey(id), null] as const),
        transaction(
          "Delete Notes",
          ids.map((id) => buildEdit("notesRemove", [clip, id]).record),
        ),
      );
    },
    moveMany: phased<NoteMove>(
      "Move Notes",
      (note, change) => ({ ...note, start_beats: change.startBeats, pitch: change.pitch }),
      (note) => [move(note)],
    ),
    resizeMany: phased<NoteResize>(
      "Resize Notes",
      (note, change) => ({ ...note, length_beats: change.lengthBeats }),
      (note) => [resize(note)],
    ),
    resizeStartMany: phased<NoteResizeStart>(
      "Resize Notes",
      (note, change) => ({
        ...note,
        start_beats: change.startBeats,
        length_beats: change.lengthBeats,
        pitch: change.pitch,
      }),
      (note) => [move(note), resize(note)],
    ),
    setVelocityMany: phased<NoteVelocity>(
      "Set Note Velocity",
      (note, change) => ({ ...note, velocity: change.velocity }),
      (note) => [buildEdit("notesSetVelocity", [clip, note.id, note.velocity]).record],
    ),
    setBodyLength,
    moveBodyStart,
  };

  return { notes, selectors, actions };
}
