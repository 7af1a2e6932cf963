import { cleanup, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CompressorDevice } from "../../../../src/mixer/devices/compressor_device";
import type { DeviceReadings } from "../../../../src/mixer/devices/device_readings";
import { GainReductionMeter } from "../../../../src/mixer/devices/gain_reduction_meter";
import { dragKnob, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const params = (threshold = -24) => [
  quantity("threshold", threshold, { min: -60, max: 0 }),
  quantity("compression", 50, { min: 0, max: 100 }),
  quantity("knee", 6, { min: 0, max: 24 }),
  quantity("attack", 10, { min: 0, max: 100 }),
  quantity("release", 100, { min: 0, max: 1000 }),
  quantity("makeup", 0, { min: 0, max: 24 }),
];

type Values = Partial<Record<keyof DeviceReadings, unknown>>;

function show(tables: WiringTables = {}, values: Values = {}, bypassed = false) {
  const [shown, setParams] = createSignal(params());
  const wired = wiring(tables);
  const { container } = render(() => (
    <CompressorDevice params={shown()} bypassed={bypassed} wiring={wired.wiring} readings={readings(values)} />
  ));
  // One frame for the input level's ballistics.
  vi.advanceTimersToNextFrame();
  const part = (name: string) => container.querySelectorAll(`.compressor-curve-${name}`);
  return { container, part, setParams, onChange: wired.onChange };
}

describe("compressor device", () => {
  it("wraps six labelled knobs in the compressor's classes", () => {
    const { container } = show();
    const controls = [...container.querySelectorAll(".compressor-device-controls > .compressor-device-control")];
    expect(controls.map((control) => control.querySelector(".compressor-device-label")?.textContent)).toEqual([
      "Threshold",
      "Ratio",
      "Knee",
      "Attack",
      "Release",
      "Makeup",
    ]);
    for (const control of controls) expect(control.querySelector(".compressor-device-knob .knob")).not.toBeNull();
    const curve = container.querySelector(".compressor-device-display > .compressor-device-curve .compressor-curve");
    expect(curve).not.toBeNull();
  });

  it("draws the curve, the threshold line and the level dot of a heard input", () => {
    const { part } = show({}, { inputPeak: [0.25, 0.5] });
    expect([part("line").length, part("area").length, part("threshold").length]).toEqual([1, 1, 1]);
    expect(part("unity")).toHaveLength(1);
    // Grid lines at -48, -36, -24, -12 and 0 dB, each both ways.
    expect(part("grid")).toHaveLength(10);
    const dot = part("level")[0] as HTMLElement;
    // The louder channel, 0.5 (about -6 dB), compressed by half of what it has over the -24 dB threshold.
    const db = 20 * Math.log10(0.5);
    const out = db - (db + 24) / 2;
    expect(Number.parseFloat(dot.style.left)).toBeCloseTo((100 * (db + 60)) / 72, 6);
    expect(Number.parseFloat(dot.style.top)).toBeCloseTo((100 * (12 - out)) / 72, 6);
  });

  it("shows no level dot for silence or while bypassed", () => {
    expect(show({}, { inputPeak: [0] }).part("level")).toHaveLength(0);
    cleanup();
    const bypassed = show({}, { inputPeak: [0.5] }, true);
    expect(bypassed.part("level")).toHaveLength(0);
    expect(bypassed.container.querySelector(".compressor-curve--bypassed")).not.toBeNull();
  });

  it("hides the curve, threshold line and dot of a driven threshold but keeps its ghosts", () => {
    const { part } = show({ driven: { threshold: { min: -40, max: -10 } } }, { inputPeak: [0.5] });
    expect([part("line").length, part("area").length, part("threshold").length, part("level").length]).toEqual([
      0, 0, 0, 0,
    ]);
    expect(part("ghost")).toHaveLength(2);
  });

  it("draws a ghost for each corner of the reaches of the curve's parameters", () => {
    const { part } = show({
      reach: { threshold: { min: -30, max: -20 }, knee: { min: 0, max: 12 }, attack: { min: 0, max: 50 } },
    });
    expect(part("ghost")).toHaveLength(4);
  });

  it("moves the curve with a dragged knob before the document changes, then follows the document", () => {
    const { part, onChange, setParams } = show();
    const thresholdX = () => Number(part("threshold")[0]?.getAttribute("x1"));
    const [threshold, , , attack] = [...document.querySelectorAll(".compressor-device-knob")];
    // 15 px of the knob's 150 move the threshold a tenth of its 60 dB.
    dragKnob(threshold!, 15, false);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "threshold" }), -18, "move");
    expect(thresholdX()).toBeCloseTo((100 * 42) / 72, 9);
    setParams(params(-30));
    expect(thresholdX()).toBeCloseTo((100 * 30) / 72, 9);
    dragKnob(attack!, 15);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "attack" }), 20, "commit");
    expect(thresholdX()).toBeCloseTo((100 * 30) / 72, 9);
  });

  it.each([
    ["a reduction beyond the range", 30, false, "100%", 3],
    ["a reduction of 9 dB", 9, false, "37.5%", 1],
    ["a reduction exactly at a tick", 12, false, "50%", 1],
    ["a bypassed device", 30, true, "0%", 0],
  ])("fills the gain reduction meter for %s", (_name, reduction, bypassed, height, covered) => {
    const { container } = show({}, { gainReduction: reduction }, bypassed);
    const fill = container.querySelector<HTMLElement>(".gain-reduction-meter-fill")!;
    expect(fill.style.height).toBe(height);
    expect(container.querySelectorAll(".gain-reduction-meter-tick--covered")).toHaveLength(covered);
  });

  it("places the gain reduction ticks every 6 dB of 24 and reads no reading as none", () => {
    render(() => <GainReductionMeter reduction={undefined} />);
    const ticks = [...document.querySelectorAll<HTMLElement>(".gain-reduction-meter-tick")];
    expect(ticks.map((tick) => tick.style.top)).toEqual(["25%", "50%", "75%"]);
    expect(document.querySelector<HTMLElement>(".gain-reduction-meter-fill")?.style.height).toBe("0%");
  });
});
