// The model of one notes clip for its editors and thumbnails: the notes and body boundaries as they show,
// pending drags and commits included, and the edits of a gesture, each finished gesture one undo step.
import { createMemo } from "solid-js";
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

  const shown = createMemo<Note[]>((previous) => {
    const held = new Map(pending.entries<Note | null>(`notes/${clip}/note/`));
    return shownNotes(notes()?.notes ?? [], held, previous);
  }, []);

  // The note a change applies to: its pending value, else the stored one; none while it is being removed.
  function currentNote(note: NoteId): Note | undefined {
    const held = pending.value<Note | null>(noteKey(note));
    if (held !== undefined) return held ?? undefined;
    return notes()?.notes.find((stored) => stored.id === note);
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
        for (const change of changes) holds.drop(noteKey(change.note));
        return Promise.resolve();
      }
      const updated = changes.flatMap((change) => {
        const note = currentNote(change.note);
        return note ? [apply(note, change)] : [];
      });
      if (phase === "move") {
        for (const note of updated) holds.hold(noteKey(note.id), note);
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
    const storedIds = new Set((notes()?.notes ?? []).map((note) => note.id));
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

  const selectors = {
    notes: shown,
    bodyStart,
    tailStart,
    headStart: () => Math.min(bodyStart(), ...shown().map((note) => note.start_beats)),
    tailEnd: (): number | undefined => {
      const ends = shown().map((note) => note.start_beats + Math.max(0, note.length_beats));
      const tail = tailStart();
      if (tail === undefined && ends.length === 0) return undefined;
      return Math.max(...(tail === undefined ? [] : [tail]), ...ends);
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
      for (const note of shownNotes) holds.hold(noteKey(note.id), note);
    },
    dropMany(ids: readonly NoteId[]): void {
      for (const id of ids) holds.drop(noteKey(id));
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
