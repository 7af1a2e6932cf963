// Paces the back end's process snapshots to the window's drawing: snapshots wait in a queue until the next
// animation frame applies all of them in one batch, and each is acknowledged only after that batch, so the
// back end (which holds the next snapshot until then) sends at the window's frame rate. A hidden window draws
// no frames, so it applies at once rather than hold the back end waiting.
import type { ProcessSnapshot } from "../../backend/protocol/process";
import { onAnimationFrame } from "../../platform/animation_frame";
import { describe, isRecord } from "../../platform/narrow";

export interface QueuedSnapshot {
  snapshot: ProcessSnapshot;
  // The window's monotonic clock at arrival, milliseconds.
  arrival: number;
}

export interface PacingClock {
  // Monotonic milliseconds.
  now(): number;
  // Calls `callback` on the next animation frame.
  requestFrame(callback: () => void): void;
  hidden(): boolean;
  // Calls `callback` whenever the document's visibility changes; the function returned stops that.
  onVisibilityChange(callback: () => void): () => void;
}

export interface SnapshotPacerOptions {
  clock: PacingClock;
  // False while there is no store to apply to.
  ready(): boolean;
  // Applies the queue, oldest first, in one batch; may throw.
  apply(queue: QueuedSnapshot[]): void;
  acknowledge(sequence: number): void;
}

export interface SnapshotPacer {
  // One message of the process channel.
  receive(message: unknown): void;
  // Stops listening for visibility; later snapshots are acknowledged unapplied.
  dispose(): void;
}

function readSnapshot(message: unknown): ProcessSnapshot | undefined {
  if (!isRecord(message) || typeof message["sequence"] !== "number") return undefined;
  if (!Array.isArray(message["events"]) || !Array.isArray(message["readings"])) return undefined;
  return message as unknown as ProcessSnapshot;
}

export function createSnapshotPacer(options: SnapshotPacerOptions): SnapshotPacer {
  const { clock } = options;
  let queue: QueuedSnapshot[] = [];
  let framePending = false;
  let disposed = false;

  function flush(): void {
    const taken = queue;
    queue = [];
    if (taken.length === 0) return;
    try {
      options.apply(taken);
    } catch (error) {
      console.error("Could not apply process snapshots", error);
    }
    for (const { snapshot } of taken) options.acknowledge(snapshot.sequence);
  }

  function onFrame(): void {
    framePending = false;
    flush();
  }

  const stopVisibility = clock.onVisibilityChange(() => {
    if (clock.hidden()) flush();
  });

  return {
    receive(message) {
      const snapshot = readSnapshot(message);
      if (snapshot === undefined) {
        console.error(`Ignoring a malformed process snapshot: ${describe(message)}`);
        // Release the back end all the same when the message at least says which snapshot it was.
        if (isRecord(message) && typeof message["sequence"] === "number") options.acknowledge(message["sequence"]);
        return;
      }
      if (disposed || !options.ready()) {
        options.acknowledge(snapshot.sequence);
        return;
      }
      queue.push({ snapshot, arrival: clock.now() });
      if (clock.hidden()) flush();
      else if (!framePending) {
        framePending = true;
        clock.requestFrame(onFrame);
      }
    },
    dispose() {
      disposed = true;
      stopVisibility();
      flush();
    },
  };
}

// The browser's clock and visibility, with frames from the page's shared loop.
export const windowPacingClock: PacingClock = {
  now: () => performance.now(),
  requestFrame(callback) {
    const stop = onAnimationFrame(() => {
      stop();
      callback();
    });
  },
  hidden: () => document.visibilityState === "hidden",
  onVisibilityChange(callback) {
    document.addEventListener("visibilitychange", callback);
    return () => document.removeEventListener("visibilitychange", callback);
  },
};
