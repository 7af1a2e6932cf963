// The engine's readings a device view may show: the device's own output, the level coming into it, its gain
// reduction meter. Read lazily, so a view that shows none of them costs nothing.
import type { ChannelId, ClipId, StepId } from "../../backend/protocol/values";
import type { ProcessSelectors } from "../../stores/process/selectors";
import type { Device } from "../../stores/document/model";
import { DEVICE_METER_IDS } from "../device_params";

export type DeviceInput = { type: "input" } | { type: "device"; step: StepId };

export type ReadingSelectors = Pick<
  ProcessSelectors,
  "maxDeviceData" | "maxDevicePeak" | "maxChannelInputPeak" | "maxDeviceMeter"
>;

export interface DeviceReadings {
  outputData(): number[];
  outputPeak(): number[];
  // What reaches the device: the channel's input for the first device, else the previous device's output.
  inputPeak(): number[];
  // The channels the device's output should show even while the engine reports fewer.
  expectedChannels(): number;
  gainReduction(): number | undefined;
  sampleRate(): number;
}

export interface DeviceReadingsSource {
  selectors: ReadingSelectors;
  clip: () => ClipId;
  channel: () => ChannelId;
  device: () => Device;
  input: () => DeviceInput;
  sampleRate: () => number;
}

export function createDeviceReadings(source: DeviceReadingsSource): DeviceReadings {
  const { selectors } = source;
  const step = () => source.device().step;
  return {
    outputData: () => selectors.maxDeviceData(source.clip(), source.channel(), step()),
    outputPeak: () => selectors.maxDevicePeak(source.clip(), source.channel(), step()),
    inputPeak: () => {
      const input = source.input();
      return input.type === "input"
        ? selectors.maxChannelInputPeak(source.clip(), source.channel())
        : selectors.maxDevicePeak(source.clip(), source.channel(), input.step);
    },
    expectedChannels: () => {
      const type = source.device().outputDataType;
      return type.type === "audio" && type.value === "stereo" ? 2 : 1;
    },
    gainReduction: () =>
      selectors.maxDeviceMeter(source.clip(), source.channel(), step(), DEVICE_METER_IDS.compressor.gain_reduction),
    sampleRate: () => source.sampleRate(),
  };
}
