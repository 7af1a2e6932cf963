import { describe, expect, it, vi } from "vitest";
import { MutationFailed } from "../../../../src/backend/client";
import type { ScalarValue } from "../../../../src/backend/protocol/values";
import {
  engineFix,
  pagedPosition,
  shapedValue,
  voiceEntries,
  voiceInputRows,
  type FixCalls,
} from "../../../../src/project/toolbar/audio_status_model";
import { convertDocument } from "../../../../src/stores/document/model";
import { clipState, documentView } from "../../../support/document_builder";

const drag = { scale: "linear", interval: 0.01, rate: 250 };
const setting = (name: string) => ({ name, content: { type: "decimal_input" } });

// "Lead" declares four inputs but holds a definition for three: "gone" has only its setting.
const lead = clipState({
  clip: {
    name: "Lead",
    inputs_order: ["cutoff", "steps", "gone", "gate"],
    inputs: {
      cutoff: { name: "Cutoff", default_value: { type: "decimal", value: 0.5 }, min: 0, max: 1, drag },
      steps: { name: "Steps", default_value: { type: "integer", value: 4 }, min: 1, max: 16, drag: null },
      gate: { name: "Gate", default_value: { type: "bool", value: false }, min: null, max: null, drag: null },
    },
    core_input_values: { steps: { type: "integer", value: 8 } },
  },
  inputs: { cutoff: setting("Cutoff"), steps: setting("Steps"), gone: setting("Gone"), gate: setting("Gate") },
});
const document = convertDocument(
  documentView({ clips: { lead, pad: clipState({ clip: { name: "Pad" } }), other: clipState() } }),
);

describe("voice entries and input rows", () => {
  it("names voices in the store's order, a deleted clip as unknown", () => {
    expect(voiceEntries(document, { 3: "pad", 7: "lead", 9: "deleted" })).toEqual([
      { id: 3, name: "Pad" },
      { id: 7, name: "Lead" },
      { id: 9, name: "Unknown Clip" },
    ]);
  });

  const cutoff = { index: 0, name: "Cutoff", kind: "decimal", min: 0, max: 1, drag };
  const steps = { index: 1, name: "Steps", kind: "integer", min: 1, max: 16, drag: undefined };
  const gate = { index: 3, name: "Gate", kind: "bool", min: null, max: null, drag: undefined };
  it.each<[string, Record<number, ScalarValue> | undefined, number[]]>([
    ["stored values, else defaults", undefined, [0.5, 8, 0]],
    [
      "overrides by position, past an input without a definition",
      { 0: { type: "decimal", value: 0.25 }, 3: { type: "bool", value: true } },
      [0.25, 8, 1],
    ],
    // Position 2 is the input without a definition: its override shows nowhere.
    ["an override at a skipped position", { 2: { type: "bool", value: true } }, [0.5, 8, 0]],
  ])("rows from %s", (_name, overrides, values) => {
    expect(voiceInputRows(document, "lead", overrides)).toEqual([
      { ...cutoff, value: values[0] },
      { ...steps, value: values[1] },
      { ...gate, value: values[2] },
    ]);
  });

  it("gives a deleted clip no rows", () => {
    expect(voiceInputRows(document, "deleted", { 0: { type: "decimal", value: 1 } })).toEqual([]);
  });
});

describe("paging and values", () => {
  it.each([
    // [position, count before, count now, position now]
    ["a new voice jumps to the last", 0, 1, 2, 1],
    ["the first voice", 0, 0, 1, 0],
    ["the last of three ends", 2, 3, 2, 1],
    ["an earlier one ends", 1, 3, 2, 1],
    ["all end", 1, 2, 0, 0],
    ["no change", 1, 3, 3, 1],
  ])("%s", (_name, position, before, count, expected) => {
    expect(pagedPosition(position, before, count)).toBe(expected);
  });

  it.each([
    ["integer", 3.6, { type: "integer", value: 4 }],
    ["decimal", 3.6, { type: "decimal", value: 3.6 }],
    ["bool", 0, { type: "bool", value: false }],
    ["bool", 0.5, { type: "bool", value: true }],
  ] as const)("shapes %s %s", (kind, value, expected) => {
    expect(shapedValue(kind, value)).toEqual(expected);
  });
});

describe("engine fix", () => {
  function calls(failure?: unknown): FixCalls & { log: string[] } {
    const log: string[] = [];
    const step = (name: string) => async () => {
      log.push(name);
      if (failure !== undefined && name !== "activate") throw failure;
    };
    return {
      log,
      setOutputDevice: vi.fn(step("set_output_device")),
      setBufferSize: vi.fn(step("set_buffer_size")),
      activate: vi.fn(step("activate")),
      showError: (message, title) => void log.push(`${title}: ${message}`),
    };
  }

  it("has none without an error or a remedy", () => {
    expect(engineFix(null, calls())).toBeUndefined();
    expect(engineFix({ message: "Stopped", remedy: null }, calls())).toBeUndefined();
  });

  it.each([
    ["use_system_default_device", "Use System Default", "set_output_device", "Could not switch to the system default"],
    [
      "use_device_buffer_size",
      "Use Device Buffer Size",
      "set_buffer_size",
      "Could not switch to the device's buffer size",
    ],
  ] as const)("%s: clears the setting, then activates; a failure says why and stops", async (...row) => {
    const [remedy, label, setting, title] = row;
    const succeeding = calls();
    const fix = engineFix({ message: "Stopped", remedy }, succeeding);
    expect(fix?.label).toBe(label);
    await fix?.run();
    expect(succeeding.log).toEqual([setting, "activate"]);

    const failing = calls(new MutationFailed({ message: "The device is gone" }));
    await engineFix({ message: "Stopped", remedy }, failing)?.run();
    expect(failing.log).toEqual([setting, `${title}: The device is gone`]);
  });
});
