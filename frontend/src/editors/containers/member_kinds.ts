// What tells the choice, sequence and stack editors apart where their member lists behave alike: classes,
// axis, menu texts, the edits that move, remove and insert a member, and the texts of adding. Pure data.
import type { ClipId, InstanceId } from "../../backend/protocol/values";
import type { Axis } from "../../controls/list_reorder_model";
import type { DocumentActions } from "../../stores/document/document_actions";
import type { TransactionBuilder } from "../../stores/document/transaction_builder";

export interface MemberKind {
  root: string;
  member: string;
  axis: Axis;
  selected: string;
  dragging: string;
  // On the document element while a reorder runs, with and without an insert line.
  documentDrag: string;
  documentDragNone: string;
  // Towards the start and towards the end of the list.
  moveTexts: readonly [string, string];
  move(actions: DocumentActions, clip: ClipId, instance: InstanceId, index: number): Promise<unknown>;
  remove(actions: DocumentActions, clip: ClipId, instance: InstanceId): Promise<unknown>;
  insert(builder: TransactionBuilder, clip: ClipId, child: ClipId, index: number): InstanceId | undefined;
  addDescription: string;
  addClass: string;
  emptyText: string;
  backgroundDeselects: boolean;
}

export const choiceKind: MemberKind = {
  root: "choice lanes",
  member: "choice-option lanes-row",
  axis: "y",
  selected: "choice-option-selected",
  dragging: "choice-option-dragging",
  documentDrag: "choice-option-drag",
  documentDragNone: "choice-option-drag-none",
  moveTexts: ["Move Up", "Move Down"],
  move: (actions, clip, instance, index) => actions.moveOption(clip, instance, index),
  remove: (actions, clip, instance) => actions.removeOption(clip, instance),
  insert: (builder, clip, child, index) => builder.choiceInsertOption(clip, child, index),
  addDescription: "Add Option",
  addClass: "choice-option-add stippled-add-button-inline",
  emptyText: "Add clips to choose from",
  backgroundDeselects: true,
};

export const sequenceKind: MemberKind = {
  root: "sequence",
  member: "sequence-option",
  axis: "x",
  selected: "sequence-option-selected",
  dragging: "sequence-option-dragging",
  documentDrag: "sequence-stage-drag",
  documentDragNone: "sequence-stage-drag-none",
  moveTexts: ["Move Left", "Move Right"],
  move: (actions, clip, instance, index) => actions.moveStage(clip, instance, index),
  remove: (actions, clip, instance) => actions.removeStage(clip, instance),
  insert: (builder, clip, child, index) => builder.sequenceInsertStage(clip, child, index),
  addDescription: "Add Stage",
  addClass: "sequence-option-add",
  emptyText: "Add clips to play in order",
  backgroundDeselects: false,
};

export const stackKind: MemberKind = {
  root: "stack lanes",
  member: "stack-layer lanes-row",
  axis: "y",
  selected: "stack-layer-selected",
  dragging: "stack-layer-dragging",
  documentDrag: "stack-layer-drag",
  documentDragNone: "stack-layer-drag-none",
  moveTexts: ["Move Up", "Move Down"],
  move: (actions, clip, instance, index) => actions.moveLayer(clip, instance, index),
  remove: (actions, clip, instance) => actions.removeLayer(clip, instance),
  insert: (builder, clip, child, index) => builder.stackInsertLayer(clip, child, index),
  addDescription: "Add Layer",
  addClass: "stack-layer-add stippled-add-button-inline",
  emptyText: "Add clips to play at the same time",
  backgroundDeselects: true,
};
