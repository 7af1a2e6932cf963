import { cleanup, render } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ClipState } from "../../../../src/backend/protocol/answers";
import { useAudioClip } from "../../../../src/stores/document/audio_clip";
import { DocumentProvider } from "../../../../src/stores/document/document_context";
import {
  clipState,
  clipsUpdate,
  documentAnswer,
  documentChanged,
  documentView,
} from "../../../support/document_builder";
import {
  fakeProjectId,
  held,
  installFakeBackend,
  ok,
  uninstallFakeBackend,
  type FakeBackend,
} from "../../../support/fake_backend";

function audioState(overrides: Record<string, unknown> = {}): ClipState {
  return clipState({
    clip: { kind: "audio" },
    core: {
      kind: "audio",
      asset: "asset-1",
      range: { start: 0, end: 96000 },
      body: { start: 4800, end: 48000 },
      shape: { rate: 48000, channels: "mono", frames: 96000 },
      content_hash: "ab".repeat(32),
      load: { type: "in_memory" },
      ...overrides,
    },
  });
}

type AudioClipModel = ReturnType<typeof useAudioClip>;
let fake: FakeBackend;
let model: AudioClipModel | undefined;
const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

function Grab(props: { clip: string }) {
  model = useAudioClip(props.clip);
  return null;
}

async function open(clip: string, clips: Record<string, ClipState>) {
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips }), 5)));
  const rendered = render(() => (
    <DocumentProvider id={fakeProjectId}>
      <Grab clip={clip} />
    </DocumentProvider>
  ));
  await vi.waitFor(() => expect(model).toBeDefined());
  return { model: model!, unmount: rendered.unmount };
}

beforeEach(() => {
  fake = installFakeBackend();
  model = undefined;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  uninstallFakeBackend();
  vi.restoreAllMocks();
});

describe("useAudioClip", () => {
  it("reads the points, the shape and the seconds of an audio clip", async () => {
    const { model } = await open("a", { a: audioState() });
    const { selectors } = model;
    expect([selectors.headStart(), selectors.bodyStart(), selectors.tailStart(), selectors.tailEnd()]).toEqual([
      0, 4800, 48000, 96000,
    ]);
    expect([selectors.asset(), selectors.rate(), selectors.channels(), selectors.frames()]).toEqual([
      "asset-1",
      48000,
      1,
      96000,
    ]);
    expect([selectors.durationInSecs(), selectors.bodyStartInSecs(), selectors.tailEndInSecs()]).toEqual([2, 0.1, 2]);
    expect(selectors.load()).toEqual({ type: "in_memory" });
  });

  it.each<[string, Record<string, ClipState>]>([
    ["a notes clip", { a: clipState() }],
    ["a missing clip", {}],
  ])("has no audio and no points for %s", async (_case, clips) => {
    const { model } = await open("a", clips);
    expect(model.audio()).toBeUndefined();
    expect([model.selectors.headStart(), model.selectors.tailEnd(), model.selectors.load()]).toEqual([
      undefined,
      undefined,
      undefined,
    ]);
  });

  it("has points but no seconds when the asset's shape is unknown", async () => {
    const { model } = await open("a", { a: audioState({ shape: null, content_hash: null }) });
    expect([model.selectors.bodyStart(), model.selectors.bodyStartInSecs(), model.selectors.channels()]).toEqual([
      4800,
      undefined,
      undefined,
    ]);
  });

  it("shows a dragged point, then the committed one until the document holds it", async () => {
    fake.onMutation("project.audio_set_body_start", ok({ changed: true, revision: 6 }));
    const { model } = await open("a", { a: audioState() });
    void model.actions.setBodyStart(6000, "move");
    void model.actions.setBodyStart(7000, "move");
    expect(model.selectors.bodyStart()).toBe(7000);
    const commit = model.actions.setBodyStart(7200, "commit");
    expect(model.selectors.bodyStart()).toBe(7200);
    await flush();
    expect(fake.requestsOf("project.audio_set_body_start")[0]!.request).toMatchObject({
      mutation: { action: "audio_set_body_start", clip: "a", sample: 7200 },
    });
    expect(model.selectors.bodyStart()).toBe(7200);

    // The document's value shows once it holds the edit (here snapped to another frame by the back end).
    const snapped = audioState({ body: { start: 7680, end: 48000 } });
    fake.emit("document_changed", documentChanged(6, clipsUpdate({ a: snapped })));
    await commit;
    expect(model.selectors.bodyStart()).toBe(7680);
    expect(model.selectors.bodyStartInSecs()).toBe(0.16);

    void model.actions.setTailEnd(90000, "move");
    void model.actions.setTailEnd(0, "cancel");
    expect(model.selectors.tailEnd()).toBe(96000);
  });

  it("commits the load mode, and releases its holds when it goes away", async () => {
    fake.onMutation("project.audio_set_load_mode", held);
    const { model, unmount } = await open("a", { a: audioState() });
    void model.actions.setLoadMode({ type: "stream", prefetch_ms: 250 });
    expect(model.selectors.load()).toEqual({ type: "stream", prefetch_ms: 250 });
    await flush();
    expect(fake.requestsOf("project.audio_set_load_mode")[0]!.request).toMatchObject({
      mutation: { action: "audio_set_load_mode", clip: "a", load: { type: "stream", prefetch_ms: 250 } },
    });

    void model.actions.setHeadStart(100, "move");
    const pending = model.selectors;
    expect(pending.headStart()).toBe(100);
    unmount();
    // The store outlives the model in the window; the hold must not.
    expect(pending.headStart()).toBe(0);
  });
});
