import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createSnapshotPacer,
  type PacingClock,
  type QueuedSnapshot,
} from "../../../../src/stores/process/snapshot_pacing";
import { snapshot } from "../../../support/process_builder";

// A clock and frame scheduler the test steps by hand.
class FakeClock implements PacingClock {
  time = 0;
  isHidden = false;
  frames: (() => void)[] = [];
  private visibility: (() => void) | undefined;

  now = () => this.time;
  requestFrame = (callback: () => void) => void this.frames.push(callback);
  hidden = () => this.isHidden;
  onVisibilityChange = (callback: () => void) => {
    this.visibility = callback;
    return () => {
      this.visibility = undefined;
    };
  };

  runFrame(): void {
    const due = this.frames;
    this.frames = [];
    for (const frame of due) frame();
  }

  setHidden(hidden: boolean): void {
    this.isHidden = hidden;
    this.visibility?.();
  }
}

let clock: FakeClock;
let log: string[];
let ready: boolean;
let failApply: boolean;

function pacer() {
  return createSnapshotPacer({
    clock,
    ready: () => ready,
    apply(queue: QueuedSnapshot[]) {
      log.push(`apply ${queue.map((queued) => `${queued.snapshot.sequence}@${queued.arrival}`).join(",")}`);
      if (failApply) throw new Error("broken reading");
    },
    acknowledge: (sequence) => void log.push(`ack ${sequence}`),
  });
}

beforeEach(() => {
  clock = new FakeClock();
  log = [];
  ready = true;
  failApply = false;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("snapshot pacing", () => {
  it("applies the snapshots of one frame in one batch, in order, and acknowledges them after it", () => {
    const paced = pacer();
    clock.time = 10;
    paced.receive(snapshot(1));
    clock.time = 14;
    paced.receive(snapshot(2));
    expect(clock.frames).toHaveLength(1);
    expect(log).toEqual([]);
    clock.runFrame();
    expect(log).toEqual(["apply 1@10,2@14", "ack 1", "ack 2"]);

    paced.receive(snapshot(3));
    expect(clock.frames).toHaveLength(1);
    clock.runFrame();
    clock.runFrame();
    expect(log.slice(3)).toEqual(["apply 3@14", "ack 3"]);
  });

  it("acknowledges after a batch whose apply threw", () => {
    const paced = pacer();
    failApply = true;
    paced.receive(snapshot(1));
    paced.receive(snapshot(2));
    clock.runFrame();
    expect(log).toEqual(["apply 1@0,2@0", "ack 1", "ack 2"]);
    expect(console.error).toHaveBeenCalled();
  });

  it("applies at once while hidden, and the queue when the document becomes hidden", () => {
    const paced = pacer();
    paced.receive(snapshot(1));
    clock.setHidden(true);
    expect(log).toEqual(["apply 1@0", "ack 1"]);
    paced.receive(snapshot(2));
    expect(log.slice(2)).toEqual(["apply 2@0", "ack 2"]);
    // The frame requested before hiding finds nothing left to apply.
    clock.runFrame();
    expect(log).toHaveLength(4);
    clock.setHidden(false);
    expect(log).toHaveLength(4);
  });

  it("acknowledges unapplied what arrives before the store exists or after disposal", () => {
    const paced = pacer();
    ready = false;
    paced.receive(snapshot(1));
    expect(log).toEqual(["ack 1"]);
    ready = true;
    paced.receive(snapshot(2));
    paced.dispose();
    paced.receive(snapshot(3));
    clock.setHidden(true);
    clock.runFrame();
    expect(log).toEqual(["ack 1", "apply 2@0", "ack 2", "ack 3"]);
  });

  it.each([
    ["not an object", "snapshot", []],
    ["no lists", { sequence: 4 }, ["ack 4"]],
    ["no sequence", { events: [], readings: [] }, []],
  ])("acknowledges a malformed message (%s) only when it names its sequence", (_name, message, expected) => {
    pacer().receive(message);
    clock.runFrame();
    expect(log).toEqual(expected);
    expect(console.error).toHaveBeenCalledOnce();
  });
});
