import { cleanup, fireEvent, render, screen } from "@solidjs/testing-library";
import { afterEach, describe, expect, it } from "vitest";
import { FilterDevice, filterModeIcons } from "../../../../src/mixer/devices/filter_device";
import { frequencyX } from "../../../../src/mixer/devices/filter_response_model";
import { pick, quantity, readings, wiring, type WiringTables } from "./device_view_fixtures";

afterEach(cleanup);

const labels = ["Low-pass", "High-pass", "Band-pass", "Notch", "Peak"];

function show(options: { cutoff?: number; mode?: number; rate?: number; tables?: WiringTables; bypassed?: boolean }) {
  const wired = wiring(options.tables);
  const params = [
    pick("mode", options.mode ?? 0, labels),
    quantity("cutoff", options.cutoff ?? 1000, { min: 20, max: 22000, shape: "log" }),
    quantity("resonance", 0.707, { min: 0.1, max: 10 }),
  ];
  const { container } = render(() => (
    <FilterDevice
      params={params}
      bypassed={options.bypassed ?? false}
      wiring={wired.wiring}
      readings={readings({ sampleRate: options.rate ?? 48000 })}
    />
  ));
  const part = (name: string) => container.querySelectorAll(`.filter-response-${name}`);
  const readout = () => container.querySelector(".filter-response-readout")?.textContent;
  return { container, part, readout, onChange: wired.onChange, params };
}

describe("filter device", () => {
  it("picks the mode by icon, committing the choice, and shows the label where no icon is", () => {
    const { container, onChange, params } = show({ mode: 1.4 });
    const picker = screen.getByRole("radiogroup", { name: "Mode" });
    expect(picker.classList.contains("filter-device-mode")).toBe(true);
    const options = [...picker.querySelectorAll("[role=radio]")];
    expect(options.map((option) => option.querySelector("path")?.getAttribute("d") ?? option.textContent)).toEqual([
      ...filterModeIcons,
      "Peak",
    ]);
    expect(screen.getByRole("radio", { name: "High-pass" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "Notch" }));
    expect(onChange).toHaveBeenCalledWith(params[0], 3, "commit");
    const controls = [...container.querySelectorAll(".filter-device-control")];
    expect(controls.map((control) => control.querySelector(".filter-device-label")?.textContent)).toEqual([
      "Cutoff",
      "Resonance",
    ]);
  });

  it("draws its curve, grid and corner line and reads the cutoff out", () => {
    const { part, readout } = show({ cutoff: 440 });
    expect([part("curve").length, part("area").length, part("unity").length, part("grid").length]).toEqual([
      1, 1, 1, 3,
    ]);
    expect(Number(part("corner")[0]?.getAttribute("x1"))).toBeCloseTo(frequencyX(440, { fmin: 20, fmax: 22000 }), 9);
    expect(readout()).toBe("440 Hz");
  });

  it("draws and reads a cutoff beyond 0.49 of the sample rate at that limit", () => {
    const { part, readout } = show({ cutoff: 22000, rate: 44100 });
    expect(Number(part("corner")[0]?.getAttribute("x1"))).toBeCloseTo(
      frequencyX(0.49 * 44100, { fmin: 20, fmax: 22000 }),
      9,
    );
    expect(readout()).toBe("21.6 kHz");
  });

  it("reads a driven cutoff as its range and draws only its ghosts", () => {
    const { part, readout } = show({ tables: { driven: { cutoff: { min: 500, max: 4000 } } } });
    expect(readout()).toBe("500 Hz – 4.0 kHz");
    expect([part("curve").length, part("area").length, part("corner").length]).toEqual([0, 0, 0]);
    expect(part("ghost")).toHaveLength(2);
  });

  it("draws the resonance's reach only while modulation drives it", () => {
    const reach = { min: 0.5, max: 2 };
    expect(show({ tables: { reach: { resonance: reach } } }).part("ghost")).toHaveLength(0);
    cleanup();
    expect(show({ tables: { driven: { resonance: reach } } }).part("ghost")).toHaveLength(2);
    cleanup();
    expect(
      show({ tables: { reach: { cutoff: { min: 500, max: 2000 } }, driven: { resonance: reach } } }).part("ghost"),
    ).toHaveLength(6);
  });

  it("marks a bypassed drawing", () => {
    const { container } = show({ bypassed: true });
    const drawing = container.querySelector(".filter-device-response > .filter-response");
    expect(drawing?.classList.contains("filter-response--bypassed")).toBe(true);
    expect(container.querySelector(".filter-response-graph")?.getAttribute("aria-hidden")).toBe("true");
  });
});
