// The sentences a user reads about the project's diagnostics: one message per diagnostic for the clip tree and
// the problems panel, the shorter messages of a mixer channel or step view, and their grouping by clip,
// channel and step with a severity. Pure: reads the document model and the context registry.
import type { Diagnostic } from "../backend/protocol/answers";
import type {
  AssetId,
  ChannelId,
  ChannelType,
  ClipId,
  ClipInputId,
  CoreInputId,
  DeviceKind,
  InputKind,
  InputPath,
  InstanceId,
  ScalarValue,
  Source,
  StepId,
} from "../backend/protocol/values";
import { isRecord } from "../platform/narrow";
import type { Clip, DocumentModel } from "../stores/document/model";
import { clipDisplayName, coreInputEntry, inputPathLabel, inputPathSegments, segmentsLabel } from "./input_paths";
import { channelName, channelTypeInText, deviceKindLabels, deviceName, possessive, scalarKindInText } from "./labels";
import { inputDefinition } from "./modulation_rules";
import { sourceName } from "./sources";

export type Severity = Diagnostic["severity"];

export type DiagnosticLocation =
  | { type: "document" }
  | { type: "clip"; clip: ClipId }
  | { type: "clips"; clips: ClipId[] }
  | { type: "instance"; clip: ClipId; instance: InstanceId }
  | { type: "channel"; clip: ClipId; channel: ChannelId }
  | { type: "channel_step"; clip: ClipId; channel: ChannelId; step: StepId };

// The place of a stored value: the input paths that address one.
export type ValueTarget = Extract<InputPath, { type: "core_input" | "instance_input" | "instance_context" }>;

export interface ChannelTypeError {
  step: StepId;
  device: DeviceKind;
  input: ChannelType;
  kind: "unsupported_input" | "bypassed_type_change";
}

type AssetFileKind = { clip: ClipId; asset: AssetId; path: string };

export type DiagnosticKind =
  | { type: "dangling_instance_ref"; clip: ClipId; instance: InstanceId; missing: ClipId }
  | { type: "dangling_tree_placement"; clip: ClipId }
  | { type: "channel_type_error"; clip: ClipId; channel: ChannelId; error: ChannelTypeError }
  | { type: "dangling_source"; clip: ClipId; source: Source }
  | { type: "dangling_channel_source"; clip: ClipId; channel: ChannelId }
  | { type: "mixer_send_cycle"; clip: ClipId; channel: ChannelId }
  | { type: "channel_input_type_mismatch"; clip: ClipId; channel: ChannelId; found: ChannelType; expected: ChannelType }
  | { type: "missing_asset"; clip: ClipId; asset: AssetId }
  | { type: "clip_range_past_asset_end"; clip: ClipId; asset: AssetId }
  | ({ type: "missing_asset_file" | "changed_asset_file" } & AssetFileKind)
  | ({
      type: "unopenable_asset_file" | "unreadable_asset_file" | "asset_file_shape_mismatch";
      reason: string;
    } & AssetFileKind)
  | { type: "dependency_cycle"; members: ClipId[] }
  | { type: "unavailable"; clip: ClipId; because: ClipId[] }
  | { type: "public_clip_unnamed" | "public_clip_outputs_notes"; clip: ClipId }
  | { type: "input_base_span_exceeds_target"; clip: ClipId; target: ValueTarget; base: ClipInputId }
  | { type: "stored_value_out_of_span"; clip: ClipId; target: InputPath }
  | {
      type: "source_type_mismatch";
      clip: ClipId;
      target: InputPath;
      source: Source;
      role: "base" | "modulation";
      found: InputKind;
      expected: InputKind;
    }
  | { type: "mapping_shape_mismatch"; clip: ClipId; target: InputPath; source: Source; expected: InputKind }
  | { type: "stored_value_kind_mismatch"; clip: ClipId; target: ValueTarget; found: InputKind; expected: InputKind }
  | { type: "stored_value_missing"; clip: ClipId; input: CoreInputId };

type ChannelKind = Extract<
  DiagnosticKind,
  { type: "channel_type_error" | "dangling_channel_source" | "mixer_send_cycle" | "channel_input_type_mismatch" }
>;

// A channel view names the device a message is about; a step view is that device's own.
export type ChannelContext = "channel" | "step";

export interface Problems {
  messages: string[];
  severity: Severity;
}

export function locationOf(diagnostic: Diagnostic): DiagnosticLocation {
  return diagnostic.location as DiagnosticLocation;
}

export function kindOf(diagnostic: Diagnostic): DiagnosticKind {
  return diagnostic.kind as DiagnosticKind;
}

export function severityFold(severities: Iterable<Severity>): Severity {
  for (const severity of severities) if (severity === "error") return "error";
  return "warning";
}

function distinct(messages: readonly string[]): string[] {
  return [...new Set(messages)];
}

// ---- Words ----

export function clipWord(document: DocumentModel, clip: ClipId): string {
  const found = document.clips[clip];
  return found ? clipDisplayName(found) : "Unknown clip";
}

// Fixed to 3 decimals, then as short as it goes.
export function numberText(value: number): string {
  const rounded = Number(value.toFixed(3));
  return String(rounded === 0 ? 0 : rounded);
}

export function storedValueText(value: ScalarValue): string {
  if (value.type === "decimal" && Number.isInteger(value.value)) return value.value.toFixed(1);
  return String(value.value);
}

interface Span {
  min: number | null;
  max: number | null;
}

export function spanText(span: Span): string {
  if (span.min !== null && span.max !== null) return `${numberText(span.min)} – ${numberText(span.max)}`;
  if (span.min !== null) return `at least ${numberText(span.min)}`;
  return `at most ${numberText(span.max ?? 0)}`;
}

function bound(value: unknown): number | null {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function deviceParam(clip: Clip, path: Extract<InputPath, { type: "device_param" }>) {
  const device = clip.mixer.channels[path.channel]?.devices.find((candidate) => candidate.step === path.step);
  return device?.params.find((param) => param.id === path.param);
}

// The target's declared span, in order; none when it declares neither bound.
function targetSpan(clip: Clip, target: InputPath, document: DocumentModel): Span | undefined {
  let min: number | null;
  let max: number | null;
  if (target.type === "device_param") {
    const param = deviceParam(clip, target);
    if (param?.kind !== "quantity") return undefined;
    [min, max] = [bound(param.min), bound(param.max)];
  } else {
    const definition = inputDefinition(clip, target, document);
    [min, max] = [bound(definition?.min), bound(definition?.max)];
  }
  if (min === null && max === null) return undefined;
  if (min !== null && max !== null && min > max) [min, max] = [max, min];
  return { min, max };
}

function asScalar(value: unknown): ScalarValue | undefined {
  if (!isRecord(value)) return undefined;
  return value["type"] === "bool" || value["type"] === "integer" || value["type"] === "decimal"
    ? (value as unknown as ScalarValue)
    : undefined;
}

function entryOf(record: unknown, key: string): unknown {
  return isRecord(record) && Object.hasOwn(record, key) ? record[key] : undefined;
}

function contextValue(clip: Clip, path: Extract<InputPath, { type: "instance_context" }>): unknown {
  const values = clip.instances[path.instance]?.["context_values"];
  if (!Array.isArray(values)) return undefined;
  const pair: unknown = values.find((entry: unknown) => Array.isArray(entry) && entry[0] === path.context);
  return Array.isArray(pair) ? pair[1] : undefined;
}

// The number the clip stores for the target; only integer and decimal values count.
function storedValue(clip: Clip, target: InputPath): Extract<ScalarValue, { type: "integer" | "decimal" }> | undefined {
  let value: ScalarValue | undefined;
  switch (target.type) {
    case "core_input":
      value = asScalar(entryOf(clip.coreInputValues.core, target.input));
      break;
    case "instance_input":
      value = asScalar(entryOf(clip.coreInputValues.instance[target.instance], target.input));
      break;
    case "instance_context":
      value = asScalar(contextValue(clip, target));
      break;
    case "device_param": {
      const param = deviceParam(clip, target);
      value = param ? { type: "decimal", value: param.value } : undefined;
      break;
    }
    case "modulator_param":
      return undefined;
  }
  if (value === undefined || value.type === "bool" || typeof value.value !== "number") return undefined;
  return value;
}

function targetWord(clip: Clip | undefined, target: InputPath, document: DocumentModel, fallback: string): string {
  return clip ? `'${inputPathLabel(clip, target, document)}'` : fallback;
}

// ---- Phrases ----

function outOfSpanPhrase(clip: Clip | undefined, target: InputPath, document: DocumentModel): string {
  const value = clip && storedValue(clip, target);
  const span = clip && targetSpan(clip, target, document);
  if (value === undefined || span === undefined) return "is stored outside what it accepts";
  const clamped = Math.min(span.max ?? Infinity, Math.max(span.min ?? -Infinity, value.value));
  return (
    `is stored at ${numberText(value.value)}, outside what it accepts (${spanText(span)}); ` +
    `it plays as ${numberText(clamped)}`
  );
}

function sourceWord(clip: Clip | undefined, source: Source): string {
  return clip ? `'${sourceName(clip, source)}'` : "a source";
}

function sourceTypePhrase(
  clip: Clip | undefined,
  kind: Extract<DiagnosticKind, { type: "source_type_mismatch" }>,
): string {
  const role = kind.role === "base" ? "be its base" : "modulate it";
  return (
    `takes ${scalarKindInText[kind.expected]}, so ${sourceWord(clip, kind.source)}, ` +
    `which outputs ${scalarKindInText[kind.found]}, can't ${role}`
  );
}

function mappingShapePhrase(
  clip: Clip | undefined,
  kind: Extract<DiagnosticKind, { type: "mapping_shape_mismatch" }>,
): string {
  const [wanted, not] = kind.expected === "bool" ? ["an on/off mapping", "a depth"] : ["a depth", "an on/off mapping"];
  const source = sourceWord(clip, kind.source);
  return `takes ${scalarKindInText[kind.expected]}, so its connection from ${source} needs ${wanted}, not ${not}`;
}

function storedKindPhrase(
  clip: Clip | undefined,
  kind: Extract<DiagnosticKind, { type: "stored_value_kind_mismatch" }>,
): string {
  const value = clip && storedValue(clip, kind.target);
  const shown = value === undefined ? "" : ` (${storedValueText(value)})`;
  return `takes ${scalarKindInText[kind.expected]} but stores ${scalarKindInText[kind.found]}${shown}`;
}

type TargetPhraseKind = Extract<
  DiagnosticKind,
  { type: "stored_value_out_of_span" | "source_type_mismatch" | "mapping_shape_mismatch" }
>;

function targetPhrase(clip: Clip | undefined, kind: TargetPhraseKind, document: DocumentModel): string {
  switch (kind.type) {
    case "stored_value_out_of_span":
      return outOfSpanPhrase(clip, kind.target, document);
    case "source_type_mismatch":
      return sourceTypePhrase(clip, kind);
    case "mapping_shape_mismatch":
      return mappingShapePhrase(clip, kind);
  }
}

// ---- Channel messages ----

function isChannelKind(kind: DiagnosticKind): kind is ChannelKind {
  return (
    kind.type === "channel_type_error" ||
    kind.type === "dangling_channel_source" ||
    kind.type === "mixer_send_cycle" ||
    kind.type === "channel_input_type_mismatch"
  );
}

function unhandledChannel(kind: unknown): Error {
  return new Error(`unhandled channel diagnostic: ${JSON.stringify(kind)}`);
}

function errorDeviceName(
  document: DocumentModel,
  kind: Extract<DiagnosticKind, { type: "channel_type_error" }>,
): string {
  const channel = document.clips[kind.clip]?.mixer.channels[kind.channel];
  const device = channel?.devices.find((candidate) => candidate.step === kind.error.step);
  return device ? deviceName(device.label, device.name, device.kind) : deviceKindLabels[kind.error.device];
}

export function channelMessage(kind: DiagnosticKind, document: DocumentModel, context: ChannelContext): string {
  switch (kind.type) {
    case "channel_type_error": {
      const input = channelTypeInText(kind.error.input);
      if (kind.error.kind === "unsupported_input") {
        return context === "channel"
          ? `${errorDeviceName(document, kind)} does not accept ${input}`
          : `Does not accept ${input}`;
      }
      if (kind.error.kind === "bypassed_type_change") {
        return context === "channel"
          ? `Bypassed ${errorDeviceName(document, kind)} must pass ${input} through unchanged`
          : `Must pass ${input} through unchanged while bypassed`;
      }
      throw unhandledChannel(kind);
    }
    case "mixer_send_cycle":
      return "Creates a cycle";
    case "dangling_channel_source":
      return "Routed from an output that no longer exists";
    case "channel_input_type_mismatch":
      return `Receives ${channelTypeInText(kind.found)} but only accepts ${channelTypeInText(kind.expected)}`;
    default:
      throw unhandledChannel(kind);
  }
}

// ---- Clip-level messages ----

function channelPrefix(clip: Clip | undefined, channel: ChannelId): string {
  const found = clip?.mixer.channels[channel];
  if (!clip || !found) return "";
  return `${channelName(found.name, clip.mixer.channelsOrder.indexOf(channel))} → `;
}

function storedValueMissing(
  clip: Clip | undefined,
  kind: Extract<DiagnosticKind, { type: "stored_value_missing" }>,
  document: DocumentModel,
): string {
  const entry = clip && coreInputEntry(clip, kind.input);
  if (!clip || !entry) return `${clipWord(document, kind.clip)} has an input with no stored value`;
  const name = inputPathLabel(clip, { type: "core_input", input: kind.input }, document);
  const fallback = asScalar(entry["default_value"]);
  const shown = fallback === undefined ? "" : storedValueText(fallback);
  return `${possessive(clipDisplayName(clip))} '${name}' has no stored value, so it plays its default (${shown})`;
}

export function clipLevelMessage(diagnostic: Diagnostic, document: DocumentModel): string {
  const kind = kindOf(diagnostic);
  if (kind.type === "dependency_cycle") {
    const names = kind.members.map((member) => clipWord(document, member));
    return names.length === 1 ? `${names[0]} references itself` : `${names.join(", ")} reference each other in a cycle`;
  }
  const clip = document.clips[kind.clip];
  const name = clipWord(document, kind.clip);
  const owner = possessive(name);
  switch (kind.type) {
    case "dangling_instance_ref":
      return `${name} references a clip that no longer exists`;
    case "dangling_tree_placement":
      return `${name} is in the clip tree but its data is missing`;
    case "channel_type_error":
    case "dangling_channel_source":
    case "mixer_send_cycle":
    case "channel_input_type_mismatch":
      return `${name}: ${channelPrefix(clip, kind.channel)}${channelMessage(kind, document, "channel")}`;
    case "dangling_source":
      return kind.source.type === "input"
        ? `${name} has a modulation source whose input was removed`
        : `${name} has a modulation source whose modulator was removed`;
    case "missing_asset":
      return `${name} references a missing asset`;
    case "clip_range_past_asset_end":
      return `${name} ends past the end of its audio`;
    case "missing_asset_file":
      return `${name} plays ${kind.path}, which is missing from the project's assets folder`;
    case "unopenable_asset_file":
      return `${name} plays ${kind.path}, which can't be opened: ${kind.reason}`;
    case "unreadable_asset_file":
      return `${name} plays ${kind.path}, which can't be read as audio: ${kind.reason}`;
    case "asset_file_shape_mismatch":
      return `${name} plays ${kind.path}, which no longer matches its import: ${kind.reason}`;
    case "changed_asset_file":
      return (
        `${name} plays ${kind.path}, which changed since it was imported or last reloaded. ` +
        "Reload it to use the new file, or restore the original"
      );
    case "unavailable":
      return `${name} depends on a broken clip`;
    case "public_clip_outputs_notes":
      return `${name} is public and outputs notes; add an instrument to produce playable audio`;
    case "public_clip_unnamed":
      return `${name} is public but has no name, so integrations can only identify it by its id`;
    case "input_base_span_exceeds_target": {
      const span = clip && targetSpan(clip, kind.target, document);
      const shown = span === undefined ? "" : ` (${spanText(span)})`;
      const target = targetWord(clip, kind.target, document, "input");
      return `The base on ${owner} ${target} reaches past what the input accepts${shown}; values outside are clamped`;
    }
    case "stored_value_out_of_span":
      return `${owner} ${targetWord(clip, kind.target, document, "value")} ${targetPhrase(clip, kind, document)}`;
    case "source_type_mismatch":
    case "mapping_shape_mismatch":
      return `${owner} ${targetWord(clip, kind.target, document, "input")} ${targetPhrase(clip, kind, document)}`;
    case "stored_value_kind_mismatch":
      return `${owner} ${targetWord(clip, kind.target, document, "input")} ${storedKindPhrase(clip, kind)}`;
    case "stored_value_missing":
      return storedValueMissing(clip, kind, document);
    default:
      throw new Error(`unhandled diagnostic: ${JSON.stringify(kind)}`);
  }
}

// ---- Channel and step views ----

export function viewMessage(diagnostic: Diagnostic, document: DocumentModel, context: ChannelContext): string {
  const kind = kindOf(diagnostic);
  if (isChannelKind(kind)) return channelMessage(kind, document, context);
  if (
    (kind.type === "stored_value_out_of_span" ||
      kind.type === "source_type_mismatch" ||
      kind.type === "mapping_shape_mismatch") &&
    kind.target.type === "device_param"
  ) {
    const clip = document.clips[kind.clip];
    const kept = context === "channel" ? ["device", "parameter"] : ["parameter"];
    const segments = inputPathSegments(clip, kind.target, document).filter((segment) => kept.includes(segment.role));
    return `${segmentsLabel(segments)} ${targetPhrase(clip, kind, document)}`;
  }
  return clipLevelMessage(diagnostic, document);
}

// ---- Grouping ----

export function diagnosticsByClip(diagnostics: readonly Diagnostic[]): Map<ClipId, Diagnostic[]> {
  const byClip = new Map<ClipId, Diagnostic[]>();
  const add = (clip: ClipId, diagnostic: Diagnostic) => {
    const list = byClip.get(clip);
    if (list) list.push(diagnostic);
    else byClip.set(clip, [diagnostic]);
  };
  for (const diagnostic of diagnostics) {
    const location = locationOf(diagnostic);
    if (location.type === "document") continue;
    if (location.type === "clips") for (const clip of location.clips) add(clip, diagnostic);
    else add(location.clip, diagnostic);
  }
  return byClip;
}

function viewProblems(
  diagnostics: readonly Diagnostic[],
  document: DocumentModel,
  context: ChannelContext,
  at: (location: DiagnosticLocation) => boolean,
): Problems {
  const found = diagnostics.filter((diagnostic) => at(locationOf(diagnostic)));
  return {
    messages: distinct(found.map((diagnostic) => viewMessage(diagnostic, document, context))),
    severity: severityFold(found.map((diagnostic) => diagnostic.severity)),
  };
}

// What is wrong at the channel or any of its steps.
export function channelProblems(
  diagnostics: readonly Diagnostic[],
  document: DocumentModel,
  clip: ClipId,
  channel: ChannelId,
): Problems {
  return viewProblems(
    diagnostics,
    document,
    "channel",
    (location) =>
      (location.type === "channel" || location.type === "channel_step") &&
      location.clip === clip &&
      location.channel === channel,
  );
}

export function stepProblems(
  diagnostics: readonly Diagnostic[],
  document: DocumentModel,
  clip: ClipId,
  channel: ChannelId,
  step: StepId,
): Problems {
  return viewProblems(
    diagnostics,
    document,
    "step",
    (location) =>
      location.type === "channel_step" &&
      location.clip === clip &&
      location.channel === channel &&
      location.step === step,
  );
}

// The clip tree's lines for one clip's diagnostics: channel type errors fold into one summary at the end.
export function clipMessages(diagnostics: readonly Diagnostic[], document: DocumentModel): string[] {
  const messages: string[] = [];
  const typeErrors: Extract<DiagnosticKind, { type: "channel_type_error" }>[] = [];
  for (const diagnostic of diagnostics) {
    const kind = kindOf(diagnostic);
    if (kind.type === "channel_type_error") typeErrors.push(kind);
    else messages.push(clipLevelMessage(diagnostic, document));
  }
  const [first] = typeErrors;
  if (first) {
    const name = clipWord(document, first.clip);
    const channels = new Set(typeErrors.map((kind) => kind.channel)).size;
    messages.push(
      channels === 1 ? `${name} has a type error in 1 channel` : `${name} has type errors in ${channels} channels`,
    );
  }
  return distinct(messages);
}
