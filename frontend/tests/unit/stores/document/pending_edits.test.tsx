import { createMemo, createRoot } from "solid-js";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { MutationFailed } from "../../../../src/backend/client";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { createPendingEdits, type PendingEdits } from "../../../../src/stores/document/pending_edits";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

const key = "audio/c/head_start";
const move = (sample: number): ProjectMutation => ({ action: "audio_set_head_start", clip: "c", sample });

let fake: FakeBackend;
let pending: PendingEdits;
let dispose: () => void;
// The revisions the document has reached, released by the test.
let reachedWaits: Map<number, () => void>;

beforeEach(() => {
  fake = installFakeBackend();
  fake.onMutation("project.audio_set_head_start", held);
  reachedWaits = new Map();
  const reached = (revision: number) => new Promise<void>((resolve) => reachedWaits.set(revision, resolve));
  dispose = createRoot((disposeRoot) => {
    pending = createPendingEdits(fakeProjectId, reached);
    return disposeRoot;
  });
});
afterEach(() => {
  dispose();
  uninstallFakeBackend();
});

const sent = () => fake.requestsOf("project.audio_set_head_start");
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

async function reply(index: number, revision: number): Promise<void> {
  sent()[index]!.reply(ok({ changed: true, revision }));
  await flush();
}

async function reach(revision: number): Promise<void> {
  const release = reachedWaits.get(revision);
  if (!release) throw new Error(`nothing waits for revision ${revision}`);
  release();
  await flush();
}

describe("pending edits", () => {
  it("shows a hold, then the committed value until the document reaches its revision", async () => {
    const shown = createRoot(() => createMemo(() => pending.value<number>(key)));
    pending.hold(key, 10);
    expect(shown()).toBe(10);
    const commit = pending.commit([[key, 12]], move(12));
    expect(shown()).toBe(12);
    await flush();
    expect(sent().map((request) => request.request)).toEqual([
      { scope: "project", id: fakeProjectId, mutation: move(12) },
    ]);
    await reply(0, 3);
    expect(shown()).toBe(12);
    await reach(3);
    await expect(commit).resolves.toBeUndefined();
    expect(shown()).toBeUndefined();
    expect(pending.entries("audio/")).toEqual([]);
  });

  it("keeps the newest of two commits in flight until both are confirmed", async () => {
    const first = pending.commit([[key, 1]], move(1));
    const second = pending.commit([[key, 2]], move(2));
    await flush();
    await reply(0, 1);
    await reply(1, 2);
    await reach(1);
    await first;
    expect(pending.value(key)).toBe(2);
    await reach(2);
    await second;
    expect(pending.value(key)).toBeUndefined();
  });

  it("removes only a refused commit's values, leaving an older commit and a new hold", async () => {
    const older = pending.commit([[key, 1]], move(1));
    const refusedCommit = pending.commit([[key, 2], ["audio/c/tail_end", 90]], move(2));
    await flush();
    sent()[1]!.reply(refused({ message: "The clip is gone." }));
    await expect(refusedCommit).rejects.toBeInstanceOf(MutationFailed);
    expect(pending.value(key)).toBe(1);
    expect(pending.value("audio/c/tail_end")).toBeUndefined();

    pending.hold(key, 5);
    await reply(0, 4);
    await reach(4);
    await older;
    expect(pending.value(key)).toBe(5);
  });

  it("lets a stale release leave a later hold in place, and drop clear any hold", () => {
    const releaseFirst = pending.hold(key, 1);
    const releaseSecond = pending.hold(key, 2);
    releaseFirst();
    expect(pending.value(key)).toBe(2);
    releaseSecond();
    expect(pending.value(key)).toBeUndefined();

    pending.hold(key, 3);
    pending.drop(key);
    expect(pending.value(key)).toBeUndefined();
  });

  it("waits for the revision of a commit without pairs", async () => {
    let settled = false;
    const commit = pending.commit([], move(0)).then(() => (settled = true));
    await flush();
    await reply(0, 8);
    expect(settled).toBe(false);
    await reach(8);
    await commit;
    expect(settled).toBe(true);
  });

  it("lists the keys under a prefix and replaces object values whole", () => {
    pending.hold("timeline/t/item/a", { lane: "l1", beats: 2 });
    pending.hold("timeline/t/item/b", { lane: "l2", beats: 4 });
    pending.hold("audio/c/load", { type: "stream", prefetch_ms: 250 });
    pending.hold("audio/c/load", { type: "in_memory" });
    expect(pending.entries("timeline/t/item/")).toEqual([
      ["a", { lane: "l1", beats: 2 }],
      ["b", { lane: "l2", beats: 4 }],
    ]);
    expect(pending.value("audio/c/load")).toEqual({ type: "in_memory" });
  });
});
