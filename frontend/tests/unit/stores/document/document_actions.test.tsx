import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MutationFailed } from "../../../../src/backend/client";
import type { Mutation } from "../../../../src/backend/protocol/mutation";
import type { InputPath, Source } from "../../../../src/backend/protocol/values";
import {
  DocumentProvider,
  useDocument,
  type DocumentContextValue,
} from "../../../../src/stores/document/document_context";
import {
  clipState,
  clipsUpdate,
  documentAnswer,
  documentChanged,
  documentView,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  installFakeBackend,
  ok,
  refused,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

const gain: InputPath = { type: "core_input", input: "gain" };
const lfo: Source = { type: "modulator", modulator: "m1" };
const accepted = (revision: number) => ok({ changed: true, revision });
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

let fake: FakeBackend;
let context: DocumentContextValue | undefined;

function Grab() {
  context = useDocument();
  return null;
}

async function openWindow(): Promise<DocumentContextValue> {
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { a: clipState() } }), 5)));
  render(() => (
    <DocumentProvider id={fakeProjectId}>
      <Grab />
    </DocumentProvider>
  ));
  await vi.waitFor(() => expect(context).toBeDefined());
  return context!;
}

function mutationsOf(kind: string) {
  return fake.requestsOf(kind).map((sent) => (sent.request as Extract<Mutation, { scope: "project" }>).mutation);
}

// Tracks whether a promise has settled, for checks that it has not yet.
function track<T>(promise: Promise<T>) {
  const state = { settled: false, promise };
  promise.then(
    () => (state.settled = true),
    () => (state.settled = true),
  );
  return state;
}

beforeEach(() => {
  fake = installFakeBackend();
  context = undefined;
  fake.onCommand("audio_engine.preview_input_value", ok({ sent: true }));
  fake.onCommand("audio_engine.preview_modulation_depth", ok({ sent: true }));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("document actions", () => {
  it("resolve with a new entity's identifier once the document shows it", async () => {
    const project = await openWindow();
    fake.onMutation("project.document_insert_new_clip", accepted(6));
    const insert = track(project.actions.insertNewClip({ kind: "notes" }, null, null));
    await flush();
    const [record] = mutationsOf("project.document_insert_new_clip");
    expect(record).toMatchObject({ action: "document_insert_new_clip", args: { kind: "notes" }, parent: null });
    const id = (record as { id: string }).id;
    expect(insert.settled).toBe(false);

    fake.emit("document_changed", documentChanged(6, clipsUpdate({ [id]: clipState() })));
    await expect(insert.promise).resolves.toBe(id);
    expect(project.document.clips[id]).toBeDefined();
  });

  it("return the pasted steps' identifiers in the order sent", async () => {
    const project = await openWindow();
    fake.onMutation("project.mixer_paste_devices", accepted(6));
    const paste = project.actions.mixerPasteDevices("a", "main", null, "devices", 3);
    await flush();
    fake.emit("document_changed", documentChanged(6, clipsUpdate({})));
    const steps = await paste;
    expect(steps).toHaveLength(3);
    expect(mutationsOf("project.mixer_paste_devices")).toEqual([
      { action: "mixer_paste_devices", clip: "a", channel: "main", after: null, text: "devices", steps },
    ]);
  });

  it("cancel a refused value's preview before passing the refusal on, and clear it", async () => {
    const project = await openWindow();
    fake.onMutation("project.set_input_value", refused({ message: "That input is gone." }));
    await project.previewInputValue("a", gain, { type: "move", value: 0.4 });
    expect(project.previews.inputValue("a", gain)).toBe(0.4);

    let cancelsAtRefusal = -1;
    const edit = project.actions.setInputValue("a", gain, { type: "decimal", value: 0.4 }).catch((error: unknown) => {
      cancelsAtRefusal = fake.requestsOf("audio_engine.preview_input_value").length - 1;
      throw error;
    });
    await expect(edit).rejects.toBeInstanceOf(MutationFailed);
    expect(cancelsAtRefusal).toBe(1);
    expect(fake.requestsOf("audio_engine.preview_input_value")[1]!.request).toEqual({
      scope: "audio_engine",
      command: { action: "preview_input_value", clip: "a", target: gain, phase: { type: "cancel" } },
    });
    expect(project.previews.inputValue("a", gain)).toBeUndefined();
  });

  it("keep an accepted depth's preview until the document holds the edit, without a cancel", async () => {
    const project = await openWindow();
    fake.onMutation("project.set_modulation_mapping", accepted(6));
    await project.previewModulationDepth("a", lfo, gain, { type: "move", value: 0.7 });
    const edit = track(project.actions.setModulationMapping("a", lfo, gain, { type: "number", depth: 0.7 }));
    await flush();
    expect(project.previews.depth("a", gain, lfo)).toBe(0.7);
    expect(edit.settled).toBe(false);

    fake.emit("document_changed", documentChanged(6, clipsUpdate({})));
    await edit.promise;
    expect(project.previews.depth("a", gain, lfo)).toBeUndefined();
    expect(fake.requestsOf("audio_engine.preview_modulation_depth")).toHaveLength(1);
  });

  it("send a labelled transaction as one group and resolve once the document holds it", async () => {
    const project = await openWindow();
    fake.onMutation("project.transaction", accepted(6));
    const added = track(
      project.actions.transaction("Add Channel", (builder) => {
        const channel = builder.insertChannel("a", null, 0, { type: "audio", value: "stereo" });
        builder.insertOutput("a", channel);
        return channel;
      }),
    );
    await flush();
    const [group] = mutationsOf("project.transaction");
    expect(group).toMatchObject({ action: "transaction", description: "Add Channel" });
    expect(added.settled).toBe(false);

    fake.emit("document_changed", documentChanged(6, clipsUpdate({})));
    const channel = await added.promise;
    expect(group).toEqual({
      action: "transaction",
      description: "Add Channel",
      mutations: [
        { action: "mixer_insert_channel", clip: "a", id: channel, name: null, index: 0, data_type: expect.anything() },
        { action: "mixer_insert_output", clip: "a", channel },
      ],
    });
  });

  it("reload an asset and report whether it changed without waiting for the document", async () => {
    const project = await openWindow();
    fake.onMutation("project.reload_asset", ok({ changed: false, revision: 9 }));
    await expect(project.reloadAsset("asset-1")).resolves.toBe(false);
    expect(mutationsOf("project.reload_asset")).toEqual([{ action: "reload_asset", id: "asset-1" }]);
  });
});
