// What the toolbar hands the audio status panel: the playing voices with their clips' names, each voice's
// input rows with their live values, and the one-click fix for a stopped engine. Pure, but for the fix's
// action, which is given the calls it makes.
import { MutationFailed } from "../../backend/client";
import type { AudioEngineError } from "../../backend/protocol/process";
import type { ClipId, InputKind, ScalarValue, VoiceId } from "../../backend/protocol/values";
import { asDragScale, type DragScale } from "../../controls/number/drag_scale";
import { isScalarValue } from "../../modulation/clip_model";
import { errorMessage, isRecord } from "../../platform/narrow";
import type { DocumentModel } from "../../stores/document/model";
import { clipNameInTree } from "../../vocabulary/labels";

export interface VoiceEntry {
  id: VoiceId;
  name: string;
}

export interface VoiceInputRow {
  // The input's position in the clip's input order, which addresses the voice's override.
  index: number;
  // A bool as 1 or 0.
  value: number;
  name: string;
  kind: InputKind;
  min: number | null;
  max: number | null;
  drag: DragScale | undefined;
}

export interface AudioFix {
  label: string;
  run: () => Promise<void>;
}

export type Remedy = NonNullable<NonNullable<AudioEngineError>["remedy"]>;

export interface FixCalls {
  setOutputDevice: (device: null) => Promise<void>;
  setBufferSize: (size: null) => Promise<void>;
  activate: () => Promise<void>;
  showError: (message: string, title: string) => void;
}

const remedies: Record<Remedy, { label: string; failureTitle: string; action: (calls: FixCalls) => Promise<void> }> = {
  use_system_default_device: {
    label: "Use System Default",
    failureTitle: "Could not switch to the system default",
    action: (calls) => calls.setOutputDevice(null),
  },
  use_device_buffer_size: {
    label: "Use Device Buffer Size",
    failureTitle: "Could not switch to the device's buffer size",
    action: (calls) => calls.setBufferSize(null),
  },
};

// The back end's refusal in its own words rather than the wrapper's.
function failureText(error: unknown): string {
  return error instanceof MutationFailed ? error.error.message : errorMessage(error);
}

export function engineFix(error: AudioEngineError, calls: FixCalls): AudioFix | undefined {
  const remedy = error?.remedy;
  if (!remedy) return undefined;
  const { label, failureTitle, action } = remedies[remedy];
  return {
    label,
    async run() {
      try {
        await action(calls);
      } catch (failure) {
        calls.showError(failureText(failure), failureTitle);
        return;
      }
      await calls.activate();
    },
  };
}

// In the process store's order.
export function voiceEntries(document: DocumentModel, voices: Record<VoiceId, ClipId>): VoiceEntry[] {
  return Object.entries(voices).map(([id, clip]) => ({ id: Number(id), name: clipNameInTree(document, clip) }));
}

function numberOf(value: ScalarValue): number {
  return value.type === "bool" ? (value.value ? 1 : 0) : value.value;
}

function storedValue(values: unknown, input: string): ScalarValue | undefined {
  if (!isRecord(values) || !Object.hasOwn(values, input)) return undefined;
  const value = values[input];
  return isScalarValue(value) ? value : undefined;
}

const bound = (value: unknown): number | null => (typeof value === "number" ? value : null);

// One row per input of the clip's order that has a definition; a clip the document lacks has none.
export function voiceInputRows(
  document: DocumentModel,
  clipId: ClipId,
  overrides: Record<number, ScalarValue> | undefined,
): VoiceInputRow[] {
  const clip = document.clips[clipId];
  if (!clip) return [];
  const rows: VoiceInputRow[] = [];
  clip.inputsOrder.forEach((input, index) => {
    const definition = Object.hasOwn(clip.inputs, input) ? clip.inputs[input] : undefined;
    if (!isRecord(definition) || !isScalarValue(definition["default_value"])) return;
    const fallback = definition["default_value"];
    const value = overrides?.[index] ?? storedValue(clip.coreInputValues.core, input) ?? fallback;
    rows.push({
      index,
      value: numberOf(value),
      name: typeof definition["name"] === "string" ? definition["name"] : "",
      kind: fallback.type,
      min: bound(definition["min"]),
      max: bound(definition["max"]),
      drag: asDragScale(definition["drag"]),
    });
  });
  return rows;
}

// Where the monitor shows after the voice count changed from `before` to `count`: a new voice at once, an
// ended one handing over to a neighbour.
export function pagedPosition(position: number, before: number, count: number): number {
  if (count > before) return count - 1;
  if (count < before) return Math.max(0, Math.min(position, count - 1));
  return position;
}

// A number control's value as the input's kind sends it.
export function shapedValue(kind: InputKind, value: number): ScalarValue {
  switch (kind) {
    case "integer":
      return { type: "integer", value: Math.round(value) };
    case "decimal":
      return { type: "decimal", value };
    case "bool":
      return { type: "bool", value: value !== 0 };
  }
}
