// How every view names clips, channels, lanes, devices and modulators, with their fallbacks and numbering.
// Pure: reads the document model and the context registry.
import type { ChannelType, ClipId, ClipKind, DeviceKind, InputKind } from "../backend/protocol/values";
import { contextName } from "../stores/document/context_registry";
import { childrenOf, locateEntry } from "../stores/document/entries";
import type { DocumentModel } from "../stores/document/model";

export const clipKindLabels: Record<ClipKind, { label: string; description: string }> = {
  audio: { label: "Audio", description: "Plays an audio file" },
  stack: { label: "Stack", description: "Plays its clips at the same time" },
  choice: { label: "Choice", description: "Plays only one of its clips" },
  sequence: { label: "Sequence", description: "Plays its clips one after another" },
  loop: { label: "Loop", description: "Repeats a clip" },
  notes: { label: "Notes", description: "Notes on a piano roll" },
  timeline: { label: "Timeline", description: "Places clips at points in time" },
};

export const deviceKindLabels: Record<DeviceKind, string> = {
  gain: "Gain",
  compressor: "Compressor",
  filter: "Filter",
  distortion: "Distortion",
  bitcrusher: "Bitcrusher",
  chorus: "Chorus",
  flanger: "Flanger",
  delay: "Delay",
  tremolo: "Tremolo",
  pan: "Pan",
  to_stereo: "To Stereo",
  subtractive: "Subtractive",
};

const modulatorKindLabels: Record<string, string> = {
  lfo: "LFO",
  random: "Random",
  bool_input: "Bool Input",
  integer_input: "Integer Input",
  decimal_input: "Decimal Input",
};

// Any kind outside the table is a context kind, named by the registry.
export function modulatorKindLabel(kind: string | null | undefined): string {
  if (kind === null || kind === undefined || kind === "") return "Modulator";
  return Object.hasOwn(modulatorKindLabels, kind) ? (modulatorKindLabels[kind] as string) : contextName(kind as never);
}

const modulatorParamLabels: Record<string, Record<string, string>> = {
  lfo: { bipolar: "Bipolar", frequency: "Frequency" },
  random: { bipolar: "Bipolar" },
};

export function modulatorParamLabel(kind: string | null | undefined, param: string): string {
  return (kind && modulatorParamLabels[kind]?.[param]) || param;
}

export function channelTypeLabel(type: ChannelType): string {
  if (type.type === "notes") return "Notes";
  return type.value === "mono" ? "Mono" : "Stereo";
}

export function channelTypeInText(type: ChannelType): string {
  if (type.type === "notes") return "notes";
  return type.value === "mono" ? "mono audio" : "stereo audio";
}

export const scalarKindInText: Record<InputKind, string> = {
  bool: "on/off values",
  integer: "whole-number values",
  decimal: "decimal values",
};

function present(name: string | null | undefined): name is string {
  return name !== null && name !== undefined && name !== "";
}

// position: zero-based among the same-kind siblings, or -1 when the clip is not among them.
export interface Numbering {
  position: number;
  count: number;
}

export function clipName(name: string | null | undefined, kind: ClipKind, numbering: Numbering): string {
  if (present(name)) return name;
  const label = clipKindLabels[kind].label;
  return numbering.count > 1 && numbering.position >= 0 ? `${label} ${numbering.position + 1}` : label;
}

export function clipNameInTree(document: DocumentModel, clip: ClipId): string {
  const found = document.clips[clip];
  if (!found) return "Unknown Clip";
  const location = locateEntry(document, { type: "clip", id: clip });
  if (!location) return clipName(found.name, found.kind, { position: 0, count: 1 });
  const sameKind = childrenOf(document, location.parent)
    .filter((entry) => entry.type === "clip" && document.clips[entry.id]?.kind === found.kind)
    .map((entry) => entry.id);
  return clipName(found.name, found.kind, { position: sameKind.indexOf(clip), count: sameKind.length });
}

export function channelName(name: string | null | undefined, index: number): string {
  return present(name) ? name : `Channel ${index + 1}`;
}

export function laneName(name: string | null | undefined, index: number): string {
  return present(name) ? name : `Lane ${index + 1}`;
}

export function deviceName(
  label: string | null | undefined,
  name: string | null | undefined,
  kind: DeviceKind,
): string {
  if (present(label)) return label;
  return present(name) ? name : deviceKindLabels[kind];
}

export function modulatorName(
  name: string | null | undefined,
  kind: string | null | undefined,
  sameKindIndex: number,
): string {
  return present(name) ? name : `${modulatorKindLabel(kind)} ${sameKindIndex + 1}`;
}

// The type tag of an input's or modulator's content, if it has one.
export function contentType(content: unknown): string | null {
  if (typeof content !== "object" || content === null) return null;
  const type = (content as { type?: unknown }).type;
  return typeof type === "string" ? type : null;
}

// How many items before `id` in `order` have content of the same type; 0 when `id` is not in the list.
export function sameKindIndex<Id extends string>(order: readonly Id[], contentOf: (id: Id) => unknown, id: Id): number {
  const at = order.indexOf(id);
  if (at < 0) return 0;
  const type = contentType(contentOf(id));
  return order.slice(0, at).filter((other) => contentType(contentOf(other)) === type).length;
}

export function disambiguateNames(names: readonly string[]): string[] {
  const counts = new Map<string, number>();
  for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
  const taken = new Set(names);
  const next = new Map<string, number>();
  return names.map((name) => {
    if (counts.get(name) === 1) return name;
    let n = next.get(name) ?? 1;
    while (taken.has(`${name} (${n})`)) n += 1;
    const result = `${name} (${n})`;
    taken.add(result);
    next.set(name, n + 1);
    return result;
  });
}

export function possessive(name: string): string {
  if (name === "") return "";
  return /[sS]$/.test(name) ? `${name}'` : `${name}'s`;
}
