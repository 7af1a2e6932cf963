// Values that views show instead of the document's while an edit travels to the back end and back: the value
// held while the pointer drags, then the committed value until the document holds it. Keys are paths the
// views choose ("audio/<clip>/head_start"). Each hold and each commit is an owner, so overlapping releases,
// refusals and confirmations remove only their own values.
import { batch } from "solid-js";
import { createStore, produce } from "solid-js/store";
import { mutateProject } from "../../backend/client";
import type { ProjectMutation } from "../../backend/protocol/project_mutation";
import type { ProjectId } from "../../backend/protocol/values";

type Owner = object;

interface OwnedValue {
  owner: Owner;
  value: unknown;
}

interface PendingEntry {
  held: OwnedValue | undefined;
  // In commit order; the newest shows when nothing is held.
  committing: OwnedValue[];
}

export interface PendingEdits {
  // The value shown for the key, or undefined when the document's shows. The caller knows what its key holds.
  value<T = unknown>(key: string): T | undefined;
  // Every key that begins with `prefix`, without it, with its value.
  entries<T = unknown>(prefix: string): [string, T][];
  // Returns the release, which clears the held value only while it is still this hold's.
  hold(key: string, value: unknown): () => void;
  drop(key: string): void;
  // Shows the values until the document has reached the mutation's revision; on a refusal removes them and
  // rejects with the back end's error. With no pairs it only orders the mutation with the others.
  commit(pairs: readonly (readonly [string, unknown])[], mutation: ProjectMutation): Promise<void>;
}

export function createPendingEdits(project: ProjectId, reached: (revision: number) => Promise<void>): PendingEdits {
  const entries = new Map<string, PendingEntry>();
  const [shown, setShown] = createStore<Record<string, { value: unknown }>>({});

  function entryOf(key: string): PendingEntry {
    let entry = entries.get(key);
    if (!entry) {
      entry = { held: undefined, committing: [] };
      entries.set(key, entry);
    }
    return entry;
  }

  // Brings the shown value of the key in line with its entry, and forgets an entry that holds nothing.
  function refresh(key: string): void {
    const entry = entries.get(key);
    const showing = entry?.held ?? entry?.committing.at(-1);
    if (showing) {
      // A fresh wrapper, so a new object value replaces the old one rather than merging into it.
      setShown(key, { value: showing.value });
      return;
    }
    entries.delete(key);
    if (Object.hasOwn(shown, key)) {
      setShown(
        produce((all) => {
          delete all[key];
        }),
      );
    }
  }

  function removeCommitted(keys: readonly string[], owner: Owner): void {
    batch(() => {
      for (const key of keys) {
        const entry = entries.get(key);
        if (!entry) continue;
        entry.committing = entry.committing.filter((committing) => committing.owner !== owner);
        refresh(key);
      }
    });
  }

  return {
    value: <T>(key: string) => shown[key]?.value as T | undefined,
    entries: <T>(prefix: string) =>
      Object.keys(shown)
        .filter((key) => key.startsWith(prefix))
        .map((key): [string, T] => [key.slice(prefix.length), shown[key]?.value as T]),
    hold(key, value) {
      const owner: Owner = {};
      entryOf(key).held = { owner, value };
      refresh(key);
      return () => {
        const entry = entries.get(key);
        if (entry?.held?.owner !== owner) return;
        entry.held = undefined;
        refresh(key);
      };
    },
    drop(key) {
      const entry = entries.get(key);
      if (!entry?.held) return;
      entry.held = undefined;
      refresh(key);
    },
    async commit(pairs, mutation) {
      const owner: Owner = {};
      const keys = pairs.map(([key]) => key);
      batch(() => {
        for (const [key, value] of pairs) {
          const entry = entryOf(key);
          entry.held = undefined;
          entry.committing.push({ owner, value });
          refresh(key);
        }
      });
      try {
        const reply = await mutateProject(project, mutation);
        // mutateProject refuses a project mutation's reply without a revision.
        await reached(reply.revision ?? 0);
      } finally {
        removeCommitted(keys, owner);
      }
    },
  };
}
