import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { ChannelView, ClipState, DeviceParamKind } from "../../../../src/backend/protocol/answers";
import { numberDragFunctions } from "../../../../src/controls/number/drag_scale";
import { createVerticalDrag } from "../../../../src/controls/number/vertical_drag";
import {
  ClipStateInconsistent,
  convertClip,
  convertDocument,
  convertUpdate,
  type DeviceParam,
} from "../../../../src/stores/document/model";
import {
  channel,
  clipState,
  clipsUpdate,
  device,
  documentView,
  mono,
  pickParam,
  properties,
  quantityParam,
} from "../../../support/document_builder";

// A clip with one of everything that conversion touches.
const fullState: ClipState = clipState({
  clip: {
    name: "Drums",
    kind: "stack",
    inputs_order: ["in-b", "in-a"],
    inputs: { "in-a": { kind: "bool" }, "in-b": { kind: "decimal" } },
    core_input_values: { gain: 0.5 },
    instances: ["inst-1"],
    connections: { bases: [] },
  },
  instances: { "inst-1": { input_values: { speed: 2 }, clip: "child" } },
  core: { type: "stack", layers: ["inst-1"] },
  patch: { modulators: ["mod-1"] },
  modulators: { "mod-1": { name: "Wobble", content: { type: "lfo" } } },
  mixer: { channels: ["ch-1"], outputs: ["ch-1"] },
  channels: {
    "ch-1": channel("Out", mono, [
      device("step-1", [quantityParam("gain", 0.25), pickParam("mode", 1)], { label: "Boost", bypassed: true }),
    ]),
  },
  inputs: { "in-a": { name: "Gate", content: { kind: "bool" } }, "in-b": { name: null, content: { kind: "decimal" } } },
});

describe("clip conversion", () => {
  it("takes every field of the clip state into the model", () => {
    expect(convertClip(fullState)).toEqual({
      name: "Drums",
      description: "",
      color: { palette_index: 0 },
      public: false,
      kind: "stack",
      inputsOrder: ["in-b", "in-a"],
      inputs: { "in-a": { kind: "bool" }, "in-b": { kind: "decimal" } },
      coreInputs: {},
      inputSettings: {
        "in-a": { name: "Gate", content: { kind: "bool" } },
        "in-b": { name: null, content: { kind: "decimal" } },
      },
      coreInputValues: { core: { gain: 0.5 }, instance: { "inst-1": { speed: 2 } } },
      core: { type: "stack", layers: ["inst-1"] },
      patch: { modulators: { "mod-1": { name: "Wobble", content: { type: "lfo" } } }, order: ["mod-1"] },
      mixer: {
        channels: {
          "ch-1": {
            name: "Out",
            inputDataType: mono,
            outputDataType: mono,
            devices: [
              {
                step: "step-1",
                name: "Gain",
                kind: "gain",
                outputDataType: { type: "audio", value: "stereo" },
                bypassed: true,
                label: "Boost",
                params: [
                  {
                    id: "gain",
                    name: "gain",
                    isPrimary: false,
                    modulationShape: "linear",
                    kind: "quantity",
                    value: 0.25,
                    default: 0,
                    min: 0,
                    max: 1,
                    drag: { scale: "linear", interval: 0.01, rate: 250 },
                    format: { type: "plain" },
                    modulation: null,
                  },
                  {
                    id: "mode",
                    name: "mode",
                    isPrimary: false,
                    modulationShape: "linear",
                    kind: "pick",
                    value: 1,
                    default: 0,
                    labels: ["Low", "High"],
                  },
                ],
              },
            ],
          },
        },
        channelsOrder: ["ch-1"],
        outputs: ["ch-1"],
      },
      instances: { "inst-1": { input_values: { speed: 2 }, clip: "child" } },
      connections: { bases: [] },
    });
  });

  // Each order list names an entry that its object lacks.
  it.each<[string, ClipState, string]>([
    [
      "instance",
      { ...fullState, clip: { ...fullState.clip, instances: ["inst-1", "inst-9"] } },
      "clip state orders instance inst-9 but doesn't hold it",
    ],
    [
      "modulator",
      { ...fullState, patch: { modulators: ["mod-9"] } },
      "clip state orders modulator mod-9 but doesn't hold it",
    ],
    [
      "channel",
      { ...fullState, mixer: { channels: ["ch-1", "ch-9"], outputs: [] } },
      "clip state orders channel ch-9 but doesn't hold it",
    ],
    [
      "input",
      { ...fullState, inputs: { "in-b": { name: null, content: null } } },
      "clip state orders input in-a but doesn't hold it",
    ],
    // A key inherited from Object's prototype is not an entry.
    [
      "inherited key",
      { ...fullState, patch: { modulators: ["toString"] } },
      "clip state orders modulator toString but doesn't hold it",
    ],
  ])("refuses a state that orders a missing %s", (_name, state, message) => {
    expect(() => convertClip(state)).toThrow(new ClipStateInconsistent(message));
  });
});

describe("document conversion", () => {
  it("converts properties, tree and clips", () => {
    const view = documentView({
      properties: {
        name: "Night",
        authors: ["Ada"],
        context_values: [{ context: "tempo", value: { type: "decimal", value: 120 } }],
      },
      folders: { f1: { name: "Beats", children: [{ type: "clip", id: "a" }] } },
      topLevel: [{ type: "folder", id: "f1" }],
      clips: { a: clipState({ clip: { name: "A" } }) },
    });
    const document = convertDocument(view);
    expect(document).toMatchObject({
      name: "Night",
      authors: ["Ada"],
      description: "",
      sampleRate: 48000,
      contextValues: { tempo: { type: "decimal", value: 120 } },
      folders: { f1: { name: "Beats", children: [{ type: "clip", id: "a" }] } },
      topLevel: [{ type: "folder", id: "f1" }],
    });
    expect(Object.keys(document.clips)).toEqual(["a"]);
    expect(document.clips["a"]?.name).toBe("A");
  });

  it("keeps a removed clip null, leaves absent parts out and fails on an inconsistent clip", () => {
    const update = convertUpdate(clipsUpdate({ gone: null, kept: clipState({ clip: { name: "Kept" } }) }));
    expect(update).not.toHaveProperty("properties");
    expect(update).not.toHaveProperty("tree");
    expect(update.clips["gone"]).toBeNull();
    expect(update.clips["kept"]?.name).toBe("Kept");
    expect(Object.keys(update.clips)).toEqual(["gone", "kept"]);

    const withParts = convertUpdate(
      clipsUpdate({}, { properties: properties({ name: "Renamed" }), tree: { folders: {}, top_level: [] } }),
    );
    expect(withParts.properties?.name).toBe("Renamed");
    expect(withParts.tree).toEqual({ folders: {}, topLevel: [] });

    const broken = clipState({ mixer: { channels: ["nowhere"], outputs: [] } });
    expect(() => convertUpdate(clipsUpdate({ broken }))).toThrow(
      "clip state orders channel nowhere but doesn't hold it",
    );
  });
});

// The "channels" member of a clip view as the back end's writer puts it out: a filter with a pick and two
// quantities, one dragged on a log scale.
const channelViews = JSON.parse(
  readFileSync(fileURLToPath(new URL("../../../../../testdata/protocol/channel_views.json", import.meta.url)), "utf8"),
) as { channels: Record<string, ChannelView> };

describe("a device view as the back end writes it", () => {
  const channelId = "33000000-0000-0000-0000-000000000033";
  const clip = convertClip(
    clipState({ mixer: { channels: [channelId], outputs: [channelId] }, channels: channelViews.channels }),
  );
  const params = clip.mixer.channels[channelId]!.devices[0]!.params;
  const quantity = (id: string): Extract<DeviceParam, { kind: "quantity" }> => {
    const param = params.find((candidate) => candidate.id === id);
    if (param?.kind !== "quantity") throw new Error(`no quantity ${id}`);
    return param;
  };
  const step = (clientY: number, shiftKey = false) => ({ clientY, shiftKey });

  // Each move is the pointer's height above where it went down, and whether Shift is held.
  it.each<{ id: string; moves: [number, boolean][]; values: number[] }>([
    // 80 px per doubling on the log scale, snapped to 0.01, held in 20 Hz..20 kHz.
    {
      id: "cutoff",
      moves: [[80, false], [160, false], [-80, false], [2000, false]],
      values: [2000, 4000, 500, 20000],
    },
    // 10 px per dB in steps of 0.1; Shift makes both ten times finer.
    { id: "gain", moves: [[25, false], [32, true], [-300, false]], values: [2.5, 2.57, -24] },
  ])("drags $id through the number input's drag scale", ({ id, moves, values }) => {
    const param = quantity(id);
    const drag = createVerticalDrag(
      step(5000),
      param.value,
      numberDragFunctions(param.drag, { min: param.min, max: param.max, decimals: 2 }),
      3,
    );
    expect(moves.map(([up, shift]) => drag.move(step(5000 - up, shift)))).toEqual(values);
  });

  it("carries the drag in the form the test builder's quantity parameters write", () => {
    const dragShape = (kind: DeviceParamKind | undefined) =>
      kind?.type === "quantity" ? Object.entries(kind.drag).map(([key, member]) => [key, typeof member]) : [];
    const written = channelViews.channels[channelId]!.devices[0]!.params.find((param) => param.id === "gain");
    expect(dragShape(written?.kind)).toHaveLength(3);
    expect(dragShape(quantityParam("gain").kind)).toEqual(dragShape(written?.kind));
  });
});
