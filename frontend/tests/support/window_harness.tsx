// Renders a view of a project window inside its document provider (and, when the test gives the engine's
// state, its process provider) over a document the test gives, with the window's popup menu; and answers
// edits the way the back end does: a reply with the next revision, then the "document_changed" event that
// carries it.
import { render } from "@solidjs/testing-library";
import type { JSX } from "solid-js";
import type { AudioEngineState } from "../../src/backend/protocol/answers";
import type { DocumentUpdate } from "../../src/backend/protocol/events";
import type { Mutation } from "../../src/backend/protocol/mutation";
import type { ProjectMutation } from "../../src/backend/protocol/project_mutation";
import { PopupMenuRoot } from "../../src/controls/popup_menu";
import { DocumentProvider } from "../../src/stores/document/document_context";
import { ProcessProvider } from "../../src/stores/process/process_context";
import { clipsUpdate, documentAnswer, documentChanged, documentView, type DocumentParts } from "./document_builder";
import { fakeProjectId, ok, type FakeBackend } from "./fake_backend";
import { engineState } from "./process_builder";

export interface WindowOptions extends DocumentParts {
  // Also provides the process context over an engine in this state.
  engine?: Partial<AudioEngineState>;
}

const loadedRevision = 5;

export function renderInWindow(fake: FakeBackend, view: () => JSX.Element, options: WindowOptions = {}) {
  const { engine, ...parts } = options;
  fake.onQuery("project.document", ok(documentAnswer(documentView(parts), loadedRevision)));
  if (engine) fake.onQuery("audio_engine.state", ok({ type: "audio_engine", audio_engine: engineState(engine) }));
  return render(() => (
    <>
      <PopupMenuRoot />
      <DocumentProvider id={fakeProjectId}>
        {engine ? <ProcessProvider id={fakeProjectId}>{view()}</ProcessProvider> : view()}
      </DocumentProvider>
    </>
  ));
}

export function projectMutations(fake: FakeBackend, kind: string): ProjectMutation[] {
  return fake
    .requestsOf(kind)
    .map((sent) => (sent.request as Extract<Mutation, { scope: "project" }>).mutation as ProjectMutation);
}

// Accepts edits of the given kinds; each one's change reaches the window as `update` makes it of the edit.
export function createEditAnswers(fake: FakeBackend) {
  let revision = loadedRevision;
  return {
    accept(kind: string, update: (mutation: ProjectMutation) => DocumentUpdate = () => clipsUpdate({})) {
      fake.onMutation(kind, (request) => {
        const mutation = (request as Extract<Mutation, { scope: "project" }>).mutation as ProjectMutation;
        const applied = ++revision;
        setTimeout(() => fake.emit("document_changed", documentChanged(applied, update(mutation))), 0);
        return ok({ changed: true, revision: applied });
      });
    },
  };
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
