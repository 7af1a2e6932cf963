// Drawing a stereo file's waveform at 1,920 columns with the audio editor's five regions into a 2-D context
// that only counts its calls, against a plain loop turning the same peaks into segment coordinates. Peaks
// come one per column, so a sixty-minute file must cost what a one-minute file does.
import { bench, describe } from "vitest";
import { type ColorRegion, drawWaveform, type Peak, type WaveformCanvas } from "../../../src/editors/audio/waveform_model";

const columns = 1920;
const height = 120;
const rate = 48_000;

// Deterministic peaks of a signal that swells and fades, different in each channel.
const channels: Peak[][] = [0, 1].map((channel) =>
  Array.from({ length: columns }, (_, column) => {
    const level = Math.abs(Math.sin((column + channel * 37) / 23)) * 0.9;
    return { min: -level * 0.8, max: level };
  }),
);

function regionsOf(frames: number): ColorRegion[] {
  const at = (fraction: number) => Math.round(frames * fraction);
  return [
    { start: 0, end: at(0.1), waveformColor: "#444" },
    { start: at(0.1), end: at(0.2), backgroundColor: "edge-bg", waveformColor: "edge" },
    { start: at(0.2), end: at(0.8), backgroundColor: "body-bg", waveformColor: "body" },
    { start: at(0.8), end: at(0.9), backgroundColor: "edge-bg", waveformColor: "edge" },
    { start: at(0.9), end: frames, waveformColor: "#444" },
  ];
}

// Sums the coordinates it is given, so that the engine cannot drop their arithmetic.
class CountingContext implements WaveformCanvas {
  fillStyle: unknown = "";
  strokeStyle: unknown = "";
  lineWidth = 1;
  calls = 0;
  sum = 0;
  clearRect(): void {
    this.calls += 1;
  }
  fillRect(): void {
    this.calls += 1;
  }
  beginPath(): void {
    this.calls += 1;
  }
  moveTo(x: number, y: number): void {
    this.calls += 1;
    this.sum += x + y;
  }
  lineTo(x: number, y: number): void {
    this.calls += 1;
    this.sum += x + y;
  }
  stroke(): void {
    this.calls += 1;
  }
}

const segments = new Float32Array(columns * 4);
const context = new CountingContext();

for (const minutes of [1, 60]) {
  const frames = minutes * 60 * rate;
  const regions = regionsOf(frames);
  describe(`waveform, stereo, ${minutes} min at ${columns} columns`, () => {
    bench("waveform baseline", () => {
      const mid = height / 2;
      for (const peaks of channels) {
        for (let column = 0; column < columns; column += 1) {
          const peak = peaks[column] as Peak;
          const at = column * 4;
          segments[at] = column + 0.5;
          segments[at + 1] = Math.round(mid - Math.abs(peak.max) * mid);
          segments[at + 2] = column + 0.5;
          segments[at + 3] = Math.round(mid + Math.abs(peak.min) * mid);
        }
      }
    });

    bench("waveform", () => {
      for (const peaks of channels) drawWaveform(context, peaks, regions, frames, columns, height);
    });
  });
}
