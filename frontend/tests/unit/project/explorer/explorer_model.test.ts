import { describe, expect, it } from "vitest";
import type { Diagnostic } from "../../../../src/backend/protocol/answers";
import type { ClipTreeEntry } from "../../../../src/backend/protocol/values";
import {
  currentClip,
  deleteImpact,
  deleteTitle,
  deleteWarning,
  entryProblemsIn,
  importLabel,
  missingClipBlocked,
  notesOnlyBlocked,
  playBlocked,
  problemsByEntry,
  visibleEntryKeys,
} from "../../../../src/project/explorer/explorer_model";
import type { ExplorerSelection } from "../../../../src/project/selection_model";
import { convertDocument } from "../../../../src/stores/document/model";
import type { LoadFailure } from "../../../../src/vocabulary/load_failures";
import { channel, clipState, documentView, notes, stereo } from "../../../support/document_builder";

const clip = (id: string): ClipTreeEntry => ({ type: "clip", id });
const folder = (id: string): ClipTreeEntry => ({ type: "folder", id });

// A clip that plays `played` through one instance.
const player = (name: string, played: string) =>
  clipState({
    clip: { name, kind: "sequence", instances: ["i"] },
    instances: { i: { clip: played, input_values: {} } },
  });

// Top level: drums (kick, snare, fills (roll)), bass, song, ghost (a clip without data).
// Song plays kick; bass plays nothing.
const document = convertDocument(
  documentView({
    folders: {
      drums: { name: "Drums", children: [clip("kick"), clip("snare"), folder("fills")] },
      fills: { name: "Fills", children: [clip("roll")] },
    },
    topLevel: [folder("drums"), clip("bass"), clip("song"), clip("ghost")],
    clips: {
      kick: clipState({ clip: { name: "Kick" } }),
      snare: clipState({ clip: { name: "Snare" } }),
      roll: clipState({ clip: { name: "Roll" } }),
      bass: clipState({ clip: { name: "Bass" } }),
      song: player("Song", "kick"),
    },
  }),
);

describe("visible entries", () => {
  it("are the top level and the contents of expanded folders only", () => {
    expect([...visibleEntryKeys(document, {})]).toEqual(["folder:drums", "clip:bass", "clip:song", "clip:ghost"]);
    // An expanded folder inside a collapsed one stays out of view.
    expect([...visibleEntryKeys(document, { fills: true })]).toHaveLength(4);
    expect([...visibleEntryKeys(document, { drums: true, fills: true })]).toEqual([
      "folder:drums",
      "clip:kick",
      "clip:snare",
      "folder:fills",
      "clip:roll",
      "clip:bass",
      "clip:song",
      "clip:ghost",
    ]);
  });
});

describe("current clip", () => {
  const entries = (...selected: ClipTreeEntry[]): ExplorerSelection => ({ type: "entries", entries: selected });
  const project: ExplorerSelection = { type: "project" };
  it.each<[string, ExplorerSelection, string | null, string | null]>([
    ["the first selected clip present", entries(folder("drums"), clip("ghost"), clip("snare")), "bass", "snare"],
    ["the previous one without a selected clip", entries(folder("drums")), "bass", "bass"],
    ["none when the previous one is gone and entries are selected", entries(), "deleted", null],
    ["the previous one while the project is selected", project, "roll", "roll"],
    ["the first top-level clip for the project when the previous one is gone", project, "deleted", "bass"],
    ["the first top-level clip for the project at first", project, null, "bass"],
  ])("%s", (_, selection, previous, expected) => {
    expect(currentClip(selection, document, previous)).toBe(expected);
  });
});

describe("problems per entry", () => {
  const missing = (clipId: string, severity: Diagnostic["severity"]): Diagnostic => ({
    severity,
    location: { type: "clip", clip: clipId },
    kind: { type: "missing_asset", clip: clipId, asset: "x" },
  });
  const failure: LoadFailure = { asset: "a", path: "roll.wav", cause: { type: "missing" }, clips: ["roll"] };

  it("gives clips their messages and folders everything inside them, with the worst severity", () => {
    const problems = problemsByEntry([missing("kick", "warning"), missing("snare", "warning")], [failure], document);
    expect(entryProblemsIn(problems, clip("kick"))).toEqual({
      messages: ["Kick references a missing asset"],
      severity: "warning",
    });
    expect(entryProblemsIn(problems, clip("roll"))).toEqual({
      messages: ["Roll plays silence: roll.wav is missing from the project's assets folder"],
      severity: "error",
    });
    expect(entryProblemsIn(problems, folder("drums"))).toEqual({
      messages: [
        "Kick references a missing asset",
        "Snare references a missing asset",
        "Roll plays silence: roll.wav is missing from the project's assets folder",
      ],
      severity: "error",
    });
    expect(entryProblemsIn(problems, clip("bass"))).toEqual({ messages: [], severity: "warning" });
  });

  it("leaves out entries the top level cannot reach", () => {
    const problems = problemsByEntry([missing("stray", "error")], [], document);
    expect(entryProblemsIn(problems, clip("stray"))).toEqual({ messages: [], severity: "warning" });
  });
});

describe("play", () => {
  it("is blocked for a missing clip and one that outputs only notes", () => {
    const notesOnly = convertDocument(
      documentView({
        clips: {
          synth: clipState({ mixer: { channels: ["n"], outputs: ["n"] }, channels: { n: channel(null, notes) } }),
          mixed: clipState({
            mixer: { channels: ["n", "s"], outputs: ["n", "s"] },
            channels: { n: channel(null, notes), s: channel(null, stereo) },
          }),
          silent: clipState(),
        },
      }),
    );
    expect(playBlocked(notesOnly, "synth")).toBe(notesOnlyBlocked);
    expect(playBlocked(notesOnly, "gone")).toBe(missingClipBlocked);
    expect(playBlocked(notesOnly, "mixed")).toBeUndefined();
    expect(playBlocked(notesOnly, "silent")).toBeUndefined();
  });
});

describe("delete", () => {
  type Impact = { deleted: string[]; contained: number; referencing: number };
  type Row = [string, ClipTreeEntry[], Impact, string | undefined];
  const usesDeleted = "1 clip outside the deletion uses the deleted clips. Deleting them will create errors.";
  it.each<Row>([
    ["one unused clip asks nothing", [clip("bass")], { deleted: ["bass"], contained: 0, referencing: 0 }, undefined],
    [
      "one used clip names who uses it",
      [clip("kick")],
      { deleted: ["kick"], contained: 0, referencing: 1 },
      '"Kick" is used by 1 clip. Deleting it will create errors.',
    ],
    [
      "a folder counts what it holds at any depth, and who uses it",
      [folder("drums")],
      { deleted: ["kick", "snare", "roll"], contained: 3, referencing: 1 },
      `"Drums" contains 3 clips, which will be deleted too. ${usesDeleted}`,
    ],
    [
      "several folders speak of all of them",
      [folder("drums"), folder("fills")],
      { deleted: ["kick", "snare", "roll"], contained: 3, referencing: 1 },
      `The selected folders contain 3 clips, which will be deleted too. ${usesDeleted}`,
    ],
    [
      "a selected clip inside a selected folder is not counted as contained",
      [folder("fills"), clip("roll")],
      { deleted: ["roll"], contained: 0, referencing: 0 },
      undefined,
    ],
    [
      "a clip deleted with its user is no reference",
      [clip("kick"), clip("song")],
      { deleted: ["kick", "song"], contained: 0, referencing: 0 },
      undefined,
    ],
  ])("%s", (_, entries, impact, warning) => {
    const found = deleteImpact(document, entries);
    expect({ ...found, deleted: [...found.deleted] }).toEqual(impact);
    expect(deleteWarning(document, entries, found)).toBe(warning);
  });

  it("counts referencing clips in the plural", () => {
    const shared = convertDocument(
      documentView({
        clips: { kick: clipState({ clip: { name: "Kick" } }), a: player("A", "kick"), b: player("B", "kick") },
      }),
    );
    const entries = [clip("kick")];
    expect(deleteWarning(shared, entries, deleteImpact(shared, entries))).toBe(
      '"Kick" is used by 2 clips. Deleting it will create errors.',
    );
    const both = [clip("kick"), folder("none")];
    expect(deleteWarning(shared, both, deleteImpact(shared, both))).toBe(
      "2 clips outside the deletion use the deleted clips. Deleting them will create errors.",
    );
  });

  it.each([
    [[clip("a")], "Delete clip"],
    [[folder("f")], "Delete folder"],
    [[clip("a"), folder("f")], "Delete 2 items"],
  ])("titles the confirmation %#", (entries, title) => {
    expect(deleteTitle(entries as ClipTreeEntry[])).toBe(title);
  });
});

it.each([
  [1, "Import 1 audio clip"],
  [3, "Import 3 audio clips"],
])("labels a drop of %i loadable files", (count, label) => {
  expect(importLabel(count)).toBe(label);
});
