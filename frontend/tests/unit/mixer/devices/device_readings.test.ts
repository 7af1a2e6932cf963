import { describe, expect, it } from "vitest";
import type { ChannelType } from "../../../../src/backend/protocol/values";
import {
  createDeviceReadings,
  type DeviceInput,
  type ReadingSelectors,
} from "../../../../src/mixer/devices/device_readings";
import type { Device } from "../../../../src/stores/document/model";

// Readings that name where they came from, so a test sees which one a view would get.
const selectors: ReadingSelectors = {
  maxDeviceData: (clip, channel, step) => [Number(`${clip === "c" && channel === "main" ? 1 : 9}${step.length}`)],
  maxDevicePeak: (_clip, _channel, step) => (step === "s1" ? [0.1, 0.2] : step === "s2" ? [0.3] : [0.9]),
  maxChannelInputPeak: (_clip, channel) => (channel === "main" ? [0.5, 0.6] : []),
  maxDeviceMeter: (_clip, _channel, step, meter) => (step === "s2" && meter === "gain_reduction" ? -3 : undefined),
};

const stereo: ChannelType = { type: "audio", value: "stereo" };
const mono: ChannelType = { type: "audio", value: "mono" };

function readingsOf(step: string, input: DeviceInput, outputDataType: ChannelType = stereo) {
  const device: Device = {
    step,
    name: "",
    kind: "compressor",
    outputDataType,
    bypassed: false,
    label: null,
    params: [],
  };
  return createDeviceReadings({
    selectors,
    clip: () => "c",
    channel: () => "main",
    device: () => device,
    input: () => input,
    sampleRate: () => 44100,
  });
}

describe("device readings", () => {
  it("reads the channel's input for the first device and the previous device's output after it", () => {
    expect(readingsOf("s1", { type: "input" }).inputPeak()).toEqual([0.5, 0.6]);
    expect(readingsOf("s2", { type: "device", step: "s1" }).inputPeak()).toEqual([0.1, 0.2]);
  });

  it("reads the device's own output, meter and the document's sample rate", () => {
    const readings = readingsOf("s2", { type: "device", step: "s1" });
    expect(readings.outputPeak()).toEqual([0.3]);
    expect(readings.outputData()).toEqual([12]);
    expect(readings.gainReduction()).toBe(-3);
    expect(readings.sampleRate()).toBe(44100);
  });

  it.each([
    [stereo, 2],
    [mono, 1],
    [{ type: "notes" } as ChannelType, 1],
  ])("expects %o output to show %i channels", (type, channels) => {
    expect(readingsOf("s1", { type: "input" }, type).expectedChannels()).toBe(channels);
  });
});
