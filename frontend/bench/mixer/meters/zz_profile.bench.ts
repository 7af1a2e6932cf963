// One frame of the mixer's meters for 16 stereo strips at 60 frames per second, against plain loops doing the
// same arithmetic: the level bars (ballistics and reactive bar geometry) and a note meter's redraw.
import { batch, createRoot, createSignal, type Setter } from "solid-js";
import { bench, describe } from "vitest";
import { createLevelMeterBarsGeometry } from "../../../src/mixer/meters/level_meter_bars_geometry";
import { barLayout, barRect, levelRatio } from "../../../src/mixer/meters/level_meter_bars_model";
import { fullScale } from "../../../src/mixer/meters/meter_scale_model";
import { type MeterContext, NoteMeterState, rowBottom, rowTop } from "../../../src/mixer/meters/note_meter_model";

const strips = 16;
const channels = 2;
const frameMs = 1000 / 60;

// The page's frame loop asks the window for frames; here they are run by hand.
let pendingFrame: FrameRequestCallback | undefined;
globalThis.requestAnimationFrame = (callback) => {
  pendingFrame = callback;
  return 1;
};
globalThis.cancelAnimationFrame = () => {
  pendingFrame = undefined;
};

// Readings that rise and fall, so the bars move on every frame.
let frameNumber = 0;
const readingAt = (strip: number, channel: number) => 0.5 + 0.45 * Math.sin(frameNumber * 0.3 + strip + channel);

// 16 strips as the bars compute them: the cost of the SVG attributes is the browser's, and jsdom's would
// swamp it.
function stripReadings(): { setters: Setter<number[]>[]; readings: (() => number[])[] } {
  const signals = Array.from({ length: strips }, () => createSignal<number[]>([0, 0]));
  return { setters: signals.map(([, set]) => set), readings: signals.map(([get]) => get) };
}
const computed = stripReadings();
createRoot(() =>
  computed.readings.map((readings) =>
    createLevelMeterBarsGeometry(
      {
        get rms() {
          return readings();
        },
        get peak() {
          return readings();
        },
        range: fullScale,
      },
      () => ({ width: 9, height: 200 }),
    ),
  ),
);

// Every strip's readings move, as a snapshot would move them, then the page's loop runs one frame.
let frameTime = 0;
function runFrame(setters: Setter<number[]>[]): void {
  frameNumber += 1;
  batch(() => setters.forEach((set, strip) => set([readingAt(strip, 0), readingAt(strip, 1)])));
  frameTime += frameMs;
  pendingFrame?.(frameTime);
}

const levels = new Float64Array(strips * channels).fill(-100);
const peaks = new Float64Array(strips * channels).fill(-100);
const holds = new Float64Array(strips * channels);
const rects: { x: number; y: number; width: number; height: number }[] = [];

describe("meters, 16 stereo strips", () => {
  bench("loop", () => { for (let i = 0; i < 20000; i += 1) runFrame(computed.setters); }, { iterations: 3, time: 0 });
  bench("meters frame baseline", () => {
    frameNumber += 1;
    const seconds = frameMs / 1000;
    const layout = barLayout(7, channels);
    for (let index = 0; index < strips * channels; index += 1) {
      const reading = readingAt(Math.floor(index / channels), index % channels);
      const db = reading > 0 ? 20 * Math.log10(reading) : -100;
      const level = levels[index] as number;
      levels[index] = db >= level ? db : Math.max(db, level - 50 * seconds);
      const peak = peaks[index] as number;
      if (db >= peak) {
        peaks[index] = db;
        holds[index] = 1.5;
      } else {
        peaks[index] = Math.max(db, peak - 15 * Math.max(0, seconds - (holds[index] as number)));
        holds[index] = Math.max(0, (holds[index] as number) - seconds);
      }
      const ratio = levelRatio(fullScale, 10 ** ((levels[index] as number) / 20));
      rects[index] = barRect("vertical", 198, layout.starts[index % channels] as number, layout.barSize, ratio);
    }
  });

  bench("meters frame", () => runFrame(computed.setters));
});

// A counting context: the cost of the canvas itself is the browser's.
const counting: MeterContext & { filled: number } = {
  filled: 0,
  fillStyle: "",
  globalAlpha: 1,
  fillRect() {
    this.filled += 1;
  },
};
const window = { low: 48, high: 96 };
const colors = { whiteRow: "#22211e", blackRow: "#171614", octaveTick: "#555", edgeHeight: 2 };
const blackKeys = new Set([1, 3, 6, 8, 10]);
const meter = new NoteMeterState();
meter.intake(
  {
    pitches: Array.from({ length: 16 }, (_, index) => ({
      pitch: 50 + 2 * index,
      velocity: index / 16,
      onset: index === 0,
    })),
    below: null,
    above: null,
  },
  0,
);

describe("note meter, 48 pitches", () => {
  bench("note meter frame baseline", () => {
    for (let pitch = window.low; pitch < window.high; pitch += 1) {
      const top = rowTop(pitch, window, 300);
      counting.fillStyle = blackKeys.has(pitch % 12) ? colors.blackRow : colors.whiteRow;
      counting.fillRect(0, top, 20, rowBottom(pitch, window, 300) - top);
    }
  });

  // Inside the first note's flash, which a redraw does not change.
  bench("note meter frame", () => {
    meter.draw(counting, window, 20, 300, 1, colors, 0.05);
  });
});
