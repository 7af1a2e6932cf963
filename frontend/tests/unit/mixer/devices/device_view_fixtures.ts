// Plain props for the device views: parameters as the store gives them, a wiring that records changes and
// answers from tables, readings from signals. No document, process store or window needed.
import { vi } from "vitest";
import type { DeviceReadings } from "../../../../src/mixer/devices/device_readings";
import type { ParamWiring } from "../../../../src/mixer/devices/param_wiring";
import type { Driven, ValueRange } from "../../../../src/modulation/control_value";
import type { DeviceParam } from "../../../../src/stores/document/model";

export function quantity(
  id: string,
  value: number,
  bounds: { min: number; max: number; interval?: number; shape?: "linear" | "log" } = { min: 0, max: 100 },
): Extract<DeviceParam, { kind: "quantity" }> {
  return {
    id,
    name: id,
    isPrimary: false,
    modulationShape: bounds.shape ?? "linear",
    kind: "quantity",
    value,
    default: 0,
    min: bounds.min,
    max: bounds.max,
    drag: { scale: "linear", interval: bounds.interval ?? 0.1, rate: 250 },
    format: { type: "plain" },
    modulation: null,
  };
}

export function pick(id: string, value: number, labels: string[]): Extract<DeviceParam, { kind: "pick" }> {
  return { id, name: id, isPrimary: false, modulationShape: "linear", kind: "pick", value, default: 0, labels };
}

export const lfo = { key: "modulator:lfo", name: "LFO", origin: "modulator" as const };

export interface WiringTables {
  // Parameters driven by modulation, with the range the driver covers.
  driven?: Record<string, ValueRange>;
  // The reach of a parameter whatever its value.
  reach?: Record<string, ValueRange>;
}

export function wiring(tables: WiringTables = {}) {
  const onChange = vi.fn<ParamWiring["onChange"]>();
  const value: ParamWiring = {
    modulatedBy: () => ({ sources: [] }),
    modulationTerms: () => [],
    driven: (param): Driven | undefined => {
      const range = tables.driven?.[param.id];
      return range ? { by: lfo, range } : undefined;
    },
    reach: (param) => tables.reach?.[param.id] ?? tables.driven?.[param.id],
    isMapping: () => false,
    mappingBlocked: () => undefined,
    onMap: () => undefined,
    onChange,
  };
  return { wiring: value, onChange };
}

export function readings(values: Partial<Record<keyof DeviceReadings, unknown>> = {}): DeviceReadings {
  const constant = <T>(key: keyof DeviceReadings, fallback: T) => () => (values[key] ?? fallback) as T;
  return {
    outputData: constant("outputData", []),
    outputPeak: constant("outputPeak", []),
    inputPeak: constant("inputPeak", []),
    expectedChannels: constant("expectedChannels", 1),
    gainReduction: constant("gainReduction", undefined),
    sampleRate: constant("sampleRate", 48000),
  };
}

// The points of an "M x,y L x,y …" path.
export function pathPoints(path: string | null | undefined): [number, number][] {
  if (!path) return [];
  return path
    .replace(/ Z$/, "")
    .split(" ")
    .map((command) => {
      const [x, y] = command.slice(1).split(",").map(Number);
      return [x as number, y as number];
    });
}

export function pointer(target: Element, type: string, clientY: number) {
  target.dispatchEvent(new PointerEvent(type, { pointerId: 1, clientY, bubbles: true, cancelable: true }));
}

// Drags a knob by `pixels` upwards and lets go.
export function dragKnob(knob: Element, pixels: number, release = true) {
  const svg = knob.querySelector("svg") as SVGSVGElement;
  pointer(svg, "pointerdown", 100);
  pointer(svg, "pointermove", 100 - pixels);
  if (release) pointer(svg, "pointerup", 100 - pixels);
}
