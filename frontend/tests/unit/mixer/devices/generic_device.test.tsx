import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { afterEach, describe, expect, it, vi } from "vitest";
import { GenericDevice, knobCells } from "../../../../src/mixer/devices/generic_device";
import type { DeviceReadings } from "../../../../src/mixer/devices/device_readings";
import type { ParamWiring } from "../../../../src/mixer/devices/param_wiring";
import type { DeviceParam } from "../../../../src/stores/document/model";
import { installFakeResizeObservers } from "../../../support/resize_observers";

afterEach(cleanup);

function quantity(id: string, value = 0.5): DeviceParam {
  return {
    id,
    name: id,
    isPrimary: false,
    modulationShape: "linear",
    kind: "quantity",
    value,
    default: 0,
    min: 0,
    max: 1,
    drag: { scale: "linear", interval: 0.01, rate: 250 },
    format: { type: "plain" },
    modulation: null,
  };
}

function pick(id: string, value: number, labels: string[]): DeviceParam {
  return { id, name: id, isPrimary: false, modulationShape: "linear", kind: "pick", value, default: 0, labels };
}

function wiring(onChange = vi.fn()): ParamWiring {
  return {
    modulatedBy: () => ({ sources: [] }),
    modulationTerms: () => [],
    driven: () => undefined,
    reach: () => undefined,
    isMapping: () => false,
    mappingBlocked: () => undefined,
    onMap: () => undefined,
    onChange,
  };
}

// The generic view shows no readings; any read is a fault.
const readings = new Proxy({} as DeviceReadings, {
  get: () => () => {
    throw new Error("the generic view reads no readings");
  },
});

const sevenQuantities = ["a", "b", "c", "d", "e", "f", "g"].map((id) => quantity(id));

describe("generic device", () => {
  it.each([
    [0, 0],
    [1, 3],
    [3, 3],
    [7, 9],
  ])("closes %s quantities' last column to %s cells", (count, cells) => {
    expect(knobCells(sevenQuantities.slice(0, count))).toHaveLength(cells);
  });

  it("shows pickers first, then seven knobs in three columns, the last with two empty cells", () => {
    const { container } = render(() => (
      <GenericDevice
        params={[quantity("a"), pick("shape", 2.7, ["Sine", "Square", "Saw"]), ...sevenQuantities.slice(1)]}
        bypassed={false} readings={readings}
        wiring={wiring()}
      />
    ));
    const root = container.querySelector(".generic-device")!;
    expect(root.firstElementChild?.classList.contains("generic-device-pick")).toBe(true);
    const cells = [...root.querySelectorAll(".generic-device-knobs > .generic-device-cell")];
    expect(cells.map((cell) => cell.querySelector(".generic-device-label")?.textContent ?? "")).toEqual([
      "a",
      "b",
      "c",
      "d",
      "e",
      "f",
      "g",
      "",
      "",
    ]);
    expect(cells.slice(7).every((cell) => cell.childElementCount === 0)).toBe(true);
    // The picker's index is rounded and clamped to its labels.
    expect(root.querySelector("[role=radio][aria-checked=true]")?.getAttribute("aria-label")).toBe("Saw");
  });

  it("passes a picked option on as a commit", () => {
    const onChange = vi.fn();
    const shape = pick("shape", 0, ["Sine", "Square"]);
    const { getByRole } = render(() => (
      <GenericDevice params={[shape]} bypassed={false} readings={readings} wiring={wiring(onChange)} />
    ));
    fireEvent.click(getByRole("radio", { name: "Square" }));
    expect(onChange).toHaveBeenCalledWith(shape, 1, "commit");
  });

  it("sizes the cells so three rows fill the grid's height", () => {
    const observers = installFakeResizeObservers();
    try {
      const { container } = render(() => (
        <GenericDevice params={sevenQuantities} bypassed={false} readings={readings} wiring={wiring()} />
      ));
      const grid = container.querySelector<HTMLElement>(".generic-device-knobs")!;
      grid.style.rowGap = "6px";
      expect(observers.resize(grid, 200, 132)).toBe(true);
      expect(grid.style.getPropertyValue("--cell-size")).toBe("40px");
      cleanup();
      expect(observers.active).toBe(0);
    } finally {
      observers.uninstall();
    }
  });
});
