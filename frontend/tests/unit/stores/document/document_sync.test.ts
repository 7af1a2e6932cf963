import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDocumentSync, type DocumentSync } from "../../../../src/stores/document/document_sync";

// The document is just its revision here; an update is the revision it brings, or "bad" to fail applying.
type Update = number | "bad";
type Step =
  | { start: true }
  | { receive: number; update?: Update | null }
  | { retry: true };
// What a scripted load answers: a revision, or a failure.
type Load = number | "fail";

interface Harness {
  sync: DocumentSync<Update>;
  log: string[];
  applied: () => number | undefined;
}

function harness(loads: Load[]): Harness {
  const log: string[] = [];
  let current: number | undefined;
  const sync = createDocumentSync<number, Update>({
    async load() {
      const next = loads.shift();
      if (next === undefined) throw new Error("the test scripted no further load");
      if (next === "fail") throw new Error("no answer");
      return { document: next, revision: next };
    },
    install(document) {
      log.push(`install ${document}`);
      current = document;
    },
    apply(update) {
      if (update === "bad") throw new Error("does not fit");
      log.push(`apply ${update}`);
      current = update;
    },
    loaded: () => log.push("loaded"),
    loadFailed: () => log.push("load failed"),
  });
  return { sync, log, applied: () => current };
}

let errors: ReturnType<typeof vi.spyOn>;
let warnings: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
  warnings = vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("document sync", () => {
  it.each<[string, Load[], Step[], string[]]>([
    [
      "a gap loads once and an event older than the reloaded revision is then ignored",
      [5, 7],
      [{ start: true }, { receive: 7 }, { receive: 6 }],
      ["install 5", "loaded", "install 7", "loaded"],
    ],
    [
      "an event at the applied revision is ignored and the next one applies",
      [5],
      [{ start: true }, { receive: 5 }, { receive: 6 }, { receive: 6 }],
      ["install 5", "loaded", "apply 6"],
    ],
    [
      "events received before start apply after the first load, in order",
      [5],
      [{ receive: 6 }, { receive: 7 }, { start: true }, { receive: 8 }],
      ["install 5", "loaded", "apply 6", "apply 7", "apply 8"],
    ],
    [
      "an event while no load has succeeded loads the document",
      ["fail", 6],
      [{ start: true }, { receive: 9 }],
      ["load failed", "install 6", "loaded"],
    ],
    [
      "an absent update is answered by a full load",
      [5, 6],
      [{ start: true }, { receive: 6, update: null }],
      ["install 5", "loaded", "install 6", "loaded"],
    ],
    [
      "an update that fails to apply is answered by a full load",
      [5, 6],
      [{ start: true }, { receive: 6, update: "bad" }, { receive: 7 }],
      ["install 5", "loaded", "install 6", "loaded", "apply 7"],
    ],
    [
      "a failed load leaves the chain working for events and retries",
      [5, "fail", 6, "fail", 9],
      [{ start: true }, { retry: true }, { receive: 7 }, { receive: 8 }, { retry: true }],
      ["install 5", "loaded", "load failed", "install 6", "loaded", "load failed", "install 9", "loaded"],
    ],
  ])("%s", async (_name, loads, steps, expected) => {
    const { sync, log } = harness(loads);
    for (const step of steps) {
      if ("start" in step) void sync.start();
      else if ("retry" in step) void sync.retry();
      else void sync.receive(step.receive, step.update === undefined ? step.receive : step.update);
    }
    await sync.settled();
    expect(log).toEqual(expected);
  });

  it("logs a failed load and a failed update with their texts", async () => {
    const { sync } = harness(["fail", 5, 6]);
    await sync.start();
    expect(errors).toHaveBeenCalledWith("Failed to load the document", new Error("no answer"));
    await sync.retry();
    await sync.receive(6, null);
    expect(warnings).toHaveBeenCalledWith(
      "Reloading the document after an update failed to apply",
      new Error("the backend couldn't read what this edit touched"),
    );
  });

  it("releases waiters when their revision is reached, at once when already past", async () => {
    const { sync } = harness([5]);
    const released: number[] = [];
    const wait = (revision: number) => sync.reached(revision).then(() => released.push(revision));
    void wait(5);
    void wait(7);
    await sync.start();
    expect(released).toEqual([5]);

    void wait(3);
    await Promise.resolve();
    expect(released).toEqual([5, 3]);

    await sync.receive(6, 6);
    expect(released).toEqual([5, 3]);
    await sync.receive(7, 7);
    expect(released).toEqual([5, 3, 7]);
  });

  it("runs the first load only once however often start is called", async () => {
    const { sync, log } = harness([5]);
    await Promise.all([sync.start(), sync.start()]);
    expect(log).toEqual(["install 5", "loaded"]);
  });
});
