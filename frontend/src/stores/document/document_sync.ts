// Keeps a window's document at the back end's revisions. Every step (the first load, each event, each retry)
// runs on one chain in the order it was asked for, so loads and updates never interleave; events received
// before `start` wait behind the first load. Revision checks live here alone.
import { queryExpecting } from "../../backend/client";
import type { ProjectId } from "../../backend/protocol/values";
import { convertDocument, type DocumentModel } from "./model";

export interface LoadedDocument<D> {
  document: D;
  revision: number;
}

export interface DocumentSyncOptions<D, U> {
  load(): Promise<LoadedDocument<D>>;
  // A first install creates the store, a later one replaces its whole content.
  install(document: D): void;
  // Applies one update in one batch; throws when it cannot.
  apply(update: U): void;
  // After every successful load: clears any load error shown.
  loaded(): void;
  loadFailed(error: unknown): void;
}

export interface DocumentSync<U> {
  start(): Promise<void>;
  // One "document_changed" event of this window's project; absent `update`: the back end couldn't write it.
  receive(revision: number, update: U | null | undefined): Promise<void>;
  retry(): Promise<void>;
  // The chain's current end.
  settled(): Promise<void>;
  // Resolves once the window's document is at or past `revision`.
  reached(revision: number): Promise<void>;
}

export function createDocumentSync<D, U>(options: DocumentSyncOptions<D, U>): DocumentSync<U> {
  let applied: number | undefined;
  let waiters: { revision: number; release: () => void }[] = [];
  let started = false;
  let openStart!: () => void;
  let chain: Promise<void> = new Promise<void>((resolve) => {
    openStart = resolve;
  }).then(fullLoad);

  function setApplied(revision: number): void {
    applied = revision;
    const due = waiters.filter((waiter) => waiter.revision <= revision);
    waiters = waiters.filter((waiter) => waiter.revision > revision);
    for (const waiter of due) waiter.release();
  }

  async function fullLoad(): Promise<void> {
    try {
      const { document, revision } = await options.load();
      options.install(document);
      setApplied(revision);
      options.loaded();
    } catch (error) {
      console.error("Failed to load the document", error);
      options.loadFailed(error);
    }
  }

  // Steps never reject (loads report their own failures), so one broken step cannot stop the chain.
  function enqueue(step: () => Promise<void>): Promise<void> {
    chain = chain.then(step).catch((error: unknown) => console.error("A document sync step failed", error));
    return chain;
  }

  async function receiveStep(revision: number, update: U | null | undefined): Promise<void> {
    if (applied !== undefined && revision <= applied) return;
    if (applied === undefined || revision !== applied + 1) {
      await fullLoad();
      return;
    }
    try {
      if (update === undefined || update === null) throw new Error("the backend couldn't read what this edit touched");
      options.apply(update);
      setApplied(revision);
    } catch (error) {
      console.warn("Reloading the document after an update failed to apply", error);
      await fullLoad();
    }
  }

  return {
    start() {
      if (!started) {
        started = true;
        openStart();
      }
      return chain;
    },
    receive: (revision, update) => enqueue(() => receiveStep(revision, update)),
    retry: () => enqueue(fullLoad),
    settled: () => chain,
    reached(revision) {
      if (applied !== undefined && applied >= revision) return Promise.resolve();
      return new Promise((release) => waiters.push({ revision, release }));
    },
  };
}

export async function loadDocument(projectId: ProjectId): Promise<LoadedDocument<DocumentModel>> {
  const answer = await queryExpecting({ scope: "project", id: projectId, query: { action: "document" } }, "document");
  return { document: convertDocument(answer.document), revision: answer.revision };
}
