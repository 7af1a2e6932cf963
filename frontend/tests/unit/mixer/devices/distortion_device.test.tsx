import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DistortionDevice } from "../../../../src/mixer/devices/distortion_device";
import { typeIconPoints } from "../../../../src/mixer/devices/distortion_curve_model";
import { dragKnob, pathPoints, pick, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["requestAnimationFrame", "cancelAnimationFrame", "performance"] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const labels = ["Soft", "Gentle", "Hard", "Asymmetric", "Sine Fold", "Triangle Fold", "Custom"];

function show(options: { peaks?: number[]; tables?: WiringTables; bypassed?: boolean; type?: number } = {}) {
  const wired = wiring(options.tables);
  const [peaks, setPeaks] = createSignal(options.peaks ?? []);
  const params = [
    pick("type", options.type ?? 0, labels),
    quantity("drive", 12, { min: 0, max: 48 }),
    quantity("bias", 0, { min: -100, max: 100 }),
    quantity("output", 0, { min: -24, max: 24 }),
    quantity("mix", 100, { min: 0, max: 100 }),
  ];
  const { container } = render(() => (
    <DistortionDevice
      params={params}
      bypassed={options.bypassed ?? false}
      wiring={wired.wiring}
      readings={{ ...readings(), inputPeak: peaks }}
    />
  ));
  vi.advanceTimersToNextFrame();
  const part = (name: string) => container.querySelectorAll(`.distortion-curve-${name}`);
  const span = (name: string) => {
    const points = pathPoints(part(name)[0]?.getAttribute("d"));
    return [points[0]?.[0], points[points.length - 1]?.[0]];
  };
  return { container, part, span, setPeaks, onChange: wired.onChange, params };
}

describe("distortion device", () => {
  it("picks the type by its shaper's icon, committing the choice, and labels the curve with it", () => {
    const { container, onChange, params } = show({ type: 4.6 });
    const picker = screen.getByRole("radiogroup", { name: "Type" });
    expect(picker.classList.contains("distortion-device-type")).toBe(true);
    const options = [...picker.querySelectorAll("[role=radio]")];
    expect(
      options.map((option) => option.querySelector("polyline")?.getAttribute("points") ?? option.textContent),
    ).toEqual([0, 1, 2, 3, 4, 5].map((type) => typeIconPoints(type)).concat("Custom"));
    expect(container.querySelector(".distortion-curve-type")?.textContent).toBe("Triangle Fold");
    fireEvent.click(screen.getByRole("radio", { name: "Hard" }));
    expect(onChange).toHaveBeenCalledWith(params[0], 2, "commit");
    const controls = [...container.querySelectorAll(".distortion-device-control")];
    expect(controls.map((control) => control.querySelector(".distortion-device-label")?.textContent)).toEqual([
      "Drive",
      "Bias",
      "Output",
      "Mix",
    ]);
    // Bias turns both ways from the top of its dial.
    expect(controls[1]?.querySelector(".knob-notch")).not.toBeNull();
    expect(controls[0]?.querySelector(".knob-notch")).toBeNull();
  });

  it("lights the whole curve for a silent input, without a reach rectangle", () => {
    const { part, span } = show({ peaks: [0, 0] });
    expect([part("reach").length, part("reach-edge").length, part("unreached").length]).toEqual([0, 0, 0]);
    expect(span("line")).toEqual([0, 100]);
    const line = part("line")[0]?.getAttribute("d");
    expect(part("area")[0]?.getAttribute("d")).toBe(`${line} L100.00,50.00 L0.00,50.00 Z`);
  });

  it("lights only the span an input peak reaches and draws the rest faint", () => {
    const { part, span } = show({ peaks: [0.2, 0.5] });
    expect(span("line")).toEqual([25, 75]);
    expect(span("unreached")).toEqual([0, 100]);
    const reach = part("reach")[0]!;
    expect([reach.getAttribute("x"), reach.getAttribute("width"), reach.getAttribute("height")]).toEqual([
      "25",
      "50",
      "100",
    ]);
    expect([...part("reach-edge")].map((edge) => edge.getAttribute("x1"))).toEqual(["25", "75"]);
    const order = [...part("grid")[0]!.parentElement!.children].map((child) => child.getAttribute("class"));
    expect(order.slice(5)).toEqual([
      "distortion-curve-reach",
      "distortion-curve-reach-edge",
      "distortion-curve-reach-edge",
      "distortion-curve-area",
      "distortion-curve-unreached",
      "distortion-curve-line",
    ]);
  });

  it("lights the whole curve while bypassed, whatever the input", () => {
    const { part, span, container } = show({ peaks: [0.5], bypassed: true });
    expect(part("reach")).toHaveLength(0);
    expect(span("line")).toEqual([0, 100]);
    expect(container.querySelector(".distortion-curve--bypassed")).not.toBeNull();
  });

  it("draws ghosts over the reaches of drive, bias, output and mix", () => {
    const tables: WiringTables = {
      reach: {
        drive: { min: 6, max: 18 },
        bias: { min: -20, max: 20 },
        output: { min: -6, max: 6 },
        mix: { min: 50, max: 100 },
      },
    };
    expect(show({ tables }).part("ghost")).toHaveLength(16);
    cleanup();
    const driven = show({ tables: { driven: { mix: { min: 0, max: 100 } } } });
    expect([driven.part("line").length, driven.part("area").length, driven.part("ghost").length]).toEqual([0, 0, 2]);
  });

  it("follows a dragged knob before the document changes", () => {
    const { part, onChange } = show();
    const before = part("line")[0]?.getAttribute("d");
    dragKnob(document.querySelectorAll(".distortion-device-knob")[0]!, 30, false);
    expect(onChange).toHaveBeenLastCalledWith(expect.objectContaining({ id: "drive" }), 21.6, "move");
    expect(part("line")[0]?.getAttribute("d")).not.toBe(before);
  });
});
