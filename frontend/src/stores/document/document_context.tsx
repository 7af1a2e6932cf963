// The document context of a project window: loads and syncs the project's document and follows the facts
// the back end derives from it; views read both through `useDocument` and never ask the back end themselves.
import { createContext, createSignal, onCleanup, Show, useContext, type Accessor, type JSX } from "solid-js";
import type { Store } from "solid-js/store";
import type { ChannelUpmix, ClipContexts, ClipTimings, Diagnostic } from "../../backend/protocol/answers";
import type { DocumentUpdate } from "../../backend/protocol/events";
import type { PreviewPhase } from "../../backend/protocol/command";
import type { AssetId, ClipId, InputPath, ProjectId, Source } from "../../backend/protocol/values";
import { showMessage } from "../../platform/dialog";
import { followDerivedFacts } from "./derived_facts";
import { createDocumentActions, reloadAsset, type DocumentActions } from "./document_actions";
import { createDocumentStore, type DocumentSelectors, type DocumentStore } from "./document_store";
import { createDocumentSync, loadDocument } from "./document_sync";
import { convertUpdate, type DocumentModel } from "./model";
import { createPendingEdits, type PendingEdits } from "./pending_edits";
import { createPreviews, previewInputValue, previewModulationDepth, type Previews } from "./previews";
import { listenProject } from "./project_events";
import { ReloadBanner } from "./reload_banner";

export interface DocumentContextValue {
  readonly project_id: ProjectId;
  readonly document: Store<DocumentModel>;
  readonly selectors: DocumentSelectors;
  readonly diagnostics: Diagnostic[];
  readonly channelUpmixes: ChannelUpmix[];
  readonly clipContexts: Map<ClipId, ClipContexts>;
  readonly clipTimings: ClipTimings;
  readonly failedAssetScans: AssetId[];
  readonly actions: DocumentActions;
  // Resolves with whether the asset's file changed, without waiting for the document.
  reloadAsset(asset: AssetId): Promise<boolean>;
  readonly pendingEdits: PendingEdits;
  readonly previews: Previews;
  previewInputValue(clip: ClipId, target: InputPath, phase: PreviewPhase): Promise<void>;
  previewModulationDepth(clip: ClipId, source: Source, target: InputPath, phase: PreviewPhase): Promise<void>;
  // Resolves once the window's document is at or past the revision; what an edit waits on.
  reached(revision: number): Promise<void>;
}

const DocumentContext = createContext<DocumentContextValue>();

export function useDocument(): DocumentContextValue {
  const context = useContext(DocumentContext);
  if (!context) throw new Error("useDocument must be used within <DocumentProvider>");
  return context;
}

export interface DocumentProviderProps {
  id: ProjectId;
  children: JSX.Element;
}

export function DocumentProvider(props: DocumentProviderProps) {
  const project = props.id;
  const [documentStore, setDocumentStore] = createSignal<DocumentStore>();
  const [loadFailed, setLoadFailed] = createSignal(false);
  const [retrying, setRetrying] = createSignal(false);

  const sync = createDocumentSync<DocumentModel, DocumentUpdate>({
    load: () => loadDocument(project),
    install(document) {
      const current = documentStore();
      if (current) current.replace(document);
      else setDocumentStore(createDocumentStore(document));
    },
    apply(update) {
      const current = documentStore();
      if (!current) throw new Error("an update arrived before the document was installed");
      current.applyUpdate(convertUpdate(update));
    },
    loaded: () => setLoadFailed(false),
    loadFailed: () => setLoadFailed(true),
  });

  const unlisteners = [
    listenProject("document_changed", project, (payload) => void sync.receive(payload.revision, payload.update)),
    listenProject("history_diverged", project, (payload) => {
      showMessage(payload.message, { title: "Undo history cleared", kind: "error" }).catch((error: unknown) =>
        console.error("Could not show that the undo history was cleared:", error),
      );
    }),
  ];
  const reached = (revision: number) => sync.reached(revision);
  const previews = createPreviews();
  const pendingEdits = createPendingEdits(project, reached);
  const actions = createDocumentActions({ project, reached, previews });
  const facts = followDerivedFacts(project);
  onCleanup(() => {
    for (const unlisten of unlisteners) unlisten();
    facts.unlisten();
  });

  void sync.start();
  void facts.ask();

  function retry(): void {
    setRetrying(true);
    void sync.retry().finally(() => setRetrying(false));
  }

  function contextOf(store: Accessor<DocumentStore>): DocumentContextValue {
    return {
      project_id: project,
      document: store().store,
      selectors: store().selectors,
      get diagnostics() {
        return facts.diagnostics();
      },
      get channelUpmixes() {
        return facts.channelUpmixes();
      },
      get clipContexts() {
        return facts.clipContexts();
      },
      get clipTimings() {
        return facts.clipTimings();
      },
      get failedAssetScans() {
        return facts.failedAssetScans();
      },
      reached,
      actions,
      reloadAsset: (asset) => reloadAsset(project, asset),
      pendingEdits,
      previews,
      previewInputValue: (clip, target, phase) => previewInputValue(previews, clip, target, phase),
      previewModulationDepth: (clip, source, target, phase) =>
        previewModulationDepth(previews, clip, source, target, phase),
    };
  }

  return (
    <>
      <Show when={loadFailed()}>
        <ReloadBanner holdsDocument={documentStore() !== undefined} retrying={retrying()} onRetry={retry} />
      </Show>
      <Show when={documentStore()}>
        {(store) => <DocumentContext.Provider value={contextOf(store)}>{props.children}</DocumentContext.Provider>}
      </Show>
    </>
  );
}
