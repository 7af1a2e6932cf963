// One frame of playhead smoothing for 64 playing voices whose readings did not change since the last frame,
// against a plain loop doing the same prediction and decay arithmetic into a typed array.
import { bench, describe } from "vitest";
import {
  correctionTimeConstant,
  extrapolationHorizon,
  PlayheadSmoother,
} from "../../../src/editors/common/playhead_smoother_model";
import type { KeyedPlayhead } from "../../../src/stores/process/selectors";

const count = 64;
const reading = (voice: number, position: number, audibleAt: number): KeyedPlayhead => ({
  key: `${voice}@instance-${voice % 4}`,
  position,
  rate: 48_000,
  audibleAt,
});
const readings = Array.from({ length: count }, (_, voice) => reading(voice, voice * 1000 + 580, 1010));
const positions = new Float64Array(count);
const corrections = new Float64Array(count).fill(-100);
// Each voice's second reading is 100 frames ahead of its shown position, so every track eases a correction.
const smoother = new PlayheadSmoother();
smoother.advance(
  readings.map((_, voice) => reading(voice, voice * 1000, 1000)),
  1000,
);
smoother.advance(readings, 1010);

// Frame times stay inside the horizon and the corrections' lifetime, so every term is computed.
let now = 1010;
const nextFrame = () => {
  now = now >= 1200 ? 1010 : now + 1;
  return now;
};

describe("playhead smoothing, 64 voices", () => {
  bench("smoother baseline", () => {
    const time = nextFrame();
    for (let index = 0; index < count; index += 1) {
      const playhead = readings[index] as KeyedPlayhead;
      const until = Math.min(time, playhead.audibleAt + extrapolationHorizon);
      positions[index] =
        playhead.position +
        (playhead.rate * (until - playhead.audibleAt)) / 1000 +
        (corrections[index] as number) * Math.exp(-(time - 1010) / correctionTimeConstant);
    }
  });

  bench("smoother", () => {
    smoother.advance(readings, nextFrame());
  });
});
