// The arithmetic of the notes roll's editing gestures: double clicks on the grid, the selection a press
// makes, where moved and resized notes land, the velocity under the pointer and what a marquee touches.
// Pure.
import type { Rect } from "../common/marquee_model";
import { rectsOverlap } from "../common/marquee_model";
import type { NoteId } from "../../backend/protocol/values";
import type { Note } from "../models/cores";
import { highestPitch, pitchToY, type Axis } from "./notes_model";

export const newNoteVelocity = 0.8;
// The length of a new note while snapping is off.
export const unsnappedNoteLength = 0.5;
export const doubleClickInterval = 400;
export const doubleClickDistance = 4;
export const moveThreshold = 3;
export const velocityPreviewInterval = 350;
export const lowestVelocity = 0.02;
// The back end's time resolution: no note is shorter.
export const oneTick = 1 / 1_241_856_000;

export interface Press {
  time: number;
  x: number;
  y: number;
}

export function isDoubleClick(remembered: Press | undefined, press: Press): boolean {
  return (
    remembered !== undefined &&
    press.time - remembered.time <= doubleClickInterval &&
    Math.hypot(press.x - remembered.x, press.y - remembered.y) <= doubleClickDistance
  );
}

export function hasMovedNotes(deltaX: number, deltaY: number): boolean {
  return Math.hypot(deltaX, deltaY) > moveThreshold;
}

export interface PressSelection {
  selected: Set<NoteId>;
  // A Shift press on a selected note deselects it if the pointer goes up without moving.
  deselectOnClick: boolean;
}

// With Shift the note joins the selection; without, it becomes the selection unless it is in it already, so
// that a group can be grabbed by any of its notes.
export function selectionAtPress(selected: ReadonlySet<NoteId>, note: NoteId, shift: boolean): PressSelection {
  if (selected.has(note)) return { selected: new Set(selected), deselectOnClick: shift };
  return { selected: shift ? new Set([...selected, note]) : new Set([note]), deselectOnClick: false };
}

// The selection a handle or velocity press works on: the note's own unless it is selected.
export function selectionForHandle(selected: ReadonlySet<NoteId>, note: NoteId): Set<NoteId> {
  return selected.has(note) ? new Set(selected) : new Set([note]);
}

export function toggled(selected: ReadonlySet<NoteId>, note: NoteId): Set<NoteId> {
  const next = new Set(selected);
  if (!next.delete(note)) next.add(note);
  return next;
}

export function clampPitch(pitch: number): number {
  return Math.min(highestPitch, Math.max(0, pitch));
}

// Whole rows the pointer travelled, downward lowering the pitch.
export function pitchOffset(deltaY: number, rowHeight: number): number {
  return Math.round(deltaY / rowHeight);
}

export interface Placement {
  start_beats: number;
  pitch: number;
}

// Each note by the same beat offset and by the rows, kept within the pitch range one by one, so that a note
// at the edge stays there while the others move.
export function movedPlacement(base: Placement, beatOffset: number, rows: number): Placement {
  return { start_beats: base.start_beats + beatOffset, pitch: clampPitch(base.pitch - rows) };
}

export function resizedLength(baseLength: number, delta: number): number {
  return Math.max(oneTick, baseLength + delta);
}

// The start moves and the end stays, one tick after the start at the least.
export function resizedStart(base: { start_beats: number; length_beats: number }, delta: number) {
  const end = base.start_beats + base.length_beats;
  const start = base.start_beats + delta;
  if (start > end - oneTick) return { start_beats: end - oneTick, length_beats: oneTick };
  return { start_beats: start, length_beats: end - start };
}

// 1 at the top of the velocity area, falling to the lowest velocity towards its bottom.
export function velocityAt(y: number, top: number, height: number): number {
  return Math.min(1, Math.max(lowestVelocity, 1 - (y - top) / height));
}

// A note's box for hit tests: its whole length and one whole row, unlike the box drawn for it.
export function hitBox(note: Note, axis: Axis, rowHeight: number): Rect {
  return {
    x: axis.beatToX(note.start_beats),
    y: pitchToY(note.pitch, rowHeight),
    width: note.length_beats * axis.pixelsPerBeat,
    height: rowHeight,
  };
}

export function marqueeHits(notes: readonly Note[], rect: Rect, axis: Axis, rowHeight: number): NoteId[] {
  return notes.filter((note) => rectsOverlap(hitBox(note, axis, rowHeight), rect)).map((note) => note.id);
}
