// What the container editors' browser tests put into a page (bundled by global_setup.ts with the Solid
// plugin), as `window.__vessikContainers`: a sequence editor of three stages, 800 × 200 px, over the page's
// fake back end, which answers the document and the stages' timings.
import { render } from "solid-js/web";
import { Sequence } from "../../../src/editors/containers/sequence";
import { DropContextProvider } from "../../../src/project/drops/drop_context";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import {
  beats,
  clipState,
  clipTimings,
  clipTimingsAnswer,
  containerState,
  documentAnswer,
  documentView,
  extent,
  known,
  timedInstance,
  timingRecord,
  unknown,
} from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

// Stages of 4 beats each; the second starts a beat early, under the first. With `timed` false the second's
// length is not known.
function mountSequence(timed: boolean): void {
  const fake = globalThis.__vessikFake;
  const stage = (head: number) => timedInstance(3, extent(beats(head, head), beats(4, 4)), { "1": 1 });
  const clips = {
    seq: containerState("sequence", [
      ["s0", "leaf"],
      ["s1", "leaf"],
      ["s2", "leaf"],
    ]),
    leaf: clipState({ clip: { name: "Leaf" } }),
  };
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips }), 1)));
  fake.onQuery(
    "project.clip_timings",
    ok(
      clipTimingsAnswer(
        clipTimings({
          tempi: { "1": { min_bpm: 60, max_bpm: 60 } },
          clips: { seq: known(2), leaf: known(3) },
          timings: {
            "2": timingRecord({
              own: known(extent(beats(0, 0), beats(12, 12))),
              instances: { s0: stage(0), s1: timed ? stage(1) : unknown(null), s2: stage(0) },
            }),
          },
        }),
      ),
    ),
  );
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; z-index: 10; width: 800px; height: 200px";
  document.body.append(host);
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <DropContextProvider>
            <Sequence clip="seq" selected={undefined} onStageSelect={() => {}} />
          </DropContextProvider>
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

const containers = { mountSequence };

declare global {
  var __vessikContainers: typeof containers;
}

globalThis.__vessikContainers = containers;
