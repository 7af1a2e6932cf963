import { describe, expect, it } from "vitest";
import type { ChannelType } from "../../../src/backend/protocol/values";
import {
  chainLayout,
  railHighlight,
  railTarget,
  typeRowHighlighted,
  type ChainLayout,
  type ChainRow,
  type HoverTarget,
} from "../../../src/mixer/steps_chain_model";
import { mono, notes, stereo } from "../../support/document_builder";

const outputs = (...types: ChannelType[]) => types.map((outputDataType) => ({ outputDataType }));

// The stretch of each device's input and output, the last stretch, and each rail's text.
function stretches(layout: ChainLayout) {
  return {
    devices: layout.devices.map((device) => [device.stretchBefore, device.stretchAfter]),
    last: layout.lastStretch,
    rails: [layout.inputRail, ...layout.devices.map((device) => device.rail), layout.outputRail].map((rail) =>
      rail.cast ? `cast ${rail.tooltip}` : rail.tooltip,
    ),
  };
}

describe("steps chain stretches", () => {
  it.each([
    ["no devices", stereo, stereo, outputs(), [], { devices: [], last: 0, rails: ["Stereo", "Stereo"] }],
    [
      "a pan on a mono channel",
      mono,
      stereo,
      outputs(stereo),
      [],
      { devices: [[0, 1]], last: 1, rails: ["Mono", "cast Mono → Stereo", "Stereo"] },
    ],
    [
      "casts at the start and the end, none between",
      notes,
      stereo,
      outputs(mono, mono, stereo),
      [],
      {
        devices: [
          [0, 1],
          [1, 1],
          [1, 2],
        ],
        last: 2,
        rails: ["Notes", "cast Notes → Mono", "Mono", "cast Mono → Stereo", "Stereo"],
      },
    ],
    [
      "upmixed sources and no cast",
      stereo,
      stereo,
      outputs(stereo),
      ["Drums", "Bass"],
      { devices: [[0, 0]], last: 0, rails: ["cast Mono → Stereo: Drums, Bass", "Stereo", "Stereo"] },
    ],
  ])("%s", (_name, input, output, devices, sources, expected) => {
    expect(stretches(chainLayout(input, output, devices, sources))).toEqual(expected);
  });
});

describe("steps chain highlights", () => {
  // Gain on mono, pan to stereo, gain on stereo: stretch 0 is mono, stretch 1 stereo.
  const layout = chainLayout(mono, stereo, outputs(mono, stereo, stereo), []);
  const rows: [string, ChainRow][] = [
    ["input", { type: "input" }],
    ["gain", { type: "device", index: 0 }],
    ["pan", { type: "device", index: 1 }],
    ["gain 2", { type: "device", index: 2 }],
    ["spacer", { type: "spacer" }],
    ["output", { type: "output" }],
  ];
  const classes = (target: HoverTarget | undefined) =>
    Object.fromEntries(
      rows.map(([name, row]) => {
        const lit = railHighlight(layout, row, target);
        const names = (["before", "after", "node"] as const).filter((part) => lit[part]);
        return [name, names.join(" ")];
      }),
    );
  const typeRows = (target: HoverTarget | undefined) => [
    typeRowHighlighted(layout, "input", target),
    typeRowHighlighted(layout, "output", target),
  ];

  it("maps each row's rail to what it points at", () => {
    expect(rows.map(([, row]) => railTarget(layout, row))).toEqual([
      { type: "stretch", index: 0 },
      { type: "stretch", index: 0 },
      { type: "node", device: 1 },
      { type: "stretch", index: 1 },
      { type: "stretch", index: 1 },
      { type: "stretch", index: 1 },
    ]);
  });

  it.each<[string, HoverTarget | undefined, Record<string, string>, boolean[]]>([
    [
      "nothing",
      undefined,
      { input: "", gain: "", pan: "", "gain 2": "", spacer: "", output: "" },
      [false, false],
    ],
    [
      "the mono stretch",
      { type: "stretch", index: 0 },
      { input: "after", gain: "before after", pan: "before", "gain 2": "", spacer: "", output: "" },
      [true, false],
    ],
    [
      "the stereo stretch",
      { type: "stretch", index: 1 },
      {
        input: "",
        gain: "",
        pan: "after",
        "gain 2": "before after",
        spacer: "before after",
        output: "before after",
      },
      [false, true],
    ],
    [
      "the pan's node",
      { type: "node", device: 1 },
      { input: "", gain: "", pan: "node", "gain 2": "", spacer: "", output: "" },
      [false, false],
    ],
  ])("lights the rails and type rows for %s", (_name, target, expected, rowsLit) => {
    expect(classes(target)).toEqual(expected);
    expect(typeRows(target)).toEqual(rowsLit);
  });

  it("points the input rail at the upmix node only when sources are widened", () => {
    const upmixed = chainLayout(stereo, stereo, [], ["Drums"]);
    expect(railTarget(upmixed, { type: "input" })).toEqual({ type: "upmix" });
    expect(railHighlight(upmixed, { type: "input" }, { type: "upmix" })).toEqual({
      before: false,
      after: false,
      node: true,
    });
  });
});
