import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GainDevice } from "../../../../src/mixer/devices/gain_device";
import { fullScale } from "../../../../src/mixer/meters/meter_scale_model";
import { pointer, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

// jsdom lays nothing out: the meter's bars get a tall, narrow box.
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("level-meter-bars") ? 9 : 0;
  });
  vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("level-meter-bars") ? 100 : 0;
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function show(values: Parameters<typeof readings>[0] = {}, tables: WiringTables = {}) {
  const wired = wiring(tables);
  const gain = quantity("gain", -6, { min: -60, max: 12 });
  const { container } = render(() => (
    <GainDevice params={[gain]} bypassed={false} wiring={wired.wiring} readings={readings(values)} />
  ));
  const fader = container.querySelector<HTMLElement>(".gain-device-fader .fader")!;
  vi.spyOn(fader, "getBoundingClientRect").mockReturnValue(new DOMRect(0, 0, 20, 100));
  return { container, fader, gain, onChange: wired.onChange };
}

// The pointer's offset in a 100 px fader for a level.
const offsetOf = (db: number) => 100 * (1 - fullScale.dbToRatio(db));

describe("gain device", () => {
  it.each([
    ["within 0.25 dB below 0", -0.2, 0],
    ["within 0.25 dB above 0", 0.2, 0],
    ["beyond 0.25 dB", -0.3, -0.3],
  ])("commits a fader release %s as %s dB", (_name, db, committed) => {
    const { fader, gain, onChange } = show();
    pointer(fader, "pointerdown", offsetOf(db));
    pointer(fader, "pointerup", offsetOf(db));
    expect(onChange.mock.calls).toEqual([
      [gain, committed, "move"],
      [gain, committed, "commit"],
    ]);
  });

  it("meters every channel the output should carry, silent ones included", async () => {
    const { container } = show({ outputData: [0.5], outputPeak: [0.7], expectedChannels: 2 });
    await Promise.resolve();
    vi.advanceTimersToNextFrame();
    expect(container.querySelectorAll(".gain-device > .level-meter .level-meter-tracks rect")).toHaveLength(2);
    // The "full" scale's ticks, +12 dB first.
    expect(container.querySelector(".level-grid text")?.textContent).toBe("12");
  });

  it("shows a driven gain's range on the fader and takes no drag", () => {
    const { fader, onChange } = show({}, { driven: { gain: { min: -20, max: -10 } } });
    expect(fader.classList.contains("driven")).toBe(true);
    expect(fader.querySelector(".fader-driven-band")).not.toBeNull();
    pointer(fader, "pointerdown", 50);
    pointer(fader, "pointerup", 50);
    expect(onChange).not.toHaveBeenCalled();
  });
});
