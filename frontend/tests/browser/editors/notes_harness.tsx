// What the notes roll's browser tests put into a page (bundled by global_setup.ts with the Solid plugin), as
// `window.__vessikNotes`: the roll of a notes clip over the page's fake back end, which applies the notes
// edits it is sent to the clip and answers the preview commands.
import { createSignal } from "solid-js";
import { render } from "solid-js/web";
import type { ClipState } from "../../../src/backend/protocol/answers";
import type { ProjectMutation } from "../../../src/backend/protocol/project_mutation";
import type { Note } from "../../../src/editors/models/cores";
import { Notes } from "../../../src/editors/notes/notes";
import { DocumentProvider } from "../../../src/stores/document/document_context";
import { ProcessProvider } from "../../../src/stores/process/process_context";
import { clipState, clipsUpdate, documentAnswer, documentChanged, documentView } from "../../support/document_builder";
import { fakeProjectId, ok } from "../../support/fake_backend";
import { engineState } from "../../support/process_builder";

let notes: Note[] = [
  { id: "a", start_beats: 1, length_beats: 2, pitch: 64, velocity: 0.5 },
  { id: "b", start_beats: 4, length_beats: 1, pitch: 62, velocity: 0.8 },
];
let bodyLength = 8;
const sent: ProjectMutation[] = [];

function notesClip(): ClipState {
  return clipState({ core: { kind: "notes", notes, body_length: bodyLength } });
}

function apply(mutation: ProjectMutation): void {
  switch (mutation.action) {
    case "transaction":
      mutation.mutations.forEach(apply);
      return;
    case "notes_insert": {
      const { note: id, start_beats, length_beats, pitch, velocity } = mutation;
      notes = [...notes, { id, start_beats, length_beats, pitch, velocity }];
      return;
    }
    case "notes_remove":
      notes = notes.filter((note) => note.id !== mutation.note);
      return;
    case "notes_move":
      notes = notes.map((note) =>
        note.id === mutation.note ? { ...note, start_beats: mutation.start_beats, pitch: mutation.pitch } : note,
      );
      return;
    case "notes_resize":
      notes = notes.map((note) => (note.id === mutation.note ? { ...note, length_beats: mutation.length_beats } : note));
      return;
    case "notes_set_body_length":
      bodyLength = mutation.beats;
      return;
    default:
      return;
  }
}

function mount(): void {
  const fake = globalThis.__vessikFake;
  let revision = 1;
  fake.onQuery("project.document", ok(documentAnswer(documentView({ clips: { n: notesClip() } }), revision)));
  fake.onQuery("audio_engine.state", ok({ type: "audio_engine", audio_engine: engineState() }));
  for (const command of ["preview_note_on", "preview_note_off"]) fake.onCommand(`audio_engine.${command}`, ok(null));
  for (const kind of ["transaction", "notes_insert", "notes_remove", "notes_set_body_length"]) {
    fake.onMutation(`project.${kind}`, (request) => {
      const mutation = (request as { mutation: ProjectMutation }).mutation;
      sent.push(mutation);
      apply(mutation);
      const applied = ++revision;
      setTimeout(() => fake.emit("document_changed", documentChanged(applied, clipsUpdate({ n: notesClip() }))), 0);
      return ok({ changed: true, revision: applied });
    });
  }
  const host = document.createElement("div");
  host.style.cssText = "position: fixed; left: 0; top: 0; width: 800px; height: 500px; display: flex; z-index: 10";
  document.body.append(host);
  const [selected, setSelected] = createSignal<ReadonlySet<string>>(new Set());
  render(
    () => (
      <DocumentProvider id={fakeProjectId}>
        <ProcessProvider id={fakeProjectId}>
          <Notes clip="n" selected={selected()} onSelectedChange={setSelected} />
        </ProcessProvider>
      </DocumentProvider>
    ),
    host,
  );
}

const harness = {
  mount,
  notes: () => notes,
  sent: () => sent.map((mutation) => (mutation.action === "transaction" ? mutation.description : mutation.action)),
};

declare global {
  var __vessikNotes: typeof harness;
}

globalThis.__vessikNotes = harness;
