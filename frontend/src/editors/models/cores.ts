// The notes, timeline and choice cores as the back end sends them, read from the document's clips, which
// keep a core as it came. Pure.
import type { ChoiceMode, InstanceId, LaneId, NoteId } from "../../backend/protocol/values";
import { isRecord } from "../../platform/narrow";
import type { Clip } from "../../stores/document/model";

// Beats from the clip's start; pitch in semitones (fractional pitches bend). Numbers the back end could not
// write as finite arrive as null.
export interface Note {
  id: NoteId;
  start_beats: number;
  length_beats: number;
  pitch: number;
  velocity: number;
}

export interface NotesCore {
  kind: "notes";
  notes: Note[];
  body_length: number | null;
}

export interface TimelineItem {
  instance: InstanceId;
  position: number;
}

export interface Lane {
  id: LaneId;
  name: string | null;
  items: TimelineItem[];
}

export interface TimelineCore {
  kind: "timeline";
  lanes: Lane[];
  body_length: number | null;
}

export interface ChoiceOption {
  instance: InstanceId;
  weight_input: string;
}

export interface ChoiceCore {
  kind: "choice";
  options: ChoiceOption[];
  mode: ChoiceMode;
}

export function notesCoreOf(clip: Clip | undefined): NotesCore | undefined {
  if (clip?.kind !== "notes" || !isRecord(clip.core) || !Array.isArray(clip.core["notes"])) return undefined;
  return clip.core as unknown as NotesCore;
}

export function timelineCoreOf(clip: Clip | undefined): TimelineCore | undefined {
  if (clip?.kind !== "timeline" || !isRecord(clip.core) || !Array.isArray(clip.core["lanes"])) return undefined;
  return clip.core as unknown as TimelineCore;
}

export function choiceCoreOf(clip: Clip | undefined): ChoiceCore | undefined {
  if (clip?.kind !== "choice" || !isRecord(clip.core) || !Array.isArray(clip.core["options"])) return undefined;
  return clip.core as unknown as ChoiceCore;
}

// A finite body length, or undefined for one the back end could not write.
export function bodyLengthOf(core: NotesCore | TimelineCore | undefined): number | undefined {
  const length = core?.body_length;
  return typeof length === "number" && Number.isFinite(length) ? length : undefined;
}

