import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { ClipKind } from "../../../src/backend/protocol/values";
import { installContexts, uninstallContexts } from "../../../src/stores/document/context_registry";
import { convertDocument } from "../../../src/stores/document/model";
import {
  channelName,
  clipName,
  clipNameInTree,
  deviceName,
  disambiguateNames,
  laneName,
  modulatorKindLabel,
  modulatorName,
  modulatorParamLabel,
  possessive,
  sameKindIndex,
} from "../../../src/vocabulary/labels";
import { clipState, documentView } from "../../support/document_builder";

function clip(kind: ClipKind, name: string | null = null) {
  return clipState({ clip: { kind, name } });
}

describe("clipNameInTree", () => {
  const document = convertDocument(
    documentView({
      clips: {
        a: clip("loop"),
        b: clip("loop"),
        c: clip("notes"),
        d: clip("loop", "Drums"),
        e: clip("loop"),
        f: clip("loop"),
        g: clip("stack"),
      },
      folders: { f1: { name: "Folder", children: [{ type: "clip", id: "e" }] } },
      topLevel: [
        { type: "clip", id: "a" },
        { type: "clip", id: "c" },
        { type: "clip", id: "d" },
        { type: "folder", id: "f1" },
        { type: "clip", id: "b" },
      ],
    }),
  );

  it.each([
    // Named clips count among their kind but keep their name.
    ["a", "Loop 1"],
    ["b", "Loop 3"],
    ["d", "Drums"],
    ["c", "Notes"],
    // Alone in its folder.
    ["e", "Loop"],
    // Outside the tree: numbered alone.
    ["f", "Loop"],
    ["g", "Stack"],
    ["missing", "Unknown Clip"],
  ])("names %s %s", (id, name) => {
    expect(clipNameInTree(document, id)).toBe(name);
  });

  it("numbers only a clip that is among the siblings", () => {
    expect(clipName(null, "audio", { position: -1, count: 3 })).toBe("Audio");
    expect(clipName("", "audio", { position: 1, count: 3 })).toBe("Audio 2");
  });
});

describe("names by position and kind", () => {
  beforeEach(() =>
    installContexts([{ context: "tempo", input: { name: "Tempo", default_value: null }, source: null } as never]),
  );
  afterEach(() => uninstallContexts());

  it.each([
    [channelName(null, 1), "Channel 2"],
    [channelName("", 0), "Channel 1"],
    [channelName("Bus", 4), "Bus"],
    [laneName(null, 0), "Lane 1"],
    [laneName("Kick", 3), "Kick"],
    [deviceName("Warm", "Gain A", "gain"), "Warm"],
    [deviceName(null, "Gain A", "gain"), "Gain A"],
    [deviceName("", "", "to_stereo"), "To Stereo"],
    [modulatorName(null, "lfo", 1), "LFO 2"],
    [modulatorName(null, "decimal_input", 0), "Decimal Input 1"],
    [modulatorName(null, null, 0), "Modulator 1"],
    [modulatorName("Wobble", "lfo", 3), "Wobble"],
    [modulatorKindLabel("bool_input"), "Bool Input"],
    [modulatorParamLabel("lfo", "frequency"), "Frequency"],
    [modulatorParamLabel("random", "frequency"), "frequency"],
    [modulatorParamLabel(null, "depth"), "depth"],
  ])("gives %s", (actual, expected) => {
    expect(actual).toBe(expected);
  });

  it("names a context kind by the registry", () => {
    expect(modulatorName(null, "tempo", 0)).toBe("Tempo 1");
  });

  it("counts only earlier items of the same content type", () => {
    const contents: Record<string, unknown> = {
      a: { type: "lfo" },
      b: { type: "random" },
      c: { type: "lfo" },
      d: null,
    };
    const of = (id: string) => contents[id];
    const order = ["a", "b", "c", "d"];
    expect(order.map((id) => sameKindIndex(order, of, id))).toEqual([0, 0, 1, 0]);
    expect(sameKindIndex(order, of, "absent")).toBe(0);
  });
});

describe("disambiguateNames", () => {
  it.each([
    [["A", "B", "A"], ["A (1)", "B", "A (2)"]],
    [["A", "A (1)", "A"], ["A (2)", "A (1)", "A (3)"]],
    [["A", "A", "A (2)", "A"], ["A (1)", "A (3)", "A (2)", "A (4)"]],
    [["X", "Y"], ["X", "Y"]],
    [[], []],
  ])("%o becomes %o", (names, expected) => {
    expect(disambiguateNames(names)).toEqual(expected);
  });
});

describe("possessive", () => {
  it.each([
    ["Drums", "Drums'"],
    ["BASS", "BASS'"],
    ["Lead", "Lead's"],
    ["", ""],
  ])("of %s is %s", (name, expected) => {
    expect(possessive(name)).toBe(expected);
  });
});
