import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BitcrusherDevice } from "../../../../src/mixer/devices/bitcrusher_device";
import { waveY } from "../../../../src/mixer/devices/bitcrusher_wave_model";
import { dragKnob, pathPoints, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function show(options: { peaks?: number[]; tables?: WiringTables; bypassed?: boolean; rate?: number } = {}) {
  const wired = wiring(options.tables);
  const params = [
    quantity("bits", 4, { min: 1, max: 16 }),
    quantity("rate", options.rate ?? 4000, { min: 0, max: 48000 }),
    quantity("mix", 100, { min: 0, max: 100 }),
  ];
  const { container } = render(() => (
    <BitcrusherDevice
      params={params}
      bypassed={options.bypassed ?? false}
      wiring={wired.wiring}
      readings={readings({ inputPeak: options.peaks ?? [] })}
    />
  ));
  vi.advanceTimersToNextFrame();
  const part = (name: string) => container.querySelectorAll(`.bitcrusher-wave-${name}`);
  const firstY = (name: string) => pathPoints(part(name)[0]?.getAttribute("d"))[0]?.[1];
  return { container, part, firstY, onChange: wired.onChange };
}

describe("bitcrusher device", () => {
  it("draws grid, dry wave, ghosts and crushed wave in order above its three labelled knobs", () => {
    const { container, part } = show({ tables: { reach: { mix: { min: 50, max: 100 } } } });
    const wave = container.querySelector(".bitcrusher-device > .bitcrusher-device-wave > .bitcrusher-wave")!;
    const graph = wave.querySelector("svg.bitcrusher-wave-graph")!;
    expect([graph.getAttribute("viewBox"), graph.getAttribute("aria-hidden")]).toEqual(["0 0 100 100", "true"]);
    expect([...graph.children].map((child) => child.getAttribute("class"))).toEqual([
      "bitcrusher-wave-grid",
      "bitcrusher-wave-dry",
      "bitcrusher-wave-ghost",
      "bitcrusher-wave-line",
    ]);
    expect(part("grid")[0]?.getAttribute("y1")).toBe(String(waveY(0)));
    const controls = [...container.querySelectorAll(".bitcrusher-device-control")];
    expect(controls.map((control) => control.querySelector(".bitcrusher-device-label")?.textContent)).toEqual([
      "Bits",
      "Rate",
      "Mix",
    ]);
    expect(controls.every((control) => control.querySelector(".bitcrusher-device-knob .knob"))).toBe(true);
  });

  it.each([
    ["a silent input", [], false, 1],
    ["an input peak of 0.5", [0.2, 0.5], false, 0.5],
    ["a bypassed device", [0.5], true, 1],
  ] as const)("scales the wave by the input level: %s", (_, peaks, bypassed, amplitude) => {
    const { firstY, container } = show({ peaks: [...peaks], bypassed });
    expect(firstY("dry")).toBeCloseTo(waveY(amplitude), 2);
    expect(container.querySelector(".bitcrusher-wave--bypassed") !== null).toBe(bypassed);
  });

  it("keeps the dry wave but draws no crushed wave at a rate of zero", () => {
    const { part } = show({ rate: 0 });
    expect([part("dry").length, part("line").length]).toEqual([1, 0]);
  });

  it("follows a dragged knob before the document changes", () => {
    const { part, onChange } = show();
    const before = part("line")[0]?.getAttribute("d");
    dragKnob(document.querySelectorAll(".bitcrusher-device-knob")[0]!, 30, false);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "bits" }), expect.any(Number), "move");
    expect(part("line")[0]?.getAttribute("d")).not.toBe(before);
  });
});
