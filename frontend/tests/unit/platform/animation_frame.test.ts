import { describe, expect, it, vi } from "vitest";
import { createFrameLoop, type FrameScheduler } from "../../../src/platform/animation_frame";

// Frames the test runs by hand, at times it chooses.
class HandScheduler implements FrameScheduler {
  private next = 1;
  readonly pending = new Map<number, (time: number) => void>();
  requested = 0;

  request = (callback: (time: number) => void) => {
    this.requested += 1;
    const handle = this.next++;
    this.pending.set(handle, callback);
    return handle;
  };
  cancel = (handle: number) => void this.pending.delete(handle);

  runFrame(time: number): void {
    const due = [...this.pending.values()];
    this.pending.clear();
    for (const callback of due) callback(time);
  }
}

describe("frame loop", () => {
  it("calls every callback once a frame with the seconds since the previous one, 0 on the first", () => {
    const scheduler = new HandScheduler();
    const loop = createFrameLoop(scheduler);
    const calls: string[] = [];
    loop.subscribe((time, seconds) => calls.push(`a ${time} ${seconds}`));
    loop.subscribe((time, seconds) => calls.push(`b ${time} ${seconds}`));
    expect(scheduler.requested).toBe(1);
    scheduler.runFrame(100);
    scheduler.runFrame(125);
    expect(calls).toEqual(["a 100 0", "b 100 0", "a 125 0.025", "b 125 0.025"]);
    expect(scheduler.pending.size).toBe(1);
  });

  it("cancels the pending frame when the last callback goes and starts over at 0 s afterwards", () => {
    const scheduler = new HandScheduler();
    const loop = createFrameLoop(scheduler);
    const seconds: number[] = [];
    const stopFirst = loop.subscribe((_time, elapsed) => seconds.push(elapsed));
    const stopSecond = loop.subscribe(() => {});
    scheduler.runFrame(10);
    stopFirst();
    expect(scheduler.pending.size).toBe(1);
    stopSecond();
    stopSecond();
    expect(scheduler.pending.size).toBe(0);

    loop.subscribe((_time, elapsed) => seconds.push(elapsed));
    scheduler.runFrame(500);
    expect(seconds).toEqual([0, 0]);
  });

  it("lets a callback unsubscribe itself and asks for no frame once none is left", () => {
    const scheduler = new HandScheduler();
    const loop = createFrameLoop(scheduler);
    let count = 0;
    const stop = loop.subscribe(() => {
      count += 1;
      stop();
    });
    scheduler.runFrame(1);
    scheduler.runFrame(2);
    expect(count).toBe(1);
    expect(scheduler.pending.size).toBe(0);
    expect(scheduler.requested).toBe(1);
  });

  it("runs a callback added during a frame from the next frame on", () => {
    const scheduler = new HandScheduler();
    const loop = createFrameLoop(scheduler);
    const calls: string[] = [];
    const stop = loop.subscribe((time) => {
      calls.push(`first ${time}`);
      stop();
      loop.subscribe((later) => calls.push(`added ${later}`));
    });
    scheduler.runFrame(1);
    scheduler.runFrame(2);
    expect(calls).toEqual(["first 1", "added 2"]);
    expect(scheduler.pending.size).toBe(1);
  });

  it("keeps the loop running when a callback throws", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const scheduler = new HandScheduler();
    const loop = createFrameLoop(scheduler);
    const times: number[] = [];
    loop.subscribe(() => {
      throw new Error("broken painter");
    });
    loop.subscribe((time) => times.push(time));
    scheduler.runFrame(1);
    scheduler.runFrame(2);
    expect(times).toEqual([1, 2]);
    vi.restoreAllMocks();
  });
});
