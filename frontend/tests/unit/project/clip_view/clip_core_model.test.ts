import { describe, expect, it } from "vitest";
import {
  instanceSelection,
  loopChildSelected,
  loopSelection,
  noNotes,
  noTimelineItems,
  notesSelection,
  selectedInstance,
  selectedNotes,
  selectedTimelineItems,
  timelineSelection,
  type InstanceSelectionType,
} from "../../../../src/project/clip_view/clip_core_model";
import type { EditorSelection } from "../../../../src/project/selection_model";

const notes: EditorSelection = { type: "notes", ids: new Set(["n1", "n2"]) };
const items: EditorSelection = { type: "timeline_items", ids: new Set(["i1"]) };
const option: EditorSelection = { type: "choice_option", instance: "o" };
const stage: EditorSelection = { type: "sequence_stage", instance: "s" };
const layer: EditorSelection = { type: "stack_layer", instance: "l" };
const child: EditorSelection = { type: "loop_child" };
const all = [null, notes, items, option, stage, layer, child];

describe("what each editor is given", () => {
  it.each<[InstanceSelectionType, EditorSelection]>([
    ["choice_option", option],
    ["sequence_stage", stage],
    ["stack_layer", layer],
  ])("a %s selection gives its instance, any other none", (type, own) => {
    for (const selection of all) {
      const expected = selection === own ? (own as { instance: string }).instance : undefined;
      expect(selectedInstance(selection, type)).toBe(expected);
    }
  });

  it("gives the loop editor true only for a loop_child selection", () => {
    expect(all.map(loopChildSelected)).toEqual([false, false, false, false, false, false, true]);
  });

  it("gives the notes roll its ids, and one shared empty set for anything else", () => {
    expect(selectedNotes(notes)).toBe((notes as { ids: ReadonlySet<string> }).ids);
    for (const selection of [null, items, option, stage, layer, child]) {
      expect(selectedNotes(selection)).toBe(noNotes);
    }
    expect(noNotes.size).toBe(0);
  });

  it("gives the timeline its ids, and its own shared empty set for anything else", () => {
    expect(selectedTimelineItems(items)).toBe((items as { ids: ReadonlySet<string> }).ids);
    for (const selection of [null, notes, option, stage, layer, child]) {
      expect(selectedTimelineItems(selection)).toBe(noTimelineItems);
    }
    expect(noTimelineItems).not.toBe(noNotes);
    expect(noTimelineItems.size).toBe(0);
  });
});

describe("what each editor's report becomes", () => {
  it.each<InstanceSelectionType>(["choice_option", "sequence_stage", "stack_layer"])(
    "an instance becomes a %s selection, none becomes null",
    (type) => {
      expect(instanceSelection(type, "x")).toEqual({ type, instance: "x" });
      expect(instanceSelection(type, undefined)).toBeNull();
    },
  );

  it("turns the loop's flag into a loop_child selection or null", () => {
    expect(loopSelection(true)).toEqual({ type: "loop_child" });
    expect(loopSelection(false)).toBeNull();
  });

  it.each([
    ["notes", notesSelection],
    ["timeline_items", timelineSelection],
  ] as const)("turns a set into a %s selection, and an emptied set into null", (type, report) => {
    const ids = new Set(["a", "b"]);
    expect(report(ids)).toEqual({ type, ids });
    expect(report(new Set())).toBeNull();
  });
});
