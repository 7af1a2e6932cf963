// What the audio editor's browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikAudio`: the audio core editor of a stereo clip over the page's fake back end, which answers
// its document, its peaks and its boundary edits.
import { render } from "solid-js/web";
import type { ClipState } from "../../../src/backend/protocol/answers";
import { Audio } from "../../../src/editors/audio/audio";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import { clipState, clipsUpdate, documentAnswer, documentChanged, documentView } from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

// 52,800 frames: in a 600 px wide editor the waveform area is 528 px, 100 frames a pixel.
const frames = 52_800;
let range = { start: 2640, end: 50_160 };
let body = { start: 5280, end: 42_240 };

function audioClip(): ClipState {
  return clipState({
    clip: { kind: "audio", color: { palette_index: 6 } },
    core: {
      kind: "audio",
      asset: "asset-1",
      range,
      body,
      shape: { rate: 48_000, channels: "stereo", frames },
      content_hash: "ab".repeat(32),
      load: { type: "in_memory" },
    },
  });
}

// Channel 0 loud, channel 1 quiet, so a picture tells them apart.
function peaks(channel: number, pixels: number) {
  const level = channel === 0 ? 0.9 : 0.2;
  return Array.from({ length: pixels }, (_, column) => {
    const swing = level * (0.5 + 0.5 * Math.abs(Math.sin(column / 9)));
    return { min: -swing, max: swing };
  });
}

function mount(): void {
  const fake = globalThis.__vessikFake;
  let revision = 1;
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { a: audioClip() } }), revision)));
  fake.onQuery("project.audio_peaks", (request) => {
    const query = (request as { query: { channel: number; pixels: number } }).query;
    return ok({ type: "audio_peaks", peaks: peaks(query.channel, query.pixels) });
  });
  fake.onMutation("project.audio_set_body_start", (request) => {
    const { sample } = (request as { mutation: { sample: number } }).mutation;
    body = { ...body, start: sample };
    const applied = ++revision;
    setTimeout(() => fake.emit("document_changed", documentChanged(applied, clipsUpdate({ a: audioClip() }))), 0);
    return ok({ changed: true, revision: applied });
  });
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; width: 600px; height: 300px; z-index: 10";
  document.body.append(host);
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <Audio clip="a" />
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

const audio = {
  mount,
  bodyStart: () => body.start,
};

declare global {
  var __vessikAudio: typeof audio;
}

globalThis.__vessikAudio = audio;
