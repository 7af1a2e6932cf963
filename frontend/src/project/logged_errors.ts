// The back end's log of the program's own errors, one store per window: filled by the first fetch or event,
// replaced whole by each later one. A payload older than what the store holds is dropped, so a late answer to
// the first fetch never undoes a newer event.
import { createStore, reconcile } from "solid-js/store";
import { backendCommands } from "../backend/client";
import type { LoggedErrors } from "../backend/protocol/events";
import { describe, isRecord } from "../platform/narrow";
import { listen } from "../platform/shell";

export interface LoggedErrorsStore {
  readonly state: LoggedErrors;
  apply(payload: LoggedErrors): void;
}

export function createLoggedErrorsStore(): LoggedErrorsStore {
  const [state, setState] = createStore<LoggedErrors>({ revision: 0, entries: [] });
  return {
    state,
    apply(payload) {
      if (payload.revision < state.revision) return;
      setState("revision", payload.revision);
      // Entries in both keep their identity, so their rows are updated rather than rebuilt.
      setState("entries", reconcile(payload.entries, { key: "id", merge: true }));
    },
  };
}

function readLoggedErrors(payload: unknown): LoggedErrors | undefined {
  if (!isRecord(payload) || typeof payload["revision"] !== "number" || !Array.isArray(payload["entries"])) {
    return undefined;
  }
  return payload as unknown as LoggedErrors;
}

let shared: LoggedErrorsStore | undefined;

// The window's log (a store: read `entries` where it should be followed), entries in the back end's order. The
// first call subscribes, then fetches.
export function useLoggedErrors(): LoggedErrors {
  if (!shared) {
    const store = createLoggedErrorsStore();
    shared = store;
    listen("errors_changed", (payload) => {
      const log = readLoggedErrors(payload);
      if (log) store.apply(log);
      else console.error(`Ignoring a malformed error log: ${describe(payload)}`);
    });
    backendCommands.loggedErrors().then(
      (log) => store.apply(log),
      (error: unknown) => console.error("Could not fetch the logged errors:", error),
    );
  }
  return shared.state;
}

export function clearLoggedErrors(): void {
  backendCommands
    .clearLoggedErrors()
    .catch((error: unknown) => console.error("Could not clear the logged errors:", error));
}
