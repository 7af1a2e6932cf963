// The page's one animation-frame loop: every per-frame consumer (snapshot pacing, playheads, meters)
// subscribes here, so a frame costs one browser callback and the loop stops when nobody listens.
// UI thread only.

export type FrameCallback = (time: number, seconds: number) => void;

export interface FrameScheduler {
  request(callback: (time: number) => void): number;
  cancel(handle: number): void;
}

export interface FrameLoop {
  // Adds a callback; the function returned removes it.
  subscribe(callback: FrameCallback): () => void;
}

export function createFrameLoop(scheduler: FrameScheduler): FrameLoop {
  const callbacks = new Set<FrameCallback>();
  let pending: number | undefined;
  let previous: number | undefined;

  function frame(time: number): void {
    pending = undefined;
    const seconds = previous === undefined ? 0 : (time - previous) / 1000;
    previous = time;
    // A copy, so callbacks may subscribe or unsubscribe while the frame runs.
    for (const callback of [...callbacks]) {
      if (!callbacks.has(callback)) continue;
      try {
        callback(time, seconds);
      } catch (error) {
        console.error("A frame callback failed", error);
      }
    }
    if (callbacks.size > 0 && pending === undefined) pending = scheduler.request(frame);
  }

  return {
    subscribe(callback) {
      // Wrapped so that one function subscribed twice counts twice.
      const entry: FrameCallback = (time, seconds) => callback(time, seconds);
      if (callbacks.size === 0) {
        previous = undefined;
        if (pending === undefined) pending = scheduler.request(frame);
      }
      callbacks.add(entry);
      return () => {
        if (!callbacks.delete(entry) || callbacks.size > 0 || pending === undefined) return;
        scheduler.cancel(pending);
        pending = undefined;
      };
    },
  };
}

// The browser's frames, looked up at each call so that fake timers installed later take effect.
const windowScheduler: FrameScheduler = {
  request: (callback) => requestAnimationFrame(callback),
  cancel: (handle) => cancelAnimationFrame(handle),
};

const pageLoop = createFrameLoop(windowScheduler);

// Calls `callback` on every frame with the frame time (milliseconds) and the seconds since the previous frame
// (0 on the first frame after the loop started); the function returned unsubscribes.
export function onAnimationFrame(callback: FrameCallback): () => void {
  return pageLoop.subscribe(callback);
}
