// One frame of a drive knob drag on a distortion whose four knobs are all modulated: the curve, its area and
// the 16 ghosts as path texts, against a plain loop computing the same 17 curves' 801 points into a
// Float64Array. The drive moves every frame, as it does under the pointer.
import { bench, describe } from "vitest";
import { distortionDrawing, type DistortionSettings } from "../../../src/mixer/devices/distortion_curve_model";

const points = 801;
const curves = 17;
const coordinates = new Float64Array(curves * points * 2);
let frame = 0;
let sink = 0;

const driveAt = () => 12 + (frame % 100) * 0.1;

function settings(): DistortionSettings {
  const drive = driveAt();
  return {
    drive: { value: drive, range: { min: drive - 6, max: drive + 6 } },
    bias: { value: 10, range: { min: -10, max: 30 } },
    output: { value: -3, range: { min: -9, max: 3 } },
    mix: { value: 80, range: { min: 60, max: 100 } },
  };
}

// The transfer of the soft shaper, written out: x·(1 - m) + (tanh(g·x + b) - tanh(b))·o·m.
function baselineFrame(): void {
  const drive = driveAt();
  const corners = [drive - 6, drive + 6].flatMap((d) =>
    [-10, 30].flatMap((b) => [-9, 3].flatMap((o) => [60, 100].map((m) => [d, b, o, m] as const))),
  );
  const shapes = [[drive, 10, -3, 80] as const, ...corners];
  let offset = 0;
  for (const [d, b, o, m] of shapes) {
    const gain = 10 ** (d / 20);
    const bias = b / 100;
    const mix = m / 100;
    const wet = 10 ** (o / 20) * mix;
    const rest = Math.tanh(bias);
    for (let index = 0; index < points; index += 1) {
      const x = -1 + (2 * index) / (points - 1);
      const y = x * (1 - mix) + (Math.tanh(gain * x + bias) - rest) * wet;
      coordinates[offset] = (100 * (x + 1)) / 2;
      coordinates[offset + 1] = 100 * Math.min(1.3, Math.max(-0.3, (1.25 - y) / 2.5));
      offset += 2;
    }
  }
  sink += coordinates[offset - 1] as number;
  frame += 1;
}

function subjectFrame(): void {
  const drawing = distortionDrawing(0, settings(), undefined);
  sink += (drawing.lit?.length ?? 0) + (drawing.area?.length ?? 0) + drawing.ghosts.length;
  frame += 1;
}

describe("distortion knob drag, one frame of 17 curves", () => {
  bench("distortion frame baseline", baselineFrame);
  bench("distortion frame", subjectFrame);
});

// Keeps the results alive, so the engine can't drop the work.
export const benchSink = () => sink;
