// Small builders of the back end's document answers, updates and "document_changed" events for tests. Every
// part has a plain default that a test overrides where its case needs something else.
import type {
  ChannelView,
  ClipState,
  ClipTimings,
  ClipView,
  DeviceParamView,
  DeviceView,
  DocumentProperties,
  DocumentView,
  Extent,
  InstanceTiming,
  Knowable,
  QueryAnswerOf,
  TimeBound,
} from "../../src/backend/protocol/answers";
import type { DocumentChanged, DocumentUpdate } from "../../src/backend/protocol/events";
import type { ChannelType, ClipTreeEntry, FolderId } from "../../src/backend/protocol/values";
import { fakeProjectId } from "./fake_backend";

export const stereo: ChannelType = { type: "audio", value: "stereo" };
export const mono: ChannelType = { type: "audio", value: "mono" };
export const notes: ChannelType = { type: "notes" };

export function quantityParam(id: string, value = 0.5): DeviceParamView {
  return {
    id,
    name: id,
    is_primary: false,
    modulation_shape: "linear",
    kind: {
      type: "quantity",
      value,
      default: 0,
      min: 0,
      max: 1,
      drag: { scale: "linear", interval: 0.01, rate: 250 },
      format: { type: "plain" },
      modulation: null,
    },
  };
}

export function pickParam(id: string, index = 0): DeviceParamView {
  return {
    id,
    name: id,
    is_primary: false,
    modulation_shape: "linear",
    kind: { type: "pick", index, default: 0, labels: ["Low", "High"] },
  };
}

export function device(step: string, params: DeviceParamView[] = [], overrides: Partial<DeviceView> = {}): DeviceView {
  return {
    step,
    name: "Gain",
    kind: "gain",
    output_data_type: stereo,
    bypassed: false,
    label: null,
    params,
    ...overrides,
  };
}

export function channel(name: string | null, type: ChannelType = stereo, devices: DeviceView[] = []): ChannelView {
  return { name, input_data_type: type, output_data_type: type, devices };
}

export interface ClipStateParts extends Partial<Omit<ClipState, "clip">> {
  clip?: Partial<ClipView>;
}

// A notes clip with nothing in it unless `parts` says otherwise.
export function clipState(parts: ClipStateParts = {}): ClipState {
  const { clip, ...rest } = parts;
  return {
    clip: {
      name: null,
      description: "",
      color: { palette_index: 0 },
      public: false,
      kind: "notes",
      inputs_order: [],
      inputs: {},
      core_inputs: {},
      core_input_values: {},
      instances: [],
      connections: {},
      ...clip,
    },
    instances: {},
    core: { type: "notes", notes: [] },
    patch: { modulators: [] },
    modulators: {},
    mixer: { channels: [], outputs: [] },
    channels: {},
    inputs: {},
    ...rest,
  };
}

export function properties(overrides: Partial<DocumentProperties> = {}): DocumentProperties {
  return { name: "Song", authors: [], description: "", sample_rate: 48000, context_values: [], ...overrides };
}

export interface DocumentParts {
  properties?: Partial<DocumentProperties>;
  folders?: Record<FolderId, { name: string; children: ClipTreeEntry[] }>;
  // Defaults to every clip at the top level, in the order given.
  topLevel?: ClipTreeEntry[];
  clips?: Record<string, ClipState>;
}

export function documentView(parts: DocumentParts = {}): DocumentView {
  const clips = parts.clips ?? {};
  return {
    properties: properties(parts.properties),
    tree: {
      folders: parts.folders ?? {},
      top_level: parts.topLevel ?? Object.keys(clips).map((id) => ({ type: "clip", id })),
    },
    clips,
  };
}

export function documentAnswer(view: DocumentView, revision: number): QueryAnswerOf<"document"> {
  return { type: "document", document: view, revision };
}

export function clipsUpdate(
  clips: Record<string, ClipState | null>,
  parts: Omit<DocumentUpdate, "clips"> = {},
): DocumentUpdate {
  return { ...parts, clips };
}

// The event's payload; `update` null stands for one the back end couldn't write.
export function documentChanged(
  revision: number,
  update: DocumentUpdate | null,
  project: string = fakeProjectId,
): DocumentChanged {
  return { project, revision, update };
}

// `count` clips named "Clip 0", "Clip 1", ... under the identifiers "clip-0", "clip-1", ...
export function manyClips(count: number): Record<string, ClipState> {
  const clips: Record<string, ClipState> = {};
  for (let index = 0; index < count; index++) {
    clips[`clip-${index}`] = clipState({
      clip: { name: `Clip ${index}` },
      mixer: { channels: ["main"], outputs: ["main"] },
      channels: { main: channel("Main", stereo, [device("gain", [quantityParam("gain")])]) },
    });
  }
  return clips;
}

// Container clips whose children are given as [instance, played clip] pairs, in the core's order.
export type ChildPairs = readonly (readonly [string, string])[];

function childInstances(children: ChildPairs): Pick<ClipState, "instances"> & { clip: Partial<ClipView> } {
  const instances: ClipState["instances"] = {};
  for (const [instance, clip] of children) instances[instance] = { clip, input_values: {}, context_values: [] };
  return { instances, clip: { instances: children.map(([instance]) => instance) } };
}

export function containerState(kind: "stack" | "choice" | "sequence" | "loop", children: ChildPairs): ClipState {
  const ids = children.map(([instance]) => instance);
  const cores = {
    stack: { kind, layers: ids.map((instance) => ({ instance, enabled_input: null })) },
    choice: { kind, options: ids.map((instance) => ({ instance, weight_input: `weight-${instance}` })) },
    sequence: { kind, stages: ids },
    loop: { kind, child: ids[0] ?? null, mode: "forever" },
  };
  const { instances, clip } = childInstances(children);
  return clipState({ clip: { ...clip, kind }, instances, core: cores[kind] });
}

// A timeline whose lanes hold [instance, played clip, position in beats] items.
export function timelineState(lanes: Record<string, readonly (readonly [string, string, number])[]>, bodyLength = 16) {
  const items = Object.values(lanes).flat();
  const { instances, clip } = childInstances(items.map(([instance, played]) => [instance, played] as const));
  const core = {
    kind: "timeline",
    lanes: Object.entries(lanes).map(([id, laneItems]) => ({
      id,
      name: null,
      items: laneItems.map(([instance, , position]) => ({ instance, position })),
    })),
    body_length: bodyLength,
  };
  return clipState({ clip: { ...clip, kind: "timeline" }, instances, core });
}

export function audioState(): ClipState {
  const core = {
    kind: "audio",
    asset: "asset",
    range: { start: 0, end: 48000 },
    body: { start: 0, end: 48000 },
    shape: { rate: 48000, channels: "stereo", frames: 48000 },
    content_hash: null,
    load: "stream",
  };
  return clipState({ clip: { kind: "audio" }, core });
}

// Clip timings. Bounds take null for unbounded.
export function beats(min: number | null, max: number | null, tempo = 1): TimeBound {
  return { min, max, domain: { type: "beats", tempo } };
}

export function seconds(min: number | null, max: number | null): TimeBound {
  return { min, max, domain: { type: "seconds" } };
}

export function extent(head: TimeBound, tailStart: TimeBound, tailEnd: TimeBound = tailStart): Extent {
  return { head, tail_start: tailStart, tail_end: tailEnd };
}

export function known<T>(value: T): Knowable<T> {
  return { type: "known", value };
}

export function unknown(because: unknown): Knowable<never> {
  return { type: "unknown", because };
}

export function timedInstance(
  timing: number,
  childExtent: Extent | Knowable<Extent>,
  tempi: Record<string, number> = {},
): Knowable<InstanceTiming> {
  const held = "type" in childExtent ? childExtent : known(childExtent);
  return known({ timing, tempi, extent: held });
}

export type TimingRecordParts = Partial<ClipTimings["timings"][string]>;

export function timingRecord(parts: TimingRecordParts = {}): ClipTimings["timings"][string] {
  return { own: known(extent(seconds(0, 0), seconds(0, 0))), clock: null, instances: {}, ...parts };
}

export function clipTimings(parts: Partial<ClipTimings> = {}): ClipTimings {
  return { clips: {}, timings: {}, tempi: {}, ...parts };
}

export function clipTimingsAnswer(timings: ClipTimings): QueryAnswerOf<"clip_timings"> {
  return { type: "clip_timings", timings };
}
