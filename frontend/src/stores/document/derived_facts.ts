// The facts the back end derives from a project's document (undo labels, diagnostics, upmixes, clip contexts,
// clip timings, failed asset scans), each followed through its event and asked once through its query. The
// listener is installed before the query is sent, and an answer counts only while no event has come, so a
// late answer never overwrites a newer event.
import { createSignal, type Accessor } from "solid-js";
import { sendQuery } from "../../backend/client";
import type {
  ChannelUpmix,
  ClipContexts,
  ClipTimings,
  Diagnostic,
  HistoryLabels,
  QueryAnswer,
  QueryAnswerOf,
  QueryAnswerType,
} from "../../backend/protocol/answers";
import type { ProjectEventName, ProjectEventPayloads } from "../../backend/protocol/events";
import type { ProjectQuery } from "../../backend/protocol/query";
import type { AssetId, ClipId, ProjectId } from "../../backend/protocol/values";
import type { Unlisten } from "../../platform/shell";
import { listenProject } from "./project_events";

const [historyLabels, setHistoryLabels] = createSignal<HistoryLabels>({ undo: null, redo: null });

// The labels of the steps Undo and Redo would revert or repeat in this window's project; window-wide.
export { historyLabels };

export interface Fact<T> {
  unlisten: Unlisten;
  // Sends the query once; a failure is logged and leaves the value as it is.
  ask(): Promise<void>;
  value: Accessor<T>;
}

function followFact<T, E extends ProjectEventName, A extends QueryAnswerType>(
  project: ProjectId,
  event: E,
  fromEvent: (payload: ProjectEventPayloads[E]) => T,
  action: ProjectQuery["action"] & A,
  fromAnswer: (answer: QueryAnswerOf<A>) => T,
  set: (value: T) => void,
): Omit<Fact<T>, "value"> {
  let eventCame = false;
  const unlisten = listenProject(event, project, (payload) => {
    eventCame = true;
    set(fromEvent(payload));
  });
  async function ask(): Promise<void> {
    let answer: QueryAnswer;
    try {
      answer = await sendQuery({ scope: "project", id: project, query: { action } as ProjectQuery });
    } catch (error) {
      console.error(`Could not ask for the project's ${action}:`, error);
      return;
    }
    if (eventCame || answer.type !== action) return;
    set(fromAnswer(answer as QueryAnswerOf<A>));
  }
  return { unlisten, ask };
}

function signalFact<T, E extends ProjectEventName, A extends QueryAnswerType>(
  initial: T,
  project: ProjectId,
  event: E,
  fromEvent: (payload: ProjectEventPayloads[E]) => T,
  action: ProjectQuery["action"] & A,
  fromAnswer: (answer: QueryAnswerOf<A>) => T,
): Fact<T> {
  const [value, setValue] = createSignal<T>(initial);
  return { ...followFact(project, event, fromEvent, action, fromAnswer, (next: T) => setValue(() => next)), value };
}

export interface DerivedFacts {
  diagnostics: Accessor<Diagnostic[]>;
  channelUpmixes: Accessor<ChannelUpmix[]>;
  clipContexts: Accessor<Map<ClipId, ClipContexts>>;
  clipTimings: Accessor<ClipTimings>;
  failedAssetScans: Accessor<AssetId[]>;
  // The six queries, in parallel.
  ask(): Promise<void>;
  unlisten(): void;
}

function contextsByClip(contexts: ClipContexts[]): Map<ClipId, ClipContexts> {
  return new Map(contexts.map((entry) => [entry.clip, entry]));
}

// Installs the six listeners now; the queries wait for `ask`.
export function followDerivedFacts(project: ProjectId): DerivedFacts {
  const history = followFact(
    project,
    "history_changed",
    (payload) => payload.labels,
    "history",
    (answer) => answer.labels,
    (labels: HistoryLabels) => setHistoryLabels(labels),
  );
  const diagnostics = signalFact<Diagnostic[], "diagnostics_changed", "diagnostics">(
    [],
    project,
    "diagnostics_changed",
    (payload) => payload.diagnostics,
    "diagnostics",
    (answer) => answer.diagnostics,
  );
  const upmixes = signalFact<ChannelUpmix[], "channel_upmixes_changed", "channel_upmixes">(
    [],
    project,
    "channel_upmixes_changed",
    (payload) => payload.upmixes,
    "channel_upmixes",
    (answer) => answer.upmixes,
  );
  const clipContexts = signalFact<Map<ClipId, ClipContexts>, "clip_contexts_changed", "clip_contexts">(
    new Map(),
    project,
    "clip_contexts_changed",
    (payload) => contextsByClip(payload.contexts),
    "clip_contexts",
    (answer) => contextsByClip(answer.contexts),
  );
  const timings = signalFact<ClipTimings, "clip_timings_changed", "clip_timings">(
    { clips: {}, timings: {}, tempi: {} },
    project,
    "clip_timings_changed",
    (payload) => payload.timings,
    "clip_timings",
    (answer) => answer.timings,
  );
  const failedScans = signalFact<AssetId[], "failed_asset_scans_changed", "failed_asset_scans">(
    [],
    project,
    "failed_asset_scans_changed",
    (payload) => payload.assets,
    "failed_asset_scans",
    (answer) => answer.assets,
  );
  const all = [history, diagnostics, upmixes, clipContexts, timings, failedScans];
  return {
    diagnostics: diagnostics.value,
    channelUpmixes: upmixes.value,
    clipContexts: clipContexts.value,
    clipTimings: timings.value,
    failedAssetScans: failedScans.value,
    ask: async () => {
      await Promise.all(all.map((fact) => fact.ask()));
    },
    unlisten: () => {
      for (const fact of all) fact.unlisten();
    },
  };
}
