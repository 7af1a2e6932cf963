import { describe, expect, it } from "vitest";
import type { ChannelType, DeviceKind } from "../../../src/backend/protocol/values";
import {
  deviceOutputType,
  devicesForType,
  instrumentDevices,
  searchDevices,
  type DeviceEntry,
} from "../../../src/mixer/device_catalogue";
import { monoType, notesType, stereoType } from "../../../src/stores/document/entries";

const labels = (entries: readonly DeviceEntry[]) => entries.map((entry) => entry.label);
const audioEffects = [
  "Bitcrusher",
  "Chorus",
  "Compressor",
  "Delay",
  "Distortion",
  "Filter",
  "Flanger",
  "Gain",
  "Pan",
];

describe("device catalogue", () => {
  it.each<[DeviceKind, ChannelType, ChannelType | undefined]>([
    ["gain", monoType, monoType],
    ["compressor", stereoType, stereoType],
    ["gain", notesType, undefined],
    ["pan", monoType, stereoType],
    ["pan", stereoType, stereoType],
    ["to_stereo", monoType, stereoType],
    ["to_stereo", stereoType, undefined],
    ["subtractive", notesType, monoType],
    ["subtractive", monoType, undefined],
  ])("%s on %j gives out %j", (kind, input, output) => {
    expect(deviceOutputType(kind, input)).toEqual(output);
  });

  it.each<[string, ChannelType | undefined, string[]]>([
    ["mono", monoType, [...audioEffects, "To Stereo", "Tremolo"]],
    ["stereo", stereoType, [...audioEffects, "Tremolo"]],
    ["notes", notesType, ["Subtractive"]],
    ["any", undefined, [...audioEffects, "Subtractive", "To Stereo", "Tremolo"]],
  ])("lists what a %s channel takes, by label", (_case, type, expected) => {
    expect(labels(devicesForType(type))).toEqual(expected);
  });

  it("names each kind's group and the instruments", () => {
    const all = Object.fromEntries(devicesForType().map((entry) => [entry.kind, entry.group]));
    expect(all).toMatchObject({ compressor: "Dynamics", subtractive: "Instruments", chorus: "Modulation" });
    expect(all).toMatchObject({ filter: "Spectrum", delay: "Time", bitcrusher: "Tone", to_stereo: "Utility" });
    expect(instrumentDevices()).toEqual([{ kind: "subtractive", label: "Subtractive", group: "Instruments" }]);
  });

  it.each<[string, string[]]>([
    ["comp", ["Compressor"]],
    ["COMP", ["Compressor"]],
    // Both prefixes; the shorter name loses fewer points.
    ["d", ["Delay", "Distortion"]],
    // Contained runs: earlier and shorter first.
    ["o", ["To Stereo", "Compressor", "Chorus", "Tremolo", "Distortion"]],
    ["zzz", []],
  ])("searches %j", (query, expected) => {
    expect(labels(searchDevices(devicesForType(monoType), query))).toEqual(expected);
  });

  it("breaks ties by label", () => {
    const entries: DeviceEntry[] = [
      { kind: "gain", label: "Tape B", group: "Utility" },
      { kind: "pan", label: "Tape A", group: "Utility" },
    ];
    expect(labels(searchDevices(entries, "tape"))).toEqual(["Tape A", "Tape B"]);
  });
});
