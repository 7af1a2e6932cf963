// The process context of a project window: the audio engine's state for this project and the live picture of
// its playing voices, which meters, playheads and status views read through `useProcess`.
import { createContext, createSignal, onCleanup, Show, useContext, type JSX } from "solid-js";
import type { Store } from "solid-js/store";
import { backendCommands, queryExpecting } from "../../backend/client";
import type { AudioEngineUpdate } from "../../backend/protocol/process";
import type { ProjectId } from "../../backend/protocol/values";
import { Channel } from "../../platform/channel";
import { describe, isRecord } from "../../platform/narrow";
import { listen } from "../../platform/shell";
import type { ProcessState } from "./model";
import { createProcessStore, type ProcessActions, type ProcessStore } from "./process_store";
import type { ProcessSelectors } from "./selectors";
import { createSnapshotPacer, windowPacingClock, type PacingClock } from "./snapshot_pacing";

export interface ProcessContextValue {
  readonly process: Store<ProcessState>;
  readonly selectors: ProcessSelectors;
  readonly actions: ProcessActions;
}

const ProcessContext = createContext<ProcessContextValue>();

export function useProcess(): ProcessContextValue {
  const context = useContext(ProcessContext);
  if (!context) throw new Error("useProcess must be used within <ProcessProvider>");
  return context;
}

export interface ProcessProviderProps {
  id: ProjectId;
  children: JSX.Element;
  // The window's clocks and frames unless a test drives its own.
  clock?: PacingClock;
  wallNow?: () => number;
}

function readEngineUpdate(payload: unknown): AudioEngineUpdate | undefined {
  if (!isRecord(payload) || typeof payload["type"] !== "string") return undefined;
  return payload as unknown as AudioEngineUpdate;
}

export function ProcessProvider(props: ProcessProviderProps) {
  const project = props.id;
  const [store, setStore] = createSignal<ProcessStore>();
  let pendingUpdates: AudioEngineUpdate[] = [];

  function applyUpdate(current: ProcessStore, update: AudioEngineUpdate): void {
    try {
      current.applyEngineUpdate(update);
    } catch (error) {
      console.error(`Could not apply the audio engine update ${describe(update)}`, error);
    }
  }

  // Updates that arrive before the engine's state is known wait for it, then apply in arrival order.
  const unlisten = listen("audio_engine_changed", (payload) => {
    const update = readEngineUpdate(payload);
    if (update === undefined) {
      console.error(`Ignoring a malformed audio engine update: ${describe(payload)}`);
      return;
    }
    const current = store();
    if (current) applyUpdate(current, update);
    else pendingUpdates.push(update);
  });

  queryExpecting({ scope: "audio_engine", query: { action: "state" } }, "audio_engine")
    .then((answer) => {
      const created = createProcessStore(project, answer.audio_engine, props.wallNow);
      const queued = pendingUpdates;
      pendingUpdates = [];
      for (const update of queued) applyUpdate(created, update);
      setStore(created);
    })
    .catch((error: unknown) => {
      // Without the engine's state the window shows none of its content; this leaves a trace of why.
      console.error("Could not learn the audio engine's state", error);
    });

  const pacer = createSnapshotPacer({
    clock: props.clock ?? windowPacingClock,
    ready: () => store() !== undefined,
    apply(queue) {
      store()?.applySnapshots(queue);
    },
    acknowledge(sequence) {
      backendCommands
        .acknowledgeProcess(sequence)
        .catch((error: unknown) => console.error(`Could not acknowledge process snapshot ${sequence}`, error));
    },
  });
  const channel = Channel.stream((message) => pacer.receive(message));
  backendCommands
    .subscribeProcess(project, channel)
    .catch((error: unknown) => console.error("Could not subscribe to the project's process snapshots", error));

  // The subscription stays: a reloaded page's own subscription replaces it in the shell. The page lets go of
  // the channel, whose pacer is gone.
  onCleanup(() => {
    unlisten();
    pacer.dispose();
    channel.close();
  });

  return (
    <Show when={store()}>
      {(current) => (
        <ProcessContext.Provider
          value={{ process: current().state, selectors: current().selectors, actions: current().actions }}
        >
          {props.children}
        </ProcessContext.Provider>
      )}
    </Show>
  );
}
