import { describe, expect, it } from "vitest";
import type { ChannelType, ClipTreeEntry } from "../../../../src/backend/protocol/values";
import {
  channelCount,
  channelTypes,
  childrenOf,
  clipOutputs,
  entryKey,
  hasNotesOutput,
  locateEntry,
  parseEntryKey,
  playsNotes,
  sameChannelType,
  sameEntry,
} from "../../../../src/stores/document/entries";
import { convertClip, type ClipTreeModel } from "../../../../src/stores/document/model";
import { channel, clipState, mono, notes, stereo } from "../../../support/document_builder";

describe("clip tree entry keys", () => {
  it.each<[string, ClipTreeEntry]>([
    ["clip:abc", { type: "clip", id: "abc" }],
    ["folder:f-1", { type: "folder", id: "f-1" }],
    // Only the first colon separates.
    ["clip:a:b", { type: "clip", id: "a:b" }],
    ["folder:", { type: "folder", id: "" }],
  ])("parses %s and writes it back", (key, entry) => {
    expect(parseEntryKey(key)).toEqual(entry);
    expect(entryKey(entry)).toBe(key);
  });

  it.each(["instance:abc", "clip", "", "Clip:abc", ":abc"])("refuses %j", (key) => {
    expect(() => parseEntryKey(key)).toThrow(new Error(`Not a clip tree entry key: ${key}`));
  });

  it("compares entries by type and identifier", () => {
    expect(sameEntry({ type: "clip", id: "x" }, { type: "clip", id: "x" })).toBe(true);
    expect(sameEntry({ type: "clip", id: "x" }, { type: "folder", id: "x" })).toBe(false);
    expect(sameEntry({ type: "clip", id: "x" }, { type: "clip", id: "y" })).toBe(false);
  });
});

describe("locating entries", () => {
  const tree: ClipTreeModel = {
    topLevel: [
      { type: "folder", id: "f1" },
      { type: "clip", id: "top" },
    ],
    folders: {
      f1: { name: "One", children: [{ type: "folder", id: "f2" }, { type: "clip", id: "deep" }] },
      f2: { name: "Two", children: [{ type: "clip", id: "deeper" }] },
    },
  };

  it.each<[string, ClipTreeEntry, ReturnType<typeof locateEntry>]>([
    ["a top-level clip", { type: "clip", id: "top" }, { parent: null, index: 1 }],
    ["a folder's clip", { type: "clip", id: "deep" }, { parent: "f1", index: 1 }],
    ["a nested folder", { type: "folder", id: "f2" }, { parent: "f1", index: 0 }],
    ["a clip two levels down", { type: "clip", id: "deeper" }, { parent: "f2", index: 0 }],
    ["a folder id asked as a clip", { type: "clip", id: "f1" }, undefined],
    ["an entry nowhere", { type: "clip", id: "missing" }, undefined],
  ])("locates %s", (_name, entry, location) => {
    expect(locateEntry(tree, entry)).toEqual(location);
  });

  it("lists the children of the root, of a folder and of a missing folder", () => {
    expect(childrenOf(tree, null)).toBe(tree.topLevel);
    expect(childrenOf(tree, "f2")).toEqual([{ type: "clip", id: "deeper" }]);
    expect(childrenOf(tree, "gone")).toEqual([]);
  });
});

describe("channel types", () => {
  it("offers mono, stereo and notes with their channel counts", () => {
    expect(channelTypes).toEqual([mono, stereo, notes]);
    expect(channelTypes.map(channelCount)).toEqual([1, 2, 0]);
  });

  it.each<[ChannelType, ChannelType, boolean]>([
    [mono, { type: "audio", value: "mono" }, true],
    [mono, stereo, false],
    [notes, { type: "notes" }, true],
    [notes, stereo, false],
  ])("compares %j with %j", (a, b, same) => {
    expect(sameChannelType(a, b)).toBe(same);
  });
});

describe("clip outputs", () => {
  function clipWithOutputs(types: ChannelType[]) {
    const ids = types.map((_, index) => `ch-${index}`);
    return convertClip(
      clipState({
        mixer: { channels: ids, outputs: ids },
        channels: Object.fromEntries(ids.map((id, index) => [id, channel(`C${index}`, types[index])])),
      }),
    );
  }

  it("lists each output with its channel's name and output type", () => {
    expect(clipOutputs(clipWithOutputs([stereo, notes]))).toEqual([
      { id: "ch-0", name: "C0", dataType: stereo },
      { id: "ch-1", name: "C1", dataType: notes },
    ]);
  });

  it("fails for an output without a channel", () => {
    const clip = clipWithOutputs([stereo]);
    clip.mixer.outputs = ["ch-0", "ghost"];
    expect(() => clipOutputs(clip)).toThrow(new Error("Mixer output ghost has no channel"));
  });

  it.each<[string, ChannelType[], boolean, boolean]>([
    ["no outputs", [], false, false],
    ["only audio", [stereo, mono], false, false],
    ["audio and notes", [stereo, notes], true, false],
    ["only notes", [notes, notes], true, true],
  ])("with %s: has a notes output %s, plays notes %s", (_name, types, hasNotes, plays) => {
    const clip = clipWithOutputs(types);
    expect(hasNotesOutput(clip)).toBe(hasNotes);
    expect(playsNotes(clip)).toBe(plays);
  });
});
