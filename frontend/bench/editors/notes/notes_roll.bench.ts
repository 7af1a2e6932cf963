// The notes roll with 10,000 notes: mounting it against placing 10,000 plain divs from the same box
// arithmetic, and one held move of 10 selected notes through the pending edits to the updated elements
// against recomputing those 10 boxes into 10 plain divs. The roll also draws a velocity bar for every note in
// the beats it shows, which the opening view, fitted to the clip, makes all of them; a second plain mount
// that places a div for each bar as well shows what the roll costs beyond the elements it must make.
import { batch, createComponent, createSignal, type JSX, Show } from "solid-js";
import { render } from "solid-js/web";
import { bench, describe } from "vitest";
import type { ClipState } from "../../../src/backend/protocol/answers";
import type { Note } from "../../../src/editors/models/cores";
import { notesEditKey } from "../../../src/editors/models/notes_core";
import { useDocument } from "../../../src/stores/document/document_context";
import type { PendingEdits } from "../../../src/stores/document/pending_edits";
import { Notes } from "../../../src/editors/notes/notes";
import { noteBox, velocityBarHeight } from "../../../src/editors/notes/notes_model";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import { clipState, documentAnswer, documentView } from "../../../tests/support/document_builder";
import { fakeProjectId, installFakeBackend, ok } from "../../../tests/support/fake_backend";
import { engineState } from "../../../tests/support/process_builder";

const count = 10_000;
// A mount takes seconds in jsdom; a few samples give the ratio.
const few = { iterations: 4, warmupIterations: 1, time: 0, warmupTime: 0 };
// Drag steps over one mounted roll: enough of them that a step's time, not the first step's one-off work or a
// collection of the mount's garbage, sets the mean.
const steps = { iterations: 300, warmupIterations: 30, time: 0, warmupTime: 0 };
const moved = 10;
// The dragged notes lie in the opening view (pitches 90 to 99 of rows 106 down to 76), as a drag's do.
const firstMoved = 66;
// A grid 1000 px wide and 400 px high, as a desktop window shows it.
const clientSizes = { clientWidth: 1046, clientHeight: 510 };

// Four bars of sixteenth notes over 80 pitches, velocities on a MIDI-like scale.
const notes: Note[] = Array.from({ length: count }, (_, index) => ({
  id: `note-${index}`,
  start_beats: (index % 1600) * 0.25,
  length_beats: 0.25 + (index % 3) * 0.25,
  pitch: 24 + (index % 80),
  velocity: (index % 127) / 126,
}));
const movedNotes = notes.slice(firstMoved, firstMoved + moved);
const clip: ClipState = clipState({ core: { kind: "notes", notes, body_length: 400 } });

globalThis.ResizeObserver ??= class {
  observe() {}
  unobserve() {}
  disconnect() {}
};
for (const [name, value] of Object.entries(clientSizes)) {
  Object.defineProperty(HTMLElement.prototype, name, {
    configurable: true,
    get(this: HTMLElement) {
      return this.classList.contains("notes-scroll") ? value : 0;
    },
  });
}

const fake = installFakeBackend();
const [shown, setShown] = createSignal(false);
// The pending edits the roll's model reads; a drag holds its notes there, as the model's `moveMany` does.
let pending: PendingEdits | undefined;
function Probe(): JSX.Element {
  pending = useDocument().pendingEdits;
  return undefined;
}
const roll = () =>
  createComponent(Show as (props: { when: boolean; children: JSX.Element }) => JSX.Element, {
    get when() {
      return shown();
    },
    get children() {
      return createComponent(Notes, { clip: "clip", selected: new Set<string>(), onSelectedChange: () => {} });
    },
  });
fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { clip } }), 1)));
fake.onQuery("audio_engine.state", ok({ type: "audio_engine", audio_engine: engineState() }));
const container = document.createElement("div");
document.body.append(container);
render(
  () =>
    createComponent(DocumentProvider, {
      id: fakeProjectId,
      get children() {
        return createComponent(ProcessProvider, {
          id: fakeProjectId,
          get children() {
            return [createComponent(Probe, {}), roll()];
          },
        });
      },
    }),
  container,
);
// The document arrives through the fake back end's replies.
while (!pending) await new Promise((resolve) => setTimeout(resolve, 0));

const axis = { beatToX: (beat: number) => 16 + (beat + 4) * 2.5, pixelsPerBeat: 2.5 };
const host = document.createElement("div");
document.body.append(host);
const place = (element: HTMLElement, note: Note) => {
  const box = noteBox(note, axis, 13);
  element.style.left = `${box.left}px`;
  element.style.top = `${box.top}px`;
  element.style.width = `${box.width}px`;
  element.style.height = `${box.height}px`;
};

const plainDivs = movedNotes.map((note) => {
  const element = document.createElement("div");
  element.style.position = "absolute";
  place(element, note);
  host.append(element);
  return element;
});
let turn = 0;
const movesOf = (offset: number): Note[] =>
  movedNotes.map((note) => ({ ...note, start_beats: note.start_beats + offset }));
const moves = [movesOf(1), movesOf(2)];
let releases: (() => void)[] = [];
let first: HTMLElement | undefined;
let shownLeft: string | undefined;

describe("notes roll", () => {
  bench("notes roll mount baseline", () => {
    const layer = document.createElement("div");
    for (const note of notes) {
      const element = document.createElement("div");
      element.style.position = "absolute";
      place(element, note);
      layer.append(element);
    }
    host.append(layer);
    layer.remove();
  }, few);

  bench("notes roll mount baseline with velocity bars", () => {
    const boxes = document.createElement("div");
    const bars = document.createElement("div");
    for (const note of notes) {
      const element = document.createElement("div");
      element.style.position = "absolute";
      place(element, note);
      boxes.append(element);
      const bar = document.createElement("div");
      bar.style.position = "absolute";
      bar.style.left = `${axis.beatToX(note.start_beats)}px`;
      bar.style.height = `${velocityBarHeight(note.velocity)}px`;
      bars.append(bar);
    }
    host.append(boxes, bars);
    boxes.remove();
    bars.remove();
  }, few);

  bench("notes roll mount", () => {
    setShown(true);
    // The roll draws the notes in or near its view.
    const drawn = container.querySelector(`.notes-note[data-note="note-${firstMoved}"]`);
    if (!drawn) throw new Error("the roll did not draw");
    setShown(false);
  }, few);
});

describe("notes drag", () => {
  bench("notes drag baseline", () => {
    turn = 1 - turn;
    const offset = turn + 1;
    plainDivs.forEach((element, index) => {
      const note = movedNotes[index] as Note;
      place(element, { ...note, start_beats: note.start_beats + offset });
    });
  });

  bench(
    "notes drag",
    () => {
      turn = 1 - turn;
      const previous = releases;
      // One step of a drag holds its notes in one batch, as the model's `moveMany` does.
      batch(() => {
        releases = (moves[turn] as Note[]).map((note) =>
          (pending as PendingEdits).hold(notesEditKey("clip", `note/${note.id}`), note),
        );
        for (const release of previous) release();
      });
      // The element is looked up once: a query among thousands of elements would cost more than the move.
      const left = first?.style.left;
      if (!left || left === shownLeft) throw new Error("the roll did not draw the move");
      shownLeft = left;
    },
    {
      ...steps,
      setup: () => {
        setShown(true);
        first = container.querySelector<HTMLElement>(`.notes-note[data-note="note-${firstMoved}"]`) ?? undefined;
        shownLeft = first?.style.left;
      },
      teardown: () => {
        for (const release of releases) release();
        releases = [];
        setShown(false);
      },
    },
  );
});
