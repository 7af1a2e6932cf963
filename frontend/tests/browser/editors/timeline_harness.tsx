// What the timeline editor's browser tests put into a page (bundled by global_setup.ts with the Solid
// plugin), as `window.__vessikTimeline`: the editor of a timeline over the page's fake back end, which answers
// its document and the clip timings that place its items.
import { render } from "solid-js/web";
import type { ClipState } from "../../../src/backend/protocol/answers";
import { TimelineEditor } from "../../../src/editors/timeline/timeline_editor";
import { DropContextProvider } from "../../../src/project/drops/drop_context";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import {
  beats,
  clipState,
  clipTimings,
  clipTimingsAnswer,
  documentAnswer,
  documentView,
  extent,
  known,
  timedInstance,
  timelineState,
  timingRecord,
} from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";

// Per lane, its items as [instance, position, head, tail start] in beats; every item plays the notes clip.
export type TimelineLanes = Record<string, readonly (readonly [string, number, number, number])[]>;

function mount(lanes: TimelineLanes): void {
  const fake = globalThis.__vessikFake;
  const items = Object.values(lanes).flat();
  const clips: Record<string, ClipState> = {
    t: timelineState(
      Object.fromEntries(
        Object.entries(lanes).map(([lane, laneItems]) => [
          lane,
          laneItems.map(([instance, position]) => [instance, "n", position] as const),
        ]),
      ),
      16,
    ),
    n: clipState({ clip: { name: "Riff", color: { palette_index: 9 } } }),
  };
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips }), 1)));
  const instances = Object.fromEntries(
    items.map(([instance, , head, tail]) => [
      instance,
      timedInstance(3, extent(beats(head, head), beats(tail, tail)), { "1": 1 }),
    ]),
  );
  fake.onQuery(
    "project.clip_timings",
    ok(
      clipTimingsAnswer(
        clipTimings({
          tempi: { "1": { min_bpm: 120, max_bpm: 120 } },
          clips: { t: known(2), n: known(3) },
          timings: { "2": timingRecord({ clock: known(1), instances }) },
        }),
      ),
    ),
  );
  // Edits are taken but change nothing: the tests read what was sent.
  let revision = 1;
  for (const kind of ["project.timeline_move_item", "project.timeline_move_lane"]) {
    fake.onMutation(kind, () => ok({ changed: true, revision: ++revision }));
  }
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; width: 900px; height: 420px; z-index: 10";
  document.body.append(host);
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <DropContextProvider>
            <TimelineEditor clip="t" selected={new Set()} onSelectedChange={() => {}} />
          </DropContextProvider>
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

const timeline = { mount };

declare global {
  var __vessikTimeline: typeof timeline;
}

globalThis.__vessikTimeline = timeline;
