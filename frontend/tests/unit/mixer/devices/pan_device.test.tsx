import { cleanup, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, describe, expect, it } from "vitest";
import { PanDevice } from "../../../../src/mixer/devices/pan_device";
import { balance, markerPercent, stereoReadings } from "../../../../src/mixer/devices/pan_device_model";
import type { QuantityParam } from "../../../../src/mixer/devices/param_wiring";
import { dragKnob, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

afterEach(cleanup);

describe("pan readings and balance", () => {
  it.each([
    ["a mono reading", [0.4], [0.4, 0.4]],
    ["a stereo reading", [0.2, 0.6], [0.2, 0.6]],
    ["no reading", [], [0, 0]],
    ["negative readings", [-0.3, 0.5], [0, 0.5]],
    ["a negative mono reading", [-0.3], [0, 0]],
  ])("%s gives left and right %j", (_, values, expected) => {
    expect(stereoReadings(values)).toEqual(expected);
  });

  it.each([
    ["equal sides", 0.5, 0.5, 0],
    ["silence", 0, 0, 0],
    ["near silence", 4e-7, 5e-7, 0],
    ["all left", 0.3, 0, -1],
    ["all right", 0, 0.3, 1],
    ["a negative left", -0.2, 0.4, 1],
    ["three to one right", 0.1, 0.3, 0.5],
  ])("%s: left %s and right %s balance at %s", (_, left, right, expected) => {
    expect(balance(left, right)).toBeCloseTo(expected, 12);
  });

  it("puts the marker from the left edge to the right edge", () => {
    expect([-1, 0, 1].map(markerPercent)).toEqual([0, 50, 100]);
  });
});

describe("pan device", () => {
  function show(output: number[], options: { tables?: WiringTables; format?: QuantityParam["format"] } = {}) {
    const wired = wiring(options.tables);
    const [data, setData] = createSignal(output);
    const pan = {
      ...quantity("pan", 0, { min: -1, max: 1, interval: 0.01 }),
      format: options.format ?? { type: "plain" as const },
    };
    const { container } = render(() => (
      <PanDevice
        params={[pan]}
        bypassed={false}
        wiring={wired.wiring}
        readings={{ ...readings(), outputData: data, outputPeak: data }}
      />
    ));
    const marker = () => container.querySelector<HTMLElement>(".pan-balance-meter-marker")!.style.left;
    return { container, marker, setData, onChange: wired.onChange };
  }

  it("shows the balance meter, the level cell and the knob in order, the meter hidden from assistive tools", () => {
    const { container } = show([0.5]);
    const root = container.querySelector(".pan-device")!;
    expect([...root.children].map((child) => child.classList[0])).toEqual([
      "pan-balance-meter",
      "pan-device-level",
      "modulation-targetable",
    ]);
    expect(root.children[2]!.classList.contains("pan-device-knob")).toBe(true);
    expect(root.querySelector(".pan-balance-meter")!.getAttribute("aria-hidden")).toBe("true");
    expect(root.querySelector(".pan-device-level > .level-meter-bars")).not.toBeNull();
    const labels = root.querySelectorAll(".pan-balance-meter-labels > span");
    expect([...labels].map((label) => label.textContent)).toEqual(["L", "C", "R"]);
    expect(root.querySelector(".pan-balance-meter-track > .pan-balance-meter-center-line")).not.toBeNull();
  });

  it("centres the marker for a mono output and for silence, and follows the output to the ends", () => {
    const { marker, setData } = show([0.5]);
    expect(marker()).toBe("50%");
    setData([]);
    expect(marker()).toBe("50%");
    setData([0, 0.8]);
    expect(marker()).toBe("100%");
    setData([0.6, 0.2]);
    expect(marker()).toBe("25%");
  });

  it("turns the knob in whole steps from -100 to 100 around its centre, in the parameter's format", () => {
    const { container, onChange } = show([], { format: { type: "unit", label: "%" } });
    const knob = container.querySelector(".pan-device-knob")!;
    expect(knob.querySelector(".knob-notch")).not.toBeNull();
    // 150 px of drag covers the dial's 200 steps.
    dragKnob(knob, 31, false);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "pan" }), 41, "move");
    expect(document.querySelector(".floating-tooltip")?.textContent).toBe("41%");
    dragKnob(knob, 400);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "pan" }), 100, "commit");
  });
});
