// What the thumbnails' browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikThumbs`: a stack's nested audio thumbnail at the given heights, each in a 240 px wide box,
// over the page's fake back end, which answers the document and the peaks.
import { For } from "solid-js";
import { render } from "solid-js/web";
import type { ClipState } from "../../../src/backend/protocol/answers";
import { NestedThumb } from "../../../src/editors/thumbs/nested_thumb";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import {
  clipState,
  containerState,
  documentAnswer,
  documentView,
  timelineState,
} from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

function audioClip(): ClipState {
  return clipState({
    clip: { name: "Take", kind: "audio", color: { palette_index: 6 } },
    core: {
      kind: "audio",
      asset: "asset-1",
      range: { start: 4800, end: 43_200 },
      body: { start: 9600, end: 38_400 },
      shape: { rate: 48_000, channels: "stereo", frames: 48_000 },
      content_hash: "ab".repeat(32),
      load: { type: "in_memory" },
    },
  });
}

function mount(heights: number[]): void {
  const fake = globalThis.__vessikFake;
  const clips = { top: containerState("stack", [["l1", "a"]]), a: audioClip() };
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips }), 1)));
  fake.onQuery("project.audio_peaks", (request) => {
    const { pixels } = (request as { query: { pixels: number } }).query;
    return ok({
      type: "audio_peaks",
      peaks: Array.from({ length: pixels }, (_, column) => ({ min: -0.3 - (column % 5) / 10, max: 0.6 })),
    });
  });
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; z-index: 10";
  document.body.append(host);
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <For each={heights}>
            {(height) => (
              <div class="thumbs-harness-box" data-height={height} style={{ width: "240px", height: `${height}px` }}>
                <NestedThumb parentClip="top" instance="l1" />
              </div>
            )}
          </For>
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

// A stack whose layer is a timeline of one stack, whose layer is a stack of the audio clip: each of them a
// container drawing the next inside itself, in a box 400 × 300 px.
function mountNested(): void {
  const fake = globalThis.__vessikFake;
  const clips = {
    top: containerState("stack", [["l1", "tl"]]),
    tl: timelineState({ lane: [["i1", "s1", 0]] }, 4),
    s1: containerState("stack", [["m1", "s2"]]),
    s2: containerState("stack", [["m2", "a"]]),
    a: audioClip(),
  };
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips }), 1)));
  fake.onQuery("project.audio_peaks", (request) => {
    const { pixels } = (request as { query: { pixels: number } }).query;
    return ok({ type: "audio_peaks", peaks: Array.from({ length: pixels }, () => ({ min: -0.5, max: 0.5 })) });
  });
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; z-index: 10";
  document.body.append(host);
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <div class="thumbs-harness-nested" style={{ width: "400px", height: "300px" }}>
            <NestedThumb parentClip="top" instance="l1" />
          </div>
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

const thumbs = { mount, mountNested };

declare global {
  var __vessikThumbs: typeof thumbs;
}

globalThis.__vessikThumbs = thumbs;
