// The reactive copy of the window's document. Only the sync writes it: a full load through `replace`, each
// update through `applyUpdate`, both merged so that parts which did not change keep their identity and views
// of untouched clips do not run again.
import { batch } from "solid-js";
import { createStore, produce, reconcile, type Store } from "solid-js/store";
import type { ClipId } from "../../backend/protocol/values";
import type { Clip, DocumentModel, DocumentModelUpdate } from "./model";

export interface DocumentSelectors {
  clip(id: ClipId): Clip | undefined;
  // The clip's stored name: null when it has none.
  clipName(id: ClipId): string | null | undefined;
}

export interface DocumentStore {
  store: Store<DocumentModel>;
  applyUpdate(update: DocumentModelUpdate): void;
  replace(document: DocumentModel): void;
  selectors: DocumentSelectors;
}

// Rows of lists (tree entries, parameters) carry their identifier as `id`.
const merge = { key: "id", merge: true } as const;

export function createDocumentStore(document: DocumentModel): DocumentStore {
  const [store, setStore] = createStore<DocumentModel>(structuredClone(document));

  function applyUpdate(update: DocumentModelUpdate): void {
    batch(() => {
      const properties = update.properties;
      if (properties) {
        setStore("name", properties.name);
        setStore("authors", reconcile(properties.authors, merge));
        setStore("description", properties.description);
        setStore("sampleRate", properties.sampleRate);
        setStore("contextValues", reconcile(properties.contextValues, merge));
      }
      if (update.tree) {
        setStore("folders", reconcile(update.tree.folders, merge));
        setStore("topLevel", reconcile(update.tree.topLevel, merge));
      }
      for (const [id, clip] of Object.entries(update.clips)) {
        if (clip === null) {
          setStore(
            "clips",
            produce((clips) => {
              delete clips[id];
            }),
          );
        } else if (store.clips[id] === undefined) setStore("clips", id, clip);
        else setStore("clips", id, reconcile(clip, merge));
      }
    });
  }

  function replace(next: DocumentModel): void {
    setStore(reconcile(next, merge));
  }

  return {
    store,
    applyUpdate,
    replace,
    selectors: {
      clip: (id) => store.clips[id],
      clipName: (id) => store.clips[id]?.name,
    },
  };
}
