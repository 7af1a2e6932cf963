import { describe, expect, it } from "vitest";
import type { ChannelType } from "../../../../src/backend/protocol/values";
import type { MenuItemSpec } from "../../../../src/controls/popup_menu";
import { devicesForType } from "../../../../src/mixer/device_catalogue";
import { addDeviceMenu } from "../../../../src/mixer/rack/add_device_menu";
import { moveToParentText, typeRail } from "../../../../src/mixer/rack/rack_model";
import { mono, notes, stereo } from "../../../support/document_builder";

// A stretch as "label columns classes", a node as "column: tooltip".
function drawn(input: ChannelType, outputs: ChannelType[], sources: string[] = []) {
  const rail = typeRail(input, outputs, sources);
  return {
    stretches: rail.stretches.map(
      (stretch) =>
        `${stretch.label} ${stretch.columnStart}/${stretch.columnEnd}` +
        (stretch.first ? " first" : "") +
        (stretch.last ? " last" : ""),
    ),
    nodes: rail.nodes.map((node) => `${node.column}: ${node.tooltip}`),
  };
}

describe("type rail", () => {
  it.each<[string, ChannelType, ChannelType[], string[], string[], string[]]>([
    // Columns: input meter 1, device i at 2 + 2i, its meter at 3 + 2i, the add button at 2 + 2n.
    ["no devices", stereo, [], [], ["Stereo 1/3 first last"], []],
    ["devices of one type", mono, [mono, mono], [], ["Mono 1/7 first last"], []],
    ["a pan on a mono channel", mono, [stereo], [], ["Mono 1/4 first", "Stereo 3/5 last"], ["3: Mono → Stereo"]],
    [
      "a cast in the middle",
      mono,
      [mono, stereo, stereo],
      [],
      ["Mono 1/6 first", "Stereo 5/9 last"],
      ["5: Mono → Stereo"],
    ],
    [
      "two casts",
      notes,
      [mono, mono, stereo],
      [],
      ["Notes 1/4 first", "Mono 3/8", "Stereo 7/9 last"],
      ["3: Notes → Mono", "7: Mono → Stereo"],
    ],
    [
      "upmixed sources",
      stereo,
      [stereo],
      ["Bass", "Keys"],
      ["Stereo 1/5 last"],
      ["1: Mono → Stereo: Bass, Keys"],
    ],
    [
      "upmixed sources and a cast to notes",
      stereo,
      [notes],
      ["Drums"],
      ["Stereo 1/4", "Notes 3/5 last"],
      ["1: Mono → Stereo: Drums", "3: Stereo → Notes"],
    ],
  ])("draws %s", (_name, input, outputs, sources, stretches, nodes) => {
    expect(drawn(input, outputs, sources)).toEqual({ stretches, nodes });
  });
});

describe("move to parent", () => {
  it.each([
    [1, "Move to Parent"],
    [2, "Move 2 Devices to Parent"],
    [3, "Move 3 Devices to Parent"],
  ])("reads for %i devices from this one: %s", (count, text) => {
    expect(moveToParentText(count)).toBe(text);
  });
});

type Item = Extract<MenuItemSpec, { type: "item" }>;

// Submenus as "Group: Kind, Kind"; items by text; separators as "---".
function outline(items: MenuItemSpec[]): string[] {
  return items.map((item) => {
    if (item.type === "separator") return "---";
    if (item.type === "item") return item.text;
    return `${item.text}: ${item.items.map((inner) => (inner.type === "item" ? inner.text : "?")).join(", ")}`;
  });
}

describe("add device menu", () => {
  const none = () => undefined;

  it.each<[string, ChannelType, string[]]>([
    ["notes", notes, ["Instruments: Subtractive"]],
    [
      "mono audio",
      mono,
      [
        "Dynamics: Compressor",
        "Modulation: Chorus, Flanger, Tremolo",
        "Spectrum: Filter",
        "Time: Delay",
        "Tone: Bitcrusher, Distortion",
        "Utility: Gain, Pan, To Stereo",
      ],
    ],
    [
      "stereo audio",
      stereo,
      [
        "Dynamics: Compressor",
        "Modulation: Chorus, Flanger, Tremolo",
        "Spectrum: Filter",
        "Time: Delay",
        "Tone: Bitcrusher, Distortion",
        "Utility: Gain, Pan",
      ],
    ],
  ])("offers a chain giving out %s one submenu a group, in order", (_name, type, expected) => {
    expect(outline(addDeviceMenu(devicesForType(type), undefined, none).items)).toEqual(expected);
  });

  it("puts the paste entry first, then a separator", () => {
    const paste: Item = { type: "item", text: "Paste Compressor", action: none };
    const { items } = addDeviceMenu(devicesForType(notes), paste, none);
    expect(items[0]).toBe(paste);
    expect(outline(items)).toEqual(["Paste Compressor", "---", "Instruments: Subtractive"]);
  });

  it("searches the same kinds by score, each with its group as detail, and inserts the chosen one", () => {
    const chosen: string[] = [];
    const menu = addDeviceMenu(devicesForType(stereo), undefined, (kind) => chosen.push(kind));
    expect(menu.search.placeholder).toBe("Search devices");
    expect(menu.search.noResults).toBe("No matching devices");
    const results = menu.search.results("comp") as Item[];
    expect(results[0]).toMatchObject({ text: "Compressor", detail: "Dynamics" });
    const tone = menu.search.results("t") as Item[];
    expect(tone.map((item) => item.text)).not.toContain("To Stereo");
    expect(menu.search.results("zzz")).toEqual([]);
    results[0]!.action();
    expect(chosen).toEqual(["compressor"]);
  });
});
