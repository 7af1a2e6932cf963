// Between the window's editor selection and each core editor's own notion of what is selected. An editor sees
// only a selection of its own kind; anything else reads as nothing selected. An emptied selection is reported
// as none, so the window never holds an empty set.
import type { InstanceId, NoteId } from "../../backend/protocol/values";
import type { EditorSelection } from "../selection_model";

export type InstanceSelectionType = "choice_option" | "sequence_stage" | "stack_layer";

// One of each, so that an editor handed "nothing" twice sees the same value and does not redraw.
export const noNotes: ReadonlySet<NoteId> = new Set();
export const noTimelineItems: ReadonlySet<InstanceId> = new Set();

export function selectedInstance(
  selection: EditorSelection | null,
  type: InstanceSelectionType,
): InstanceId | undefined {
  return selection?.type === type ? selection.instance : undefined;
}

export function instanceSelection(
  type: InstanceSelectionType,
  instance: InstanceId | undefined,
): EditorSelection | null {
  return instance === undefined ? null : { type, instance };
}

export function loopChildSelected(selection: EditorSelection | null): boolean {
  return selection?.type === "loop_child";
}

export function loopSelection(selected: boolean): EditorSelection | null {
  return selected ? { type: "loop_child" } : null;
}

export function selectedNotes(selection: EditorSelection | null): ReadonlySet<NoteId> {
  return selection?.type === "notes" ? selection.ids : noNotes;
}

export function notesSelection(ids: ReadonlySet<NoteId>): EditorSelection | null {
  return ids.size === 0 ? null : { type: "notes", ids };
}

export function selectedTimelineItems(selection: EditorSelection | null): ReadonlySet<InstanceId> {
  return selection?.type === "timeline_items" ? selection.ids : noTimelineItems;
}

export function timelineSelection(ids: ReadonlySet<InstanceId>): EditorSelection | null {
  return ids.size === 0 ? null : { type: "timeline_items", ids };
}
