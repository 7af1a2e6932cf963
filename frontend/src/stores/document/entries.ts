// Helpers on the document model that views share: clip tree entries and their keys, channel types and a
// clip's outputs. Pure.
import type { ChannelId, ChannelType, ClipTreeEntry, FolderId } from "../../backend/protocol/values";
import type { Clip, ClipTreeModel } from "./model";

export function entryKey(entry: ClipTreeEntry): string {
  return `${entry.type}:${entry.id}`;
}

// Splits at the first ":", so an identifier may itself hold colons.
export function parseEntryKey(key: string): ClipTreeEntry {
  const colon = key.indexOf(":");
  const type = colon < 0 ? "" : key.slice(0, colon);
  if (type !== "clip" && type !== "folder") throw new Error(`Not a clip tree entry key: ${key}`);
  return { type, id: key.slice(colon + 1) };
}

export function sameEntry(a: ClipTreeEntry, b: ClipTreeEntry): boolean {
  return a.type === b.type && a.id === b.id;
}

// The children of a folder, or of the root for null; none for a folder the tree lacks.
export function childrenOf(tree: ClipTreeModel, parent: FolderId | null): ClipTreeEntry[] {
  if (parent === null) return tree.topLevel;
  return tree.folders[parent]?.children ?? [];
}

export interface EntryLocation {
  // null: the top level.
  parent: FolderId | null;
  index: number;
}

// Where the entry sits: at the top level, else in the first folder that holds it; undefined when nowhere.
export function locateEntry(tree: ClipTreeModel, entry: ClipTreeEntry): EntryLocation | undefined {
  const top = tree.topLevel.findIndex((child) => sameEntry(child, entry));
  if (top >= 0) return { parent: null, index: top };
  for (const [folder, { children }] of Object.entries(tree.folders)) {
    const index = children.findIndex((child) => sameEntry(child, entry));
    if (index >= 0) return { parent: folder, index };
  }
  return undefined;
}

export const monoType: ChannelType = { type: "audio", value: "mono" };
export const stereoType: ChannelType = { type: "audio", value: "stereo" };
export const notesType: ChannelType = { type: "notes" };
export const channelTypes: readonly ChannelType[] = [monoType, stereoType, notesType];

export function channelTypeKey(type: ChannelType): string {
  return type.type === "notes" ? "notes" : `audio:${type.value}`;
}

export function sameChannelType(a: ChannelType, b: ChannelType): boolean {
  return channelTypeKey(a) === channelTypeKey(b);
}

// Audio channels a value of the type carries; notes carry none.
export function channelCount(type: ChannelType): number {
  if (type.type === "notes") return 0;
  return type.value === "mono" ? 1 : 2;
}

export interface ClipOutput {
  id: ChannelId;
  name: string | null;
  dataType: ChannelType;
}

export function clipOutputs(clip: Clip): ClipOutput[] {
  return clip.mixer.outputs.map((id) => {
    const channel = clip.mixer.channels[id];
    if (!channel) throw new Error(`Mixer output ${id} has no channel`);
    return { id, name: channel.name, dataType: channel.outputDataType };
  });
}

export function hasNotesOutput(clip: Clip): boolean {
  return clipOutputs(clip).some((output) => output.dataType.type === "notes");
}

// A clip plays notes only when it has outputs and every one is notes.
export function playsNotes(clip: Clip): boolean {
  const outputs = clipOutputs(clip);
  return outputs.length > 0 && outputs.every((output) => output.dataType.type === "notes");
}
