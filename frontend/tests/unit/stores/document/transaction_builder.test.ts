import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { MutationFailed } from "../../../../src/backend/client";
import type { ProjectMutation } from "../../../../src/backend/protocol/project_mutation";
import { newClipId, newStepId } from "../../../../src/stores/document/identifiers";
import { TransactionBuilder } from "../../../../src/stores/document/transaction_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

const uuidV4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const undoStep: ProjectMutation = { action: "undo" };

let fake: FakeBackend;
beforeEach(() => {
  fake = installFakeBackend();
  fake.onMutation("project.transaction", ok({ changed: true, revision: 4 }));
});
afterEach(uninstallFakeBackend);

function sentGroups(): unknown[] {
  return fake.requestsOf("project.transaction").map((sent) => sent.request);
}

describe("new identifiers", () => {
  it("are distinct version-4 UUIDs in their 36-character form", () => {
    const made = [newClipId(), newClipId(), newStepId()];
    for (const identifier of made) expect(identifier).toMatch(uuidV4);
    expect(new Set(made).size).toBe(3);
  });
});

describe("TransactionBuilder", () => {
  it.each<[string, (builder: TransactionBuilder) => Promise<unknown>, string, number]>([
    ["an empty commit", (builder) => builder.commit("Nothing"), "Cannot commit empty transaction", 0],
    [
      "a second commit",
      async (builder) => {
        builder.push(undoStep);
        await builder.commit("First");
        return builder.commit("Second");
      },
      "Transaction already committed",
      1,
    ],
    [
      "a push after commit",
      async (builder) => {
        builder.push(undoStep);
        await builder.commit("First");
        builder.renameClip("c", "Late");
      },
      "Cannot add operations to a committed transaction",
      1,
    ],
  ])("refuses %s", async (_case, misuse, message, sent) => {
    const builder = new TransactionBuilder(fakeProjectId);
    await expect(misuse(builder)).rejects.toThrow(new Error(message));
    expect(sentGroups()).toHaveLength(sent);
  });

  it("sends a nested group as part of the enclosing one, with identifiers from earlier edits", async () => {
    const builder = new TransactionBuilder(fakeProjectId);
    const channel = builder.insertChannel("c", "Bus", 0, { type: "audio", value: "stereo" });
    const steps = builder.transaction("ignored", (inner) => {
      expect(inner).toBe(builder);
      inner.insertOutput("c", channel);
      return inner.mixerPasteDevices("c", channel, null, "devices", 3);
    });
    builder.mixerMoveToParent("c", channel, steps[0]!);
    builder.mixerMoveToParent("c", channel, steps[0]!);
    expect(builder.operationCount).toBe(5);
    expect(builder.committed).toBe(false);

    await expect(builder.commit("Add Channel")).resolves.toEqual({ changed: true, revision: 4 });
    expect(builder.committed).toBe(true);
    expect(channel).toMatch(uuidV4);
    expect(steps).toHaveLength(3);
    for (const step of steps) expect(step).toMatch(uuidV4);
    const group = { action: "transaction", description: "Add Channel", mutations: builder.operations };
    expect(sentGroups()).toEqual([{ scope: "project", id: fakeProjectId, mutation: group }]);
    const [insert, output, paste, move, moveAgain] = builder.operations as Record<string, unknown>[];
    expect(insert).toEqual({
      action: "mixer_insert_channel",
      clip: "c",
      id: channel,
      name: "Bus",
      index: 0,
      data_type: { type: "audio", value: "stereo" },
    });
    expect(output).toEqual({ action: "mixer_insert_output", clip: "c", channel });
    expect(paste).toEqual({ action: "mixer_paste_devices", clip: "c", channel, after: null, text: "devices", steps });
    // Each move to the parent makes a fresh stereo step.
    expect(move?.["to_stereo"]).toMatch(uuidV4);
    expect(moveAgain?.["to_stereo"]).not.toBe(move?.["to_stereo"]);
  });

  it("stays committed after a refused commit", async () => {
    fake.onMutation("project.transaction", refused({ message: "That clip is gone." }));
    const builder = new TransactionBuilder(fakeProjectId);
    builder.renameClip("c", "Kick");
    const refusal = builder.commit("Rename");
    await expect(refusal).rejects.toBeInstanceOf(MutationFailed);
    await expect(refusal).rejects.toThrow("That clip is gone.");
    expect(builder.committed).toBe(true);
    expect(() => builder.push(undoStep)).toThrow("Cannot add operations to a committed transaction");
  });

  it("takes a whole count of pasted steps only", () => {
    const builder = new TransactionBuilder(fakeProjectId);
    expect(() => builder.mixerPasteDevices("c", "m", null, "devices", -1)).toThrow(/whole count/);
    expect(builder.mixerPasteDevices("c", "m", null, "devices", 0)).toEqual([]);
  });

  it("types each method by its record", () => {
    const builder = new TransactionBuilder(fakeProjectId);
    // @ts-expect-error: the new clip's identifier is made by the method, not passed.
    builder.insertNewClip(newClipId(), { kind: "notes" }, null, 0);
    // @ts-expect-error: a sample rate is sent as text.
    builder.setSampleRate(48000);
    const made: string = builder.insertFolder("Drums", null, null);
    const nothing: void = builder.renameFolder(made, "Percussion");
    expect(nothing).toBeUndefined();
  });
});
