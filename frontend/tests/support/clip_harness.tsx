// Runs a hook of a project window inside a document provider over a document the test gives, with the
// window's callbacks that open sources and targets when the test asks for them.
import { render } from "@solidjs/testing-library";
import { vi } from "vitest";
import type { ClipState, ContextDefinition } from "../../src/backend/protocol/answers";
import { DocumentProvider, useDocument, type DocumentContextValue } from "../../src/stores/document/document_context";
import {
  OpenSourceContext,
  OpenTargetContext,
  type OpenSource,
  type OpenTarget,
} from "../../src/stores/document/open_contexts";
import { documentAnswer, documentView, type DocumentParts } from "./document_builder";
import { fakeProjectId, ok, type FakeBackend } from "./fake_backend";

export const tempoContext: ContextDefinition = {
  context: "tempo",
  input: { name: "Tempo", default_value: { type: "decimal", value: 120 }, min: 20, max: 999, modulation: null },
  source: { type: "decimal_input", bipolar: false, default_value: 120, min: 20, max: 999 },
};

export interface HarnessOptions {
  clips: Record<string, ClipState>;
  properties?: DocumentParts["properties"];
  openSource?: OpenSource;
  openTarget?: OpenTarget;
}

// Resolves once the document is loaded and the hook has run; `document` is the window's document context.
export async function runInDocument<T>(
  fake: FakeBackend,
  hook: () => T,
  options: HarnessOptions,
): Promise<{ result: T; document: DocumentContextValue; unmount: () => void }> {
  const view = documentView({
    clips: options.clips,
    ...(options.properties ? { properties: options.properties } : {}),
  });
  fake.onQuery("project.document", ok(documentAnswer(view, 5)));
  let grabbed: { result: T; document: DocumentContextValue } | undefined;
  function Grab() {
    grabbed = { result: hook(), document: useDocument() };
    return null;
  }
  const rendered = render(() => (
    <DocumentProvider id={fakeProjectId}>
      <OpenSourceContext.Provider value={options.openSource}>
        <OpenTargetContext.Provider value={options.openTarget}>
          <Grab />
        </OpenTargetContext.Provider>
      </OpenSourceContext.Provider>
    </DocumentProvider>
  ));
  await vi.waitFor(() => {
    if (!grabbed) throw new Error("the document has not loaded");
  });
  return { ...grabbed!, unmount: rendered.unmount };
}
